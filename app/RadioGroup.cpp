/*
 * Builds radio groups as a group box holding a QButtonGroup, a grid layout and one radio button
 * per text. It reads or sets the checked item by its position among the box's direct radio-button
 * children, so the index follows creation order, the same order as the button-group ids.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

namespace {
QList<QRadioButton *> items(const QGroupBox *group)
{
    return group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}
} // namespace

QGroupBox *MakeRadioGroup(const QString &caption, const QStringList &texts, int columns)
{
    auto *group = new QGroupBox(caption);
    auto *buttons = new QButtonGroup(group);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    // Buttons per column, rounded up: 7 items in 2 columns gives 4, so items 0 to 3 fill the first
    // column and 4 to 6 the second. A columns value of 0 or less puts every item in one column.
    const int perColumn = columns > 0 ? (texts.size() + columns - 1) / columns : texts.size();
    for (int i = 0; i < texts.size(); ++i) {
        auto *button = new QRadioButton(texts[i], group);
        buttons->addButton(button, i);
        grid->addWidget(button, perColumn > 0 ? i % perColumn : i, perColumn > 0 ? i / perColumn : 0);
    }
    return group;
}

int RadioGroupIndex(const QGroupBox *group)
{
    const auto buttons = items(group);
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

void SetRadioGroupIndex(QGroupBox *group, int index)
{
    const auto buttons = items(group);
    if (index >= 0 && index < buttons.size()) {
        buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button directly.
    auto *exclusive = group->findChild<QButtonGroup *>(QString(), Qt::FindDirectChildrenOnly);
    if (exclusive)
        exclusive->setExclusive(false);
    for (QRadioButton *button : buttons)
        button->setChecked(false);
    if (exclusive)
        exclusive->setExclusive(true);
}
