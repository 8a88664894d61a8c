/*
 * Lays out a row of text panes and drawn panes in a status bar and shows the pictures of the drawn
 * ones. CStatusBar holds the panes and the widths asked for; PaneRow reads both back and turns
 * them into geometry in Arrange. That runs after a resize, a new set of panes or a new width, and
 * by a queued call after a text too long for its pane. Drawn panes keep a backing image that
 * callers fill through GetPaneDC, and the two free drawing functions work on such a context.
 */
#include "app/StatusBar.h"

#include "display/Bitmaps.h"
#include "platform/gui/BackingImage.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace {

// Positions in the row, not indicator ids: SetIndicators makes the panes at these two indexes
// drawn ones whatever their ids are.
constexpr int kProgressPane = 2;
constexpr int kIndicatorPane = 5;
constexpr COLORREF kPaneGrey = 0xC0C0C0;

constexpr int kPaneGap = 2;

// A pane with the width it asks for.
template <typename Base> class Sized : public Base {
public:
    using Base::Base;
    void SetWidth(int w) { nWidth = std::max(0, w); }
    int Width() const { return nWidth; }

private:
    // The width asked for, from which sizeHint and Arrange start; QWidget::width() is what the
    // pane really got and may differ.
    int nWidth = 0;
};

class TextPane : public Sized<QLabel> {
public:
    explicit TextPane(QWidget* parent)
        : Sized<QLabel>(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A text with angle brackets is shown as it stands, not taken for rich text.
        setTextFormat(Qt::PlainText);
    }
};

// A pane that others draw into: it keeps the picture and shows it.
class DrawnPane : public Sized<QWidget> {
public:
    explicit DrawnPane(QWidget* parent)
        : Sized<QWidget>(parent)
        , backing(this)
    {
        setMinimumHeight(18);
    }
    CBackingImage backing;

protected:
    void resizeEvent(QResizeEvent*) override { backing.Resize(width(), height(), kPaneGrey); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        backing.Paint(p);
    }
};

} // namespace

// The row of panes. Each pane gets the width it asks for, the message line what is left.
// A text longer than its pane widens it. When the row is narrower than all the panes,
// the last pane keeps its width and the others give up room in proportion to what they
// have beyond their texts; only when even the texts do not fit are they cut.
class CStatusBar::PaneRow : public QWidget {
public:
    explicit PaneRow(CStatusBar* bar)
        : QWidget(bar)
        , bar(bar)
    {
    }
    QSize sizeHint() const override
    {
        // Gaps lie only between panes: widths of 100, 50 and 80 give 230 + 2 * 2 = 234.
        int sum = 0;
        for (int i = 0; i < bar->GetCount(); ++i)
            sum += bar->GetPaneWidth(i) + (i > 0 ? kPaneGap : 0);
        return QSize(sum, RowHeight());
    }
    // The width of 0 lets the window become narrower than the panes together; Arrange then shares
    // out the shortage.
    QSize minimumSizeHint() const override { return QSize(0, RowHeight()); }

    void Arrange()
    {
        const int n = bar->GetCount();
        if (n == 0)
            return;
        const int last = bar->GetPaneWidth(n - 1);
        // The gaps and the last pane come off first: a row of 300 with three panes, the last 80
        // wide, leaves 300 - 4 - 80 = 216 for the other two.
        const long long room = std::max(0, width() - kPaneGap * (n - 1) - last);
        std::vector<long long> w(static_cast<size_t>(n - 1)), least(static_cast<size_t>(n - 1));
        long long sum = 0, slack = 0;
        for (int i = 0; i < n - 1; ++i) {
            const size_t k = static_cast<size_t>(i);
            const long long text = TextWidth(i);
            // The message line is never widened for a long prompt.
            least[k] = i == 0 ? std::min<long long>(text, bar->GetPaneWidth(i)) : text;
            // A pane asking for 60 with a text of 75 starts at 75 and has no slack; one asking for
            // 150 with a text of 90 can give up 60.
            w[k] = std::max<long long>(bar->GetPaneWidth(i), least[k]);
            sum += w[k];
            slack += w[k] - least[k];
        }
        if (sum <= room) {
            w[0] += room - sum;
        } else if (sum - room <= slack) {
            // With widths 100 and 150, texts of 40 and 90 and a room of 215, the deficit is 35 and
            // the slack 120: each pane gives 60 * 35 / 120 = 17, and the message line gives the 1
            // pixel still owed.
            const long long deficit = sum - room;
            long long taken = 0;
            for (size_t k = 0; k < w.size(); ++k) {
                const long long give = slack > 0 ? (w[k] - least[k]) * deficit / slack : 0;
                w[k] -= give;
                taken += give;
            }
            w[0] -= deficit - taken; // what the rounding left
        } else {
            // The texts alone exceed the room, so they shrink by one ratio: texts of 100 and 200
            // in a room of 150 get 50 and 100.
            long long leastSum = 0;
            for (long long l : least)
                leastSum += l;
            for (size_t k = 0; k < w.size(); ++k)
                w[k] = leastSum > 0 ? least[k] * room / leastSum : 0;
        }
        int x = 0;
        for (int i = 0; i < n - 1; ++i) {
            const int wi = static_cast<int>(std::max<long long>(0, w[static_cast<size_t>(i)]));
            bar->Pane(i)->setGeometry(x, 0, wi, height());
            x += wi + kPaneGap;
        }
        // The last pane sits against the right edge; in a row too narrow even for it, it starts
        // after the gaps and its right end is cut off.
        bar->Pane(n - 1)->setGeometry(std::max(x, width() - last), 0, last, height());
    }

    // The width a pane needs for its text (a drawn pane needs none).
    int TextWidth(int pane) const
    {
        const QWidget* w = bar->Pane(pane);
        const auto* label = qobject_cast<const QLabel*>(w);
        // The size hint includes the frame and margins, so it compares directly with a pane width.
        return label && !label->text().isEmpty() ? label->sizeHint().width() : 0;
    }

protected:
    void resizeEvent(QResizeEvent*) override { Arrange(); }

private:
    int RowHeight() const
    {
        // A drawn pane has no layout and so an invalid hint of -1, which never beats this 0: the
        // text panes set the row's height.
        int h = 0;
        for (int i = 0; i < bar->GetCount(); ++i)
            h = std::max(h, bar->Pane(i)->sizeHint().height());
        return h;
    }

    CStatusBar* bar;
};

void DrawTrialBar(CDC& dc, const RECT& rect, float fraction)
{
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    dc.FillSolidRect(rect, RGB(255, 255, 255));
    // For a rectangle 200 wide and 20 high at (0, 0), a fraction of 0.25 gives x = 50 and mid =
    // 10: black runs from 1 to 50 above and from 50 to 200 below.
    const int x = rect.left + static_cast<int>(static_cast<float>(rect.Width()) * f);
    const int mid = rect.top + rect.Height() / 2;
    const RECT elapsed { rect.left + 1, rect.top, x, mid };
    const RECT left { x, mid, rect.right, rect.bottom };
    if (!elapsed.IsEmpty())
        dc.FillSolidRect(elapsed, RGB(0, 0, 0));
    if (!left.IsEmpty())
        dc.FillSolidRect(left, RGB(0, 0, 0));
    const CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    const CPen old = dc.SelectObject(black);
    // The ticks fall in the white halves and are counted outwards from x, so they move along with
    // the position.
    for (int xi = x; xi > rect.left + 1; xi -= 10) {
        dc.MoveTo(xi, mid + 1);
        dc.LineTo(xi, rect.bottom - 1);
    }
    for (int xi = x; xi < rect.right; xi += 10) {
        dc.MoveTo(xi - 1, rect.top + 1);
        dc.LineTo(xi - 1, mid - 1);
    }
    dc.SelectObject(old);
}

void DrawRecordIndicator(CDC& dc, const RECT& pane, const QImage& bitmap)
{
    dc.FillSolidRect(pane, kPaneGrey);
    DrawBitmap(pane.left + 1, pane.top + 2, &dc, bitmap);
    dc.Draw3dRect(pane, RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0xFF));
}
CStatusBar::CStatusBar(QWidget* parent)
    : QStatusBar(parent)
    , row(new PaneRow(this))
{
    setObjectName("wndStatusBar");
    setSizeGripEnabled(false);
    addWidget(row, 1);
}

CStatusBar::~CStatusBar() = default;

bool CStatusBar::SetIndicators(std::span<const UINT> ids)
{
    if (ids.empty())
        return false;
    // The widgets are deleted at once, so a pointer from Pane() must not be kept across this call.
    for (PaneInfo& p : panes)
        delete p.widget;
    panes.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        PaneInfo info;
        info.id = ids[i];
        if (i == kProgressPane || i == kIndicatorPane) {
            info.widget = new DrawnPane(row);
        } else {
            auto* label = new TextPane(row);
            info.widget = label;
            info.label = label;
        }
        info.widget->setObjectName(QString("pane%1").arg(i));
        info.widget->show();
        panes.push_back(info);
    }
    row->updateGeometry();
    // New panes ask for width 0 until SetPaneWidth is called, so for now the message line takes
    // all but the gaps.
    row->Arrange();
    return true;
}

UINT CStatusBar::GetItemID(int pane) const
{
    return pane >= 0 && pane < GetCount() ? panes[static_cast<size_t>(pane)].id : 0;
}

QWidget* CStatusBar::Pane(int pane) const
{
    return pane >= 0 && pane < GetCount() ? panes[static_cast<size_t>(pane)].widget : nullptr;
}

void CStatusBar::SetPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= GetCount() || !panes[static_cast<size_t>(pane)].label)
        return;
    QLabel* label = panes[static_cast<size_t>(pane)].label;
    if (label->text() == text)
        return;
    label->setText(text);
    // A text that no longer fits its pane takes room from the others once the caller is
    // done with the panes (the clock writes several in a row).
    if (pane > 0 && row->TextWidth(pane) > label->width() && !bArrangePending) {
        // Stays set until the queued call runs, so several long texts in a row cause one Arrange.
        // A text that got shorter causes none, and its pane keeps its size until the next one.
        bArrangePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                bArrangePending = false;
                row->Arrange();
            },
            Qt::QueuedConnection);
    }
}

QString CStatusBar::GetPaneText(int pane) const
{
    if (pane >= 0 && pane < GetCount() && panes[static_cast<size_t>(pane)].label)
        return panes[static_cast<size_t>(pane)].label->text();
    return {};
}

void CStatusBar::SetPaneWidth(int pane, int width)
{
    if (QWidget* w = Pane(pane)) {
        // The pane classes have no Q_OBJECT of their own, so dynamic_cast tells them apart, not
        // qobject_cast.
        if (auto* t = dynamic_cast<TextPane*>(w))
            t->SetWidth(width);
        else if (auto* d = dynamic_cast<DrawnPane*>(w))
            d->SetWidth(width);
        row->updateGeometry();
        row->Arrange();
    }
}

int CStatusBar::GetPaneWidth(int pane) const
{
    if (QWidget* w = Pane(pane)) {
        if (auto* t = dynamic_cast<TextPane*>(w))
            return t->Width();
        if (auto* d = dynamic_cast<DrawnPane*>(w))
            return d->Width();
    }
    return 0;
}

RECT CStatusBar::GetItemRect(int pane) const
{
    const QWidget* w = Pane(pane);
    return w ? RECT { 0, 0, w->width(), w->height() } : RECT {};
}

std::unique_ptr<CDC> CStatusBar::GetPaneDC(int pane)
{
    auto* d = dynamic_cast<DrawnPane*>(Pane(pane));
    if (!d)
        return nullptr;
    // Brought to the pane's present size first, so that the picture matches what GetItemRect
    // reports.
    d->backing.Resize(d->width(), d->height(), kPaneGrey);
    return d->backing.GetDC();
}

const QImage* CStatusBar::PaneImage(int pane) const
{
    auto* d = dynamic_cast<DrawnPane*>(Pane(pane));
    return d ? &d->backing.Image() : nullptr;
}
