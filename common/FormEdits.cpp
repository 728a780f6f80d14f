/*
 * Trims the text of a window's edit boxes. TrimFormEdits hands the form to trimChildren.
 * trimChildren recurses into plain containers, trims line edits and integer or floating spin boxes
 * that are marked visible, and stops at child windows and at other spin boxes and combo boxes.
 */
#include "common/FormEdits.h"

#include "common/MessagePump.h"
#include "platform/Text.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// The widget's own visibility flag, whether or not its window is shown yet.
bool isMarkedVisible(const QWidget *widget)
{
    // A child of a window that is not shown yet is only implicitly hidden; only an explicit hide()
    // makes this false.
    return !widget->isHidden() || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void trimLineEdit(QLineEdit *edit)
{
    const QString trimmed = TrimBlanks(edit->text());
    // setText is skipped when nothing changes, so untouched edits are left exactly as they are.
    if (trimmed != edit->text())
        edit->setText(trimmed);
}

void trimSpinBox(QAbstractSpinBox *spin)
{
    auto *edit = spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!edit)
        return;
    const QString trimmed = TrimBlanks(edit->text());
    if (trimmed == edit->text())
        return;
    edit->setText(trimmed);
    // interpretText makes the spin box take its value from the trimmed text.
    spin->interpretText();
}

void trimChildren(QWidget *parent)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (isMarkedVisible(edit))
                trimLineEdit(edit);
            continue;
        }
        if (qobject_cast<QSpinBox *>(widget) || qobject_cast<QDoubleSpinBox *>(widget)) {
            if (isMarkedVisible(widget))
                trimSpinBox(static_cast<QAbstractSpinBox *>(widget));
            continue;
        }
        // The editors inside other spin boxes (dates, times) and combo boxes
        // are not edit boxes of their own.
        if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget))
            continue;
        trimChildren(widget);
    }
}

} // namespace

void TrimFormEdits(QWidget *form)
{
    if (!form)
        return;
    trimChildren(form);
    PumpMessages();
}
