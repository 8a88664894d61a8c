/*
 * Uses a tree widget as a flat table: each row is a top-level item whose 32-bit item data sits in
 * the user role of column 0. A row is made by setting its sub-item 0, and only then can its other
 * cells be filled. The free functions serve result tables, whose row 0 holds the units: one sets
 * the look, one keeps the focus off that row, one formats a cell.
 */
#include "display/MyListCtrl.h"

#include "context/ZelApp.h"
#include "platform/gui/QtColor.h"

#include <QHeaderView>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kDataRole = Qt::UserRole;
}

CMyListCtrl::CMyListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

CMyListCtrl::~CMyListCtrl() = default;

int CMyListCtrl::SetItemText(int item, int subItem, const QString& text, DWORD data, int image)
{
    // At least one column is assumed, so sub-item 0 gets through even while the list has no
    // columns.
    if (subItem < 0 || subItem >= std::max(columnCount(), 1))
        return subItem == 0 ? -1 : 0;
    QTreeWidgetItem* row = nullptr;
    if (subItem == 0) {
        if (item < 0)
            return -1;
        row = new QTreeWidgetItem();
        row->setData(0, kDataRole, static_cast<uint>(data));
        // A position past the end appends, and the real index is returned: item 10 in a list of
        // three rows becomes row 3. Callers should use the returned index for the further cells.
        const int at = std::min(item, topLevelItemCount());
        insertTopLevelItem(at, row);
        item = at;
    } else {
        row = topLevelItem(item);
        if (!row)
            return 0;
    }
    row->setText(subItem, text);
    // Image 1 is imageList[0]; a number beyond the list leaves the cell without an icon, and the
    // text is still set.
    if (image != 0 && image - 1 >= 0 && static_cast<size_t>(image - 1) < imageList.size())
        row->setIcon(subItem, imageList[static_cast<size_t>(image - 1)]);
    return subItem == 0 ? item : 1;
}

int CMyListCtrl::SelectItem(int index)
{
    if (index < 0 || index >= topLevelItemCount())
        return topLevelItemCount();
    setFocus();
    // The command selects without clearing, so it does not itself deselect other rows.
    setCurrentItem(topLevelItem(index), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollToItem(topLevelItem(index));
    return 1;
}

int CMyListCtrl::GetSelectedIndex() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            return i;
    return -1;
}

DWORD CMyListCtrl::GetItemData(int item) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    // A missing row gives 0, which cannot be told from a row stored with 0.
    return row ? row->data(0, kDataRole).toUInt() : 0;
}

QString CMyListCtrl::GetItemText(int item, int subItem) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    return row ? row->text(subItem) : QString();
}

void SetResultTableStyle(CMyListCtrl& list)
{
    list.setFrameShape(QFrame::Box);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.header()->setStretchLastSection(false);
    list.header()->setSectionsMovable(false);
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, ToQColor(theApp.clrBackground));
    palette.setColor(QPalette::Window, ToQColor(theApp.clrBackground));
    list.setPalette(palette);
}

// Call it again after each refill, since new items come with default flags. The handler must be
// connected only once per list, which the dynamic property records.
void SetUnitsRowInert(CMyListCtrl& list)
{
    QTreeWidgetItem* units = list.topLevelItem(0);
    if (!units)
        return;
    if (!list.property("unitsRowInert").toBool()) {
        list.setProperty("unitsRowInert", true);
        // A click on a row that cannot be selected still makes it current, and the row's
        // focus frame would show: the first result row becomes current instead.
        QObject::connect(
            list.selectionModel(), &QItemSelectionModel::currentChanged, &list,
            [&list](const QModelIndex& now) {
                // This also ends the chain: the handler's own move to row 1 or to no row signals
                // again, and that call returns here.
                if (!now.isValid() || (now.flags() & Qt::ItemIsSelectable))
                    return;
                if (QTreeWidgetItem* first = list.topLevelItem(1))
                    list.setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
                else
                    list.setCurrentItem(nullptr);
            },
            Qt::QueuedConnection);
    }
    // Without the selectable flag the row cannot be chosen; it stays enabled so that it is not
    // drawn greyed.
    units->setFlags(Qt::ItemIsEnabled);
    // Taking the focus makes a row current: the first result row, not the units.
    if (QTreeWidgetItem* first = list.topLevelItem(1))
        list.setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    else
        list.setCurrentItem(nullptr);
}

// 72.46 gives "72.5" and 5 gives " 5.0", padded to four characters. Even the largest float needs
// only some 42 characters, so the buffer suffices.
std::string ResultCellText(float v)
{
    if (!std::isfinite(v))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%4.1f", static_cast<double>(v));
    return text;
}
