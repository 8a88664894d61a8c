#include "app/StatusBar.h"

#include "platform/gui/BackingImage.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kProgressPane = 2;
constexpr int kIndicatorPane = 5;
constexpr COLORREF kPaneGrey = 0xC0C0C0;

// A pane asks for its width but may be squeezed when the window is narrower than all
// panes together, as the panes of the desktop's status bar are clipped.
template <typename Base> class Sized : public Base {
public:
    using Base::Base;
    void SetWidth(int w)
    {
        nWidth = std::max(0, w);
        this->updateGeometry();
    }
    int Width() const { return nWidth; }
    QSize sizeHint() const override { return QSize(nWidth, Base::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, Base::minimumSizeHint().height()); }

private:
    int nWidth = 0;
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

// A pane that others draw into: it keeps the picture and shows it.
class DrawnPane : public Sized<QWidget> {
public:
    explicit DrawnPane(QWidget* parent)
        : Sized<QWidget>(parent)
        , backing(this)
    {
        setMinimumHeight(18);
    }
    QSize sizeHint() const override { return QSize(Width(), 18); }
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

void DrawTrialBar(CDC& dc, const RECT& rect, float fraction)
{
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    dc.FillSolidRect(rect, RGB(255, 255, 255));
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
    if (!bitmap.isNull()) {
        const RECT dest { pane.left + 1, pane.top + 2, pane.left + 1 + bitmap.width(), pane.top + 2 + bitmap.height() };
        dc.DrawImage(dest, bitmap, RECT { 0, 0, bitmap.width(), bitmap.height() });
    }
    dc.Draw3dRect(pane, RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0xFF));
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
            info.widget = new DrawnPane(this);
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
    d->backing.Resize(d->width(), d->height(), kPaneGrey);
    return d->backing.GetDC();
}

const QImage* CStatusBar::PaneImage(int pane) const
{
    auto* d = dynamic_cast<DrawnPane*>(Pane(pane));
    return d ? &d->backing.Image() : nullptr;
}
