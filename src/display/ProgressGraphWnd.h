#pragma once
// Page 1 of the progress summary: one trend of a parameter over the loaded sessions for
// one trial of the protocol, one bar per session in the parameter's colour.
#include "display/Graph.h"
#include "display/GraphLayout.h"
#include "display/GraphScreen.h"
#include "display/Panel.h"

class CProgressPanel : public CPanel {
public:
    static constexpr int kParams = 14; // the parameters 0 to 12 and the spectrum

    CProgressPanel();

    // The graph of a parameter 0 to 13; any other value gives the graph of parameter 0.
    CGraph* GetGraphByParam(int param);
    // The trend of the parameter for the trial, the whole page one cell; the previewed
    // graph (0) is left out.
    void Draw(CDC* dc, RECT page, int current, int zoom, int previewed, int param, int trial);

    CGraph Graphs[kParams];
    int nParamDrawn = 0;
};

class CProgressPage : public CGraphLayout {
public:
    // The grid of the argument with one cell, the page's owner, and the stored scales of
    // the fourteen graphs; the graph of parameter 0 becomes the selected one.
    void Init(int arg, CBackingImage* owner);
    // The graph drawn last, at index 0; none at any other index.
    CGraph* GetGraph() override { return nCurrent == 0 ? Panel.GetGraphByParam(Panel.nParamDrawn) : nullptr; }
    // Draws the panel with the stored parameter and trial.
    void Layout(CDC* dc, RECT rc, BOOL bPaint) override;
    // Stores the parameter and the trial, then draws.
    virtual void LayoutParam(CDC* dc, RECT rc, BOOL bPaint, int param, int trial);

    CProgressPanel Panel;
    int nParam = 0;
    int nTrial = 0;
    int nArg = 0;
};

class CProgressGraphWnd : public CGraphScreen {
    Q_OBJECT
public:
    explicit CProgressGraphWnd(QWidget* parent = nullptr);
    ~CProgressGraphWnd() override;

    CGraphLayout& Page() override { return page; }
    CProgressPage& ProgressPage() { return page; }
    DWORD OnHelpHitTest(POINT) override { return dwHelpId; }

    int nParam = 0;
    int nTrial = 0;

protected:
    void LayoutPage(CDC* dc, RECT rc) override;

private:
    CProgressPage page;
};
