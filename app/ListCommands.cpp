/*
 * Commands over the rows of a QListWidget. Reordering goes through swapDown, which takes the lower
 * of two rows and inserts it above the other. The move commands swap each selected item whose
 * neighbour in the moving direction is unselected, so a selected block moves as one. Afterwards
 * they reselect the moved item and put the current marker back without touching the selection.
 */
#include "app/ListCommands.h"

#include <QListWidget>

namespace {

// Swaps the items at rows `row` and `row + 1`, keeping each one's selection.
void swapDown(QListWidget *list, int row)
{
    // takeItem hands the item out of the list, and insertItem gives it back one row higher.
    QListWidgetItem *lower = list->takeItem(row + 1);
    list->insertItem(row, lower);
}

} // namespace

bool HasSelection(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return true;
    return false;
}

void MoveSelectedUp(QListWidget *list)
{
    const int current = list->currentRow();
    QListWidgetItem *currentItem = list->currentItem();
    for (int i = 1; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        // The first row is never moved, since i starts at 1, and an item below a selected one
        // waits, which keeps a block in order.
        if (!item->isSelected() || list->item(i - 1)->isSelected())
            continue;
        swapDown(list, i - 1);
        item->setSelected(true);
    }
    if (current >= 0 && currentItem)
        list->setCurrentItem(currentItem, QItemSelectionModel::NoUpdate);
}

void MoveSelectedDown(QListWidget *list)
{
    QListWidgetItem *currentItem = list->currentItem();
    // Starting at count − 2 leaves the last row in place; with fewer than two items the loop does
    // not run.
    for (int i = list->count() - 2; i >= 0; --i) {
        QListWidgetItem *item = list->item(i);
        if (!item->isSelected() || list->item(i + 1)->isSelected())
            continue;
        swapDown(list, i);
        item->setSelected(true);
    }
    if (currentItem)
        list->setCurrentItem(currentItem, QItemSelectionModel::NoUpdate);
}

void DeleteSelected(QListWidget *list)
{
    // Walking backwards means a removal never shifts a row still to be visited; takeItem gives up
    // ownership, so the item is deleted here.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->isSelected())
            delete list->takeItem(i);
}

void MoveCurrentToFirst(QListWidget *list)
{
    const int row = list->currentRow();
    if (row < 0)
        return;
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(0, item);
    list->clearSelection();
    // ClearAndSelect makes the moved item the only selected one.
    list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
}

void AppendItems(QListWidget *list, const QStringList &paths)
{
    list->addItems(paths);
}

QStringList SelectedItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            items << list->item(i)->text();
    return items;
}

QStringList ListItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
