#include "app/StatusBar.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kProgressPane = 2;
constexpr int kIndicatorPane = 5;
const QColor kPaneGrey(0xC0, 0xC0, 0xC0);

// The rectangle from (l, t) to (r, b), right and bottom outside; empty when inverted.
QRect Span(int l, int t, int r, int b)
{
    return r > l && b > t ? QRect(l, t, r - l, b - t) : QRect();
}

// A pane asks for its width but may be squeezed when the window is narrower than all
// panes together, as the panes of the desktop's status bar are clipped.
template <typename Base> class Sized : public Base {
public:
    using Base::Base;
    void SetWidth(int w)
    {
        width = std::max(0, w);
        this->updateGeometry();
    }
    int Width() const { return width; }
    QSize sizeHint() const override { return QSize(width, Base::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, Base::minimumSizeHint().height()); }

private:
    int width = 0;
};

class TextPane : public Sized<QLabel> {
public:
    explicit TextPane(QWidget* parent)
        : Sized<QLabel>(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setTextFormat(Qt::PlainText);
    }
};

class DrawnPane : public Sized<QWidget> {
public:
    explicit DrawnPane(QWidget* parent)
        : Sized<QWidget>(parent)
    {
        setMinimumHeight(18);
    }
    QSize sizeHint() const override { return QSize(Width(), 18); }

    bool shown = false;
    float fraction = 0.0f;
    QPixmap bitmap;
    bool indicator = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect().adjusted(1, 1, -1, -1);
        if (!indicator) {
            if (!shown) {
                p.fillRect(r, kPaneGrey);
                return;
            }
            p.fillRect(r, Qt::white);
            const TrialBarGeometry g = TrialBarGeometry::Compute(r, fraction);
            p.fillRect(g.elapsed, Qt::black);
            p.fillRect(g.left, Qt::black);
            p.setPen(Qt::black);
            for (const QLine& l : g.ticks)
                p.drawLine(l);
            return;
        }
        if (!shown)
            return;
        p.fillRect(r, kPaneGrey);
        if (!bitmap.isNull())
            p.drawPixmap(r.left() + 1, r.top() + 2, bitmap);
        // The 3-D frame: dark at the top and left, white at the bottom and right.
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
};

} // namespace

TrialBarGeometry TrialBarGeometry::Compute(const QRect& rect, float fraction)
{
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    const int x = left + static_cast<int>(static_cast<float>(rect.width()) * f);
    const int mid = top + rect.height() / 2;
    TrialBarGeometry g;
    g.elapsed = Span(left + 1, top, x, mid);
    g.left = Span(x, mid, right, bottom);
    // A line from y0 to y1 leaves out its end point.
    for (int xi = x; xi > left + 1; xi -= 10)
        if (bottom - 2 >= mid + 1)
            g.ticks.emplace_back(xi, mid + 1, xi, bottom - 2);
    for (int xi = x; xi < right; xi += 10)
        if (mid - 2 >= top + 1)
            g.ticks.emplace_back(xi - 1, top + 1, xi - 1, mid - 2);
    return g;
}

CStatusBar::CStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName("wndStatusBar");
    setSizeGripEnabled(false);
}

CStatusBar::~CStatusBar() = default;

bool CStatusBar::SetIndicators(std::span<const UINT> ids)
{
    if (ids.empty())
        return false;
    for (PaneInfo& p : panes)
        delete p.widget;
    panes.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        PaneInfo info;
        info.id = ids[i];
        if (i == kProgressPane || i == kIndicatorPane) {
            auto* w = new DrawnPane(this);
            w->indicator = i == kIndicatorPane;
            info.widget = w;
        } else {
            auto* label = new TextPane(this);
            info.widget = label;
            info.label = label;
        }
        info.widget->setObjectName(QString("pane%1").arg(i));
        // The message line takes what the others leave.
        addWidget(info.widget, i == 0 ? 1 : 0);
        panes.push_back(info);
    }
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
    if (pane >= 0 && pane < GetCount() && panes[static_cast<size_t>(pane)].label)
        panes[static_cast<size_t>(pane)].label->setText(text);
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
        if (auto* t = dynamic_cast<TextPane*>(w))
            t->SetWidth(width);
        else if (auto* d = dynamic_cast<DrawnPane*>(w))
            d->SetWidth(width);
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

void CStatusBar::SetTrialProgress(bool shown, float fraction)
{
    if (auto* d = dynamic_cast<DrawnPane*>(Pane(kProgressPane))) {
        d->shown = shown;
        d->fraction = std::min(fraction, 1.0f);
        d->update();
    }
}

bool CStatusBar::TrialProgressShown() const
{
    const auto* d = dynamic_cast<DrawnPane*>(Pane(kProgressPane));
    return d && d->shown;
}

float CStatusBar::TrialProgress() const
{
    const auto* d = dynamic_cast<DrawnPane*>(Pane(kProgressPane));
    return d ? d->fraction : 0.0f;
}

void CStatusBar::SetRecordIndicator(bool shown, const QPixmap& bitmap)
{
    if (auto* d = dynamic_cast<DrawnPane*>(Pane(kIndicatorPane))) {
        d->shown = shown;
        d->bitmap = bitmap;
        d->update();
    }
}

bool CStatusBar::RecordIndicatorShown() const
{
    const auto* d = dynamic_cast<DrawnPane*>(Pane(kIndicatorPane));
    return d && d->shown;
}
