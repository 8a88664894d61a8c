// The progress report: its header, the four charts of eight results over the sessions,
// every colour mode, and the scrolling report page of the progress window.
#include "PainterSupport.h"
#include "ProgressFixture.h"
#include "reports/ProgressReportWnd.h"
#include "reports/ReportLine.h"
#include "reports/ReportPainter.h"
#include "reports/ReportScrollArea.h"

#include <QApplication>
#include <QScrollBar>
#include <cmath>
#include <map>

namespace {

// Letter paper in device pixels: 2550 / 300 = 8.5 inches across and 3300 / 300 = 11 down. The page
// rectangle below has to keep the same size, since Draw takes its page from the caps while the
// tests take theirs from the rectangle.
const DeviceCaps kLetter300 = DeviceCaps::Printer(2550, 3300, 300);
const RECT kLetterPage { 0, 0, 2550, 3300 };
const DeviceCaps kScreen = DeviceCaps::Display(1200, 1800);
const RECT kScreenPage { 0, 0, 1200, 1800 };

// The report's bands: the page less a centimetre and a millimetre each side, cut by
// height.
struct Bands {
    RECT header, time, frequency;
};
// Rebuilds the layout with the painter's own helpers, so that expected positions round as the
// drawn ones do. The fractions passed here repeat the report's layout and must change with it.
Bands BandsOf(const CDC& dc, RECT page)
{
    // The margin is computed in integers: if a centimetre is 118 pixels, it is 118 + 118 / 10 =
    // 129.
    const int cx = CReportPainter::PixPerCmX(&dc), cy = CReportPainter::PixPerCmY(&dc);
    const int dx = cx + cx / 10, dy = cy + cy / 10;
    const RECT inner { page.left + dx, page.top + dy, page.right - dx, page.bottom - dy };
    Bands b;
    CReportPainter::BandRect(inner, &b.header, 0.03f, 0.10f);
    CReportPainter::BandRect(inner, &b.time, 0.13f, 0.54f);
    CReportPainter::BandRect(inner, &b.frequency, 0.57f, 0.98f);
    return b;
}

// The rectangle of chart c (0 to 3) and the box it draws, moved right by five units.
struct Chart {
    RECT r;
    RECT box;
    int W;
    float u;
};
// Charts 0 and 1 lie in the time band, 2 and 3 in the frequency band, and an odd c takes the right
// half. A unit u is a 200th of the chart's width, so a chart 400 wide has u = 2 and its box stands
// 10 to the right of r. The callers therefore test x against box, while top and bottom are the
// same in both.
Chart ChartOf(const CDC& dc, RECT page, int c)
{
    const Bands b = BandsOf(dc, page);
    Chart chart;
    CReportPainter::SubRect(
        c < 2 ? b.time : b.frequency, &chart.r, c % 2 ? 0.55f : 0.05f, c % 2 ? 0.95f : 0.45f, 0.1f, 0.9f);
    chart.W = chart.r.right - chart.r.left;
    chart.u = static_cast<float>(chart.W) * 0.005f;
    const int indent = static_cast<int>(5.0f * chart.u);
    chart.box = RECT { chart.r.left + indent, chart.r.top, chart.r.right + indent, chart.r.bottom };
    return chart;
}

// The edges count as inside. Tests rely on this where a value of 0 is drawn exactly on the bottom
// edge.
bool Inside(const RECT& box, int x, int y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// The centres of the markers of a colour inside a chart's box, in drawing order.
std::vector<POINT> Markers(const DcLog& log, const RECT& box, COLORREF clr)
{
    // Finds markers by fill colour alone, whatever their shape, so one helper serves squares,
    // circles and polygons. Two series of the same colour in one chart would be counted together.
    std::vector<POINT> out;
    for (const DcRecord& r : log.records) {
        if (r.fill != clr || (r.op != "Rectangle" && r.op != "Ellipse" && r.op != "Polygon"))
            continue;
        // The middle of the shape's corners.
        int x0 = r.v[0], x1 = r.v[0], y0 = r.v[1], y1 = r.v[1];
        // The coordinates are x, y pairs, and the result is the middle of their bounding box,
        // which for a polygon need not be its centroid. The pairs 10, 20 and 16, 26 give the
        // centre 13, 23.
        for (size_t i = 0; i + 1 < r.v.size(); i += 2) {
            x0 = std::min(x0, r.v[i]);
            x1 = std::max(x1, r.v[i]);
            y0 = std::min(y0, r.v[i + 1]);
            y1 = std::max(y1, r.v[i + 1]);
        }
        const POINT c { (x0 + x1) / 2, (y0 + y1) / 2 };
        // Drops shapes of the same colour that stand elsewhere on the page, such as in another
        // chart.
        if (Inside(box, c.x, c.y))
            out.push_back(c);
    }
    return out;
}

// The labels below a chart's box (the X axis), in order.
std::vector<std::string> XLabels(const DcLog& log, const Chart& chart)
{
    // Takes centred text up to six units below the box, which is 12 pixels for a chart 400 wide.
    // The order is that of drawing, so the expected lists check the drawing order too.
    std::vector<std::string> out;
    for (const DcRecord* t : log.Find("Text"))
        if (t->style == static_cast<int>(TA_CENTER | TA_TOP) && t->v[1] > chart.r.bottom
            && t->v[1] < chart.r.bottom + 6 * chart.u && t->v[0] >= chart.box.left && t->v[0] <= chart.box.right)
            out.push_back(t->text);
    return out;
}

// The labels left of a chart's box (the Y axis), from the bottom up.
std::vector<std::string> YLabels(const DcLog& log, const Chart& chart)
{
    // Right-aligned text counts from 100 pixels left of the chart's rectangle up to the box. The
    // 40 pixels above the top leave room for the highest label, whose text may start above the
    // edge it names.
    std::vector<std::string> out;
    for (const DcRecord* t : log.Find("Text"))
        if (t->style == static_cast<int>(TA_RIGHT | TA_TOP) && t->v[0] < chart.box.left && t->v[0] > chart.r.left - 100
            && t->v[1] >= chart.r.top - 40 && t->v[1] <= chart.r.bottom)
            out.push_back(t->text);
    return out;
}

// Adds one drawing helper to the shared fixture. Settings in theApp have to be made before the
// call, because the whole report is drawn inside it.
class ProgressReport : public ProgressTest {
protected:
    // The report of a trial drawn on a recording target.
    std::unique_ptr<CRecordingDC> Draw(int trial, const DeviceCaps& caps = kScreen, bool printing = false)
    {
        // The caller owns the target and must keep it as long as it uses the log or any record
        // pointer, since those refer into it.
        auto dc = std::make_unique<CRecordingDC>(caps, printing);
        CReportPainter painter;
        painter.DrawProgressReport(dc.get(), RECT { 0, 0, caps.horzRes, caps.vertRes }, trial);
        return dc;
    }
};

} // namespace

// Expected positions are worked out from font measurements and the header band rather than written
// down as pixels, so the test follows the fonts in use.
TEST_F(ProgressReport, TheHeaderNamesClientTrialAndTheSpanOfTheSessions)
{
    // The first and the last of these sessions both hold trial 0, so the dates expected below run
    // from Start(0, 0) to Start(3, 0).
    LoadFourSessions();
    struct Row {
        int sex;
        int trial;
        const char* sexText;
        const char* trialText;
    };
    // The third row covers two fallbacks: a sex of 2 reads as "Female", and trial 5, outside the
    // protocol of three, is shown as its number counted from 1, hence "6".
    for (const Row& r :
        { Row { 1, 1, "Female", "Trial name 2" }, Row { 0, 0, "Male", "Trial name 1" }, Row { 2, 5, "Female", "6" } }) {
        theApp.curClient.Sex = r.sex;
        const auto dc = Draw(r.trial, kLetter300, true);
        const DcLog& log = dc->Log();
        const Bands b = BandsOf(*dc, kLetterPage);
        const int l = b.header.left, t = b.header.top, W = b.header.right - l;
        const int C = CReportPainter::PixPerCmX(dc.get());
        // Text is measured on a second target, which keeps the font selection and the measuring
        // out of the log under test.
        PaintedDC measure(kLetter300, true);
        const int L = measure.painter.LineStep(&measure.dc);
        EXPECT_EQ(L, 3300 / 80);
        measure.painter.SelectFont(&measure.dc, 0);
        const auto width = [&](const char* text) { return measure.dc.GetTextExtent(text).cx; };
        // Labels start half a centimetre into the header, so a value here stands half a centimetre
        // after the end of "Client:". The trial's name uses the same x and lines up below the
        // client's name.
        const int xName = l + C + width("Client:");
        const int xSex = l + (2 * W) / 5 + C;
        // The underscores reserve room after the label; the dates in the row below start at this x
        // as well.
        const int xSexValue = xSex + C / 10 + width("Sex:___");
        // Keyed by the text itself, so every expected text must be different: a repeated one would
        // silently drop out of the map.
        const std::map<std::string, POINT> want {
            { "Client:", { l + C / 2, t + L } },
            { "Ada  Lovelace", { xName, t + L } },
            { "Sex:", { xSex, t + L } },
            { r.sexText, { xSexValue, t + L } },
            { "Birthday:", { b.header.right - W / 4 + C / 10, t + L } },
            { ReportLocaleDate(theApp.curClient.Birthday),
                { b.header.right - W / 4 + C / 5 + width("Birthday:"), t + L } },
            { "Trial:", { l + C / 2, t + 2 * L } },
            { r.trialText, { xName, t + 2 * L } },
            { "Dates:", { xSex, t + 2 * L } },
            { Start(0, 0).FormatLocale() + " - " + Start(3, 0).FormatLocale(), { xSexValue, t + 2 * L } },
        };
        for (const auto& [text, at] : want) {
            const DcRecord* rec = FindText(log, text);
            ASSERT_NE(rec, nullptr) << text;
            EXPECT_EQ(rec->v, (std::vector<int> { at.x, at.y })) << text;
            EXPECT_EQ(rec->style, static_cast<int>(TA_LEFT | TA_TOP)) << text;
            // Labels are told from values by their closing colon, so a value ending in a colon
            // would be checked for the wrong weight.
            const bool label = text.back() == ':';
            EXPECT_EQ(rec->weight, label ? FW_NORMAL : FW_BOLD) << text;
        }
        const DcRecord* title = FindText(log, "ZEL Progress Report");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->v, (std::vector<int> { (l + b.header.right) / 2, t }));
        EXPECT_NE(FindText(log, "Time Domain Analysis"), nullptr);
        EXPECT_NE(FindText(log, "Frequency Domain Analysis"), nullptr);
    }
    // Without sessions the dates stay empty: the trial's row holds its two labels and the
    // trial's name.
    theApp.SessionData->Clear();
    const auto dc = Draw(0);
    PaintedDC measure(kScreen);
    const int row = BandsOf(*dc, kScreenPage).header.top + 2 * measure.painter.LineStep(&measure.dc);
    std::vector<std::string> second;
    for (const DcRecord* t : dc->Log().Find("Text"))
        if (t->v[1] == row && t->style == static_cast<int>(TA_LEFT | TA_TOP))
            second.push_back(t->text);
    // The comparison is exact, labels first and then the value, so a date written in this row with
    // the same alignment would make it fail.
    EXPECT_EQ(second, (std::vector<std::string> { "Trial:", "Dates:", "Trial name 1" }));
}

TEST_F(ProgressReport, WithoutSessionsEachChartShowsFrameLegendAndAxesToOnePointTwoFive)
{
    const auto dc = Draw(0);
    const DcLog& log = dc->Log();
    const std::vector<std::string> x { "0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50" };
    // Each axis runs from 0 to 1.25 in steps of 0.25, printed with 0, 1, 1 and 2 decimals. These
    // values are exact in binary, so ties round to the even digit: 0.25 becomes "0.2", 0.75
    // becomes "0.8", and without decimals 0.5 becomes "0" while 0.75 becomes "1".
    const std::vector<std::vector<std::string>> y {
        { "0", "0", "0", "1", "1", "1" },
        { "0.0", "0.2", "0.5", "0.8", "1.0", "1.2" },
        { "0.0", "0.2", "0.5", "0.8", "1.0", "1.2" },
        { "0.00", "0.25", "0.50", "0.75", "1.00", "1.25" },
    };
    for (int c = 0; c < 4; ++c) {
        const Chart chart = ChartOf(*dc, kScreenPage, c);
        // Other rectangles are in the log too, so it is enough that one of them matches both the
        // box and the plot colour.
        bool boxed = false;
        for (const DcRecord* r : log.Find("Rectangle"))
            boxed = boxed || (r->box == chart.box && r->fill == theApp.clrPlot);
        EXPECT_TRUE(boxed) << c;
        EXPECT_EQ(XLabels(log, chart), x) << c;
        EXPECT_EQ(YLabels(log, chart), y[static_cast<size_t>(c)]) << c;
    }
    for (const char* legend :
        { " - HR [bpm]  ", " - SDNN [ms]  ", " - RMS-SD [ms]  ", " - Total Power [ln(ms^2/Hz)]  ",
            " - VLF [ln(ms^2/Hz)]  ", " - LF [ln(ms^2/Hz)]  ", " - HF [ln(ms^2/Hz)]  ", " - LF/HF Ratio [ln(n.u.)]  " })
        EXPECT_NE(FindText(log, legend), nullptr) << legend;
    for (int p : { PARAM_HR, PARAM_SDNN, PARAM_LF_HF })
        EXPECT_TRUE(Markers(log, ChartOf(*dc, kScreenPage, 0).box, CGraph::GetParamColor(p)).empty());
}

TEST_F(ProgressReport, TwelveSessionsStandBetweenTheBoundariesOfAnAxisToFifty)
{
    LoadSessions(12);
    const auto dc = Draw(1);
    const Chart chart = ChartOf(*dc, kScreenPage, 0);
    EXPECT_EQ(XLabels(dc->Log(), chart),
        (std::vector<std::string> { "0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50" }));
    const std::vector<POINT> hr = Markers(dc->Log(), chart.box, CGraph::GetParamColor(PARAM_HR));
    ASSERT_EQ(hr.size(), 12u);
    // Each session has a slot of a fiftieth of the width and its marker stands in the middle of
    // the slot. With a width of 400 a slot is 8, so session 0 is 4 from the box's left edge and
    // session 11 is 92. The tolerance of one pixel covers rounding.
    const float s = static_cast<float>(chart.W) / 50.0f;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(hr[static_cast<size_t>(i)].x, (static_cast<float>(i) + 0.5f) * s + chart.box.left, 1.0f) << i;
    // Chart 2: SDNN squares and RMS-SD circles, twelve of each.
    const Chart second = ChartOf(*dc, kScreenPage, 1);
    EXPECT_EQ(Markers(dc->Log(), second.box, CGraph::GetParamColor(PARAM_SDNN)).size(), 12u);
    EXPECT_EQ(Markers(dc->Log(), second.box, CGraph::GetParamColor(PARAM_RMSSD)).size(), 12u);
    // 49 sessions still fit 50 points, 50 take 100.
    for (const auto& [sessions, last] : { std::pair { 49, "50" }, std::pair { 50, "100" } }) {
        // Loading appends, so the 49 sessions must go before the 50 are loaded.
        theApp.SessionData->Clear();
        LoadSessions(sessions);
        const auto more = Draw(1);
        EXPECT_EQ(XLabels(more->Log(), ChartOf(*more, kScreenPage, 3)).back(), last) << sessions;
    }
}

// A hundred sessions on paper: 150 points, whose labels every fifth would run into one
// another; they stand every tenth (a multiple of 5) instead, each clear of the next, and
// the step of 5 stays where the labels fit.
TEST_F(ProgressReport, TheSessionAxisOfAHundredSessionsKeepsItsLabelsApartOnPaper)
{
    // The last row is the counter-check: with twelve sessions the labels have room and must keep
    // the step of 5.
    const struct {
        const char* name;
        DeviceCaps caps;
        bool printing;
        int sessions;
        long long step; // the step the labels take
    } pages[] = {
        { "A4 at 600 dpi", A4Printer(), true, 100, 10 },
        { "Letter", kLetter300, true, 100, 10 },
        { "A4, twelve sessions", A4Printer(), true, 12, 5 },
    };
    for (const auto& page : pages) {
        theApp.SessionData->Clear();
        LoadSessions(page.sessions);
        const auto dc = Draw(1, page.caps, page.printing);
        const RECT rect { 0, 0, page.caps.horzRes, page.caps.vertRes };
        for (int c = 0; c < 4; ++c) {
            const Chart chart = ChartOf(*dc, rect, c);
            std::vector<const DcRecord*> labels;
            for (const DcRecord* t : dc->Log().Find("Text"))
                if (t->style == static_cast<int>(TA_CENTER | TA_TOP) && t->v[1] > chart.r.bottom
                    && t->v[1] < chart.r.bottom + 6 * chart.u && t->v[0] >= chart.box.left
                    && t->v[0] <= chart.box.right)
                    labels.push_back(t);
            // Integer division gives the next multiple of 50 above the number of sessions: 100 /
            // 50 * 50 + 50 = 150, and 12 gives 50. With the 0 included that makes 150 / 10 + 1 =
            // 16 labels, or 50 / 5 + 1 = 11.
            const long long points = page.sessions / 50 * 50 + 50;
            ASSERT_EQ(static_cast<long long>(labels.size()), points / page.step + 1) << page.name << " chart " << c;
            // The ticks stay at every fifth boundary, under the labels and between them.
            int ticks = 0;
            // A tick is a vertical line that starts on the bottom edge and is shorter than three
            // units, which leaves out grid lines and the frame. For 150 points 150 / 5 + 1 = 31
            // are expected, whatever the step of the labels.
            for (const DcRecord* l : dc->Log().Find("Line"))
                if (l->v[0] == l->v[2] && l->v[0] >= chart.box.left && l->v[0] <= chart.box.right
                    && l->v[1] == chart.r.bottom && l->v[3] > chart.r.bottom && l->v[3] < chart.r.bottom + 3 * chart.u)
                    ++ticks;
            EXPECT_EQ(ticks, points / 5 + 1) << page.name << " chart " << c;
            for (size_t k = 0; k < labels.size(); ++k) {
                EXPECT_EQ(labels[k]->text, std::to_string(static_cast<long long>(k) * page.step)) << page.name;
                if (k > 0) {
                    // Strictly less: labels that merely touch fail as well.
                    EXPECT_LT(labels[k - 1]->box.right, labels[k]->box.left)
                        << page.name << " chart " << c << ": " << labels[k - 1]->text << " and " << labels[k]->text;
                }
            }
        }
    }

    // Printed to PDF on A4, each label is a word of its own.
    theApp.SessionData->Clear();
    LoadSessions(100);
    const std::string pdf = folder->File("progress-100.pdf");
    {
        // The writer lives in a scope of its own so that the file is finished and closed before
        // pdftotext reads it. The margins of zero let the page cover the whole sheet.
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        CPrinterDC dc(writer);
        ASSERT_GE(dc.StartDoc("ZEL Document"), 0);
        dc.StartPage();
        CReportPainter painter;
        painter.DrawProgressReport(&dc, RECT { 0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES) }, 1);
        dc.EndPage();
        dc.EndDoc();
    }
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    std::map<std::string, int> words;
    // Splits at blanks, line ends and the form feeds that pdftotext puts between pages. Labels
    // that ran together would come out as one word, such as "140150", and be missing from the
    // counts. At the end of the text find_first_of gives npos, which takes the rest as the last
    // word and ends the loop.
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(" \n\f", at);
        if (start == std::string::npos)
            break;
        const size_t end = text.find_first_of(" \n\f", start);
        ++words[text.substr(start, end - start)];
        at = end;
    }
    // At least four rather than exactly four, because a Y axis or another number on the page may
    // print the same word.
    for (int n = 0; n <= 150; n += 10)
        EXPECT_GE(words[std::to_string(n)], 4) << n << ", under each of the four charts\n" << text;
}

TEST_F(ProgressReport, ASessionWithoutTheTrialIsZeroUnlessItIsTheLast)
{
    theApp.bShowLn = 0; // every result above the axis' 0
    LoadFourSessions();
    const auto dc = Draw(1);
    for (int c = 0; c < 4; ++c) {
        const Chart chart = ChartOf(*dc, kScreenPage, c);
        // The first parameter of each chart stands for all its series.
        static constexpr int kFirst[4] = { PARAM_HR, PARAM_SDNN, PARAM_TOTAL_POWER, PARAM_LF_HF };
        const std::vector<POINT> points = Markers(dc->Log(), chart.box, CGraph::GetParamColor(kFirst[c]));
        // Trial 1 is held, missing, held, missing over the four sessions. The gap in the middle is
        // drawn as a 0, the one at the end is left out, and three points remain.
        ASSERT_EQ(points.size(), 3u) << c;
        EXPECT_EQ(points[1].y, chart.r.bottom) << "the 0 of the second session, chart " << c;
        EXPECT_LT(points[0].y, chart.r.bottom) << c;
    }
}

TEST_F(ProgressReport, LnChartsTheLogarithmsOfPowersAndRatioUnderTheirUnits)
{
    // The ratio of the first session is 0.5: its logarithm, -0.69, on the bottom edge.
    LoadSession(0, { 0 }, [](int p, int s, int t) { return p == PARAM_LF_HF ? 0.5f : Value(p, s, t); });
    // The two ratios lie on either side of 1, so their logarithms, about -0.69 and 0.69, lie on
    // either side of the axis' 0.
    LoadSession(1, { 0 }, [](int p, int s, int t) { return p == PARAM_LF_HF ? 2.0f : Value(p, s, t); });
    for (const BYTE ln : { BYTE(1), BYTE(0) }) {
        theApp.bShowLn = ln;
        const auto dc = Draw(0);
        const DcLog& log = dc->Log();
        for (const char* unit : { "HF [ln(ms^2/Hz)]", "LF/HF Ratio [ln(n.u.)]" }) {
            const std::string text = std::string(" - ") + unit + "  ";
            // The text with the ln unit must be there in the first pass and absent in the second.
            EXPECT_EQ(FindText(log, text) != nullptr, ln == 1) << unit;
        }
        const Chart ratio = ChartOf(*dc, kScreenPage, 3);
        const std::vector<POINT> points = Markers(log, ratio.box, CGraph::GetParamColor(PARAM_LF_HF));
        ASSERT_EQ(points.size(), 2u);
        if (ln) {
            EXPECT_EQ(points[0].y, ratio.r.bottom) << "ln 0.5 below the axis' 0";
            EXPECT_LT(points[1].y, ratio.r.bottom);
        } else {
            // Y grows downward, so the smaller ratio has the larger y.
            EXPECT_GT(points[0].y, points[1].y) << "0.5 below 2";
            EXPECT_NE(FindText(log, " - HF [ms^2/Hz]  "), nullptr);
        }
        // The band powers' chart: a point of each of its four series per session.
        const Chart powers = ChartOf(*dc, kScreenPage, 2);
        for (int p : { PARAM_TOTAL_POWER, PARAM_VLF, PARAM_LF, PARAM_HF })
            EXPECT_EQ(Markers(log, powers.box, CGraph::GetParamColor(p)).size(), 2u) << p;
    }
    // In Ln the highest point of the powers stands at ln(Total Power) of the range 0 to 10.
    theApp.bShowLn = 1;
    // The loop ended with bShowLn at 0, hence the setting just before this draw. YLabels goes from
    // the bottom up, so back() is the label at the top.
    const auto dc = Draw(0);
    EXPECT_EQ(YLabels(dc->Log(), ChartOf(*dc, kScreenPage, 2)).back(), "10.0");
}

TEST_F(ProgressReport, LegendsAndHeaderValuesStayWithinTheirBoxesOnEveryPage)
{
    LoadSessions(3);
    // A long name puts the header under pressure, as the small and narrow pages below do for the
    // legends.
    theApp.curClient.FirstName = "Maximiliane Charlotte";
    theApp.curClient.LastName = "von Hohenzollern-Sigmaringen";
    const struct {
        const char* name;
        DeviceCaps caps;
        bool printing;
    } pages[] = {
        { "Letter", kLetter300, true },
        { "A4", DeviceCaps::Printer(2480, 3508, 300), true },
        { "Legal", DeviceCaps::Printer(2550, 4200, 300), true },
        { "A5 at 600 dpi", DeviceCaps::Printer(3496, 4960, 600), true },
        { "screen", kScreen, false },
        { "narrow window", DeviceCaps::Display(640, 1800), false },
    };
    // The number of series in each chart, eight results in all.
    const size_t entries[4] = { 1, 2, 4, 1 };
    for (const auto& page : pages) {
        for (const BYTE ln : { BYTE(0), BYTE(1) }) {
            for (const int color : { 0, 1 }) {
                theApp.bShowLn = ln;
                theApp.bColorPrint = color;
                const auto dc = Draw(0, page.caps, page.printing);
                const RECT rect { 0, 0, page.caps.horzRes, page.caps.vertRes };
                const std::string what = std::string(page.name) + (ln ? " ln" : "") + (color ? " colour" : " bw");
                const DcRecord* title = FindText(dc->Log(), "Time Domain Analysis");
                ASSERT_NE(title, nullptr) << what;
                // The header's values: the name short of the next column, the birthday
                // and the dates short of the box's right edge.
                const RECT header = BandsOf(*dc, rect).header;
                // The "Sex:" label marks where the second column starts, and so the limit for
                // values that begin to its left.
                const DcRecord* sex = FindText(dc->Log(), "Sex:");
                ASSERT_NE(sex, nullptr);
                for (const DcRecord* t : dc->Log().Find("Text")) {
                    // Only the bold values count. The title stands exactly at the header's top and
                    // is left out by the <=.
                    if (t->weight != FW_BOLD || t->v[1] <= header.top || t->v[1] >= header.bottom)
                        continue;
                    EXPECT_LE(t->box.right, t->v[0] < sex->v[0] ? sex->v[0] : header.right) << what << t->text;
                }
                for (int c = 0; c < 4; ++c) {
                    const Chart chart = ChartOf(*dc, rect, c);
                    std::vector<const DcRecord*> legend;
                    for (const DcRecord* t : dc->Log().Find("Text"))
                        if (t->v[1] == chart.r.top && t->text.rfind(" - ", 0) == 0)
                            legend.push_back(t);
                    ASSERT_EQ(legend.size(), entries[c]) << what << " chart " << c;
                    for (const DcRecord* t : legend) {
                        EXPECT_GE(t->box.left, chart.box.left) << what << t->text;
                        EXPECT_LE(t->box.right, chart.box.right) << what << t->text;
                        EXPECT_EQ(t->width, legend[0]->width) << what << t->text;
                    }
                    // Set smaller only as far as the box asks, and still readable: the
                    // time domain's legends in the titles' bold font.
                    if (c < 2) {
                        EXPECT_EQ(legend[0]->width, title->width) << what << " chart " << c;
                    }
                    // Doubling avoids the loss of an integer division: with a title width of 15 a
                    // legend needs at least 8, where 15 / 2 would let 7 pass.
                    EXPECT_GE(legend[0]->width * 2, title->width) << what << " chart " << c;
                }
            }
        }
    }
}

TEST_F(ProgressReport, BlackAndWhitePaperHasWhiteBoxesAndParameterColouredMarkers)
{
    LoadSessions(3);
    // A plot colour other than white, so that a white box can only come from the black and white
    // mode. Both colours are kept to check at the end of each pass that drawing left the settings
    // unchanged.
    theApp.clrPlot = 0xFFFFC0;
    const COLORREF background = theApp.clrBackground, plot = theApp.clrPlot;
    for (const int color : { 0, 1 }) {
        theApp.bColorPrint = color;
        const auto dc = Draw(0, kLetter300, true);
        const DcLog& log = dc->Log();
        for (int c = 0; c < 4; ++c) {
            const Chart chart = ChartOf(*dc, kLetterPage, c);
            bool boxed = false;
            for (const DcRecord* r : log.Find("Rectangle"))
                boxed = boxed || (r->box == chart.box && r->fill == (color ? plot : 0xFFFFFFu));
            EXPECT_TRUE(boxed) << c << " colour " << color;
        }
        const auto rects = log.Find("Rectangle");
        ASSERT_FALSE(rects.empty());
        // Relies on the frame being the first rectangle drawn.
        EXPECT_EQ(rects[0]->fill, color ? background : 0xFFFFFFu) << "the page frame";
        // Markers are looked for in the parameters' colours in both modes. The choice of chart
        // uses the order of the parameter constants: SDNN and RMS-SD come no later than
        // PARAM_RMSSD, the powers after it.
        for (int p : { PARAM_HR, PARAM_SDNN, PARAM_RMSSD, PARAM_TOTAL_POWER, PARAM_VLF, PARAM_LF, PARAM_HF })
            EXPECT_FALSE(Markers(log,
                ChartOf(*dc, kLetterPage,
                    p == PARAM_HR          ? 0
                        : p <= PARAM_RMSSD ? 1
                                           : 2)
                    .box,
                CGraph::GetParamColor(p))
                             .empty())
                << p;
        EXPECT_EQ(theApp.clrBackground, background);
        EXPECT_EQ(theApp.clrPlot, plot);
    }
}

// ---------------------------------------------------------------- the report page

TEST_F(ProgressReport, ThePageScrollsByATenthOfItsRangeWithinIt)
{
    // The steps below build on one another: a window 500 high is fixed first, then page heights,
    // scroll requests and the painted picture are checked against it.
    LoadSessions(2);
    CProgressReportWnd wnd;
    wnd.resize(800, 500);
    wnd.show();
    // Lets the show and resize events take effect before the client area is read.
    QApplication::processEvents();
    const int client = wnd.ClientRect().Height();
    ASSERT_EQ(client, 500);
    EXPECT_EQ(wnd.ClientRect().Width(), 800 - wnd.ScrollBar().width());

    // The range is the part below the window; a step a tenth of it, at least 1.
    struct Height {
        int h, range, step;
    };
    // With a window of 500, a page of 1000 leaves a range of 500 and a step of 50. A page of 509
    // leaves 9, whose tenth is cut to 0 and raised to 1. A page that fits has the range 0, never a
    // negative one, and its scroll bar is disabled.
    for (const Height& r :
        { Height { 1000, 500, 50 }, Height { 509, 9, 1 }, Height { 500, 0, 1 }, Height { 300, 0, 1 } }) {
        // A position other than 0, so that the check below shows that SetPageHeight goes back to
        // the top.
        wnd.nScrollPos = 7;
        wnd.SetPageHeight(r.h);
        EXPECT_EQ(wnd.rcDraw, (RECT { 0, 0, wnd.ClientRect().Width(), r.h }));
        EXPECT_EQ(wnd.ScrollRange(), r.range) << r.h;
        EXPECT_EQ(wnd.nScrollStep, r.step) << r.h;
        EXPECT_EQ(wnd.nScrollPos, 0);
        EXPECT_EQ(wnd.ScrollBar().maximum(), r.range);
        EXPECT_EQ(wnd.ScrollBar().isEnabled(), r.range > 0) << r.h;
    }

    // Each request from where the last left the page, clamped to the range.
    wnd.SetPageHeight(1000);
    using W = CProgressReportWnd;
    struct Step {
        UINT code;
        int pos;
        int want;
    };
    // The order matters, since each row starts where the one before ended. Line and page requests
    // both move by the step of 50. From 480 a line down would reach 530 and stops at 500. The
    // position given with SB_ENDSCROLL is ignored, while the unknown code 99 goes to the position
    // it brings.
    const Step steps[] = {
        { W::SB_LINEUP, 0, 0 },
        { W::SB_LINEDOWN, 0, 50 },
        { W::SB_PAGEDOWN, 0, 100 },
        { W::SB_PAGEUP, 0, 50 },
        { W::SB_THUMBPOSITION, 480, 480 },
        { W::SB_LINEDOWN, 0, 500 },
        { W::SB_PAGEDOWN, 0, 500 },
        { W::SB_ENDSCROLL, 123, 500 },
        { W::SB_TOP, 0, 0 },
        { W::SB_THUMBTRACK, 900, 500 },
        { W::SB_THUMBTRACK, -20, 0 },
        { W::SB_BOTTOM, 0, 500 },
        { 99, 250, 250 },
    };
    for (const Step& s : steps) {
        wnd.OnVScroll(s.code, s.pos);
        EXPECT_EQ(wnd.nScrollPos, s.want) << s.code << " " << s.pos;
        // The bar has to follow the page, or the next drag would start from an old place.
        EXPECT_EQ(wnd.ScrollBar().sliderPosition(), s.want);
    }
    // The scroll bar's own arrows go the same way.
    wnd.OnVScroll(W::SB_TOP, 0);
    // Here the request comes from the bar, so its connection to the window is tested and not only
    // OnVScroll.
    wnd.ScrollBar().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wnd.nScrollPos, 50);
    wnd.ScrollBar().triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(wnd.nScrollPos, 500);
    EXPECT_EQ(wnd.ScrollBar().value(), 500);

    // The picture: the page moved up by the position, the report of the page's trial.
    wnd.nTrial = 2;
    // Paints into a new target each time and gives the title's y, or -1 if the title or the name
    // of trial 2, counted from 1 as "Trial name 3", is not drawn.
    const auto titleAt = [&] {
        CRecordingDC rec(ReportScreenCaps(&wnd));
        wnd.OnPaint(&rec);
        const DcRecord* t = FindText(rec.Log(), "ZEL Progress Report");
        const DcRecord* trial = FindText(rec.Log(), "Trial name 3");
        return t && trial ? t->v[1] : -1;
    };
    wnd.OnVScroll(W::SB_TOP, 0);
    // The page was at the bottom after the scroll bar's checks, so it is sent to the top first to
    // get a position to compare with.
    const int top = titleAt();
    ASSERT_GT(top, 0);
    // Cutting toward zero can shift the title by a pixel: 12.7 is drawn at 12, but 12.7 - 120 =
    // -107.3 at -107, where 12 - 120 would be -108.
    wnd.OnVScroll(W::SB_THUMBPOSITION, 120);
    // (the bands' fractions are cut toward zero, above the window too)
    EXPECT_NEAR(titleAt(), top - 120, 1);
}
