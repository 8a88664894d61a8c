#pragma once
// The progress summary screen (view mode 4): a multi-page window with a header strip that
// holds the parameter and the trial combo boxes, and three pages: the progress report of
// a trial (0), the trend of a parameter for a trial over the loaded sessions (1) and the
// table of a parameter by trial and session (2). It routes zoom, Adjust Scales and the
// scale dialogs' preview to its graph page and prints the report.
#include "app/ScreenModes.h"
#include "context/ZelApp.h"
#include "display/MultiPageWnd.h"
#include "display/ProgressGraphWnd.h"
#include "display/ProgressTableWnd.h"
#include "platform/gui/PrintInfo.h"
#include "reports/ProgressReportWnd.h"

class CProgressWnd : public CMultiPageWnd, public IScreenPreview {
    Q_OBJECT
public:
    static constexpr int kPages = ScreenModes::kProgressPages;

    explicit CProgressWnd(QWidget* parent = nullptr);
    ~CProgressWnd() override;
    Q_DISABLE_COPY(CProgressWnd)

    int OnCreate() override;
    // The page's window and the combos it uses, each showing that page's own choice; an
    // open legend follows the page's parameter.
    void SelectPage(int page) override;
    // The parameter combo's choice for the graph page (repainted) or the table
    // (refilled); the report only repaints. An open legend follows.
    void OnSelectParam();
    // The trial combo's choice for the report or the graph page; the table has none.
    void OnSelectTrial();
    // The next item of the trial (parameter) combo, after the last the first, taken as
    // the user's choice.
    void StepTrial();
    void StepParam();
    // The graph page set up again with its stored scales (each time mode 4 is entered).
    void InitGraphPage();
    // The page shown is drawn anew.
    void Repaint();
    // Zoom and Adjust Scales on the graph page; the other pages ignore them.
    void ToggleZoom();
    void AdjustScales();
    int SetPreviewWnd(CBackingImage* preview) override;
    int DrawPreview(CDC* dc) override;
    int EndPreview() override;
    // The progress report of the report page's trial, on the print job's sheet.
    void Print(CDC* dc, CPrintInfo* info);
    // The help context of a point of the window's own area.
    DWORD OnHelpHitTest(POINT pt) const;
    // The parameter the page shown is about: the table's on the table page, else the
    // graph page's. The legend shows it.
    int ShownParam() const;

    CProgressReportWnd& ReportPage() { return wndReport; }
    CProgressGraphWnd& GraphPage() { return wndGraph; }
    CProgressTableWnd& TablePage() { return wndTable; }

    int nZoomFlag = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StepCombo(CCaptionCombo& combo);
    // The scale dialog on a graph; IdOk when it ended with OK.
    int RunAdjustScales(CGraph* graph);

    CProgressReportWnd wndReport;
    CProgressGraphWnd wndGraph;
    CProgressTableWnd wndTable;
};
