#pragma once
// The session summary screen (view mode 3): a multi-page window with six page buttons.
// Page 0 is the Autonomic Balance Report of the session in the report scroll view; pages
// 1 to 5 are the review screens (1 and 2 the first screen with its two sets of trends, 3
// the balance screen, 4 the session charts, 5 the trial table). It routes zoom, Adjust
// Scales and the scale dialogs' preview to the graph page shown, prints the page shown
// and sets its graph pages up again each time the view switches to it.
#include "app/ScreenModes.h"
#include "context/ZelApp.h"
#include "display/MultiPageWnd.h"
#include "display/ReviewFirstScreen.h"
#include "display/ReviewForthScreen.h"
#include "display/ReviewSecondScreen.h"
#include "display/ReviewThirdScreen.h"
#include "platform/gui/PrintInfo.h"
#include "reports/ReportView.h"

class CGraph;
class CReportScrView;

class CReviewWnd : public CMultiPageWnd, public IScreenPreview {
    Q_OBJECT
public:
    static constexpr int kPages = ScreenModes::kReviewPages;

    explicit CReviewWnd(QWidget* parent = nullptr);
    ~CReviewWnd() override;
    Q_DISABLE_COPY(CReviewWnd)

    int OnCreate() override;
    void SelectPage(int page) override;
    // The graph pages unzoomed and set up again with their stored scales.
    void Reset();
    // The page shown is drawn anew.
    void Repaint();
    // Zoom, Adjust Scales and Tab's next graph on pages 1 to 4; pages 0 and 5 ignore them.
    void ToggleZoom();
    void AdjustScales();
    // The next graph of a graph screen (0 the first, pages 1 and 2; 1 the second; 2 the
    // third) becomes current and the selected graph of the scale commands.
    void SelectNextGraph(int screen);
    int SetPreviewWnd(CBackingImage* preview) override;
    int DrawPreview(CDC* dc) override;
    int EndPreview() override;
    // A printed page of the page shown: page 0 the report of the trial of the print
    // job's sheet, pages 1 to 5 the review report's page of that number.
    void Print(CDC* dc, CPrintInfo* info);
    // The help context of a point of the window's own area.
    DWORD OnHelpHitTest(POINT pt) const;

    // The review screens' graph of a graph type; null for a type no screen shows.
    CGraph* GraphOfType(int type);
    // The graph page of the page shown; null on pages 0 and 5.
    CGraphLayout* CurrentGraphPage();

    CReportScrView* ReportScrView() const { return pReportScrView; }
    CReviewFirstScreen& FirstScreen() { return wndFirst; }
    CReviewSecondScreen& SecondScreen() { return wndSecond; }
    CReviewThirdScreen& ThirdScreen() { return wndThird; }
    CReviewForthScreen& ForthScreen() { return wndForth; }

    int nZoomFlag = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The HR chart's intervals: the trial lines of page 0's report.
    class Tachograms : public ITrialTachograms {
    public:
        explicit Tachograms(CReviewWnd& owner)
            : wnd(owner)
        {
        }
        void LoadTrialLines() override;
        const CCheckedArray<float>* Tachogram(int trial) override;

    private:
        CReviewWnd& wnd;
    };

    CGraphScreen* GraphScreen();
    // The scale dialog on a graph; IdOk when it ended with OK.
    int RunAdjustScales(CGraph* graph);

    CReviewFirstScreen wndFirst;
    CReviewSecondScreen wndSecond;
    CReviewThirdScreen wndThird;
    CReviewForthScreen wndForth;
    CReportScrView* pReportScrView = nullptr;
    CReportView printView;
    Tachograms tachograms;
};
