#pragma once
// The single view of the main frame: one child window per screen, one of them in front.
// The screen in front is the view mode (1 to 8).
#include "platform/WinTypes.h"
#include "platform/gui/PrintInfo.h"

#include <QStackedWidget>
#include <array>
#include <functional>

class CClientTreeWnd;
class CDC;
class CProgressWnd;
class CReportScrView;
class CReviewWnd;
class CTestResultWnd;
class CViewStatistic;
class QPrinter;
class QScrollArea;

// The printer the program prints on; print setup changes it.
QPrinter& AppPrinter();

class CZelView : public QStackedWidget {
    Q_OBJECT
public:
    explicit CZelView(QWidget* parent = nullptr);
    ~CZelView() override;
    Q_DISABLE_COPY(CZelView)

    void SetMode(int mode);
    int GetMode() const { return nMode; }

    // The group statistics (mode 8), created on demand; a second call while it exists
    // does nothing.
    void ShowStatistics(long protocolRecId);
    // Destroys the statistics view and returns to the list screen.
    void CloseStatistics();

    // Help by mode for a request that came with `requestId`; false (not handled) when
    // the mouse cursor is not over the view.
    bool DoHelp(DWORD requestId);

    // Print (with the print dialog, or straight to the printer) and print preview of the
    // screen that is up.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    // The page count of the screen that is up; 0 when there is nothing to print (the
    // printout is one page saying so).
    unsigned OnPreparePrinting(CPrintInfo& info) const;
    // Prints every page of the job on the printer's context.
    void PrintPages(CDC& dc, CPrintInfo& info);

    // What draws a printed page of a mode: the mode's window (3 the review, 4 the
    // progress, 5 and 6 the questionnaire results, 8 the statistics).
    using PagePrinter = std::function<void(CDC* dc, CPrintInfo* info)>;
    void SetPagePrinter(int mode, PagePrinter printer);

    // The vertical scroll bar of modes 5 and 6, and the size of the content it scrolls.
    bool IsVerticalScrollBarShown() const;
    void SetScrollSizes(int width, int height);
    QSize GetScrollSizes() const;

    CClientTreeWnd* ListPane() const { return pListPane; }
    CReportScrView* ReportScrView() const { return pReportScrView; }
    CReviewWnd* ReviewWnd() const { return pReviewWnd; }
    CProgressWnd* ProgressWnd() const { return pProgressWnd; }
    QWidget* ScreenWindow(int mode) const;

    int bPrintEnded = 0;
    CPrintInfo* pPrintInfo = nullptr; // while printing
    int nMode = 0;
    CViewStatistic* pStatistic = nullptr; // mode 8, while it exists

private:
    void ShowVerticalScrollBar(bool shown);
    void PrintNoticePage(CDC& dc, const CPrintInfo& info);
    void RunPrint(bool withDialog);

    CClientTreeWnd* pListPane = nullptr;
    QWidget* pOnlineWnd = nullptr;
    CReviewWnd* pReviewWnd = nullptr;
    CReportScrView* pReportScrView = nullptr; // the review window's page 0
    CProgressWnd* pProgressWnd = nullptr;
    CTestResultWnd* pTestResultWnd = nullptr;
    QScrollArea* pResultsScroll = nullptr;
    QWidget* pEcgCheck = nullptr;
    std::array<PagePrinter, 9> printers;
    bool bNothingToPrint = false;
};
