#pragma once
// Review screen 2 (page 3 of the session summary): the trends of LF Norm and HF Norm over
// the trials, and the autonomic balance diagram with each trial a point (ln LF, ln HF).
#include "display/Graph.h"
#include "display/GraphLayout.h"
#include "display/GraphScreen.h"
#include "display/Panel.h"

class CAbdPanel : public CPanel {
public:
    enum Index : int { IndexLfNorm = 0, IndexBalance = 1, IndexHfNorm = 2 };
    static constexpr int kCells = 3;

    CAbdPanel();

    // Index 0 the LF Norm trend, 1 the balance diagram, 2 the HF Norm trend; null else.
    CGraph* GetGraph(int index);
    CGraph* GraphOfType(int type);
    void Draw(CDC* dc, RECT page, int current, int zoom, int previewed);
    // The diagram in a plot made square on the device, one point per trial: the
    // logarithms of the LF and HF values above 0 (others as they are).
    void DrawBalanceCell(CDC* dc, const CCheckedArray<float>& lf, const CCheckedArray<float>& hf, CGraph* graph,
        RECT plot, const char* title, BOOL bSelected);

    CGraph LfNorm;
    CGraph Balance;
    CGraph HfNorm;
};

class CReviewBalancePage : public CGraphLayout {
public:
    void Init(int arg, CBackingImage* owner);
    CGraph* GetGraph() override { return Panel.GetGraph(nCurrent); }
    void Layout(CDC* dc, RECT rc, BOOL bPaint) override;

    CAbdPanel Panel;
    int nArg = 0;
};

class CReviewSecondScreen : public CGraphScreen {
    Q_OBJECT
public:
    explicit CReviewSecondScreen(QWidget* parent = nullptr);
    ~CReviewSecondScreen() override;

    CGraphLayout& Page() override { return page; }
    CReviewBalancePage& BalancePage() { return page; }
    DWORD OnHelpHitTest(POINT pt) override;

protected:
    void LayoutPage(CDC* dc, RECT rc) override;

private:
    CReviewBalancePage page;
};
