/*
 * Shows entries as icons in a grid of equal cells, each entry carrying its id under an item data
 * role so that callers can work with ids while positions change. FitCells derives the cell size
 * from the font, and the delegate then shapes each text to that width while painting, leaving the
 * stored text whole. InsertEntry only appends, so the order is restored by a later SortItems.
 * Mouse events go through the base class first and are then reported as signals.
 */
#include "app/MyListView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <vector>

namespace {

constexpr int kIdRole = Qt::UserRole;
// Texts that differ only after this many characters count as equal, and sorting then leaves them
// in their former order.
constexpr int kCompareLength = 199;
constexpr int kIcon = 32;
constexpr int kCellWidth = 120;
// Room around an item inside its cell, and below the icon.
constexpr int kCellMargin = 4;
constexpr int kTextLines = 2;

int CompareTexts(const QString& a, const QString& b)
{
    return QStringView(a).left(kCompareLength).compare(QStringView(b).left(kCompareLength), Qt::CaseInsensitive);
}

// Draws an item's text in at most two lines of its cell: what does not fit ends the
// second line with an ellipsis.
class CTwoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Lets the base class fill in the option, then replaces only the text to be painted: the first
    // line as the layout breaks it, and everything after it squeezed into a second line.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
        // The margin comes off both sides: with a style metric of 2 it is 3, so a rectangle 116
        // wide leaves 110 for text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
        const int width = option->rect.width() - 2 * margin;
        if (width <= 0 || option->text.isEmpty())
            return;
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTextLayout layout(option->text, option->font);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        // Stays -1 when the text fits on one line, and the option then keeps the base class's
        // text.
        int second = -1;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == kTextLines - 1) {
                second = line.textStart();
                break;
            }
            lines.push_back(option->text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (second < 0)
            return;
        const QFontMetrics fm(option->font);
        // The elision gets all the remaining text, not just the second laid-out line, so the
        // ellipsis appears only when something is really cut.
        lines.push_back(fm.elidedText(option->text.mid(second).trimmed(), Qt::ElideRight, width));
        option->text = lines.join(QChar::LineSeparator);
    }
};

} // namespace

CMyListView::CMyListView(QWidget* parent)
    : QListWidget(parent)
{
    setObjectName("CMyListView");
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kIcon, kIcon));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    // The view does not take ownership of a delegate; the parent given here is what deletes it.
    setItemDelegate(new CTwoLineDelegate(this));
    FitCells();
}

CMyListView::~CMyListView() = default;

int CMyListView::GetSelectedIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            return i;
    return -1;
}

int CMyListView::GetLastSelectedIndex() const
{
    for (int i = count() - 1; i >= 0; --i)
        if (item(i)->isSelected())
            return i;
    return -1;
}

void CMyListView::SelectOnly(int index)
{
    setFocus();
    clearSelection();
    // Clearing the selection leaves the current item in place, so it is dropped separately; an
    // index outside the list then ends with neither.
    setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
    if (index >= 0 && index < count())
        setCurrentItem(item(index), QItemSelectionModel::ClearAndSelect);
}

void CMyListView::Arrange()
{
    setViewMode(QListView::IconMode);
    FitCells();
    doItemsLayout();
}

void CMyListView::FitCells()
{
    // The icon and two lines of text below it.
    const QSize cell(kCellWidth, kIcon + kTextLines * fontMetrics().lineSpacing() + 3 * kCellMargin);
    // With a line spacing of 16 the height is 32 + 2 * 16 + 3 * 4 = 76, so the cell is 120 x 76
    // and the item hint below 116 x 72.
    setGridSize(cell);
    // Every item takes its cell, whatever its text, so a name wraps and is cut at the
    // cell's width only.
    const QSize item = cell - QSize(kCellMargin, kCellMargin);
    for (int i = 0; i < count(); ++i)
        this->item(i)->setSizeHint(item);
}

void CMyListView::InsertEntry(const QString& text, int id, int image, int state)
{
    auto* it = new QListWidgetItem(text);
    it->setData(kIdRole, id);
    // An index outside the image list, negative included, leaves the entry without an icon.
    if (image >= 0 && static_cast<size_t>(image) < imageList.size())
        it->setIcon(imageList[static_cast<size_t>(image)]);
    it->setToolTip(text);
    it->setSizeHint(gridSize() - QSize(kCellMargin, kCellMargin));
    it->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    addItem(it);
    // Must follow addItem, as only an item in the list can be current. Select adds to the
    // selection, so several entries may come in with state 2 and the last of them is current.
    if (state == 2)
        setCurrentItem(it, QItemSelectionModel::Select);
}

int CMyListView::ItemId(int index) const
{
    const QListWidgetItem* it = item(index);
    // An index outside the list gives 0, which a caller cannot tell from a stored id of 0.
    return it ? it->data(kIdRole).toInt() : 0;
}

int CMyListView::FindId(int id) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kIdRole).toInt() == id)
            return i;
    return -1;
}

int CMyListView::CompareItems(int id1, int id2) const
{
    const int a = FindId(id1);
    const int b = FindId(id2);
    if (a < 0 || b < 0)
        return 0;
    return CompareTexts(item(a)->text(), item(b)->text());
}

void CMyListView::SortItems()
{
    const int n = count();
    if (n < 2)
        return;
    std::vector<QListWidgetItem*> items;
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        items.push_back(item(i));
    // A list already in order is left untouched, which spares the removal and its selection
    // changes.
    const bool sorted = std::is_sorted(items.begin(), items.end(),
        [](const QListWidgetItem* x, const QListWidgetItem* y) { return CompareTexts(x->text(), y->text()) < 0; });
    if (sorted)
        return;
    // Takes the items out and puts them back in order, keeping their states.
    const int currentId = currentItem() ? currentItem()->data(kIdRole).toInt() : -1;
    // The selected flag is kept beside each pointer because selection belongs to the list and is
    // lost on removal, while text, icon and id stay with the item. takeItem hands over ownership,
    // so each item taken must be added back.
    std::vector<std::pair<QListWidgetItem*, bool>> taken;
    taken.reserve(static_cast<size_t>(n));
    // Going from the end keeps the lower indexes valid while items leave.
    for (int i = n - 1; i >= 0; --i) {
        QListWidgetItem* it = item(i);
        const bool selected = it->isSelected();
        taken.emplace_back(takeItem(i), selected);
    }
    // Back in list order first, so that the stable sort keeps equal texts as they stood.
    std::reverse(taken.begin(), taken.end());
    std::stable_sort(taken.begin(), taken.end(),
        [](const auto& x, const auto& y) { return CompareTexts(x.first->text(), y.first->text()) < 0; });
    for (auto& [it, selected] : taken) {
        addItem(it);
        it->setSelected(selected);
        // NoUpdate moves only the current item and leaves the selection just restored alone.
        if (it->data(kIdRole).toInt() == currentId)
            setCurrentItem(it, QItemSelectionModel::NoUpdate);
    }
}

void CMyListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class settles the selection first, so a slot on Clicked reads the new one.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

void CMyListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // A double click on the empty area between or below items emits nothing here.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit DoubleClicked();
}
