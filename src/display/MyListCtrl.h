#pragma once
// The report-style list of the protocol and Run Protocol dialogs and of the graph
// screens' trial lists: rows of columns, each row with its item data.
#include "platform/WinTypes.h"

#include <QIcon>
#include <QTreeWidget>
#include <string>
#include <vector>

class CMyListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;
    Q_DISABLE_COPY(CMyListCtrl)

    // The images rows and cells are drawn with, by index.
    void SetImageList(std::vector<QIcon> images) { imageList = std::move(images); }

    // Sub-item 0 inserts a new row at `item` with `data` as its item data and returns
    // its index (-1 on failure); a sub-item above 0 sets that cell of the existing row,
    // ignores `data` and returns non-zero on success. `image` is 1-based, 0 for none.
    int SetItemText(int item, int subItem, const QString& text, DWORD data = 0, int image = 0);
    // Selects and focuses the row; an index outside the list changes nothing and gives
    // the row count.
    int SelectItem(int index);
    // The index of the first selected row, or -1.
    int GetSelectedIndex() const;
    int GetItemCount() const { return topLevelItemCount(); }
    DWORD GetItemData(int item) const;
    QString GetItemText(int item, int subItem) const;

private:
    std::vector<QIcon> imageList;
};

// The look of the graph screens' tables: framed, on the background colour, one row
// selectable, the columns fixed in place.
void SetResultTableStyle(CMyListCtrl& list);
// After a result table is filled: its first row, the units, can be neither selected nor
// the current row, so that it never shows the focus; the first result row is current.
void SetUnitsRowInert(CMyListCtrl& list);
// A result in a table's cell: "%4.1f", nothing for a value that is no number.
std::string ResultCellText(float v);
