#pragma once
// The window of the on-line session screen (view mode 2): it carries the on-line graph
// page and owns the trial clock, a 55 ms timer that moves the acquisition's new samples
// and beats into the hand-over block, redraws the page, counts the trial's seconds and
// ends the trial when its time is up.
#include "context/ZelApp.h"
#include "display/OnlinePage.h"
#include "platform/WinTypes.h"
#include "platform/gui/BackingImage.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>

class CDC;

class COnlineWnd : public QWidget, public IScreenPreview {
    Q_OBJECT
public:
    static constexpr UINT kTickTimerId = 20001;
    static constexpr int kTickMs = 55;

    explicit COnlineWnd(QWidget* parent = nullptr);
    ~COnlineWnd() override;
    Q_DISABLE_COPY(COnlineWnd)

    // Starts the tick when it does not run and the trial's clock from now; the page
    // starts empty; the duration is the current trial's in whole seconds.
    void StartClock();
    void StopClock();
    // The clock of the running trial starts again from now, the page empty.
    void RestartClock();
    // One tick of the clock (timer 20001); tests call it directly.
    void OnTimer();
    bool IsClockRunning() const { return nTickTimer != 0; }

    // Draws the whole page into the window's picture, on the context given or on the
    // window's own.
    void Draw(CDC* dc, BOOL flag);
    // The page is laid out and set up again (the view enters mode 2).
    void Setup();
    void ToggleZoom();
    void AdjustScales();
    // The scale dialogs' preview of the current graph.
    int SetPreviewWnd(CBackingImage* preview) override;
    int DrawPreview(CDC* dc) override;
    int EndPreview() override;

    // The help context of the panel under the point (window coordinates); the window's
    // own id in no panel.
    DWORD OnHelpHitTest(POINT pt);
    // Selects the graph under the point.
    void OnLButtonDown(POINT pt);

    COnlinePage& Page() { return page; }
    CBackingImage& Picture() { return image; }

    int bPageZoomed = 0;
    UINT nTickTimer = 0;  // 20001 while the clock runs, else 0
    int nDurationSec = 0; // the current trial's duration, truncated to whole seconds
    // The start of the trial's clock on the steady clock (ms), so that a change of the
    // wall clock or of daylight saving time never moves the end of a trial.
    int64_t nTrialStartMs = 0;
    int nTicks = 0; // ticks since the clock started

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RECT ClientRect() const;
    void Relayout();

    COnlinePage page;
    CBackingImage image;
    QTimer timer;
};
