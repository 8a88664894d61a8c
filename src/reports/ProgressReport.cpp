// The "ZEL Progress Report": one trial of the protocol over the sessions loaded for the
// progress summary, a header with the client, the trial and the span of the session dates,
// and four trend charts of eight results with one point per session.
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "display/Graph.h"
#include "reports/ReportLine.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRows.h"

#include <array>
#include <vector>

namespace {

struct ProgressSeries {
    int param;
    int shape;
    int chart; // 0 to 3
};

// In the order they are collected.
constexpr std::array<ProgressSeries, 8> kSeries { {
    { PARAM_HR, MarkerSquare, 0 },
    { PARAM_SDNN, MarkerSquare, 1 },
    { PARAM_RMSSD, MarkerCircle, 1 },
    { PARAM_TOTAL_POWER, MarkerSquare, 2 },
    { PARAM_VLF, MarkerCircle, 2 },
    { PARAM_LF, MarkerTriangle, 2 },
    { PARAM_HF, MarkerDiamond, 2 },
    { PARAM_LF_HF, MarkerSquare, 3 },
} };

constexpr const char* kChartFormats[4] = { "%4.0f", "%4.1f", "%4.1f", "%4.2f" };

} // namespace

void CReportPainter::DrawProgressReport(CDC* dc, RECT page, int trial)
{
    if (!dc || !CreateFonts(dc, &page))
        return;
    const ReportScope scope(*this, dc);
    const RECT inner = DrawPageFrame(dc, page, scope.PageFill());
    RECT header, time, frequency;
    BandRect(inner, &header, 0.03f, 0.10f);
    BandRect(inner, &time, 0.13f, 0.54f);
    BandRect(inner, &frequency, 0.57f, 0.98f);
    DrawTitledBox(dc, scope.PageFill(), header, "ZEL Progress Report", 2);
    DrawProgressHeader(dc, header, trial);
    DrawTitledBox(dc, scope.PageFill(), time, "Time Domain Analysis", 1);
    DrawTitledBox(dc, scope.PageFill(), frequency, "Frequency Domain Analysis", 1);

    RECT charts[4];
    SubRect(time, &charts[0], 0.05f, 0.45f, 0.1f, 0.9f);
    SubRect(time, &charts[1], 0.55f, 0.95f, 0.1f, 0.9f);
    SubRect(frequency, &charts[2], 0.05f, 0.45f, 0.1f, 0.9f);
    SubRect(frequency, &charts[3], 0.55f, 0.95f, 0.1f, 0.9f);

    // One value per loaded session; none without a session.
    std::array<CCheckedArray<float>, kSeries.size()> values;
    std::vector<ChartSeries> lists[4];
    for (size_t i = 0; i < kSeries.size(); ++i) {
        const ProgressSeries& s = kSeries[i];
        std::string label;
        if (theApp.SessionData) {
            theApp.SessionData->CollectParam(s.param, trial, values[i]);
            theApp.SessionData->GetParamLabel(s.param, label);
        }
        lists[s.chart].push_back(ChartSeries { CGraph::GetParamColor(s.param), s.shape, label, &values[i] });
    }
    // The next multiple of 50 above the number of sessions.
    const int n = (values[0].GetSize() / 50 + 1) * 50;
    for (int c = 0; c < 4; ++c)
        DrawTrendChart(dc, &lists[c], charts[c], n, theApp.clrPlot, 5, kChartFormats[c], kNoScreenGraph);
}

void CReportPainter::DrawProgressHeader(CDC* dc, RECT header, int trial)
{
    if (!dc)
        return;
    const int l = header.left, t = header.top, r = header.right, W = r - l;
    const int C = PixPerCmX(dc);
    // The context's own font is current: the line step is an eightieth of the page.
    const int L = LineStep(dc);
    SelectFont(dc, 0);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(0x000000);
    const int xName = l + C + dc->GetTextExtent("Client:").cx;
    const int xSex = l + (2 * W) / 5 + C;
    const int xSexValue = xSex + C / 10 + dc->GetTextExtent("Sex:___").cx;
    const int xBirthday = r - W / 4 + C / 10;
    const int xBirthdayValue = r - W / 4 + C / 5 + dc->GetTextExtent("Birthday:").cx;

    TextAt(dc, l + C / 2, t + L, "Client:");
    TextAt(dc, xSex, t + L, "Sex:");
    TextAt(dc, xBirthday, t + L, "Birthday:");
    TextAt(dc, l + C / 2, t + 2 * L, "Trial:");
    TextAt(dc, xSex, t + 2 * L, "Dates:");

    const CClientRecord& client = theApp.curClient;
    const std::vector<CTrialDefinition>& trials = theApp.curProtocol.Trials;
    // A trial the protocol does not hold shows its number.
    const std::string trialName = trial >= 0 && trial < static_cast<int>(trials.size())
        ? GetTrialName(trials[static_cast<size_t>(trial)])
        : ReportPrintf("%d", trial + 1);
    std::vector<COleDateTime> dates;
    if (theApp.SessionData)
        theApp.SessionData->GetSessionDates(dates);

    // Each value in bold, made smaller where it would run into the next column or past
    // the box.
    const auto value = [&](int x, int y, const std::string& text, int right) {
        SelectFont(dc, 1);
        FitBoldLine(dc, { text }, right - x);
        TextAt(dc, x, y, text);
    };
    value(xName, t + L, client.FirstName + "  " + client.LastName, xSex - C / 5);
    value(xSexValue, t + L, client.Sex != 0 ? "Female" : "Male", xBirthday - C / 5);
    value(xBirthdayValue, t + L, ReportLocaleDate(client.Birthday), r - C / 10);
    value(xName, t + 2 * L, trialName, xSex - C / 5);
    if (!dates.empty())
        value(xSexValue, t + 2 * L, dates.front().FormatLocale() + " - " + dates.back().FormatLocale(), r - C / 10);
    // The header leaves the bold font selected, whatever size its values took.
    SelectFont(dc, 1);
}
