/*
 * Runs the on-line screen from a periodic timer: each tick fetches new data, lets the page draw it
 * into a backing image and advances the trial clock. Painting only copies that image, so a change
 * of size, zoom or scales must go through Relayout to be seen. Trial state such as the recording
 * flag, elapsed and remaining seconds lives in theApp, while this window keeps the start moment
 * and duration. StartClock sets both for the current trial, and the tick ends the trial and may go
 * on to the next.
 */
#include "app/OnlineWnd.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "context/ZelApp.h"
#include "display/AdjustScalesDlg.h"
#include "display/Graph.h"
#include "platform/Clock.h"
#include "res/ResourceIds.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdint>

namespace {

// Help of the on-line page's panels; the ids follow the graphs, whatever their place on
// the page.
struct PanelHelp {
    int panel;
    DWORD id;
};
constexpr PanelHelp kPanelHelp[] = {
    { COnlinePage::PanelHrTrend, HID_ONLINE_HR_TREND },
    { COnlinePage::PanelSignal, HID_ONLINE_SIGNAL },
    { COnlinePage::PanelGsrTrend, HID_ONLINE_GSR_TREND },
    { COnlinePage::PanelHrDiagram, HID_ONLINE_HR_DIAGRAM },
    { COnlinePage::PanelHrBar, HID_ONLINE_HR_BAR },
    { COnlinePage::PanelGsrBar, HID_ONLINE_GSR_BAR },
    { COnlinePage::PanelTmpBar, HID_ONLINE_TMP_BAR },
};

// The default case stands for the temperature bar, so the result is never null, even for an
// unlisted number.
CGraph* PanelGraph(COnlinePage& page, int panel)
{
    switch (panel) {
    case COnlinePage::PanelHrTrend:
        return &page.HrTrend;
    case COnlinePage::PanelGsrTrend:
        return &page.GsrTrend;
    case COnlinePage::PanelHrDiagram:
        return &page.HrDiagram;
    case COnlinePage::PanelSignal:
        return &page.Signal;
    case COnlinePage::PanelHrBar:
        return &page.HrBar;
    case COnlinePage::PanelGsrBar:
        return &page.GsrBar;
    default:
        return &page.TmpBar;
    }
}

bool Contains(const RECT& rc, POINT pt)
{
    // Right and bottom edges are excluded, so a point on the border shared by two adjoining panels
    // belongs to just one.
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Whole seconds from one steady-clock moment to another, the fraction dropped.
int WholeSeconds(int64_t fromMs, int64_t toMs)
{
    const int64_t ms = toMs - fromMs;
    if (ms <= 0)
        return 0;
    // 2999 ms gives 2; a start later than the end has already returned 0.
    const int64_t s = ms / 1000;
    return s > INT32_MAX ? INT32_MAX : static_cast<int>(s);
}

// A trial's duration in whole seconds, truncated; a value that is not a number gives 0.
int WholeDuration(float seconds)
{
    // Only a NaN differs from itself, so the first test catches it.
    if (!(seconds == seconds) || seconds <= 0.0f)
        return 0;
    // As a float the limit is 2147483648, one past the largest int, so the cast is reached only by
    // values that fit; 90.9 gives 90.
    return seconds >= 2147483647.0f ? INT32_MAX : static_cast<int>(seconds);
}

} // namespace

COnlineWnd::COnlineWnd(QWidget* parent)
    : QWidget(parent)
    , image(this)
{
    setObjectName("COnlineWnd");
    setProperty("helpContextId", static_cast<uint>(HID_ONLINE));
    // paintEvent covers the widget from the image, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held and the help topic would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    timer.setInterval(kTickMs);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &COnlineWnd::OnTimer);
    theApp.pOnlineWnd = this;
    theApp.pScreenPreview[0] = this;
    page.Init(&image);
}

COnlineWnd::~COnlineWnd()
{
    timer.stop();
    // Each pointer is cleared only while it still names this window, so a window registered later
    // keeps its place.
    if (theApp.pOnlineWnd == this)
        theApp.pOnlineWnd = nullptr;
    if (theApp.pScreenPreview[0] == this)
        theApp.pScreenPreview[0] = nullptr;
}

RECT COnlineWnd::ClientRect() const
{
    // Taken from the image, not the widget, so the layout always matches the surface it is drawn
    // on.
    return RECT { 0, 0, image.Width(), image.Height() };
}

void COnlineWnd::StartClock()
{
    // A running timer is left alone, so a second call only begins a new trial on the same ticks.
    if (nTickTimer == 0) {
        timer.start();
        nTickTimer = kTickTimerId;
    }
    nTrialStartMs = Clock::TickMs();
    page.Reset();
    nTicks = 0;
    const int trial = theApp.curProtocol.nCurTrial;
    const int count = static_cast<int>(theApp.curProtocol.Trials.size());
    // A trial index outside the list gives a duration of 0, and OnTimer then ends the trial once a
    // full second has passed.
    nDurationSec = trial >= 0 && trial < count
        ? WholeDuration(theApp.curProtocol.Trials[static_cast<size_t>(trial)].DurationSec)
        : 0;
}

void COnlineWnd::StopClock()
{
    if (nTickTimer != 0)
        timer.stop();
    nTickTimer = 0;
}

void COnlineWnd::RestartClock()
{
    // Only the start moment and the page begin again; the duration, the tick count and the timer
    // carry on.
    nTrialStartMs = Clock::TickMs();
    page.Reset();
    // The picture of what went before goes with it: empty graphs and value box.
    Draw(nullptr, TRUE);
}

void COnlineWnd::OnTimer()
{
    ++nTicks;
    // The new samples and beats into the hand-over block and onto the page.
    if (theApp.AcqWnd)
        theApp.AcqWnd->TransferNewData();
    {
        // The inner block releases the drawing context before the code below can end the trial or
        // start another.
        const std::unique_ptr<CDC> dc = image.GetDC();
        page.Update(dc.get(), theApp.OnlineBuf.get());
    }
    // The trial's clock starts with its first heart rate.
    const int64_t now = Clock::TickMs();
    // While this flag is set the start moves along with the clock, so the seconds stay 0 and the
    // trial cannot run out.
    if (theApp.bTrialStarting)
        nTrialStartMs = now;
    // The shown clock moves only while recording.
    const int seconds = WholeSeconds(nTrialStartMs, now);
    // When not recording, the elapsed and remaining seconds keep their last values, though the
    // local count goes on.
    if (theApp.bRecording) {
        theApp.nElapsedSec = seconds;
        theApp.nLeftSec = nDurationSec - seconds;
    }
    // The test avoids a division by zero; with no duration the progress keeps its former value.
    if (nDurationSec > 0)
        theApp.fTrialProgress = static_cast<float>(theApp.nElapsedSec) / static_cast<float>(nDurationSec);
    if (theApp.nLeftSec < 0)
        theApp.nLeftSec = 0;
    if (theApp.nElapsedSec > nDurationSec)
        theApp.nElapsedSec = nDurationSec;
    // The trial ends after its duration, recording or not.
    if (seconds > nDurationSec) {
        // The comparison is strict on whole seconds: a 60-second trial ends on the first tick that
        // counts 61.
        theApp.EndTrial();
        // Read after EndTrial, so the choice rests on the protocol as that call leaves it. With
        // three trials, index 1 goes on to the next, while index 2 does so only when bTrialDialog
        // is set.
        const int count = static_cast<int>(theApp.curProtocol.Trials.size());
        if (theApp.bTrialDialog || theApp.curProtocol.nCurTrial < count - 1)
            theApp.NextTrial();
    }
}

void COnlineWnd::Draw(CDC* dc, BOOL)
{
    if (dc) {
        page.Layout(dc, ClientRect(), TRUE);
        return;
    }
    // Without a context from the caller the page is drawn into the window's own image.
    const std::unique_ptr<CDC> own = image.GetDC();
    page.Layout(own.get(), ClientRect(), TRUE);
}

void COnlineWnd::Relayout()
{
    // The image is resized first because Draw takes its rectangle from the image's size.
    image.Resize(width(), height(), theApp.clrBackground);
    Draw(nullptr, TRUE);
}

void COnlineWnd::Setup()
{
    // The page's zoom and this window's copy of it are cleared together, so that they agree before
    // the page is set up again.
    page.nZoom = 0;
    bPageZoomed = 0;
    page.Init(&image);
    Relayout();
}

void COnlineWnd::ToggleZoom()
{
    bPageZoomed = page.ToggleZoom();
    Relayout();
}

void COnlineWnd::AdjustScales()
{
    CGraph* graph = page.GetGraph();
    if (!graph)
        return;
    {
        // The dialog has its own scope so that it is destroyed before the preview is ended below.
        CAdjustScalesDlg dlg(graph, this);
        dlg.DoModal();
    }
    // The preview has gone, whatever screen is up now; the page draws the graph itself.
    page.EndPreview();
    Relayout();
}

int COnlineWnd::SetPreviewWnd(CBackingImage* preview)
{
    return page.SetPreviewWnd(preview);
}

int COnlineWnd::DrawPreview(CDC* dc)
{
    return page.DrawPreview(dc);
}

int COnlineWnd::EndPreview()
{
    return page.EndPreview();
}

DWORD COnlineWnd::OnHelpHitTest(POINT pt)
{
    // nZoom is 0 when all panels are on the page, otherwise the panel number plus one: 3 leaves
    // only panel 2 able to match. Panels whose measurement is switched off are skipped, and a
    // point on no panel gets the page's general topic.
    for (const PanelHelp& h : kPanelHelp) {
        const CGraph* graph = PanelGraph(page, h.panel);
        const bool shown = h.panel == COnlinePage::PanelGsrTrend || h.panel == COnlinePage::PanelGsrBar
            ? theApp.bGsrEnable != 0
            : h.panel != COnlinePage::PanelTmpBar || theApp.bTmpEnable != 0;
        if (shown && (page.nZoom == 0 || page.nZoom - 1 == h.panel) && Contains(graph->rcGraph, pt))
            return h.id;
    }
    return HID_ONLINE;
}

void COnlineWnd::OnLButtonDown(POINT pt)
{
    page.HitTest(pt, &image);
}

void COnlineWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Nothing is laid out here, so a repaint at any moment shows the picture last drawn.
    image.Paint(painter);
}

void COnlineWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void COnlineWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        OnLButtonDown(POINT { p.x(), p.y() });
    }
    QWidget::mousePressEvent(event);
}

void COnlineWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Context help names the panel under the pointer.
    const QPoint p = event->position().toPoint();
    // Replaces the topic set in the constructor, so the property holds the answer for the last
    // pointer position.
    setProperty("helpContextId", static_cast<uint>(OnHelpHitTest(POINT { p.x(), p.y() })));
    QWidget::mouseMoveEvent(event);
}

void COnlineWnd::keyPressEvent(QKeyEvent* event)
{
    // Tab reaches the frame's stepping command before any window sees it; F5 steps here.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier)
        theApp.StepScreen();
    // The key is passed on even after F5 has stepped the screen.
    QWidget::keyPressEvent(event);
}
