/*
 * Shows a small fixed-size window whose bar follows the position it is given. Create places and
 * shows the window, Start makes or resets the bar, and Step or SetPos then move it.
 */
#include "display/ProgressBarWnd.h"

#include "platform/gui/QtColor.h"
#include "res/ResourceIds.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

namespace {
constexpr COLORREF kBackground = RGB(192, 192, 192);
} // namespace

CProgressBarWnd::CProgressBarWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("ProgressBarWnd");
    // Closing this window does not count when Qt decides whether the last window is gone and the
    // program should quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setCursor(Qt::WaitCursor);
}

CProgressBarWnd::~CProgressBarWnd() = default;

void CProgressBarWnd::Create(const QString& title)
{
    setWindowTitle(title);
    QRect place(0, 0, kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // On a 1920 x 1080 screen at 0, 0 the corner is 960 - 150 = 810 and 540 - 30 = 510.
        place.moveTopLeft(QPoint(s.left() + s.width() / 2 - kWidth / 2, s.top() + s.height() / 2 - kHeight / 2));
    }
    setGeometry(place);
    setFixedSize(kWidth, kHeight);
    show();
}

void CProgressBarWnd::Start(int nRange)
{
    if (!wndBar) {
        wndBar = new QProgressBar(this);
        wndBar->setObjectName("bar");
        wndBar->setProperty("controlId", IDW_CALIBRATION_BAR);
        wndBar->setTextVisible(false);
    }
    wndBar->setGeometry(rect().adjusted(kInset, kInset, -kInset, -kInset));
    nStep = 0;
    wndBar->setRange(0, nRange);
    wndBar->setValue(0);
    wndBar->show();
}

void CProgressBarWnd::Step()
{
    // SetPos sets nStep to the position shown, so the increment must come after it.
    SetPos(nStep);
    ++nStep;
}

void CProgressBarWnd::SetPos(int pos)
{
    nStep = pos;
    // QProgressBar ignores a value outside its range, so the position is clamped to still reach
    // the end; nStep keeps the unclamped one.
    if (wndBar)
        wndBar->setValue(std::clamp(pos, wndBar->minimum(), wndBar->maximum()));
}

void CProgressBarWnd::SetText(const std::string& text)
{
    setWindowTitle(QString::fromStdString(text));
}

void CProgressBarWnd::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ToQColor(kBackground));
}
