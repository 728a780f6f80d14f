#pragma once

#include <QStringList>

class QGroupBox;

// A radio group: a captioned box of radio buttons, one per item, laid out in
// columns filled top to bottom. Its value is the index of the checked item.

QGroupBox *MakeRadioGroup(const QString &caption, const QStringList &items, int columns);

// The checked item's index, or -1 when none is checked.
int RadioGroupIndex(const QGroupBox *group);
// Checks item `index`; an index outside the items unchecks all.
void SetRadioGroupIndex(QGroupBox *group, int index);
