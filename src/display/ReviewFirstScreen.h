#pragma once
// Review screen 1 (pages 1 and 2 of the session summary): four trend graphs of one of two
// parameter sets over the trials of the session, one bar per trial in its colour. Set A:
// Mean NN, SDNN, RMS-SD and LF/HF; set B: LF, HF, VLF and Total Power.
#include "display/Graph.h"
#include "display/GraphLayout.h"
#include "display/GraphScreen.h"
#include "display/Panel.h"

// What a cell of the trend panel shows.
struct TrendCell {
    int nParam;
    int nGraphType;
    int nAxisKind;
};
extern const TrendCell kTrendCells[2][4]; // [set][cell]

class CTrendGraphPanel : public CPanel {
public:
    static constexpr int kCells = 4;

    CTrendGraphPanel();

    // The graph of a cell of the selected set; null for any other cell.
    CGraph* GetGraph(int cell);
    // The graph of a graph type of either set; null for other types.
    CGraph* GraphOfType(int type);
    // The cells of the set into the page rectangle: the zoomed cell alone (zoom = cell
    // + 1), the previewed one left out.
    void Draw(CDC* dc, RECT page, int current, int zoom, int previewed, int set);

    CGraph Graphs[2 * kCells]; // set A cells 0 to 3, then set B
    int nSetSelector = 0;
};

class CReviewTrendPage : public CGraphLayout {
public:
    void Init(int arg, CBackingImage* owner);
    CGraph* GetGraph() override { return Panel.GetGraph(nCurrent); }
    void Layout(CDC* dc, RECT rc, BOOL bPaint) override;
    // Stores the set, then draws the panel with it.
    virtual void LayoutSet(CDC* dc, RECT rc, BOOL bPaint, int set);

    int nSet = 0;
    CTrendGraphPanel Panel;
    int nArg = 0;
};

class CReviewFirstScreen : public CGraphScreen {
    Q_OBJECT
public:
    explicit CReviewFirstScreen(QWidget* parent = nullptr);
    ~CReviewFirstScreen() override;

    CGraphLayout& Page() override { return page; }
    CReviewTrendPage& TrendPage() { return page; }
    DWORD OnHelpHitTest(POINT pt) override;
    // Set A (0) or set B (1), for the screen and its panel.
    void SetSet(int set);

    int nSetSelector = 0;

protected:
    void LayoutPage(CDC* dc, RECT rc) override;

private:
    CReviewTrendPage page;
};
