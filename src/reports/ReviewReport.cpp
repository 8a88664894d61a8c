// The "ZEL Review Report": the printout of the session summary's review pages 1 to 5,
// with its client block, its trial legend and its trial table.
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"
#include "reports/ReportFonts.h"
#include "reports/ReportLine.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Three rows of four: DrawTrialLegend puts entry e in column e % 4 and row e / 4, and stops after
// this many. A larger number would start a fourth row, which lies five line steps below the band's
// top.
constexpr int kLegendEntries = 12;
constexpr int kFirstChannelStep = 42; // values per chart step before any channel gave one

// Counts the trials of the protocol, not of the session, so it is the same with or without a
// session loaded. The cast gives the loops a signed bound to compare with their int indexes.
int ProtocolTrials()
{
    return static_cast<int>(theApp.curProtocol.Trials.size());
}

// An index outside the protocol gives an empty name, so the legend and the table can pass on any
// index they hold without a check of their own.
std::string ProtocolTrialName(int trial)
{
    if (trial < 0 || trial >= ProtocolTrials())
        return {};
    return GetTrialName(theApp.curProtocol.Trials[static_cast<size_t>(trial)]);
}

// The rules differ below zero. With NonZero a value of -2 goes through the logarithm and becomes a
// NaN, with Positive it stays -2. Under both a 0 stays 0 and a 1 becomes 0, so on a logarithmic
// chart a result of 1 looks like a trial without a result.
enum class LnRule { None, NonZero, Positive };

// One value per protocol trial, 0 for a trial without a result; NonZero and Positive take
// the natural logarithm of the values they name (a negative one then has no point).
void TrialSeries(int param, LnRule rule, CCheckedArray<float>& values, std::string& label)
{
    // Both outputs are emptied before the session is looked at, so without a session the caller
    // holds an empty series and an empty label and not those of an earlier call.
    values.SetSize(0);
    label.clear();
    if (!theApp.SessionData)
        return;
    theApp.SessionData->GetParamSeries(param, values, label);
    for (int i = 0; i < values.GetSize(); ++i) {
        const float v = values[i];
        if ((rule == LnRule::NonZero && v != 0.0f) || (rule == LnRule::Positive && v > 0.0f))
            values[i] = std::log(v);
    }
}

// The next multiple of 10 above the trial count.
int BarPoints(const CCheckedArray<float>& first)
{
    // An exact multiple moves on to the next ten: 9 trials give 10 places, 10 give 20. An empty
    // series gives 10, so a chart without a session still has a width.
    return (first.GetSize() / 10 + 1) * 10;
}

// One chart of a review page: what to plot, how to scale it and where it goes. The four fractions
// stand in the order in which SubRect takes them, top and bottom before left and right, and the
// initialisers on the pages rely on that order.
struct BarChart {
    int param;
    LnRule rule;
    int graphType;
    float top, bottom, left, right; // of the content band
};

} // namespace

// ---------------------------------------------------------------- the colour set-up

CReportPainter::ReportScope::ReportScope(CReportPainter& p, CDC* context)
    : painter(p)
    , dc(context)
    , background(theApp.clrBackground)
    , plot(theApp.clrPlot)
    , fill(theApp.clrBackground)
{
    // The drawing code reads the two colours from theApp, so for a print without colour they are
    // set to white there for as long as this object lives. The initialisers have saved the old
    // ones by then; fill is changed too, so that boxes filled with it match the white page.
    if (dc && dc->IsPrinting() && !theApp.bColorPrint) {
        theApp.clrBackground = 0xFFFFFF;
        theApp.clrPlot = 0xFFFFFF;
        fill = 0xFFFFFF;
    }
}

// Runs however the report is left. The colours are written back without a test: where the
// constructor changed nothing, the saved values equal the current ones.
CReportPainter::ReportScope::~ReportScope()
{
    theApp.clrBackground = background;
    theApp.clrPlot = plot;
    painter.RestoreFont(dc);
}

// ---------------------------------------------------------------- the report

BOOL CReportPainter::ReviewBands(RECT inner, int reviewPage, RECT* header, RECT* legend, RECT* content)
{
    // A square page counts as landscape. The landscape fractions are larger because the same lines
    // of text take up a greater part of a lower page.
    const bool portrait = inner.bottom - inner.top > inner.right - inner.left;
    const bool withLegend = reviewPage >= 1 && reviewPage <= 3;
    const float top = portrait ? 0.03f : 0.06f;
    const float split = portrait ? 0.11f : 0.17f;
    const float below = portrait ? 0.16f : 0.22f;
    RECT scratch;
    // The bands share their edges and so leave no gap. In portrait, page 1 has its header from 3
    // to 11 %, the legend to 16 % and the content to 98 %; on page 4 the legend runs from 11 to 11
    // %, without height, and the content starts at 11 %. A caller that wants one band passes null
    // for the others, which then go to scratch.
    BandRect(inner, header ? header : &scratch, top, split);
    BandRect(inner, legend ? legend : &scratch, split, withLegend ? below : split);
    BandRect(inner, content ? content : &scratch, withLegend ? below : split, 0.98f);
    return withLegend ? TRUE : FALSE;
}

void CReportPainter::DrawReviewReport(CDC* dc, RECT page, int reviewPage)
{
    // Tested before the scope below exists, so a refused call leaves the application's colours as
    // they are. CreateFonts comes last in the chain and is not run for a page number outside 1 to
    // 5.
    if (!dc || reviewPage < 1 || reviewPage > 5 || !CreateFonts(dc, &page))
        return;
    // Must be made before the first thing is drawn, since the page frame and both boxes take their
    // fill from it, and must live until the content is done, since the charts take theApp.clrPlot.
    const ReportScope scope(*this, dc);
    const RECT inner = DrawPageFrame(dc, page, scope.PageFill());
    RECT header, legend, content;
    const BOOL withLegend = ReviewBands(inner, reviewPage, &header, &legend, &content);
    DrawTitledBox(dc, scope.PageFill(), header, "ZEL Review Report", 2);
    // Has to come directly before the legend: it ends with font 1 selected, and DrawTrialLegend
    // measures its line step in the font it finds.
    DrawPersonalBlock(dc, header);
    if (withLegend)
        DrawTrialLegend(dc, legend);
    // The box goes down before the charts or the table, so that its fill cannot cover them.
    DrawTitledBox(dc, scope.PageFill(), content, "", 0);
    DrawReviewContent(dc, content, reviewPage);
}

void CReportPainter::DrawReviewContent(CDC* dc, RECT content, int reviewPage)
{
    // The user's choice of logarithms applies to the band powers and the LF/HF ratio on pages 1
    // and 2. The balance diagram on page 3 does not follow it and takes logarithms in either case.
    const LnRule ln = theApp.IsLnDisplay() ? LnRule::NonZero : LnRule::None;
    // Two columns and two rows as fractions of the content band. The columns leave 7 % between
    // them and the rows 10 %.
    static constexpr float kLeft[2] = { 0.05f, 0.45f }, kRight[2] = { 0.52f, 0.92f };
    static constexpr float kUpper[2] = { 0.05f, 0.45f }, kLower[2] = { 0.55f, 0.95f };
    const auto drawBars = [&](const BarChart* charts, int count) {
        // Room for the four charts of a page, so count must not exceed 4. The chart list below
        // holds pointers into this array, which is why it outlives the drawing call.
        CCheckedArray<float> values[4];
        int n = 0;
        for (int c = 0; c < count; ++c) {
            const BarChart& chart = charts[c];
            std::string label;
            TrialSeries(chart.param, chart.rule, values[c], label);
            // The number of places comes from the first chart and is used for the whole page, so
            // that a trial stands at the same position in each of its charts.
            if (c == 0)
                n = BarPoints(values[0]);
            const std::vector<ChartSeries> list { { CGraph::GetParamColor(chart.param), MarkerBars, label,
                &values[c] } };
            RECT r;
            SubRect(content, &r, chart.top, chart.bottom, chart.left, chart.right);
            DrawTrendChart(dc, &list, r, n, theApp.clrPlot, 5, "%4.0f", chart.graphType);
        }
    };

    switch (reviewPage) {
    case 1: {
        const BarChart charts[4] = {
            { PARAM_MEAN_NN, LnRule::None, GraphIbiMeanReviewTrend, kUpper[0], kUpper[1], kLeft[0], kLeft[1] },
            { PARAM_SDNN, LnRule::None, GraphSdnnReviewTrend, kUpper[0], kUpper[1], kRight[0], kRight[1] },
            { PARAM_RMSSD, LnRule::None, GraphRmssdReviewTrend, kLower[0], kLower[1], kLeft[0], kLeft[1] },
            { PARAM_LF_HF, ln, GraphLfHfReviewTrend, kLower[0], kLower[1], kRight[0], kRight[1] },
        };
        drawBars(charts, 4);
        break;
    }
    case 2: {
        const BarChart charts[4] = {
            { PARAM_LF, ln, GraphLfReviewTrend, kUpper[0], kUpper[1], kLeft[0], kLeft[1] },
            { PARAM_HF, ln, GraphHfReviewTrend, kUpper[0], kUpper[1], kRight[0], kRight[1] },
            { PARAM_VLF, ln, GraphVlfReviewTrend, kLower[0], kLower[1], kLeft[0], kLeft[1] },
            { PARAM_TOTAL_POWER, ln, GraphTpReviewTrend, kLower[0], kLower[1], kRight[0], kRight[1] },
        };
        drawBars(charts, 4);
        break;
    }
    case 3: {
        // Both charts stand in the left column; the right one is kept free for the balance diagram
        // drawn below over the full height.
        const BarChart charts[2] = {
            { PARAM_LF_NORM, LnRule::None, GraphNormLfReviewTrend, kUpper[0], kUpper[1], kLeft[0], kLeft[1] },
            { PARAM_HF_NORM, LnRule::None, GraphNormHfReviewTrend, kLower[0], kLower[1], kLeft[0], kLeft[1] },
        };
        drawBars(charts, 2);
        CCheckedArray<float> lf, hf;
        std::string lfLabel, hfLabel;
        // Values of zero or less stay as they are here, so the diagram gets no infinity or NaN
        // from the logarithm.
        TrialSeries(PARAM_LF, LnRule::Positive, lf, lfLabel);
        TrialSeries(PARAM_HF, LnRule::Positive, hf, hfLabel);
        const std::vector<ChartSeries> list { { CGraph::GetParamColor(PARAM_LF), MarkerSquare, lfLabel, &lf },
            { CGraph::GetParamColor(PARAM_HF), MarkerSquare, hfLabel, &hf } };
        RECT r;
        SubRect(content, &r, 0.05f, 0.95f, kRight[0], kRight[1]);
        DrawBalanceDiagram(dc, &list, r, BarPoints(lf), 4, "%4.0f");
        break;
    }
    case 4:
        DrawSessionCharts(dc, content);
        break;
    // Page 5, when called from DrawReviewReport, which lets no number outside 1 to 5 through. A
    // direct call with another number gets the table as well.
    default:
        DrawTrialTable(dc, content);
        break;
    }
}

void CReportPainter::DrawSessionCharts(CDC* dc, RECT content)
{
    struct Channel {
        int kind;
        bool shown;
        float update; // seconds per value
        int graphType;
    };
    // From top to bottom on the page. Heart rate is shown without condition, so the count m below
    // is at least 1 and kHeights[m - 1] is a valid row.
    const Channel channels[3] = {
        { PARAM_HR, true, theApp.fHrtUpdate, GraphHrReview },
        { PARAM_GSR, theApp.bGsrEnable != 0, theApp.fGsrUpdate, GraphGsrReview },
        { PARAM_TMP, theApp.bTmpEnable != 0, theApp.fTmpUpdate, GraphTmpReview },
    };
    const int m = static_cast<int>(
        std::count_if(std::begin(channels), std::end(channels), [](const Channel& c) { return c.shown; }));
    // Top and bottom of each chart, by the number of charts shown and then by slot. The entries
    // not listed are zero and are not read, because slot stays below m.
    static constexpr float kHeights[3][3][2] = {
        { { 0.05f, 0.95f } },
        { { 0.05f, 0.45f }, { 0.55f, 0.95f } },
        { { 0.04f, 0.32f }, { 0.37f, 0.65f }, { 0.69f, 0.97f } },
    };

    int step = kFirstChannelStep;
    int slot = 0;
    // A hidden channel still passes through the step calculation before it is skipped. With a GSR
    // interval of 2 s and GSR switched off, a temperature interval of 0 uses the GSR step of 150.
    for (const Channel& channel : channels) {
        // Five minutes of values; an interval that is no positive number keeps the step
        // of the channel before, one above 300 s gives a step of one value.
        const float u = channel.update;
        const bool usable = std::isfinite(u) && u > 0.0f;
        // An interval of 0.25 s gives 1200 values per step. The upper bound of 2^30 keeps the
        // result inside an int when the interval is tiny: 1e-9 s would ask for 3e11. The lower
        // bound keeps the divisor further down from being 0.
        if (usable)
            step = static_cast<int>(std::clamp(std::trunc(300.0 / u), 1.0, static_cast<double>(1 << 30)));
        if (!channel.shown)
            continue;
        // A long session holds hundreds of thousands of values: the array grows in large
        // steps, not by an eighth up to 1024 elements at a time.
        CCheckedArray<float> values;
        values.SetSize(0, 1 << 16);
        std::vector<int> starts;
        std::string label;
        if (theApp.SessionData) {
            for (int t = 0; t < ProtocolTrials(); ++t) {
                // The trials are gathered end to end in one array, so its size before the call is
                // the index at which this trial begins. A trial that yields no series gets no
                // entry in starts.
                const int before = values.GetSize();
                if (theApp.SessionData->GetSeries(channel.kind, t, values, label, TRUE))
                    starts.push_back(before);
            }
        }
        // Rounds up to whole steps with at least one value's room to spare: at a step of 1200,
        // 2500 values give 3600 points, 2400 give 3600 too, and none give 1200. The sum is done in
        // 64 bits because a step near 2^30 would overflow an int; the next line then caps it.
        const long long points = (static_cast<long long>(values.GetSize()) / step + 1) * step;
        const int n = static_cast<int>(std::min<long long>(points, std::numeric_limits<int>::max()));
        // The length of the axis in seconds: 3600 points at 0.25 s make 900. An unusable interval
        // gives 0, as its points have no known time.
        const int axis = usable ? TruncToInt(static_cast<double>(n) * u) : 0;
        // The slot advances for shown channels alone, so a channel switched off leaves no gap
        // between the charts.
        const float* band = kHeights[m - 1][slot++];
        RECT r;
        SubRect(content, &r, band[0], band[1], 0.05f, 0.92f);
        const std::vector<ChartSeries> list { { CGraph::GetParamColor(channel.kind), MarkerLine, label, &values } };
        DrawTimeChart(dc, &list, r, n, theApp.clrPlot, 5, "%4.0f", axis, &starts, channel.graphType);
    }
}

void CReportPainter::DrawPersonalBlock(CDC* dc, RECT header)
{
    if (!dc)
        return;
    const CSessionData* data = theApp.SessionData.get();
    const int l = header.left, t = header.top, W = header.right - header.left;
    const int C = PixPerCmX(dc);
    // The context's own font is current: the line step is an eightieth of the page.
    const int L = LineStep(dc);
    SelectFont(dc, 0);
    // Measured in font 0, in which the labels are written, and from the longest of them, so that
    // one width clears the labels of both halves. It has to follow the SelectFont above.
    const int D = dc->GetTextExtent("Date of Birth: ").cx;
    const int x1 = l + C / 2, x2 = l + C + D, x3 = l + W / 2 + C / 2, x4 = x3 + D;
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(0x000000);

    // Listing by alias puts the alias in the first row and leaves the second empty; the rows below
    // keep their places.
    const bool byAlias = theApp.nListClientsBy == 1;
    const CClientRecord& client = theApp.curClient;
    COleDateTime start(0.0);
    if (data)
        data->GetTrialDate(start, 0);

    // The first and the last slot that hold a trial; empty slots stand for missing trials.
    int f = -1, g = -1;
    // TrialIndexAt takes the slot by reference and turns it into the trial's index, hence the
    // copy. From here on f and g are trial indexes, and both stay -1 when the session is missing
    // or empty.
    for (int slot = 0; data && slot < data->GetSize(); ++slot) {
        int index = slot;
        if (!data->TrialIndexAt(index))
            continue;
        if (f < 0)
            f = index;
        g = index;
    }
    double minutes = 0.0;
    // Adds up the whole range from f to g, gaps included. Without a trial the test on f stops it
    // at once and the duration is zero.
    for (int i = f; f >= 0 && i <= g; ++i)
        minutes += data->GetTrialMinutes(i);
    // 75.5 minutes split into 75 and 30 seconds, then into 1 hour and 15 minutes. Hours are not
    // carried into days, so 1500 minutes give 25 hours.
    const double whole = std::floor(minutes);
    const int S = TruncToInt(std::floor((minutes - whole) * 60.0));
    int M = TruncToInt(whole);
    const int H = M / 60;
    M -= 60 * H;
    const std::string duration = ReportSpan { 0, H, M, S }.Format();

    TextAt(dc, x1, t + L, byAlias ? "Alias Name:" : "First Name:");
    if (!byAlias)
        TextAt(dc, x1, t + 2 * L, "Last Name:");
    TextAt(dc, x1, t + 3 * L, "Sex:");
    TextAt(dc, x1, t + 4 * L, "Date of Birth:");
    TextAt(dc, x3, t + L, "Date:");
    TextAt(dc, x3, t + 2 * L, "Time:");
    TextAt(dc, x3, t + 3 * L, "Duration:");
    TextAt(dc, x3, t + 4 * L, "Trial:");

    // The values follow in a second pass, after the labels are done in font 0. That leaves font 1
    // selected at the end, which the legend depends on.
    SelectFont(dc, 1);
    TextAt(dc, x2, t + L, byAlias ? theApp.ClientDisplayName(client) : client.FirstName);
    if (!byAlias)
        TextAt(dc, x2, t + 2 * L, client.LastName);
    TextAt(dc, x2, t + 3 * L, client.Sex != 0 ? "Female" : "Male");
    TextAt(dc, x2, t + 4 * L, ReportLocaleDate(client.Birthday));
    TextAt(dc, x4, t + L, start.Format("%m/%d/%Y"));
    TextAt(dc, x4, t + 2 * L, start.Format("%H:%M"));
    TextAt(dc, x4, t + 3 * L, duration);
    // Counted from 1. The range names its ends alone: a session that holds trials 1, 3 and 5 reads
    // "1 - 5". Without a trial the place beside the label stays blank.
    if (f >= 0)
        TextAt(dc, x4, t + 4 * L, ReportPrintf("%d - %d", f + 1, g + 1));
}

void CReportPainter::DrawTrialLegend(CDC* dc, RECT legend)
{
    if (!dc)
        return;
    const CSessionData* data = theApp.SessionData.get();
    // Spaced by the bold font the client block leaves selected.
    const int L = LineStep(dc);
    SelectFont(dc, 0);
    // The coloured box has the size of this word in the legend's font and is therefore as high as
    // the line of text beside it.
    const SIZE swatch = dc->GetTextExtent("Trial:");
    const int l = legend.left, t = legend.top, W = legend.right - legend.left;
    const int C = PixPerCmX(dc);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(0x000000);
    // A name too long for its column is written in a smaller copy of the font, so that it
    // ends a blank before the next entry's swatch (or the band's edge).
    const CFont legendFont = dc->GetCurrentFont();
    const int blank = dc->GetTextExtent(" ").cx;
    int e = 0;
    // Walks the protocol's slots, while e counts the entries drawn. An empty slot takes no place:
    // with slots 0 and 2 held, the entries stand side by side but are numbered 1 and 3.
    for (int slot = 0; data && slot < ProtocolTrials() && e < kLegendEntries; ++slot) {
        int index = slot;
        if (!data->TrialIndexAt(index))
            continue;
        const int c = e % 4, k = e / 4;
        // Rows are one and a half line steps apart, at 0.5, 2 and 3.5 steps below the top of the
        // band.
        const int y = t + k * L + ((k + 1) * L) / 2;
        const int x = l + c * (W / 4) + C / 2;
        // The pen and brush are temporaries selected for this one rectangle; the restore takes
        // them out of the context again before the text is written.
        const int saved = dc->SaveDC();
        dc->SelectObject(CPen(PS_SOLID, 1, 0x000000));
        dc->SelectObject(CBrush(CGraph::GetTrialColor(index)));
        dc->Rectangle(x, y, x + swatch.cx, y + swatch.cy);
        dc->RestoreDC(saved);
        const std::string entry = ReportPrintf(" %d - ", index + 1) + ProtocolTrialName(index);
        // In the first three columns x + W / 4 is where the next swatch begins. The fourth has no
        // neighbour and may use the pixels that the division by 4 left over.
        const int end = c < 3 ? x + W / 4 - blank : legend.right;
        FitFontToRoom(*dc, legendFont, { entry }, end - (x + swatch.cx));
        TextAt(dc, x + swatch.cx, y, entry);
        // Back to full size, so that one long name does not shrink the entries after it.
        dc->SelectObject(legendFont);
        ++e;
    }
}

void CReportPainter::DrawTrialTable(CDC* dc, RECT table)
{
    const CSessionData* data = theApp.SessionData.get();
    // This order is the order of the columns. There are 11 to 13 of them, and the widths below
    // follow from the count.
    std::vector<int> params { PARAM_HR, PARAM_MEAN_NN, PARAM_SDNN, PARAM_RMSSD, PARAM_HF, PARAM_LF, PARAM_VLF,
        PARAM_TOTAL_POWER, PARAM_LF_HF, PARAM_LF_NORM, PARAM_HF_NORM };
    if (theApp.bGsrEnable)
        params.push_back(PARAM_GSR);
    if (theApp.bTmpEnable)
        params.push_back(PARAM_TMP);
    const int columns = static_cast<int>(params.size());
    const int Tw = table.right - table.left;
    // About a tenth of the width goes to the names and the rest is shared equally; what the
    // division leaves over widens the name column, so the columns fill the table exactly. 1000
    // pixels and 11 columns give cells of 81 and a first column of 109.
    const int cw = (Tw - TruncToInt(0.1f * static_cast<float>(Tw))) / columns;
    const int first = Tw - columns * cw;
    // The row height comes from the font selected on entry; the table selects none of its own.
    const int h = dc->GetTextExtent("W").cy;
    // Column -1 is the name column, which lets drawRow pass c - 1 for a cell that it counts from
    // 0.
    const auto centre
        = [&](int column) { return column < 0 ? table.left + first / 2 : table.left + first + column * cw + cw / 2; };

    // The cells row by row: the header, then one row per trial of the protocol.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string> { "Trial" });
    for (int j = 0; j < columns; ++j) {
        std::string name;
        GetParamShortName(params[static_cast<size_t>(j)], name);
        rows[0].push_back(name);
    }
    for (int trial = 0; trial < ProtocolTrials(); ++trial) {
        std::vector<std::string> row { ProtocolTrialName(trial) };
        // A held trial whose results were not computed, and a value that is no number,
        // show "-"; a trial the session lacks reads 0.
        const bool computed = data && (!data->HasTrial(trial) || data->HasResults(trial));
        for (int j = 0; j < columns; ++j) {
            std::string text;
            // Without a session the cells stay empty and drawRow leaves them out, so the table
            // shows its header and the trial names.
            if (data) {
                CCheckedArray<float> value;
                std::string label;
                data->GetParamOfTrial(params[static_cast<size_t>(j)], trial, value, label);
                const float v = value.GetSize() > 0 ? value[0] : 0.0f;
                text = computed && std::isfinite(v) ? ReportPrintf("%4.1f", static_cast<double>(v)) : std::string("-");
            }
            row.push_back(text);
        }
        rows.push_back(row);
    }
    // Every cell in the table's font, its top at the row's top. Only a text that would run
    // into its neighbour takes a smaller copy of the font, on the row's baseline; a quarter
    // of a blank stays between neighbours.
    const CFont tableFont = dc->GetCurrentFont();
    const int gap = dc->GetTextExtent(" ").cx / 4;
    TEXTMETRIC tm {};
    dc->GetTextMetrics(&tm);
    const auto drawRow = [&](const std::vector<std::string>& row, int y) {
        dc->SetTextAlign(TA_CENTER | TA_BASELINE);
        // Runs to columns inclusive, because a row holds the name and then one cell per parameter.
        for (int c = 0; c <= columns; ++c) {
            const std::string& text = row[static_cast<size_t>(c)];
            if (text.empty() && c != 0)
                continue;
            FitFontToRoom(*dc, tableFont, { text }, (c == 0 ? first : cw) - gap);
            TextAt(dc, centre(c - 1), y + tm.tmAscent, text);
            dc->SelectObject(tableFont);
        }
        dc->SetTextAlign(TA_CENTER | TA_TOP);
    };

    dc->SetTextColor(0x000000);
    dc->MoveTo(table.left, table.top);
    dc->LineTo(table.right, table.top);
    // The header stands one row below the upper rule, the second rule at two rows and the first
    // trial at three.
    int y = table.top + h;
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    drawRow(rows[0], y);
    y += h;
    dc->MoveTo(table.left, y);
    dc->LineTo(table.right, y);
    y += h;
    // As many rows as fit above the bottom; the first always.
    for (size_t r = 1; r < rows.size(); ++r) {
        drawRow(rows[r], y);
        y += h;
        // Stops when the next row would reach the bottom edge, and the trials left over are not
        // printed. With rows of 20 and a table 200 high, rows start at 60, 80 and so on up to 160.
        if (y + h >= table.bottom)
            break;
    }
}
