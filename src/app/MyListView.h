#pragma once
// The list of the list pane: large icons, each item a display text with its record id
// as item data, kept in ascending order of the texts without regard to case. A text takes
// its grid cell's width, on two lines below the icon where it needs them.
#include <QIcon>
#include <QListWidget>
#include <vector>

class CMyListView : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListView(QWidget* parent = nullptr);
    ~CMyListView() override;
    Q_DISABLE_COPY(CMyListView)

    // The index of the first selected item, or -1.
    int GetSelectedIndex() const;
    // The index of the last selected item, or -1.
    int GetLastSelectedIndex() const;
    // Only that item is selected and focused; an index outside the list selects nothing.
    void SelectOnly(int index);
    // Large-icon view, arranged.
    void Arrange();
    // The images items are drawn with, by index.
    void SetImageList(std::vector<QIcon> images) { imageList = std::move(images); }
    // Appends an item; state 2 makes it selected and focused.
    void InsertEntry(const QString& text, int id, int image, int state);
    int ItemId(int index) const;
    int FindId(int id) const;

    // Orders the items by CompareItems.
    void SortItems();
    // The order of two items: their texts (up to 199 characters) without regard to case;
    // 0 when either id is not in the list.
    int CompareItems(int id1, int id2) const;

signals:
    // A mouse click anywhere in the list (the selection has been updated).
    void Clicked();
    // A double click on an item.
    void DoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Cells of the icon and two lines of its text, for the list's font.
    void FitCells();

    std::vector<QIcon> imageList;
};
