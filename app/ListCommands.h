#pragma once

#include <QStringList>

class QListWidget;

// Editing commands on a multi-select list of paths, as the picture and sound
// lists of the main window use them.

bool HasSelection(const QListWidget *list);

// Moves every selected item that is not first one place up, walking from the
// top; the moved items stay selected (so a selected block moves as one).
void MoveSelectedUp(QListWidget *list);

// Moves every selected item that is not last one place down, walking from the
// bottom; the moved items stay selected.
void MoveSelectedDown(QListWidget *list);

// Removes the selected items.
void DeleteSelected(QListWidget *list);

// Moves the current item (the list's item index) to position 0 and selects it
// alone.
void MoveCurrentToFirst(QListWidget *list);

// Appends the paths in order.
void AppendItems(QListWidget *list, const QStringList &paths);

// The paths of the selected items, in list order.
QStringList SelectedItems(const QListWidget *list);

// Every item's text, in list order.
QStringList ListItems(const QListWidget *list);
