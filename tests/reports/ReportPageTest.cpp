// The page geometry on paper and screen, the choice of trials and pages, the fonts, the
// table painter, the text wrapper and the charts' edge cases, on the recording target.
#include "PainterSupport.h"
#include "ReportFixture.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialNotes.h"
#include "platform/gui/FontMap.h"
#include "reports/ReportView.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

DeviceCaps LetterPrinter()
{
    DeviceCaps caps = DeviceCaps::Printer(4800, 6600, 600);
    caps.horzSize = 203;
    caps.vertSize = 279;
    return caps;
}

// The tops of the drawn page titles, one per page.
std::vector<int> TitleTops(const DcLog& log)
{
    std::vector<int> tops;
    for (const DcRecord* rec : log.Find("DrawText"))
        if (rec->text == "Autonomic Balance Report")
            tops.push_back(rec->v[1]);
    return tops;
}

// The DrawText texts whose box lies inside x0..x1.
std::vector<std::string> LabelsBetween(const DcLog& log, int x0, int x1)
{
    std::vector<std::string> out;
    for (const DcRecord* rec : log.Find("DrawText"))
        if (rec->v[0] >= x0 && rec->v[2] <= x1)
            out.push_back(rec->text);
    return out;
}

int CountFills(const DcLog& log)
{
    return static_cast<int>(log.Find("Fill").size());
}

} // namespace

using ReportPage = ReportTest;

TEST_F(ReportPage, APrintedPageFillsTheSheetByItsResolution)
{
    StoreTrial(0);
    CRecordingDC dc(LetterPrinter(), true);
    CReportView view;
    CPrintInfo info;
    view.SetPrintInfo(&info);
    view.OnDraw(&dc);
    EXPECT_EQ(view.nPixPerCmX, 230);
    EXPECT_EQ(view.nPixPerCmY, 230);
    EXPECT_TRUE(HasRectangle(dc.Log(), RECT { 230, 230, 4570, 6140 })) << "outer frame";
    EXPECT_TRUE(HasRectangle(dc.Log(), RECT { 253, 253, 4547, 6117 })) << "page";
    EXPECT_EQ(view.nPageWidth, 4570);
    EXPECT_EQ(view.nPageHeight, 6140);
    EXPECT_EQ(view.nRow, 18);
    EXPECT_EQ(TitleTops(dc.Log()), std::vector<int> { 253 });
    // The drawing puts back the font the context had.
    EXPECT_EQ(dc.GetCurrentFont().Log().lfFaceName, dc.DefaultFont().Log().lfFaceName);

    const std::string log = ReadText(folder->File("DebugText.log"));
    EXPECT_NE(log.find("OnDrawPrintTable OK\nDrawRRTahogram OK\nDrawABD OK\nDrawPowerOK\n"), std::string::npos) << log;
}

TEST_F(ReportPage, PrintedLabelsKeepToTheirBoxesAndTheSpectrumCurveShowsOnPaper)
{
    StoreTrial(0);
    const struct {
        const char* name;
        DeviceCaps caps;
    } targets[] = { { "letter 600 dpi", LetterPrinter() }, { "A4 600 dpi", A4Printer() },
        { "letter 300 dpi", [] {
             DeviceCaps c = DeviceCaps::Printer(2550, 3300, 300);
             c.horzSize = 216;
             c.vertSize = 279;
             return c;
         }() } };
    for (const auto& t : targets) {
        CRecordingDC dc(t.caps, true);
        CReportView view;
        CPrintInfo info;
        view.SetPrintInfo(&info);
        view.OnDraw(&dc);
        const DcLog& log = dc.Log();
        EXPECT_EQ(TextsOutOfTheirBoxes(log), std::vector<std::string>()) << t.name;
        EXPECT_EQ(CollidingTexts(log, RECT { 0, 0, t.caps.horzRes, t.caps.vertRes }), std::vector<std::string>())
            << t.name;
        const DcRecord* total = FindDrawn(log, "Total Power");
        ASSERT_NE(total, nullptr) << t.name;
        EXPECT_TRUE(Inside(total->box, RECT { total->v[0], total->v[1], total->v[2], total->v[3] })) << t.name;
        // The spectrum's curve: a pen of 0.3 mm at least.
        const double perMm = static_cast<double>(t.caps.horzRes) / t.caps.horzSize;
        int curve = 0, thinnest = 1 << 20;
        for (const DcRecord* l : log.Find("Line"))
            if (l->color == CGraph::GetParamColor(13) && l->style == PS_SOLID) {
                ++curve;
                thinnest = std::min(thinnest, l->width);
            }
        EXPECT_GT(curve, 10) << t.name;
        EXPECT_GE(thinnest, 0.3 * perMm) << t.name;
    }
}

TEST_F(ReportPage, OnScreenThePagesStandOneBelowTheOther)
{
    SetProtocol(3);
    StoreTrial(0);
    StoreTrial(1);
    StoreTrial(2);
    const DeviceCaps caps = DeviceCaps::Display(1280, 1024);
    const int Uy = caps.vertRes / caps.vertSize;
    const int P = 2 * (caps.vertRes - 20 * Uy) - Uy;
    CRecordingDC dc(caps);
    CReportView view;
    view.OnDraw(&dc);
    EXPECT_EQ(view.nPagesDrawn, 3);
    EXPECT_EQ(view.nPageHeight, 3 * P + Uy);
    EXPECT_EQ(view.nPageWidth, caps.horzRes - 10 * (caps.horzRes / caps.horzSize));
    const std::vector<int> tops = TitleTops(dc.Log());
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[0], 11 * Uy);
    EXPECT_EQ(tops[1] - tops[0], P);
    EXPECT_EQ(tops[2] - tops[1], P);

    // A trial without a record takes no room: the third trial's page comes second.
    theApp.SessionData->Clear();
    StoreTrial(0);
    StoreTrial(2);
    CRecordingDC again(caps);
    view.OnDraw(&again);
    EXPECT_EQ(view.nPagesDrawn, 2);
    EXPECT_EQ(view.nPageHeight, 2 * P + Uy);
    EXPECT_EQ(TitleTops(again.Log()), (std::vector<int> { 11 * Uy, 11 * Uy + P }));
    EXPECT_TRUE(HasText(again.Log(), "Trial name 3"));
    EXPECT_FALSE(HasText(again.Log(), "Trial name 2"));
}

TEST_F(ReportPage, SheetPShowsThePthTrialTheSessionHolds)
{
    SetProtocol(3);
    StoreTrial(0);
    StoreTrial(2);
    CReportView view;
    CPrintInfo info;
    info.nMaxPage = 3;
    view.SetPrintInfo(&info);
    const char* expected[] = { "Trial name 1", "Trial name 3", nullptr };
    for (unsigned page = 1; page <= 3; ++page) {
        CRecordingDC dc(LetterPrinter(), true);
        info.nCurPage = page;
        view.OnDraw(&dc);
        if (expected[page - 1]) {
            EXPECT_EQ(view.nPagesDrawn, 1) << page;
            EXPECT_TRUE(HasText(dc.Log(), expected[page - 1])) << page;
        } else {
            EXPECT_EQ(view.nPagesDrawn, 0);
            EXPECT_TRUE(dc.Log().records.empty());
        }
    }
}

TEST_F(ReportPage, ADrawingInsideAnotherDrawsNothing)
{
    StoreTrial(0);
    CReportView view;
    view.nPagesDrawn = 5;
    view.nPageWidth = 7;
    view.nPageHeight = 9;
    bReportDrawing = 1;
    CRecordingDC dc;
    view.OnDraw(&dc);
    bReportDrawing = 0;
    EXPECT_TRUE(dc.Log().records.empty());
    EXPECT_EQ(view.nPagesDrawn, 5);
    EXPECT_EQ(view.nPageWidth, 7);
    EXPECT_EQ(view.nPageHeight, 9);
    view.OnDraw(&dc);
    EXPECT_EQ(view.nPagesDrawn, 1);
    EXPECT_EQ(bReportDrawing, 0);
}

TEST_F(ReportPage, FontsForScreenAndPrinter)
{
    struct Case {
        int index;
        bool printing;
        const char* face;
        int height, width, weight, escapement;
    };
    const Case cases[] = {
        { 0, true, "Courier New", 50, 25, 400, 0 },
        { 1, true, "Courier New", 50, 25, 700, 0 },
        { 2, true, "Courier New", 33, 16, 400, 0 },
        { 3, true, "Courier New", 50, 25, 400, 900 },
        { 4, true, "Courier New", 66, 33, 700, 0 },
        { 0, false, "MS Sans Serif", 12, 0, 400, 0 },
        { 1, false, "MS Sans Serif", 12, 0, 700, 0 },
        { 2, false, "MS Sans Serif", 10, 0, 400, 0 },
        { 3, false, "Arial", 50, 25, 400, 900 },
        { 4, false, "MS Sans Serif", 22, 0, 700, 0 },
    };
    for (const Case& c : cases) {
        const ReportFontSpec f = ReportFont(c.index, c.printing, 50, 25);
        EXPECT_EQ(std::string(f.face), c.face) << c.index << c.printing;
        EXPECT_EQ(f.height, c.height) << c.index << c.printing;
        EXPECT_EQ(f.setWidth ? f.width : 0, c.width) << c.index << c.printing;
        EXPECT_EQ(f.weight, c.weight) << c.index << c.printing;
        EXPECT_EQ(f.escapement, c.escapement) << c.index << c.printing;
    }

    // Built for the context at hand from its own font's metrics; only font 3 is rotated.
    for (bool printing : { true, false }) {
        CRecordingDC dc(printing ? LetterPrinter() : DeviceCaps::Display(1280, 1024), printing);
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        CReportView view;
        view.CreateFonts(&dc);
        for (int i = 0; i < 5; ++i) {
            const LOGFONT& lf = view.pFont[i].Log();
            const ReportFontSpec want = ReportFont(i, printing, tm.tmHeight, tm.tmAveCharWidth);
            EXPECT_EQ(lf.lfFaceName, want.face) << i;
            EXPECT_EQ(lf.lfHeight, want.height) << i;
            EXPECT_EQ(lf.lfEscapement, i == 3 ? 900 : 0) << i;
            EXPECT_TRUE(view.pFont[i].IsCreated());
            // Every face resolves to an installed family.
            EXPECT_FALSE(view.pFont[i].Resolved().font.family().isEmpty());
        }
    }
}

TEST_F(ReportPage, WrapTextCutsAtBlanksAndCutsWordsWiderThanTheLine)
{
    CRecordingDC dc;
    CReportView view;
    view.CreateFonts(&dc);
    view.SelectFont(&dc, 1);
    const auto width = [&](const std::string& s) { return dc.GetTextExtent(s).cx; };
    std::vector<std::string> lines;

    view.WrapText(&dc, "short", &lines, RECT { 0, 0, 500, 20 });
    EXPECT_EQ(lines, std::vector<std::string> { "short" });

    // A width equal to the text's does not fit.
    view.WrapText(&dc, "aaa bbb", &lines, RECT { 0, 0, width("aaa bbb"), 20 });
    EXPECT_EQ(lines, (std::vector<std::string> { "aaa", "bbb" }));
    // Two blanks in a row: the next line begins with one.
    view.WrapText(&dc, "WWWW  i", &lines, RECT { 0, 0, width("WWWW") + 1, 20 });
    EXPECT_EQ(lines, (std::vector<std::string> { "WWWW", " i" }));

    const std::string sentence = "Moderate dominance of the sympathetic nervous system with high levels of "
                                 "sympathetic and normal levels of parasympathetic regulation";
    const int w = width(sentence) / 3 + 10;
    view.WrapText(&dc, sentence, &lines, RECT { 10, 0, 10 + w, 20 });
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LT(width(l), w) << l;
        joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(joined, sentence);

    // A long note without blanks: cut where it stops fitting, nothing lost.
    const std::string word(300, 'x');
    view.WrapText(&dc, word, &lines, RECT { 0, 0, 200, 20 });
    ASSERT_GT(lines.size(), 2u);
    std::string all;
    for (const std::string& l : lines) {
        EXPECT_LT(width(l), 200) << l;
        all += l;
    }
    EXPECT_EQ(all, word);
    // A character wider than the line still goes, one per line.
    view.WrapText(&dc, "WWW", &lines, RECT { 0, 0, 2, 20 });
    EXPECT_EQ(lines, (std::vector<std::string> { "W", "W", "W" }));
    // No width at all: one line, clipped where it is drawn.
    view.WrapText(&dc, sentence, &lines, RECT { 5, 0, 5, 20 });
    EXPECT_EQ(lines, std::vector<std::string> { sentence });
}

TEST_F(ReportPage, TheTablePainterSpreadsCellsEvenlyAndRefusesUnevenRows)
{
    CRecordingDC dc;
    CReportView view;
    view.CreateFonts(&dc);
    view.SelectFont(&dc, 1);
    const std::vector<ReportTableRow> rows = { " |Unit|Record|Ref.|", "Mean HR|bpm| 71.3|(59.5-95.5)<!>|" };
    // Measured in the font selected at the call.
    std::vector<int> widths;
    int h = 0;
    for (size_t c = 0; c < 4; ++c) {
        int w = 0;
        for (const ReportTableRow& r : rows) {
            const std::string cell = SplitTableRow(r)[c];
            w = std::max(w, dc.GetTextExtent(cell).cx);
            if (c == 0)
                h = std::max(h, dc.GetTextExtent(cell).cy);
        }
        widths.push_back(w);
    }
    const RECT rect { 100, 50, 700, 150 };
    const int sum = widths[0] + widths[1] + widths[2] + widths[3];
    const int gx = (600 - sum) / 5;
    const int gy = (100 - 2 * h) / 3;
    const TableStyle style { 1, 1, 1 };
    view.PrintTable(&dc, rect, &rows, &style);

    std::vector<const DcRecord*> cells = dc.Log().Find("DrawText");
    ASSERT_EQ(cells.size(), 8u);
    int x = rect.left;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 2; ++r) {
            const DcRecord* cell = cells[static_cast<size_t>(c * 2 + r)];
            EXPECT_EQ(cell->text, SplitTableRow(rows[static_cast<size_t>(r)])[static_cast<size_t>(c)]);
            EXPECT_EQ(cell->v[0], x + (c + 1) * gx) << c;
            EXPECT_EQ(cell->v[1], rect.top + (r + 1) * gy + r * h) << r;
            EXPECT_EQ(cell->style, 0x24);
        }
        x += widths[static_cast<size_t>(c)];
    }
    EXPECT_EQ(cells[3]->text, "bpm");
    EXPECT_EQ(cells[5]->text, " 71.3");
    // The separator runs midway in the gap between the header and the first row.
    const DcRecord* line = dc.Log().Find("Line").back();
    const int y = rect.top + 2 * gy - gy / 2 + h;
    EXPECT_EQ(line->v, (std::vector<int> { rect.left, y, rect.right, y }));
    EXPECT_TRUE(HasRectangle(dc.Log(), RECT { 100, 50, 700, 150 }));

    // Rows of unequal cell counts: nothing drawn, the message once after the drawing.
    dc.Log().Clear();
    const std::vector<ReportTableRow> uneven = { " |Unit|Record|Ref.|", "Mean HR|bpm| 71.3|" };
    view.PrintTable(&dc, rect, &uneven, &style);
    view.PrintTable(&dc, rect, &uneven, &style);
    EXPECT_TRUE(dc.Log().records.empty());
    EXPECT_TRUE(prompt.Shown().empty());
    prompt.Expect("Error Table Format.");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.Shown().size(), 1u);
    // An empty table draws nothing and says nothing.
    const std::vector<ReportTableRow> none;
    view.PrintTable(&dc, rect, &none, &style);
    EXPECT_TRUE(dc.Log().records.empty());
}

// The charts drawn alone, on the first page's line, after a drawing set up fonts and units.
class ReportCharts : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        StoreTrial(0, 125);
        view = std::make_unique<CReportView>();
        CRecordingDC setup(DeviceCaps::Display(1280, 1024));
        view->OnDraw(&setup);
        view->nTrialNo = 1;
    }
    CReportLine& Line() { return view->Lines[0]; }

    std::unique_ptr<CReportView> view;
    CRecordingDC dc { DeviceCaps::Display(1280, 1024) };
    const RECT r { 100, 100, 700, 500 };
};

TEST_F(ReportCharts, TachogramAxesByTheHeartRateScaleAndTheTrialLength)
{
    view->DrawRRTahogram(&dc, r);
    const std::vector<std::string> left = LabelsBetween(dc.Log(), r.left, r.left + 600 / 18);
    EXPECT_EQ(left, (std::vector<std::string> { "40", "50", "60", "70", "80", "90", "100", "110", "120" }));
    const std::vector<std::string> right = LabelsBetween(dc.Log(), r.right - 600 / 16, r.right);
    EXPECT_EQ(right, (std::vector<std::string> { "1500", "1200", "1000", "857", "750", "667", "600", "545", "500" }));
    // The time labels of the trial of 125 s step 12 s, the last, 02:00, at the right edge.
    for (const char* t : { "00:00", "00:12", "00:24", "01:00", "01:48", "02:00" })
        EXPECT_TRUE(HasText(dc.Log(), t)) << t;
    EXPECT_FALSE(HasText(dc.Log(), "02:05")) << "the step is cut to whole seconds";
    // A trial without a length has no time labels.
    const ReportSpan length = Line().spanDuration;
    Line().spanDuration = ReportSpan::FromSeconds(0);
    dc.Log().Clear();
    view->DrawRRTahogram(&dc, r);
    EXPECT_FALSE(HasText(dc.Log(), "00:00"));
    Line().spanDuration = length;
    dc.Log().Clear();
    view->DrawRRTahogram(&dc, r);
    // One segment per beat, every point inside the plot.
    const int pt = r.top + 400 / 15;
    const int pb = r.bottom - view->nPixPerCmY / 10 - view->nTextHeight - 1;
    int segments = 0;
    for (const DcRecord* l : dc.Log().Find("Line")) {
        if (l->width == 1 && l->v[0] >= r.left + 600 / 18 && l->v[2] > l->v[0]) {
            ++segments;
            EXPECT_GE(std::min(l->v[1], l->v[3]), pt);
            EXPECT_LE(std::max(l->v[1], l->v[3]), pb);
        }
    }
    EXPECT_GT(segments, Line().Tachogram.GetSize() / 2);

    // Intervals that give no finite rate are left out; an empty tachogram has no curve.
    dc.Log().Clear();
    Line().Tachogram[3] = 0.0f;
    Line().Tachogram[4] = std::nanf("");
    view->DrawRRTahogram(&dc, r);
    dc.Log().Clear();
    Line().Tachogram.SetSize(0);
    view->DrawRRTahogram(&dc, r);
    EXPECT_TRUE(HasText(dc.Log(), "BPM"));
    EXPECT_TRUE(HasText(dc.Log(), "Milliseconds"));
}

TEST_F(ReportCharts, TheTachogramTakesTheViewOfTheSessionChartsHrChart)
{
    FakeReviewSource review;
    CGraph& hr = review.Add(GraphHrReview);
    hr.fYBase = 50.7f;
    hr.fYSpan = 160.0f;
    // The GSR chart is no heart-rate scale, whichever chart the page has current.
    review.Add(GraphGsrReview).fYSpan = 2000.0f;
    view->DrawRRTahogram(&dc, r);
    EXPECT_EQ(LabelsBetween(dc.Log(), r.left, r.left + 600 / 18),
        (std::vector<std::string> { "50", "70", "90", "110", "130", "150", "170", "190", "210" }));
    // A chart without a span leaves the stored scale.
    hr.fYSpan = 0.4f;
    dc.Log().Clear();
    view->DrawRRTahogram(&dc, r);
    EXPECT_EQ(LabelsBetween(dc.Log(), r.left, r.left + 600 / 18).front(), "40");
}

TEST_F(ReportCharts, BalanceDiagramPointAndSentence)
{
    const auto points = [&] {
        int n = 0;
        for (const DcRecord* rec : dc.Log().Find("Rectangle"))
            if (rec->fill == 0xC0C0C0)
                ++n;
        return n;
    };
    Line().Values[RV_LF] = std::exp(8.01f);
    Line().Values[RV_HF] = std::exp(3.0f);
    EXPECT_EQ(view->DrawABD(&dc, r),
        "Significant dominance of the sympathetic nervous system with high levels of sympathetic and low levels of "
        "parasympathetic regulation");
    EXPECT_EQ(points(), 1);
    // The point stands where its values put it, beyond the plot too: right of ln LF 10,
    // below ln HF 0, left and above.
    const int W = r.right - r.left, H = r.bottom - r.top, h = view->nTextHeight, Ux = view->nPixPerCmX / 10,
              Uy = view->nPixPerCmY / 10;
    const RECT plot { r.left + (3 * W) / 28, r.top + (H - 1) / 15, r.right - W / 28, r.bottom - 3 * h - 1 };
    const int pw = plot.right - plot.left, ph = plot.bottom - plot.top;
    const auto point = [&] {
        for (const DcRecord* rec : dc.Log().Find("Rectangle"))
            if (rec->fill == 0xC0C0C0)
                return rec->box;
        return RECT {};
    };
    const struct {
        float lnLf, lnHf;
    } beyond[] = { { 12.0f, 5.0f }, { 6.0f, -2.0f }, { -3.0f, 11.0f }, { 5.0f, 6.0f } };
    for (const auto& b : beyond) {
        dc.Log().Clear();
        Line().Values[RV_LF] = std::exp(b.lnLf);
        Line().Values[RV_HF] = std::exp(b.lnHf);
        view->DrawABD(&dc, r);
        ASSERT_EQ(points(), 1) << b.lnLf << " " << b.lnHf;
        const int x = static_cast<int>(std::trunc((static_cast<float>(pw) * 0.1f) * std::log(std::exp(b.lnLf)) + 0.5f));
        const int y = static_cast<int>(std::trunc((static_cast<float>(ph) * 0.1f) * std::log(std::exp(b.lnHf)) + 0.5f));
        const RECT want { plot.left + x - Ux, plot.bottom - y - Uy, plot.left + x + 2 * Ux, plot.bottom - y + 2 * Uy };
        const RECT p = point();
        EXPECT_EQ(std::vector<int>({ p.left, p.top, p.right, p.bottom }),
            std::vector<int>({ want.left, want.top, want.right, want.bottom }))
            << b.lnLf << " " << b.lnHf;
        EXPECT_EQ(Inside(p, plot), b.lnLf == 5.0f) << b.lnLf << " " << b.lnHf;
    }
    // A power of 0: ln is minus infinity, below the range, and no point is drawn.
    dc.Log().Clear();
    Line().Values[RV_LF] = 0.0f;
    Line().Values[RV_HF] = std::exp(5.0f);
    EXPECT_EQ(view->DrawABD(&dc, r),
        "Moderate dominance of the parasympathetic nervous system with low levels of sympathetic and normal levels of "
        "parasympathetic regulation");
    EXPECT_EQ(points(), 0);
}

TEST_F(ReportCharts, ComponentBarsOnTheirScale)
{
    theApp.bShowLn = 0;
    Line().Values[RV_TOTAL_POWER] = 1234.0f;
    view->DrawComponents(&dc, r);
    const std::vector<std::string> labels = LabelsBetween(dc.Log(), r.left, r.left + (3 * 600) / 20);
    EXPECT_EQ(labels, (std::vector<std::string> { "0", "300", "600", "900", "1200", "1500" }));
    EXPECT_GT(CountFills(dc.Log()), 1);

    // A total power of 0 (and one that is no number): the frame and axis, no bars.
    for (float total : { 0.0f, std::nanf(""), std::numeric_limits<float>::infinity() }) {
        dc.Log().Clear();
        Line().Values[RV_TOTAL_POWER] = total;
        view->DrawComponents(&dc, r);
        EXPECT_EQ(CountFills(dc.Log()), 1) << total; // the plot's own fill
        EXPECT_TRUE(HasText(dc.Log(), "Total Power"));
    }

    // Ln display: powers below 1 have no bar; no power breaks the scale.
    theApp.bShowLn = 1;
    dc.Log().Clear();
    for (int k : { RV_TOTAL_POWER, RV_VLF, RV_LF, RV_HF })
        Line().Values[static_cast<size_t>(k)] = 0.5f;
    Line().Values[RV_HF] = 0.0f;
    view->DrawComponents(&dc, r);
    EXPECT_EQ(CountFills(dc.Log()), 1);
    EXPECT_TRUE(HasText(dc.Log(), "ln(ms^2/Hz)"));
}

TEST_F(ReportCharts, RatioBarAroundTheZeroLineAndItsReferenceMarks)
{
    const RECT rr { 600, 100, 800, 500 };
    const int W = 200, H = 400;
    const int pl = rr.left + (3 * W) / 8, pt = rr.top + H / 10, pb = rr.bottom - H / 10;
    const int ph = pb - pt;
    const float ppu = static_cast<float>(ph) / 5.0f;
    const int zero = pb - ph / 5;
    // A ratio of 0.5 on the Ln axis: the bar runs down from the zero line to -0.69.
    Line().Values[RV_LF_HF] = 0.5f;
    view->bNormValid = 1;
    view->NormLow[NORM_LF_HF] = 1.0f;
    view->NormHigh[NORM_LF_HF] = std::exp(1.0f);
    view->DrawRatio(&dc, rr);
    std::vector<int> rows;
    for (const DcRecord* f : dc.Log().Find("Fill"))
        if (f->v[0] == pl + 2 * (view->nPixPerCmX / 10))
            rows.push_back(f->v[1]);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), zero);
    EXPECT_EQ(rows.back(), static_cast<int>(static_cast<float>(zero) - ppu * std::log(0.5f)) - 1);
    EXPECT_TRUE(HasText(dc.Log(), "HF Dominance"));
    EXPECT_TRUE(HasText(dc.Log(), "-1.0"));
    EXPECT_TRUE(HasText(dc.Log(), "4.0"));
    // The limits are ratios: the marks stand at ln 1 = 0 and ln e = 1 on the axis.
    const int yL = static_cast<int>(static_cast<float>(pb) - ppu - ppu * 0.0f);
    const int yH = static_cast<int>(static_cast<float>(pb) - ppu - ppu * 1.0f);
    int marks = 0;
    for (const DcRecord* l : dc.Log().Find("Line"))
        if (l->v[1] == l->v[3] && l->v[2] - l->v[0] == 10 && (l->v[1] == yL || l->v[1] == yH))
            ++marks;
    EXPECT_EQ(marks, 2);

    // Without the Ln display a ratio above 1 reads "LF Dominance"; 1.0 itself is HF.
    theApp.bShowLn = 0;
    dc.Log().Clear();
    Line().Values[RV_LF_HF] = 2.4f;
    view->DrawRatio(&dc, rr);
    EXPECT_TRUE(HasText(dc.Log(), "LF Dominance"));
    dc.Log().Clear();
    Line().Values[RV_LF_HF] = 1.0f;
    view->DrawRatio(&dc, rr);
    EXPECT_TRUE(HasText(dc.Log(), "HF Dominance"));
}

TEST_F(ReportCharts, SpectrumFromTheLowestBandOnly)
{
    const auto curve = [&] {
        int n = 0;
        for (const DcRecord* l : dc.Log().Find("Line"))
            if (l->width == 2)
                ++n;
        return n;
    };
    view->DrawPower(&dc, &r);
    EXPECT_GT(curve(), 10);
    for (const char* t : { "0", "0.1", "0.5", "VLF", "LF", "HF", "Frequency (Hz)", "PSD (ms2/Hz)" })
        EXPECT_TRUE(HasText(dc.Log(), t)) << t;

    // No frequency reaches 0.0033 Hz: frame, axes and bands only.
    dc.Log().Clear();
    Line().Psd.assign(64, 5.0f);
    Line().Freq.assign(65, 0.001f);
    view->DrawPower(&dc, &r);
    EXPECT_EQ(curve(), 0);
    // Fewer frequencies than powers, non-finite powers: drawn without reading past them.
    dc.Log().Clear();
    Line().Psd.assign(64, 5.0f);
    Line().Psd[10] = std::numeric_limits<float>::infinity();
    Line().Psd[11] = std::nanf("");
    Line().Freq.assign(8, 0.01f);
    view->DrawPower(&dc, &r);
    EXPECT_GT(curve(), 0);
}

TEST_F(ReportPage, WithNormsTheTablesCarryReferencesAndTheFootnoteNamesTheRecordLength)
{
    UseNormLibrary();
    SetProtocol(4, 300.0f);
    StoreTrial(0, 300);
    StoreTrial(1, 540);
    StoreTrial(2, 1200);
    StoreTrial(3, 300);
    const std::string five = "<!> Note: These reference values are valid for 5-min records only!";
    const std::string ten = "<!> Note: These reference values are valid for 10-min records only!";
    const std::string regional
        = "<!> Note: These reference values represent Japanese subpopulation and are valid for 5-min records only!";
    const auto footnotes = [](const DcLog& log) {
        std::vector<std::string> out;
        for (const std::string& t : TextsOf(log))
            if (t.rfind("<!> Note", 0) == 0)
                out.push_back(t);
        return out;
    };
    CReportView view;
    CPrintInfo info;
    view.SetPrintInfo(&info);
    const std::vector<std::vector<std::string>> expected = { { five }, { ten }, {}, { five } };
    for (unsigned page = 1; page <= 4; ++page) {
        CRecordingDC dc(LetterPrinter(), true);
        info.nCurPage = page;
        theApp.nEdition = page == 4 ? 2 : 0;
        view.OnDraw(&dc);
        ASSERT_EQ(view.bNormValid, 1) << page;
        EXPECT_EQ(footnotes(dc.Log()), page == 4 ? std::vector<std::string> { regional } : expected[page - 1]) << page;
        EXPECT_TRUE(HasText(dc.Log(), "Ref.(Ln)"));
        // On paper the cells of tables with references are in the small font.
        for (const DcRecord* rec : dc.Log().Find("DrawText")) {
            if (rec->text == "Ref.") {
                EXPECT_EQ(rec->width, view.pFont[2].Resolved().metrics.tmHeight);
            }
        }
    }

    // Without normative data: no references, no footnote.
    theApp.strNormDll.clear();
    CRecordingDC dc(LetterPrinter(), true);
    info.nCurPage = 1;
    view.OnDraw(&dc);
    EXPECT_EQ(view.bNormValid, 0);
    EXPECT_TRUE(footnotes(dc.Log()).empty());
    EXPECT_FALSE(HasText(dc.Log(), "Ref."));
    EXPECT_TRUE(HasText(dc.Log(), "Ln"));
}

TEST_F(ReportPage, TrialsWithoutResultsShowDashesAndNoInterpretation)
{
    // A stored day-long record, longer than the analysis takes, and a record of ten beats:
    // the analysis computed nothing for either. The third trial is a plain one.
    SetProtocol(3);
    theApp.pfnGetViewMode = [] { return 3; };
    const int beats[] = { 400000, 10, 360 };
    for (int trial = 0; trial < 3; ++trial) {
        CTrialData row;
        row.nTrial = trial;
        row.fDuration = 300.0f;
        row.Start = COleDateTime(2024, 3, 5, 14, 30 + 6 * trial, 0);
        for (int i = 0; i < beats[trial]; ++i)
            row.Ibi.Add(800.0f + 40.0f * std::sin(static_cast<float>(i) * 0.4f));
        theApp.SessionData->AddTrialFromRecord(row, 7, RowLoad::AtTrialIndex);
    }
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    CReportView view;
    view.OnDraw(&dc);
    ASSERT_EQ(view.nPagesDrawn, 3);

    int dashes = 0, dominance = 0, sentences = 0;
    for (const std::string& text : TextsOf(dc.Log())) {
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_FALSE(text.ends_with("nan")) << text;
        EXPECT_NE(text, "  0.0");
        dashes += text == "-";
        dominance += text.ends_with(" Dominance");
        sentences += text.find("regulat") != std::string::npos;
    }
    // Per page without results: 4 time-domain values, 7 frequency-domain values and the
    // logarithms of the four powers and of the ratio.
    EXPECT_EQ(dashes, 2 * 16);
    EXPECT_EQ(dominance, 1);
    EXPECT_EQ(sentences, 1);
    EXPECT_TRUE(HasText(dc.Log(), "Mean HR"));
}
