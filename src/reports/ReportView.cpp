// The report's drawing: the choice of trials and pages, and the five report fonts.
#include "reports/ReportView.h"

#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"
#include "platform/gui/FontEnum.h"

#include <QCoreApplication>
#include <QTimer>

int bReportDrawing = 0;

ReportFontSpec ReportFont(int index, bool printing, int H, int A)
{
    ReportFontSpec f;
    if (printing) {
        f.face = "Courier New";
        f.setWidth = true;
        f.height = H;
        f.width = A;
        switch (index) {
        case 1:
            f.weight = FW_BOLD;
            break;
        case 2:
            f.height = static_cast<int>(0.66f * static_cast<float>(H));
            f.width = static_cast<int>(0.66f * static_cast<float>(A));
            break;
        case 3:
            f.escapement = 900;
            break;
        case 4:
            f.height = static_cast<int>(static_cast<float>(H) + 0.33f * static_cast<float>(H));
            f.width = static_cast<int>(1.33f * static_cast<float>(A));
            f.weight = FW_BOLD;
            break;
        default:
            break;
        }
        return f;
    }
    f.face = "MS Sans Serif";
    switch (index) {
    case 1:
        f.height = 12;
        f.weight = FW_BOLD;
        break;
    case 2:
        f.height = 10;
        break;
    case 3:
        f.face = "Arial";
        f.height = H;
        f.width = A;
        f.setWidth = true;
        f.escapement = 900;
        break;
    case 4:
        f.height = 22;
        f.weight = FW_BOLD;
        break;
    default:
        f.height = 12;
        break;
    }
    return f;
}

void CReportView::CreateFonts(CDC* dc)
{
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const bool printing = dc->IsPrinting();
    static constexpr int printerOrder[] = { 1, 0, 2, 4, 3 };
    static constexpr int screenOrder[] = { 0, 2, 4, 1, 3 };
    for (int index : printing ? printerOrder : screenOrder) {
        const ReportFontSpec wanted = ReportFont(index, printing, tm.tmHeight, tm.tmAveCharWidth);
        // The face asked for stays in the description when the device offers none of it.
        lfWork = LOGFONT();
        lfWork.lfFaceName = wanted.face;
        EnumFirstFont(*dc, wanted.face, lfWork);
        lfWork.lfHeight = wanted.height;
        lfWork.lfWeight = wanted.weight;
        if (wanted.setWidth)
            lfWork.lfWidth = wanted.width;
        if (index == 3)
            lfWork.lfEscapement = wanted.escapement;
        pFont[index].DeleteObject();
        pFont[index].CreateFontIndirect(&lfWork);
    }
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
    const auto show = [] { Prompt::Show("Error Table Format.", "", Prompt::Ok, Prompt::Stop); };
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), show);
}
