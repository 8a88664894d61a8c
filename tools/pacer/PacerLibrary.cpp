// The breath-pacer library "Pacer.dll": a window with a bar that rises while the client
// breathes in and falls while the client breathes out, at an adjustable rate (6 breaths
// per minute to start with, in and out of equal length).
//
// The window lives in the host's application. Closing it deletes it and then tells the
// host, which may unload the library from then on; a window still open when the library
// is unloaded is deleted first.
#include "LibraryWindow.h"
#include "interfaces/PacerExports.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultRate = 6.0; // breaths per minute
constexpr double kMinRate = 2.0;
constexpr double kMaxRate = 20.0;
constexpr int kFrameMs = 30;

// The bar: its height is the breath's level (0 empty lungs, 1 full).
class BreathBar : public QWidget {
public:
    explicit BreathBar(QWidget* parent)
        : QWidget(parent)
    {
        setMinimumSize(120, 260);
    }

    void SetLevel(double level, bool inhaling)
    {
        fLevel = level;
        bInhaling = inhaling;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(20, 10, -20, -10);
        p.setPen(QPen(QColor(0x30, 0x40, 0x50), 2));
        p.setBrush(QColor(0xF4, 0xF7, 0xFA));
        p.drawRoundedRect(frame, 8, 8);
        const double h = (frame.height() - 8) * std::clamp(fLevel, 0.0, 1.0);
        const QRectF bar(frame.left() + 4, frame.bottom() - 4 - h, frame.width() - 8, h);
        p.setPen(Qt::NoPen);
        p.setBrush(bInhaling ? QColor(0x3C, 0x9E, 0xD8) : QColor(0x4C, 0xB8, 0x7A));
        p.drawRoundedRect(bar, 6, 6);
    }

private:
    double fLevel = 0.0;
    bool bInhaling = true;
};

class PacerWindow;
LibraryWindow<PacerWindow> g_library;

class PacerWindow : public QWidget {
public:
    PacerWindow(PacerClosedFn closed, void* context)
        : pfnClosed(closed)
        , pContext(context)
    {
        setObjectName("PacerWindow");
        setWindowTitle("Breath Pacer");
        setAttribute(Qt::WA_QuitOnClose, false);
        pPhase = new QLabel("Breathe in", this);
        pPhase->setObjectName("phase");
        pPhase->setAlignment(Qt::AlignCenter);
        QFont big = pPhase->font();
        big.setPointSize(big.pointSize() + 6);
        big.setBold(true);
        pPhase->setFont(big);
        pBar = new BreathBar(this);
        pRate = new QDoubleSpinBox(this);
        pRate->setObjectName("rate");
        pRate->setRange(kMinRate, kMaxRate);
        pRate->setSingleStep(0.5);
        pRate->setDecimals(1);
        pRate->setValue(kDefaultRate);
        pRate->setSuffix(" / min");
        auto* rateRow = new QHBoxLayout;
        rateRow->addWidget(new QLabel("Breaths per minute:", this));
        rateRow->addWidget(pRate);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(pPhase);
        layout->addWidget(pBar, 1);
        layout->addLayout(rateRow);
        // A new rate starts a new breath, so the bar never jumps.
        QObject::connect(pRate, &QDoubleSpinBox::valueChanged, this, [this] { clock.restart(); });
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        clock.start();
        timer.start(kFrameMs);
        Tick();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        timer.stop();
        // Deleted from the event loop; the host hears of it only then.
        const PacerClosedFn closed = pfnClosed;
        void* context = pContext;
        pfnClosed = nullptr;
        g_library.CloseLater(this, [closed, context] {
            if (closed)
                closed(context);
        });
    }

private:
    void Tick()
    {
        const double period = 60.0 / pRate->value();
        const double phase = std::fmod(clock.elapsed() / 1000.0, period) / period;
        const bool inhaling = phase < 0.5;
        const double level
            = inhaling ? (1 - std::cos(M_PI * 2 * phase)) / 2 : (1 + std::cos(M_PI * (2 * phase - 1))) / 2;
        pPhase->setText(inhaling ? "Breathe in" : "Breathe out");
        pBar->SetLevel(level, inhaling);
    }

    PacerClosedFn pfnClosed;
    void* pContext;
    QLabel* pPhase;
    BreathBar* pBar;
    QDoubleSpinBox* pRate;
    QTimer timer;
    QElapsedTimer clock;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void PacerShow(PacerClosedFn closed, void* context)
{
    if (!QApplication::instance())
        return;
    if (g_library.window) {
        g_library.window->raise();
        g_library.window->activateWindow();
        return;
    }
    g_library.window = new PacerWindow(closed, context);
    g_library.window->resize(280, 440);
    g_library.window->show();
}
