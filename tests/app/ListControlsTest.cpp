// The two list controls: the list pane's icon list and the report-style list.
#include "app/MyListView.h"
#include "display/MyListCtrl.h"

#include <gtest/gtest.h>

TEST(MyListView, SelectOnlySelectsOneItemOrNone)
{
    CMyListView list;
    list.InsertEntry("b", 2, 0, 2);
    list.InsertEntry("a", 1, 0, 2);
    list.InsertEntry("c", 3, 0, 0);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetLastSelectedIndex(), 1);
    list.SelectOnly(2);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(list.GetLastSelectedIndex(), 2);
    // An index outside the list selects nothing (never every item).
    for (int outside : { -1, 3, 100 }) {
        list.SelectOnly(outside);
        EXPECT_EQ(list.GetSelectedIndex(), -1) << outside;
    }
}

TEST(MyListView, SortsWithoutRegardToCaseAndKeepsSelection)
{
    CMyListView list;
    const char* names[] = { "delta", "Alpha", "charlie", "Bravo", "alpha2" };
    for (int i = 0; i < 5; ++i)
        list.InsertEntry(names[i], i + 1, 0, i == 2 ? 2 : 0);
    list.SortItems();
    const char* sorted[] = { "Alpha", "alpha2", "Bravo", "charlie", "delta" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.item(i)->text(), sorted[i]) << i;
    EXPECT_EQ(list.ItemId(list.GetSelectedIndex()), 3);
    EXPECT_EQ(list.currentItem()->text(), "charlie");
    EXPECT_LT(list.CompareItems(2, 4), 0);  // Alpha before Bravo
    EXPECT_EQ(list.CompareItems(2, 99), 0); // an id not in the list
    // Names that differ only in case compare equal; only the first 199 characters count.
    CMyListView same;
    same.InsertEntry("SMITH", 1, 0, 0);
    same.InsertEntry("smith", 2, 0, 0);
    same.InsertEntry(QString(199, 'x') + "b", 3, 0, 0);
    same.InsertEntry(QString(199, 'X') + "a", 4, 0, 0);
    EXPECT_EQ(same.CompareItems(1, 2), 0);
    EXPECT_EQ(same.CompareItems(3, 4), 0);
}

TEST(MyListCtrl, RowsCellsAndSelection)
{
    CMyListCtrl list;
    list.setColumnCount(3);
    list.SetImageList({ QIcon(), QIcon() });
    EXPECT_EQ(list.SetItemText(0, 0, "first", 11, 1), 0);
    EXPECT_EQ(list.SetItemText(5, 0, "second", 22), 1); // past the end: appended
    EXPECT_EQ(list.SetItemText(0, 0, "zero", 33), 0);   // inserted before the others
    EXPECT_NE(list.SetItemText(1, 2, "cell", 99, 2), 0);
    EXPECT_EQ(list.SetItemText(7, 1, "none"), 0);
    EXPECT_EQ(list.SetItemText(-1, 0, "none"), -1);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemData(0), 33u);
    EXPECT_EQ(list.GetItemData(1), 11u); // the data of a cell write is ignored
    EXPECT_EQ(list.GetItemText(1, 2), "cell");

    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.SelectItem(3), 3);
    EXPECT_EQ(list.SelectItem(-1), 3); // selects nothing, never every row
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_NE(list.SelectItem(2), 3);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
}
