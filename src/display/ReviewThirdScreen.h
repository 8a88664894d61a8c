#pragma once
// Review screen 3 (page 4 of the session summary): the heart rate, GSR and temperature of
// the whole session, one chart per enabled channel stacked in one column, the trials one
// after another with each trial's start marked in its colour, and a slider under each
// chart that scrolls it when the session is longer than the chart's view.
#include "display/Graph.h"
#include "display/GraphLayout.h"
#include "display/GraphScreen.h"
#include "display/Panel.h"

#include <QSlider>

// What the HR chart reads of the session summary's report: the R-R intervals of each
// trial, as the report's trial lines hold them.
class ITrialTachograms {
public:
    virtual ~ITrialTachograms() = default;
    // Brings the trial lines up to date with the session in hand.
    virtual void LoadTrialLines() = 0;
    // Trial k's R-R intervals in ms; null when the session lacks the trial.
    virtual const CCheckedArray<float>* Tachogram(int trial) = 0;
};

// The HR chart's values of one trial's intervals, appended to out: one value per beat;
// with new-format data one more copy of a beat's value while the trial has fewer values
// than twice its elapsed seconds (two values a second of beats). An interval of 0, below 0
// or not a number adds no time.
void AppendHrChartValues(const CCheckedArray<float>& intervals, bool newFormat, CCheckedArray<float>& out);
// When more than a quarter of the values exceed 200 they are intervals in ms: each becomes
// 60000 / v in beats per minute (0 for a value that is no positive number).
void ChartIntervalsToRates(CCheckedArray<float>& values);

// A slider's numbers for a chart: enabled, its last position, and the X offset of a
// position (the last position shows the last values).
struct ChartSlider {
    bool bEnabled = false;
    int nMax = 0;
    double fSecondsPerValue = 0.0;
    int nMaxOffset = 0;
    int OffsetOf(int position) const;
};
ChartSlider ChartSliderOf(int count, int capacity, float xSpan);

class CReviewChartPanel : public CPanel {
public:
    enum Kind : int { KindHr = 0, KindGsr = 1, KindTmp = 2 };

    CReviewChartPanel();

    // One chart per enabled channel: HR, then GSR, then TMP.
    static int ChartCount();
    // The kind of the chart of a cell; -1 for a cell without a chart.
    static int KindOfCell(int cell);
    // The chart of a cell; null for any other index.
    CGraph* GetGraph(int cell);
    CGraph* GraphOfType(int type);
    // The charts into the page rectangle: while a chart is scrolled (nScrolled = cell +
    // 1) or zoomed only that one; the previewed one left out.
    void Draw(CDC* dc, RECT page, int current, int zoom, int previewed);
    // The whole session's values of a kind in out, with the chart's trial marks.
    void BuildSeries(int kind, CGraph& chart, CCheckedArray<float>& out, std::string& label);

    int nScrolled = 0;
    int nCounts[3] = {};  // the values of each cell's chart
    int nOffsets[3] = {}; // the first value each cell's chart shows
    CGraph HrChart { 0 };
    CGraph GsrChart { 0 };
    CGraph TmpChart { 0 };
    ITrialTachograms* pTachograms = nullptr;
};

class CReviewSignalPage : public CGraphLayout {
public:
    void Init(int arg, CBackingImage* owner);
    CGraph* GetGraph() override { return Panel.GetGraph(nCurrent); }
    void Layout(CDC* dc, RECT rc, BOOL bPaint) override;
    // The HR chart becomes current and the selected graph of the scale commands.
    void SelectFirstGraph();

    CReviewChartPanel Panel;
    int nArg = 0;
};

class CReviewThirdScreen : public CGraphScreen {
    Q_OBJECT
public:
    explicit CReviewThirdScreen(QWidget* parent = nullptr);
    ~CReviewThirdScreen() override;

    CGraphLayout& Page() override { return page; }
    CReviewSignalPage& SignalPage() { return page; }
    DWORD OnHelpHitTest(POINT pt) override;

    // The page set up again, every chart from its first value.
    void Init();
    // Each existing chart's slider: with move, placed under the chart's plot and shown;
    // enabled while the session is longer than the chart's view; the sliders of the
    // charts a zoom hides are disabled and hidden.
    void UpdateSliders(BOOL bMove);
    // A move of slider i: only its chart is drawn anew.
    void OnHScroll(int slider);
    QSlider& Slider(int i) { return sliders[i]; }

protected:
    void LayoutPage(CDC* dc, RECT rc) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CReviewSignalPage page;
    QSlider sliders[3];
};
