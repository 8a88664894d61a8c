#include "app/SplashWnd.h"

#include "app/MainFrame.h"
#include "context/ZelApp.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>
#include <cmath>

CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;
BOOL CSplashWnd::c_bShowSplashWnd = TRUE;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 352;

// Start-up has ended (InitInstance is through); the login may run.
bool g_startupDone = false;
QPointer<QWidget> g_mainWindow;

// Queued on the main window: a window that is gone by then takes the call with it. The
// login waits for any prompt that is up to close first.
void QueueLogin()
{
    if (g_startupDone && g_mainWindow)
        QMetaObject::invokeMethod(
            g_mainWindow.data(),
            [] {
                if (Prompt::Showing() > 0)
                    Prompt::WhenNoneShowing(QueueLogin);
                else
                    StartupLogin();
            },
            Qt::QueuedConnection);
}

// One heart beat of the trace as (x, y) offsets in a period of 100.
void AddBeat(QPainterPath& path, double x0, double base, double scale)
{
    static const double shape[][2] = { { 0, 0 }, { 18, 0 }, { 24, -8 }, { 30, 0 }, { 38, 0 }, { 41, 10 }, { 45, -70 },
        { 49, 22 }, { 53, 0 }, { 66, 0 }, { 74, -14 }, { 84, 0 }, { 100, 0 } };
    for (const auto& p : shape)
        path.lineTo(x0 + p[0] * scale, base + p[1] * scale);
}

QImage DrawPicture(bool regional)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, regional ? QColor(0x40, 0x10, 0x20) : QColor(0x0A, 0x1E, 0x3C));
    sky.setColorAt(1, regional ? QColor(0x90, 0x30, 0x40) : QColor(0x10, 0x60, 0x78));
    p.fillRect(image.rect(), sky);

    // A grid as on ECG paper, and a trace across it.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int x = 0; x < kWidth; x += 20)
        p.drawLine(x, 0, x, kHeight);
    for (int y = 0; y < kHeight; y += 20)
        p.drawLine(0, y, kWidth, y);
    QPainterPath trace;
    const double base = 250;
    trace.moveTo(0, base);
    for (int beat = 0; beat < 6; ++beat)
        AddBeat(trace, beat * 110.0, base, 1.1);
    p.setPen(QPen(QColor(0x7C, 0xFF, 0xB0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trace);

    // A heart beside the name.
    QPainterPath heart;
    const QPointF c(120, 110);
    for (int i = 0; i <= 100; ++i) {
        const double t = 2 * M_PI * i / 100;
        const double hx = 16 * std::pow(std::sin(t), 3);
        const double hy = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        const QPointF pt(c.x() + 3 * hx, c.y() - 3 * hy);
        if (i == 0)
            heart.moveTo(pt);
        else
            heart.lineTo(pt);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x30, 0x40));
    p.drawPath(heart);

    p.setPen(Qt::white);
    QFont title("Arial");
    title.setPixelSize(72);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(190, 50, 400, 110), Qt::AlignLeft | Qt::AlignVCenter, "Vessaro");
    QFont sub("Arial");
    sub.setPixelSize(22);
    p.setFont(sub);
    p.drawText(QRect(190, 150, 400, 30), Qt::AlignLeft | Qt::AlignVCenter, "Heart Rate Variability");
    sub.setPixelSize(14);
    p.setFont(sub);
    p.drawText(QRect(20, kHeight - 34, kWidth - 40, 20), Qt::AlignRight | Qt::AlignVCenter,
        regional ? "For distribution exclusively in Japan" : "ZEL Systems");
    p.end();
    // 256 colours, as the picture resources are.
    return image.convertToFormat(QImage::Format_Indexed8).convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage CSplashWnd::LoadBitmap(UINT id)
{
    if (id != IDB_SPLASH && id != IDB_SPLASH_REGIONAL)
        return {};
    return DrawPicture(id == IDB_SPLASH_REGIONAL);
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("SplashWnd");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::ArrowCursor);
}

CSplashWnd::~CSplashWnd()
{
    qApp->removeEventFilter(this);
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(BOOL enable)
{
    // Called as start-up begins: no login is due before it ends.
    g_startupDone = false;
    c_bShowSplashWnd = enable;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!c_bShowSplashWnd || c_pSplashWnd)
        return;
    auto* splash = new CSplashWnd(parent);
    c_pSplashWnd = splash;
    if (!splash->Create(parent)) {
        c_pSplashWnd = nullptr;
        delete splash;
        return;
    }
    splash->repaint();
}

BOOL CSplashWnd::Create(QWidget* parent)
{
    m_bitmap = LoadBitmap(Files::Exists("japan.ver") ? IDB_SPLASH_REGIONAL : IDB_SPLASH);
    if (m_bitmap.isNull())
        return FALSE;
    setFixedSize(m_bitmap.size());
    // Centred on the parent (the main window is maximised), else on the screen.
    QRect area = parent && parent->isVisible() ? parent->frameGeometry() : QRect();
    if (area.isEmpty())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
    qApp->installEventFilter(this);
    nTimer = startTimer(kShowMs);
    show();
    return TRUE;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == nTimer)
        HideSplashScreen();
    else
        QWidget::timerEvent(event);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateAppMessage(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

BOOL CSplashWnd::PreTranslateAppMessage(QObject*, QEvent* event)
{
    if (!c_pSplashWnd)
        return FALSE;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken, so that the key press itself follows (and is consumed below) instead of
        // a shortcut firing.
        event->accept();
        return TRUE;
    case QEvent::KeyPress:
        c_pSplashWnd->HideSplashScreen();
        return TRUE;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton)
            return FALSE;
        c_pSplashWnd->HideSplashScreen();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CSplashWnd::HideSplashScreen()
{
    if (bClosed)
        return;
    bClosed = true;
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
    qApp->removeEventFilter(this);
    if (nTimer != 0) {
        killTimer(nTimer);
        nTimer = 0;
    }
    hide();
    if (QWidget* main = parentWidget())
        main->update();
    // Closed now, deleted only once no prompt is up: the timer or the key may have come
    // through a message box's event loop. The login then runs from the event loop, never
    // from inside this input's handling.
    QPointer<CSplashWnd> self(this);
    Prompt::WhenNoneShowing([self] {
        if (self)
            self->deleteLater();
        QueueLogin();
    });
}

void CSplashWnd::StartupDone(QWidget* mainWindow)
{
    g_mainWindow = mainWindow;
    g_startupDone = true;
    if (!c_pSplashWnd)
        QueueLogin();
}

void StartupLogin()
{
    if (!g_startupDone)
        return;
    g_startupDone = false;
    theApp.Login();
    if (theApp.nAccessLevel == 0 && theApp.m_pMainWnd && theApp.m_pMainWnd == g_mainWindow)
        theApp.m_pMainWnd->PostCommand(ID_TOOLBAR_EXIT);
}
