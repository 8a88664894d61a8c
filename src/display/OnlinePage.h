#pragma once
// The graph page of the on-line screen: the live display of a running trial. Every tick
// of the on-line window draws what is new in the hand-over block: the heart-rate trend,
// the heart-rate return map and the raw signal, and every 29th tick the heart-rate value
// box. The full layout (fill, frames, axes, and again the curves the graphs hold) runs
// only on paint and after a zoom change.
#include "display/Graph.h"
#include "display/GraphLayout.h"

struct OnlineData;

class COnlinePage : public CGraphLayout {
public:
    // Panel indexes.
    enum Panel : int {
        PanelHrTrend = 0,
        PanelGsrTrend,
        PanelHrDiagram,
        PanelSignal,
        PanelHrBar,
        PanelGsrBar,
        PanelTmpBar
    };
    static constexpr int kPanels = 7;
    // Update calls between two drawings of the value box, less one.
    static constexpr int kValueBoxTicks = 28;

    COnlinePage();
    ~COnlinePage() override;

    // Takes the stored scales of every graph and makes the heart-rate trend current and
    // the selected graph of the scale commands.
    void Init(CBackingImage* owner);
    void Layout(CDC* pDC, RECT rc, BOOL bPaint) override;
    void LayoutGraph(CDC* pDC, RECT rc, BOOL bPaint, int panel) override;
    CGraph* GetGraph() override;
    // The per-tick drawing from the hand-over block; empties its Raw and sets nNewHr 0.
    void Update(CDC* pDC, OnlineData* data);
    // Empties the live graphs' values (their grids and time labels start again at 0) and
    // forgets the last heart rate: the value box stays empty until the next one.
    void Reset();
    // The next set-up of the live graphs takes its default view; the trend is current.
    void ResetViewRanges();

    // Outer rectangle of a panel on the page (filled and framed) and its plot rectangle.
    RECT GetPanelRect(CDC* pDC, int panel, RECT page);

    int nStripHeight = 16; // the value strip below the two trends
    RECT rcPanel {};       // the panel laid out last
    float fLastHr = 0.0f;  // the running trial's last heart rate above 0
    int nUpdateCount = 0;  // Update calls since the value box was drawn
    CGraph HrTrend { 2 };
    CGraph GsrTrend { 2 };
    CGraph HrDiagram { 2 };
    CGraph Signal { 2 };
    CGraph HrBar { 2 };
    CGraph GsrBar { 2 };
    CGraph TmpBar { 2 };

protected:
    BOOL IsGraphShown(int index) const override;

private:
    CGraph* PanelGraph(int panel);
    void DrawPanel(CDC* pDC, OnlineData* data, int panel);
    void SetLayoutOptions(int panel, CDC* pDC);
    // Draws again what the panel's graph holds: a layout keeps the curves in view, the
    // running trial's and, once it has ended, the finished trial's until the next starts.
    void RedrawValues(CDC* pDC, int panel);
};
