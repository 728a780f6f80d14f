/*
 * Checks TrimFormEdits, which strips leading and trailing blanks and control characters from the
 * text boxes of one window. It reaches edits nested in panels and compound widgets and the editors
 * inside spin boxes, whose values then follow the trimmed text. Explicitly hidden edits, an
 * editable combo box's text, and edits in a separate window the form owns all keep their text.
 */
#include "common/FormEdits.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// A line edit with a browse button beside it, as the windows use for paths.
class ButtonEdit : public QWidget {
public:
    // The line edit sits one level below a widget that is not itself an edit, so trimming must
    // search all descendants.
    explicit ButtonEdit(QWidget *parent) : QWidget(parent), edit(new QLineEdit(this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(new QToolButton(this));
    }
    QLineEdit *edit;
};

// A spin box's text field is its direct child QLineEdit. Setting that text directly puts blanks
// where the value setters would not.
QLineEdit *spinEditor(QAbstractSpinBox *spin)
{
    return spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

TEST(TrimFormEdits, TrimsVisibleEditsOfTheWindow)
{
    QWidget form;
    auto *plain = new QLineEdit(" \t/videos/a.mp4 \r\n", &form);
    auto *panel = new QWidget(&form);
    auto *nested = new QLineEdit("  00:00:05 ", panel);
    auto *button = new ButtonEdit(&form);
    button->edit->setText("  /out/a.gif  ");
    // The form is never shown in this test, so only an explicit hide makes an edit count as hidden
    // here.
    auto *hidden = new QLineEdit("  hidden ", &form);
    hidden->hide();
    auto *spin = new QSpinBox(&form);
    spin->setRange(0, 100);
    spin->setValue(5);
    spinEditor(spin)->setText("  12 ");
    auto *real = new QDoubleSpinBox(&form);
    real->setRange(0, 100);
    spinEditor(real)->setText(" 2.50\t");
    auto *combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setEditText("  kept ");
    auto *date = new QDateTimeEdit(&form);
    const QString dateText = spinEditor(date)->text();
    // A QDialog with a parent is still its own window, so its edits are outside the form.
    QDialog other(&form); // another window the form happens to own
    auto *otherEdit = new QLineEdit("  other ", &other);
    auto *inner = new QLineEdit(" 全角\u3000", &form);

    TrimFormEdits(&form);

    EXPECT_EQ(plain->text(), "/videos/a.mp4");
    EXPECT_EQ(nested->text(), "00:00:05");
    EXPECT_EQ(button->edit->text(), "/out/a.gif");
    EXPECT_EQ(hidden->text(), "  hidden ");
    EXPECT_EQ(spinEditor(spin)->text(), "12");
    // After trimming, the spin box reads its value from the text again, so it moves from 5 to 12.
    EXPECT_EQ(spin->value(), 12);
    EXPECT_EQ(spinEditor(real)->text(), "2.50");
    EXPECT_DOUBLE_EQ(real->value(), 2.5);
    EXPECT_EQ(combo->currentText(), "  kept ");
    EXPECT_EQ(spinEditor(date)->text(), dateText);
    EXPECT_EQ(otherEdit->text(), "  other ");
    EXPECT_EQ(inner->text(), QStringLiteral("全角\u3000")); // only blanks and controls go
}

// Showing the form does not change which edits are trimmed. A null window is accepted and does
// nothing.
TEST(TrimFormEdits, AShownWindowTrimsTheSame)
{
    QWidget form;
    auto *edit = new QLineEdit(" a ", &form);
    auto *hidden = new QLineEdit(" b ", &form);
    hidden->setVisible(false);
    form.show();
    TrimFormEdits(&form);
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(hidden->text(), " b ");
    TrimFormEdits(nullptr);
}
