// The report's drawing: the choice of trials and pages, and the five report fonts.
#include "reports/ReportView.h"

#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "reports/ReportTable.h"

#include <QCoreApplication>
#include <QTimer>

int bReportDrawing = 0;

void CReportView::CreateFonts(CDC* dc)
{
    if (dc)
        CreateReportFonts(*dc, dc->IsPrinting() != FALSE, pFont, lfWork);
}

void CReportView::OnDraw(CDC* dc)
{
    if (!dc || bReportDrawing)
        return;
    bReportDrawing = 1;
    struct Release {
        ~Release() { bReportDrawing = 0; }
    } release;

    CreateFonts(dc);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    nTextHeight = tm.tmHeight;
    const int n = static_cast<int>(theApp.curProtocol.Trials.size());
    LoadTrialLines();
    nPagesDrawn = 0;
    const auto held = [](int i) { return theApp.SessionData && theApp.SessionData->HasTrial(i); };
    if (dc->IsPrinting()) {
        // Sheet p shows the p-th trial the session holds.
        const int page = pPrintInfo ? static_cast<int>(pPrintInfo->nCurPage) : 1;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (!held(i) || ++count != page)
                continue;
            nTrialNo = i + 1;
            nPagesDrawn = 1;
            DrawBalanceReport(dc);
            break;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            nTrialNo = i + 1;
            if (!held(i))
                continue;
            ++nPagesDrawn;
            DrawBalanceReport(dc);
        }
    }
}

void CReportView::ReportTableError()
{
    if (bTableErrorShown)
        return;
    bTableErrorShown = true;
    // Shown once the drawing is over: a message box inside a paint would run an event
    // loop that paints again. Until the report's lines are built again it is not
    // repeated.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), ShowTableFormatError);
}
