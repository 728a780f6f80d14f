/*
 * Runs the list commands on a QListWidget of one-letter items and checks the resulting order and
 * selection, each written as a string of letters. Each case builds a fresh list, so no command
 * sees state left over from an earlier case.
 */
#include "app/ListCommands.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A list "abcde" with the given rows selected and `current` as its item index.
std::unique_ptr<QListWidget> makeList(const QString &items, const QList<int> &selected, int current = -1)
{
    auto list = std::make_unique<QListWidget>();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QChar c : items)
        list->addItem(QString(c));
    // NoUpdate makes the row current without selecting it, so only the rows listed in selected end
    // up selected.
    if (current >= 0)
        list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    list->clearSelection();
    for (int row : selected)
        list->item(row)->setSelected(true);
    return list;
}

// Joins the texts with no separator, so a list of single letters reads as a word such as abcde.
QString itemsOf(const QListWidget *list) { return ListItems(list).join(QString()); }

QString selectedOf(const QListWidget *list) { return SelectedItems(list).join(QString()); }

struct Case {
    const char *name;
    std::function<void(QListWidget *)> command;
    QList<int> selected;
    int current;
    const char *items;     // afterwards
    const char *selection; // afterwards
};

} // namespace

TEST(ListCommands, CommandsOnTheWidgets)
{
    // Moves act on each selected item. Scattered rows 1 and 3 each swap with the row above, giving
    // badce, while a block already at an end stays put. Delete leaves nothing selected, and moving
    // the current item to the front leaves it as the only selected item.
    const Case cases[] = {
        {"up: middle", MoveSelectedUp, {2}, 2, "acbde", "c"},
        {"up: the first stays first", MoveSelectedUp, {0}, 0, "abcde", "a"},
        {"up: a block at the top stays", MoveSelectedUp, {0, 1}, 1, "abcde", "ab"},
        {"up: scattered", MoveSelectedUp, {1, 3}, 3, "badce", "bd"},
        {"up: a block moves as one", MoveSelectedUp, {2, 3}, 2, "acdbe", "cd"},
        {"down: middle", MoveSelectedDown, {2}, 2, "abdce", "c"},
        {"down: the last stays last", MoveSelectedDown, {4}, 4, "abcde", "e"},
        {"down: a block at the bottom stays", MoveSelectedDown, {3, 4}, 3, "abcde", "de"},
        {"down: scattered", MoveSelectedDown, {0, 2}, 0, "badce", "ac"},
        {"delete", DeleteSelected, {0, 2, 4}, 0, "bd", ""},
        {"first: the focused item", MoveCurrentToFirst, {1, 3}, 3, "dabce", "d"},
        {"first: already first", MoveCurrentToFirst, {0}, 0, "abcde", "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = makeList(QStringLiteral("abcde"), c.selected, c.current);
        c.command(list.get());
        EXPECT_EQ(itemsOf(list.get()), QString::fromLatin1(c.items));
        EXPECT_EQ(selectedOf(list.get()), QString::fromLatin1(c.selection));
    }
}

TEST(ListCommands, RepeatedMovesCarryAnItemToTheEndAndNoFurther)
{
    auto list = makeList(QStringLiteral("abc"), {0}, 0);
    // Four moves on three items: the item reaches the end after two, so the extra moves change
    // nothing. The moves back then restore both the order and the selection.
    for (int i = 0; i < 4; ++i)
        MoveSelectedDown(list.get());
    EXPECT_EQ(itemsOf(list.get()), QStringLiteral("bca"));
    for (int i = 0; i < 4; ++i)
        MoveSelectedUp(list.get());
    EXPECT_EQ(itemsOf(list.get()), QStringLiteral("abc"));
    EXPECT_EQ(selectedOf(list.get()), QStringLiteral("a"));
}

TEST(ListCommands, SelectionQueries)
{
    auto none = makeList(QStringLiteral("abc"), {});
    EXPECT_FALSE(HasSelection(none.get()));
    // Selected rows 2 and 0 come back in list order, not in the order they were selected.
    auto some = makeList(QStringLiteral("abc"), {2, 0});
    EXPECT_TRUE(HasSelection(some.get()));
    EXPECT_EQ(SelectedItems(some.get()), (QStringList{"a", "c"}));
    AppendItems(some.get(), {"x", "y"});
    EXPECT_EQ(itemsOf(some.get()), QStringLiteral("abcxy"));
}
