// The printed review report: its bands, client block, trial legend, charts and table, in
// every colour mode, on the recording target, on an image and in a PDF file.
#include "PainterSupport.h"
#include "ReportFixture.h"
#include "database/TrialDefinition.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "reports/ReportPainter.h"

#include <QPdfWriter>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace {

// Letter paper, 8.5 by 11 inches, at 300 dpi.
const DeviceCaps kLetter300 = DeviceCaps::Printer(2550, 3300, 300);
const RECT kLetterPage { 0, 0, 2550, 3300 };

// QRgb and COLORREF hold red and blue in opposite places, so the pixel is rebuilt with RGB before
// it is compared with the colours of theApp.
COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// The report's inner rectangle: the page less a centimetre and a millimetre each side.
RECT InnerRect(const CDC& dc, RECT page)
{
    // The millimetre is a tenth of the centimetre in whole pixels: a centimetre of 118 pixels
    // gives a margin of 118 + 11 = 129. The page bands are fractions of this rectangle, so the
    // tests must cut the margin in the same way to meet the report's pixels.
    const int cx = CReportPainter::PixPerCmX(&dc), cy = CReportPainter::PixPerCmY(&dc);
    const int dx = cx + cx / 10, dy = cy + cy / 10;
    return RECT { page.left + dx, page.top + dy, page.right - dx, page.bottom - dy };
}

// ReviewBands takes null for the bands that are not wanted; here the header and legend are left
// out. The result depends on the page number, since pages 4 and 5 have no legend and their content
// starts higher.
RECT ContentBand(const CDC& dc, RECT page, int reviewPage)
{
    RECT content;
    CReportPainter::ReviewBands(InnerRect(dc, page), reviewPage, nullptr, nullptr, &content);
    return content;
}

// The box a bar or time chart draws for the part of the content band.
RECT ChartBox(const CDC& dc, RECT page, int reviewPage, float top, float bottom, float left, float right)
{
    // top, bottom, left and right are fractions of the content band. The box is then moved right
    // by 5 * 0.005 of its width, leaving room for the value scale, and keeps its width: 1200
    // pixels wide, it moves by 30.
    RECT r;
    CReportPainter::SubRect(ContentBand(dc, page, reviewPage), &r, top, bottom, left, right);
    const int indent = static_cast<int>(5.0f * (static_cast<float>(r.right - r.left) * 0.005f));
    return RECT { r.left + indent, r.top, r.right + indent, r.bottom };
}

// The pointers refer to records of the log, so the log must outlive the result. The order is the
// drawing order, which the tests use to match boxes and swatches to charts and trials.
std::vector<const DcRecord*> RectanglesFilled(const DcLog& log, COLORREF fill)
{
    std::vector<const DcRecord*> out;
    for (const DcRecord* r : log.Find("Rectangle"))
        if (r->fill == fill)
            out.push_back(r);
    return out;
}

// The tests change theApp, which all of them share. SetUp runs the base fixture first and then
// enables GSR and TMP; TearDown undoes the channel settings and intervals before the base fixture
// cleans up. A test that changes an interval or a channel can therefore leave it as it is.
class ReviewReport : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        theApp.bGsrEnable = 1;
        theApp.bTmpEnable = 1;
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
    }
    void TearDown() override
    {
        theApp.bGsrEnable = theApp.bTmpEnable = 0;
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
        ReportTest::TearDown();
    }

    // A stored trial of the old row format: its results as given, nothing computed.
    void LoadResults(int trial, const std::array<float, 13>& results, float seconds = 300.0f)
    {
        // The old format is set both in theApp and in the row below. The 13 results are taken by
        // position: index 4 is SDNN, 9 the total power and 10 LF/HF. An empty initialiser gives 13
        // zeros, enough where a trial only needs to exist.
        theApp.bNewFormatRow = 0;
        theApp.pfnGetViewMode = [] { return 3; };
        CTrialData row;
        row.nTrial = trial;
        row.fDuration = seconds;
        row.Start = COleDateTime(2024, 3, 5, 9, 15, 0);
        row.bNewFormat = 0;
        for (float v : results)
            row.Results.Add(v);
        // AtTrialIndex puts the row at its own trial number, so the trials left out stay as empty
        // slots. Loading 1 and 3 gives the span "2 - 4".
        theApp.SessionData->AddTrialFromRecord(row, 7, RowLoad::AtTrialIndex);
    }
    // The session is cleared first, so the durations of an earlier case don't add to the next. An
    // empty list leaves a session without trials.
    void LoadDurations(const std::vector<std::pair<int, float>>& trials)
    {
        theApp.SessionData->Clear();
        for (const auto& [index, seconds] : trials)
            LoadResults(index, {}, seconds);
    }

    // The review fixture: four 5-minute trials of which the third is missing, with GSR
    // and TMP series.
    void LoadFourTrials()
    {
        SetProtocol(4);
        // The rate argument is 50, 75 and 125 for trials 1, 2 and 4, so that their results differ.
        // The 600 GSR and TMP values at 0.5 s cover the same 300 s as the beats.
        for (int t : { 0, 1, 3 })
            LoadTrial(t, 300, 50.0f + 25.0f * static_cast<float>(t), 600, 600);
    }

    std::vector<std::string> Drawn(int reviewPage, const DeviceCaps& caps = kLetter300, bool printing = true)
    {
        CRecordingDC dc(caps, printing);
        CReportPainter painter;
        painter.DrawReviewReport(&dc, RECT { 0, 0, caps.horzRes, caps.vertRes }, reviewPage);
        return TextsOf(dc.Log());
    }
};

} // namespace

TEST_F(ReviewReport, BandsByThePageShape)
{
    // An upright page takes fractions of its height of 2000: header 0.03 to 0.11, legend to 0.16,
    // content to 0.98. A wide or a square one, height 1000, takes 0.06 to 0.17, 0.22 and 0.98. On
    // pages 4 and 5 the return value is FALSE, the legend band has no height and the content
    // begins where the header ends.
    const struct {
        RECT inner;
        int page;
        BOOL legend;
        RECT header, band, content;
    } cases[] = {
        { { 0, 0, 1000, 2000 }, 1, TRUE, { 0, 60, 1000, 220 }, { 0, 220, 1000, 320 }, { 0, 320, 1000, 1960 } },
        { { 0, 0, 1000, 2000 }, 3, TRUE, { 0, 60, 1000, 220 }, { 0, 220, 1000, 320 }, { 0, 320, 1000, 1960 } },
        { { 0, 0, 1000, 2000 }, 4, FALSE, { 0, 60, 1000, 220 }, { 0, 220, 1000, 220 }, { 0, 220, 1000, 1960 } },
        { { 0, 0, 1000, 2000 }, 5, FALSE, { 0, 60, 1000, 220 }, { 0, 220, 1000, 220 }, { 0, 220, 1000, 1960 } },
        { { 0, 0, 2000, 1000 }, 2, TRUE, { 0, 60, 2000, 170 }, { 0, 170, 2000, 220 }, { 0, 220, 2000, 980 } },
        { { 0, 0, 2000, 1000 }, 5, FALSE, { 0, 60, 2000, 170 }, { 0, 170, 2000, 170 }, { 0, 170, 2000, 980 } },
        { { 0, 0, 1000, 1000 }, 1, TRUE, { 0, 60, 1000, 170 }, { 0, 170, 1000, 220 }, { 0, 220, 1000, 980 } },
    };
    for (const auto& c : cases) {
        RECT header, legend, content;
        EXPECT_EQ(CReportPainter::ReviewBands(c.inner, c.page, &header, &legend, &content), c.legend) << c.page;
        EXPECT_EQ(header, c.header) << c.page;
        EXPECT_EQ(legend, c.band) << c.page;
        EXPECT_EQ(content, c.content) << c.page;
    }
    // A landscape sheet moves the header down to 0.06.
    LoadFourTrials();
    CRecordingDC dc(DeviceCaps::Printer(3300, 2550, 300), true);
    CReportPainter painter;
    painter.DrawReviewReport(&dc, RECT { 0, 0, 3300, 2550 }, 1);
    RECT header;
    CReportPainter::ReviewBands(InnerRect(dc, RECT { 0, 0, 3300, 2550 }), 1, &header, nullptr, nullptr);
    const DcRecord* title = FindText(dc.Log(), "ZEL Review Report");
    ASSERT_NE(title, nullptr);
    // The title is centred on the header's top edge and aligned by its bottom, so it stands in the
    // strip above the header. Other tests use its y as the zero point of the client block.
    EXPECT_EQ(title->v, (std::vector<int> { (header.left + header.right) / 2, header.top }));
    EXPECT_EQ(title->style, static_cast<int>(TA_CENTER | TA_BOTTOM));
}

TEST_F(ReviewReport, ClientBlockByNameOrByAlias)
{
    // The third trial is missing, which matters for two values below: the span runs from the first
    // to the last trial, "1 - 4", while the duration adds up the stored ones, 3 * 300 s = 15:00.
    LoadFourTrials();
    for (int alias : { 0, 1 }) {
        theApp.nListClientsBy = alias;
        CRecordingDC dc(kLetter300, true);
        CReportPainter painter;
        painter.DrawReviewReport(&dc, kLetterPage, 1);
        const DcLog& log = dc.Log();
        // The rows are counted from the title's y, which is the top of the header.
        const int t = FindText(log, "ZEL Review Report")->v[1];
        // One line step is an 80th of the page height in whole pixels: 3300 / 80 = 41.
        const int L = 3300 / 80;
        // A text that is not drawn gives -1, which no row gives. This lets one table of
        // expectations cover both listings: by alias, the last name and its label must be missing.
        const auto at = [&](const std::string& text) {
            const DcRecord* r = FindText(log, text);
            return r ? r->v[1] - t : -1;
        };
        EXPECT_EQ(at(alias ? "Alias Name:" : "First Name:"), L);
        EXPECT_EQ(at(alias ? "AL-1" : "Ada"), L);
        EXPECT_EQ(at("Last Name:"), alias ? -1 : 2 * L);
        EXPECT_EQ(at("Lovelace"), alias ? -1 : 2 * L);
        EXPECT_EQ(at("Time:"), 2 * L) << "kept in the second row";
        EXPECT_EQ(at("14:30"), 2 * L);
        EXPECT_EQ(at("Date:"), L);
        EXPECT_EQ(at("03/05/2024"), L);
        EXPECT_EQ(at("Sex:"), 3 * L);
        EXPECT_EQ(at("Female"), 3 * L);
        EXPECT_EQ(at("Date of Birth:"), 4 * L);
        EXPECT_EQ(at("Trial:"), 4 * L);
        EXPECT_EQ(at("1 - 4"), 4 * L);
        EXPECT_EQ(at("Duration:"), 3 * L);
        EXPECT_EQ(at("15:00"), 3 * L) << "trials 1 to 4, the third missing";
        // Labels in the normal font, values in the bold one.
        EXPECT_EQ(FindText(log, "Sex:")->weight, FW_NORMAL);
        EXPECT_EQ(FindText(log, "Female")->weight, FW_BOLD);
    }
}

TEST_F(ReviewReport, TotalDurationAndTrialSpan)
{
    SetProtocol(6);
    // The table is not const because its last case is filled in the loop. Durations turn to hours
    // from 3600 s on: 3600 + 930 = 4530 s reads 01:15:30, but 2730 s reads 45:30. A hundred trials
    // of 1234 s are 123,400 s, 34:16:40, which a sum of rounded minutes would miss.
    struct {
        const char* what;
        std::vector<std::pair<int, float>> trials;
        const char* duration;
        const char* span;
    } cases[] = {
        { "75 minutes 30 seconds", { { 0, 3600.0f }, { 1, 930.0f } }, "01:15:30", "1 - 2" },
        { "45 minutes 30 seconds", { { 0, 2730.0f } }, "45:30", "1 - 1" },
        { "50 hours count on in hours", { { 0, 180000.0f } }, "50:00:00", "1 - 1" },
        { "empty slots before, between and after", { { 1, 600.0f }, { 3, 300.0f } }, "15:00", "2 - 4" },
        { "no trial at all", {}, "00:00", "" },
        { "100 trials of 20 min 34 s: summed without losing a second", {}, "34:16:40", "1 - 100" },
    };
    for (auto& c : cases) {
        // A case with a span but no trials stands for the hundred equal ones. The protocol has 6
        // trials, yet the block must count what the session holds.
        if (c.trials.empty() && *c.span)
            for (int t = 0; t < 100; ++t)
                c.trials.push_back({ t, 1234.0f });
        LoadDurations(c.trials);
        CRecordingDC dc(kLetter300, true);
        CReportPainter painter;
        // DrawPersonalBlock is called without DrawReviewReport, so the fonts must exist before it;
        // the assertion stops the case if they could not be made.
        ASSERT_TRUE(painter.CreateFonts(&dc, &kLetterPage));
        painter.DrawPersonalBlock(&dc, RECT { 100, 100, 2400, 400 });
        const std::vector<std::string> texts = TextsOf(dc.Log());
        EXPECT_TRUE(HasText(dc.Log(), c.duration)) << c.what;
        // Without trials the span is left out altogether. The block then holds 15 texts: eight
        // labels and the seven values other than the span.
        if (*c.span)
            EXPECT_TRUE(HasText(dc.Log(), c.span)) << c.what;
        else
            EXPECT_EQ(texts.size(), 15u) << "no value after \"Trial:\"";
        // The bold font stays selected after the block.
        EXPECT_EQ(dc.GetCurrentFont().Log().lfWeight, FW_BOLD);
    }
}

TEST_F(ReviewReport, FifteenTrialsGiveTwelveLegendEntries)
{
    SetProtocol(15);
    for (int t = 0; t < 15; ++t)
        LoadResults(t, {});
    CRecordingDC dc(kLetter300, true);
    CReportPainter painter;
    painter.DrawReviewReport(&dc, kLetterPage, 2);
    // The distinct x and y of the entries give the legend's columns and rows, 4 by 3, so trials 13
    // to 15 have no place and must not be written at all.
    std::set<int> xs, ys;
    for (int t = 1; t <= 15; ++t) {
        const DcRecord* entry = FindText(dc.Log(), " " + std::to_string(t) + " - Trial name " + std::to_string(t));
        if (t > 12) {
            EXPECT_EQ(entry, nullptr) << t;
            continue;
        }
        ASSERT_NE(entry, nullptr) << t;
        xs.insert(entry->v[0]);
        ys.insert(entry->v[1]);
        // Its swatch in the trial colour, left of the text.
        bool swatch = false;
        // The colours repeat after ten trials: trial 11 has the colour of trial 1, and bars of the
        // charts share it too. The swatch is therefore matched by place: its right edge is the
        // text's x and its top the text's y.
        for (const DcRecord* r : RectanglesFilled(dc.Log(), theApp.clrTrial[(t - 1) % 10]))
            swatch = swatch || (r->v[2] == entry->v[0] && r->v[1] == entry->v[1]);
        EXPECT_TRUE(swatch) << t;
    }
    EXPECT_EQ(xs.size(), 4u);
    EXPECT_EQ(ys.size(), 3u);
}

// The entries have four columns, so a long name could run over the swatch to its right. The test
// looks for each name in full, then checks that its box ends before the next swatch in the row,
// and before the band's edge.
TEST_F(ReviewReport, LegendNamesEndBeforeTheNextSwatch)
{
    // Names of a practice's protocol, some longer than a quarter of the band.
    const std::vector<std::string> names { "Baseline", "Paced Breath", "Recovery", "Cognitive Stress Test",
        "Relaxation with Music and Guided Imagery", "Standing", "Paced Breath at Six per Minute", "End" };
    SetProtocol(static_cast<int>(names.size()));
    for (size_t t = 0; t < names.size(); ++t) {
        // The default name is replaced in the protocol, which is where the legend takes its names
        // from.
        SetTrialName(theApp.curProtocol.Trials[t], names[t]);
        LoadResults(static_cast<int>(t), {});
    }
    for (const DeviceCaps& caps : { kLetter300, A4Printer() }) {
        CRecordingDC dc(caps, true);
        CReportPainter painter;
        const RECT page { 0, 0, caps.horzRes, caps.vertRes };
        painter.DrawReviewReport(&dc, page, 2);
        RECT band;
        CReportPainter::ReviewBands(InnerRect(dc, page), 2, nullptr, &band, nullptr);
        std::vector<RECT> swatches;
        // The trials are walked in order and the eight names stay below the ten colours, so
        // swatches[t] belongs to trial t. Rectangles outside the legend band are bars of the
        // charts in the same colours and are passed over.
        for (size_t t = 0; t < names.size(); ++t)
            for (const DcRecord* r : RectanglesFilled(dc.Log(), theApp.clrTrial[t % 10]))
                if (r->v[1] >= band.top && r->v[3] <= band.bottom)
                    swatches.push_back(RECT { r->v[0], r->v[1], r->v[2], r->v[3] });
        // The checks below index swatches by trial, so a missing or extra one has to end the test
        // here.
        ASSERT_EQ(swatches.size(), names.size()) << caps.horzRes;
        for (size_t t = 0; t < names.size(); ++t) {
            const std::string text = " " + std::to_string(t + 1) + " - " + names[t];
            const DcRecord* entry = FindText(dc.Log(), text);
            ASSERT_NE(entry, nullptr) << text << " is written whole";
            EXPECT_EQ(entry->v[0], swatches[t].right) << text;
            EXPECT_LE(entry->box.right, band.right) << text;
            for (const RECT& other : swatches) {
                // An entry can meet just those swatches that share its row and lie further right.
                if (other.top == swatches[t].top && other.left > swatches[t].left) {
                    EXPECT_LT(entry->box.right, other.left) << text << " runs into the next swatch";
                }
            }
        }
    }
}

TEST_F(ReviewReport, SessionChartsAndTableByTheEnabledChannels)
{
    LoadFourTrials();
    const RECT page = kLetterPage;
    // With 3 channels the content is split into three charts and the table has two more columns;
    // with 1 the HR chart takes the whole height, 0.05 to 0.95.
    for (int channels : { 3, 1 }) {
        theApp.bGsrEnable = theApp.bTmpEnable = channels == 3;
        // This recording is not a print: a print without colour fills the chart boxes with white,
        // and they could not be found by clrPlot.
        CRecordingDC dc(kLetter300, false);
        CReportPainter painter;
        painter.DrawReviewReport(&dc, page, 4);
        std::vector<RECT> boxes;
        for (const DcRecord* r : RectanglesFilled(dc.Log(), theApp.clrPlot))
            boxes.push_back(r->box);
        if (channels == 1) {
            EXPECT_EQ(boxes, (std::vector<RECT> { ChartBox(dc, page, 4, 0.05f, 0.95f, 0.05f, 0.92f) }));
        } else {
            EXPECT_EQ(boxes,
                (std::vector<RECT> { ChartBox(dc, page, 4, 0.04f, 0.32f, 0.05f, 0.92f),
                    ChartBox(dc, page, 4, 0.37f, 0.65f, 0.05f, 0.92f),
                    ChartBox(dc, page, 4, 0.69f, 0.97f, 0.05f, 0.92f) }));
        }
        // Each chart has its series and a dashed line at the starts of trials 2 and 4.
        EXPECT_EQ(dc.Log().Find("Polyline").size(), static_cast<size_t>(channels));
        int dashed = 0;
        for (const DcRecord* l : dc.Log().Find("Line"))
            dashed += l->style == PS_DASH ? 1 : 0;
        EXPECT_EQ(dashed, 2 * channels);

        CRecordingDC table(kLetter300, true);
        painter.DrawReviewReport(&table, page, 5);
        const RECT content = ContentBand(table, page, 5);
        std::vector<std::string> header;
        // The header row is found by the y of its first cell. The texts on that y, in drawing
        // order, are the column titles from left to right.
        const int h = FindText(table.Log(), "Trial")->v[1] - content.top;
        for (const DcRecord* t : table.Log().Find("Text"))
            if (t->v[1] == content.top + h)
                header.push_back(t->text);
        std::vector<std::string> expected { "Trial", "HR", "IBI", "SDNN", "RMS", "HF", "LF", "VLF", "Tot.Pwr.", "LF/HF",
            "LF(N)", "HF(N)" };
        // GSR and TMP close the row, and are there just when their channels are enabled.
        if (channels == 3) {
            expected.push_back("GSR");
            expected.push_back("TMP");
        }
        EXPECT_EQ(header, expected);
        // One row per protocol trial; the missing one reads 0.0.
        const DcRecord* third = FindText(table.Log(), "Trial name 3");
        ASSERT_NE(third, nullptr);
        // The trial's name is the one cell that holds no value, so the zeros are one fewer than
        // the columns: 13 with all channels, 11 with HR alone. The text " 0.0" has a leading
        // space.
        int zeros = 0;
        for (const DcRecord* t : table.Log().Find("Text"))
            zeros += t->v[1] == third->v[1] && t->text == " 0.0" ? 1 : 0;
        EXPECT_EQ(zeros, static_cast<int>(expected.size()) - 1);
    }
}

TEST_F(ReviewReport, UpdateIntervalsWithoutAFiveMinuteStep)
{
    SetProtocol(2);
    // Each trial brings ten GSR and ten TMP values, 20 in all for each series. The intervals are
    // changed after loading, so they affect the drawing and not the stored data.
    LoadTrial(0, 300, 70.0f, 10, 10);
    LoadTrial(1, 300, 70.0f, 10, 10);
    // GSR one value per 10 minutes: a step of one value, 21 points for 20 values; TMP's
    // interval is no number: GSR's step. The line of trial 2 stands at value 10 of 21.
    theApp.fGsrUpdate = 600.0f;
    theApp.fTmpUpdate = std::nanf("");
    CRecordingDC dc(kLetter300, true);
    CReportPainter painter;
    painter.DrawReviewReport(&dc, kLetterPage, 4);
    std::vector<int> xs;
    for (const DcRecord* l : dc.Log().Find("Line"))
        if (l->style == PS_DASH)
            xs.push_back(l->v[0]);
    // Two trials give one line per chart, for the start of trial 2, in the order HR, GSR, TMP.
    ASSERT_EQ(xs.size(), 3u);
    // TMP's chart has the same left and right fractions as GSR's and differs in height alone, so
    // one rectangle serves for the x of both.
    for (int k : { 1, 2 }) {
        RECT r;
        CReportPainter::SubRect(ContentBand(dc, kLetterPage, 4), &r, 0.37f, 0.65f, 0.05f, 0.92f);
        const int W = r.right - r.left;
        const int xL = r.left + static_cast<int>(5.0f * (static_cast<float>(W) * 0.005f));
        EXPECT_EQ(xs[static_cast<size_t>(k)], static_cast<int>(10.0 * W / 21 + xL)) << k;
    }
    // The axis is 21 * 600 s = 210 minutes. A fifth of 21 points is 4, or 40 minutes, so the fifth
    // tick after zero reads 200:00. A step cut to 0 values, from 300 s / 600 s, would have given
    // another axis.
    EXPECT_TRUE(HasText(dc.Log(), "200:00")) << "GSR: 21 values of 600 s, a tick every 4";
}

TEST_F(ReviewReport, AHundredTrialsFitTheirBands)
{
    SetProtocol(100);
    // A hundred trials of 1800 s make 180,000 s, the 50:00:00 looked for in the client block.
    for (int t = 0; t < 100; ++t)
        LoadResults(t, { 70, 0, 0, 850, 40, 30, 300, 500, 200, 1000, 1.6f, 60, 40 }, 1800.0f);
    CRecordingDC bars(kLetter300, true);
    CReportPainter painter;
    painter.DrawReviewReport(&bars, kLetterPage, 1);
    // Four charts of 100 numbered bars on 110 steps.
    for (const char* label : { "1", "50", "100" }) {
        // Each of the four charts numbers its bars in bold, so a number must occur at least four
        // times; a scale label may happen to read the same.
        int count = 0;
        for (const DcRecord* t : bars.Log().Find("Text"))
            count += t->text == label && t->weight == FW_BOLD ? 1 : 0;
        EXPECT_GE(count, 4) << label;
    }
    int legend = 0;
    // Legend entries start with a space, as in " 1 - Trial name 1". The legend stops at 12 however
    // many trials there are.
    for (const std::string& t : TextsOf(bars.Log()))
        legend += t.rfind(" ", 0) == 0 && t.find(" - Trial name ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(legend, 12);
    EXPECT_TRUE(HasText(bars.Log(), "50:00:00"));

    CRecordingDC table(kLetter300, true);
    painter.DrawReviewReport(&table, kLetterPage, 5);
    const RECT content = ContentBand(table, kLetterPage, 5);
    int rows = 0, lowest = 0;
    // Names in the table start at the first character, unlike the legend's. Rows that find no room
    // are dropped: some must be drawn, not all 100, and the lowest must end above the content's
    // bottom.
    for (const DcRecord* t : table.Log().Find("Text"))
        if (t->text.rfind("Trial name ", 0) == 0) {
            ++rows;
            lowest = std::max(lowest, t->box.bottom);
        }
    EXPECT_GT(rows, 10);
    EXPECT_LT(rows, 100);
    EXPECT_LT(lowest, content.bottom);
}

TEST_F(ReviewReport, NoTwoTextsOfAPageRunIntoEachOther)
{
    LoadFourTrials();
    theApp.bGsrEnable = 1;
    theApp.bTmpEnable = 1;
    // Letter and A4 differ in width and height, so columns and fonts round differently, and a page
    // that fits one paper need not fit the other.
    for (const DeviceCaps& caps : { kLetter300, A4Printer() })
        for (int p = 1; p <= 5; ++p) {
            CRecordingDC dc(caps, true);
            CReportPainter painter;
            const RECT page { 0, 0, caps.horzRes, caps.vertRes };
            painter.DrawReviewReport(&dc, page, p);
            // Comparing with an empty list, and not just asking for emptiness, makes a failure
            // print the texts that collide.
            EXPECT_EQ(CollidingTexts(dc.Log(), page), std::vector<std::string>()) << caps.horzRes << " page " << p;
        }
}

TEST_F(ReviewReport, TrialTableTextsStayInsideTheContentBoxAndTheirColumns)
{
    // Three trials, of which the last gets a name no column can hold at full size.
    SetProtocol(3);
    SetTrialName(theApp.curProtocol.Trials[2], "A trial name far longer than its column");
    for (int t = 0; t < 3; ++t)
        LoadResults(t, { 70, 4, 91, 1196.1f, 40, 30, 300, 500, 200, 1000, 1.6f, 60, 40 });
    for (const DeviceCaps& caps : { kLetter300, A4Printer() }) {
        CRecordingDC dc(caps, true);
        CReportPainter painter;
        const RECT page { 0, 0, caps.horzRes, caps.vertRes };
        painter.DrawReviewReport(&dc, page, 5);
        const RECT content = ContentBand(dc, page, 5);
        const DcRecord* header = FindText(dc.Log(), "Trial");
        ASSERT_NE(header, nullptr);
        std::vector<const DcRecord*> cells;
        // The table is what lies from the header row down, which leaves out the title and client
        // block. A header and three rows of 14 cells make 56.
        for (const DcRecord* t : dc.Log().Find("Text"))
            if (t->v[1] >= header->v[1] && !t->text.empty())
                cells.push_back(t);
        ASSERT_EQ(cells.size(), 4u * 14u) << "a header and three rows of 14 cells";
        for (const DcRecord* t : cells)
            EXPECT_TRUE(Inside(t->box, content)) << t->text;
        EXPECT_EQ(CollidingTexts(dc.Log(), content), std::vector<std::string>());
        // Each name within the first column, centred in it.
        const int Tw = content.right - content.left;
        // The thirteen value columns share nine tenths of the width in whole pixels, and the first
        // column takes the rest, including what the division leaves over. For a width of 2000:
        // 1800 / 13 = 138, 13 * 138 = 1794, so the first column has 206 pixels, not 200.
        const int first = Tw - 13 * ((Tw - static_cast<int>(0.1f * static_cast<float>(Tw))) / 13);
        for (const char* name : { "Trial name 1", "A trial name far longer than its column" }) {
            const DcRecord* t = FindText(dc.Log(), name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_GE(t->box.left, content.left) << name;
            EXPECT_LE(t->box.right, content.left + first) << name;
        }
        // Only the long name takes a smaller font; "Trial" keeps the table's bold font.
        const DcRecord* hr = FindText(dc.Log(), "HR");
        ASSERT_NE(hr, nullptr);
        EXPECT_EQ(hr->weight, FW_BOLD);
        EXPECT_EQ(header->width, hr->width);
        EXPECT_LT(FindText(dc.Log(), "A trial name far longer than its column")->width, hr->width);
    }
}

// A value that fits its column keeps the table's one bold font, its top at the row's top,
// whatever else its column holds; only a text too wide for its column is written in a
// smaller copy of the font, on the row's baseline. (Each column took the font its widest
// text needed, the header included: the "Tot.Pwr." values came out smaller and higher.)
TEST_F(ReviewReport, OnlyATextTooWideForItsColumnIsWrittenSmallerOnTheRowsBaseline)
{
    SetProtocol(3);
    // One value of the "Tot.Pwr." column is too wide and its neighbours are not, so a font chosen
    // for the whole column would show on 1196.1 and 500.0. A float holds 12345678 exactly, so its
    // text is predictable.
    const float powers[3] = { 1196.1f, 12345678.0f, 500.0f };
    for (int t = 0; t < 3; ++t)
        LoadResults(t, { 70, 4, 91, 800, 40, 30, 300, 500, 200, powers[t], 1.6f, 60, 40 });
    for (const DeviceCaps& caps : { kLetter300, A4Printer() }) {
        SCOPED_TRACE(caps.horzRes);
        const RECT page { 0, 0, caps.horzRes, caps.vertRes };
        // The ascent of the bold font is measured on a context of its own, so that the recording
        // below holds nothing but the report.
        PaintedDC metrics(caps, true);
        metrics.painter.SelectFont(&metrics.dc, 1);
        TEXTMETRIC bold {};
        metrics.dc.GetTextMetrics(&bold);

        CRecordingDC dc(caps, true);
        CReportPainter painter;
        painter.DrawReviewReport(&dc, page, 5);
        const DcRecord* hr = FindText(dc.Log(), "HR");
        ASSERT_NE(hr, nullptr);
        EXPECT_EQ(hr->weight, FW_BOLD);
        const int rowTop = hr->box.top;
        // The header and the three rows, one line step apart, each on one baseline.
        std::vector<const DcRecord*> smaller;
        for (int row = 0; row < 4; ++row) {
            // The record's width serves as the line step. The header stands at step 0 and the rows
            // at steps 2, 3 and 4, with one step free under the header: for a step of 40, at 0,
            // 80, 120 and 160.
            const int top = rowTop + (row == 0 ? 0 : (row + 1) * hr->width);
            int cells = 0;
            for (const DcRecord* t : dc.Log().Find("Text")) {
                // The texts are written on the baseline, so v[1] is the row's top plus the bold
                // font's ascent. A smaller text shares this y while its box starts lower, which is
                // why a row is gathered by baseline and not by the top of the box.
                if (t->text.empty() || t->v[1] != top + bold.tmAscent)
                    continue;
                ++cells;
                EXPECT_EQ(t->style & TA_BASELINE, TA_BASELINE) << t->text;
                // The width tells the full font from a smaller copy. A cell at full size must
                // begin at the row's top.
                if (t->width == hr->width) {
                    EXPECT_EQ(t->weight, FW_BOLD) << t->text;
                    EXPECT_EQ(t->box.top, top) << t->text;
                } else {
                    EXPECT_LT(t->width, hr->width) << t->text;
                    EXPECT_EQ(t->weight, FW_BOLD) << t->text << ": a smaller copy of the table's font";
                    smaller.push_back(t);
                }
            }
            // All 14 cells must be found on the baseline; one written higher or lower would be
            // missing from the count.
            EXPECT_EQ(cells, 14) << "row " << row;
        }
        // The trial names are wider than the first column and "Tot.Pwr." than its own; of the
        // values only the one.
        std::vector<std::string> small;
        for (const DcRecord* t : smaller)
            small.push_back(t->text);
        // Sorting makes the comparison independent of the order in which the cells were drawn.
        std::sort(small.begin(), small.end());
        EXPECT_EQ(small,
            (std::vector<std::string> { "12345678.0", "Tot.Pwr.", "Trial name 1", "Trial name 2", "Trial name 3" }));
        // 1196.1 and 500.0 share the column with the wide value and must keep the full size.
        for (const char* value : { "1196.1", "500.0", "70.0", "HR" }) {
            const DcRecord* t = FindText(dc.Log(), value);
            ASSERT_NE(t, nullptr) << value;
            EXPECT_EQ(t->width, hr->width) << value;
        }
        EXPECT_EQ(CollidingTexts(dc.Log(), ContentBand(dc, page, 5)), std::vector<std::string>());
    }
}

TEST_F(ReviewReport, ResultsThatAreNoNumbersDrawNothing)
{
    SetProtocol(2);
    const float nan = std::nanf("");
    // Trial 1: SDNN no number, LF/HF negative (no logarithm); trial 2 normal.
    LoadResults(0, { 70, 0, 0, 850, nan, 30, 300, 500, 200, 1000, -1.5f, 60, 40 });
    LoadResults(1, { 72, 0, 0, 830, 45, 32, 310, 480, 210, 990, 1.5f, 58, 42 });
    theApp.bShowLn = 1;
    CRecordingDC dc(kLetter300, true);
    CReportPainter painter;
    painter.DrawReviewReport(&dc, kLetterPage, 1);
    // Bars 1 and 2 in Mean NN and RMS-SD; only bar 2 in SDNN and LF/HF.
    int ones = 0, twos = 0;
    // The numbers under the bars are bold. Trial 1 has a bar in two of the four charts, trial 2 in
    // all of them.
    for (const DcRecord* t : dc.Log().Find("Text")) {
        ones += t->text == "1" && t->weight == FW_BOLD ? 1 : 0;
        twos += t->text == "2" && t->weight == FW_BOLD ? 1 : 0;
    }
    EXPECT_EQ(ones, 2);
    EXPECT_EQ(twos, 4);

    CRecordingDC table(kLetter300, true);
    painter.DrawReviewReport(&table, kLetterPage, 5);
    const DcRecord* first = FindText(table.Log(), "Trial name 1");
    const DcRecord* second = FindText(table.Log(), "Trial name 2");
    ASSERT_TRUE(first && second);
    std::vector<std::string> cellsFirst, cellsSecond;
    // The cells of a row share one y, so a row is collected by comparing it with that of the
    // trial's name.
    for (const DcRecord* t : table.Log().Find("Text")) {
        if (t->v[1] == first->v[1])
            cellsFirst.push_back(t->text);
        if (t->v[1] == second->v[1])
            cellsSecond.push_back(t->text);
    }
    ASSERT_EQ(cellsSecond.size(), 14u);
    ASSERT_EQ(cellsFirst.size(), 14u);
    // The cells run name, HR, IBI, SDNN, so SDNN is number 3. The negative LF/HF is still a number
    // and is written as such: it loses its bar, but it is not a dash in the table.
    EXPECT_EQ(cellsFirst[3], "-") << "the SDNN cell";
    EXPECT_EQ(std::count(cellsFirst.begin(), cellsFirst.end(), "-"), 1);
    EXPECT_EQ(std::count(cellsSecond.begin(), cellsSecond.end(), "-"), 0);
}

TEST_F(ReviewReport, ATrialWhoseResultsWereNotComputedReadsDashesInTheTable)
{
    // Trial 2 has nine beats: too short a series for the analysis.
    SetProtocol(3);
    LoadTrial(0, 300, 70.0f);
    LoadTrial(1, 8, 70.0f);
    // The case depends on the series being too short; if the analysis took it after all, the
    // dashes below would prove nothing.
    ASSERT_FALSE(theApp.SessionData->HasResults(1));
    CRecordingDC table(kLetter300, true);
    CReportPainter painter;
    painter.DrawReviewReport(&table, kLetterPage, 5);
    // Returns the row's cells without the name, 13 with all channels. If the name is not found,
    // the failure is recorded and the list stays empty, as the null pointer is tested before use.
    const auto row = [&](const char* name) {
        std::vector<std::string> cells;
        const DcRecord* first = FindText(table.Log(), name);
        EXPECT_NE(first, nullptr) << name;
        for (const DcRecord* t : table.Log().Find("Text"))
            if (first && t->v[1] == first->v[1] && t->text != name)
                cells.push_back(t->text);
        return cells;
    };
    // Three states have to stay apart: a trial with results shows numbers, one stored without
    // results shows dashes, and one that was never stored shows zeros.
    EXPECT_EQ(row("Trial name 2"), std::vector<std::string>(13, "-"));
    const std::vector<std::string> plain = row("Trial name 1");
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "-"), 0);
    // A trial the session lacks reads 0.
    EXPECT_EQ(row("Trial name 3"), std::vector<std::string>(13, " 0.0"));
}

TEST_F(ReviewReport, ScreenModesByPixels)
{
    LoadFourTrials();
    // A letter page at 150 dpi.
    const DeviceCaps caps = DeviceCaps::Display(1275, 1650, 150);
    const RECT page { 0, 0, 1275, 1650 };
    theApp.clrPlot = 0xFFFFC0;
    for (int color : { 0, 1 }) {
        theApp.bColorPrint = color;
        QImage image = ReportImage(1275, 1650);
        {
            CImageDC dc(image, caps);
            CReportPainter painter;
            painter.DrawReviewReport(&dc, page, 3);
        }
        SaveRendered(image, color ? "review-page3-screen-color" : "review-page3-screen");
        // This context is not drawn on; it gives the pixels per centimetre from which the report's
        // rectangles are worked out.
        CImageDC probe(image, caps);
        const RECT inner = InnerRect(probe, page);
        // Three pixels inside the corner lies clear of the frame's line and shows the background
        // alone.
        EXPECT_EQ(PixelAt(image, inner.left + 3, inner.top + 3), theApp.clrBackground) << color;
        // The LF Norm chart box: plain, or shaded from the bottom.
        const RECT box = ChartBox(probe, page, 3, 0.05f, 0.45f, 0.05f, 0.45f);
        // Two points of the box are compared, one near the top and one near the bottom. The
        // shading starts from clrPlot at the bottom, so in colour just the upper point differs;
        // without colour both are clrPlot.
        const COLORREF near = PixelAt(image, box.right - 4, box.top + 3);
        EXPECT_EQ(PixelAt(image, box.right - 4, box.bottom - 3), theApp.clrPlot) << color;
        if (color)
            EXPECT_NE(near, theApp.clrPlot);
        else
            EXPECT_EQ(near, theApp.clrPlot);
        // The diagram: white with dashed limits, or the colour zones.
        RECT d;
        CReportPainter::SubRect(ContentBand(probe, page, 3), &d, 0.05f, 0.95f, 0.52f, 0.92f);
        const int W = d.right - d.left, H = d.bottom - d.top;
        // Inside the normal ranges (ln LF 5.9 to 8, ln HF 3.8 to 7), away from the trials.
        const int xMid = *CReportPainter::ValueToPixel(7.8f, W, d.left, -12.0f, 0.0f);
        const int yMid = *CReportPainter::ValueToPixel(4.0f, H, d.top, 12.0f, 0.0f);
        const int yHfHigh = *CReportPainter::ValueToPixel(7.0f, H, d.top, 12.0f, 0.0f);
        const COLORREF centre = PixelAt(image, xMid, yMid);
        const COLORREF corner = PixelAt(image, d.right - 3, d.top + 3);
        if (color) {
            EXPECT_EQ(GetBValue(centre), 0) << "green inside the normal ranges";
            EXPECT_GT(GetGValue(centre), 128);
            EXPECT_EQ(GetRValue(corner), 255) << "red far outside";
            EXPECT_EQ(GetBValue(corner), 0);
        } else {
            EXPECT_EQ(centre, 0xFFFFFFu);
            EXPECT_EQ(corner, 0xFFFFFFu);
            // 59 pixels are looked at along the limit. A solid line would blacken all of them and
            // an empty one none, so a count above 20 and below 59 shows dashes.
            int black = 0;
            for (int x = d.left + 1; x < d.left + 60; ++x)
                black += PixelAt(image, x, yHfHigh) == 0 ? 1 : 0;
            EXPECT_GT(black, 20) << "a dashed line at HF 7.0";
            EXPECT_LT(black, 59);
        }
    }
}

TEST_F(ReviewReport, PrinterModesAndTheColoursPutBack)
{
    LoadFourTrials();
    theApp.clrPlot = 0xFFFFC0;
    // Printing without colour draws in white, but the colours in theApp must be the same
    // afterwards, since the screens use them too. They are kept here and compared after each page.
    const COLORREF background = theApp.clrBackground, plot = theApp.clrPlot;
    for (int color : { 1, 0 }) {
        theApp.bColorPrint = color;
        for (int page = 1; page <= 5; ++page) {
            CRecordingDC dc(kLetter300, true);
            CReportPainter painter;
            painter.DrawReviewReport(&dc, kLetterPage, page);
            const auto rects = dc.Log().Find("Rectangle");
            ASSERT_FALSE(rects.empty());
            // The page frame, and a chart box of the page.
            EXPECT_EQ(rects[0]->fill, color ? background : 0xFFFFFFu) << page;
            if (page <= 4) {
                // Page 4 stacks three wide charts, the first from 0.04 to 0.32 of the height;
                // pages 1 to 3 have their first chart in the upper left quarter. Page 5 holds the
                // table and has no box to look for.
                const float top = page == 4 ? 0.04f : 0.05f;
                const float bottom = page == 4 ? 0.32f : 0.45f;
                const float right = page == 4 ? 0.92f : 0.45f;
                const RECT box = ChartBox(dc, kLetterPage, page, top, bottom, 0.05f, right);
                bool found = false;
                for (const DcRecord* r : rects)
                    found = found || (r->box == box && r->fill == (color ? plot : 0xFFFFFFu));
                EXPECT_TRUE(found) << page;
            }
            // Plain on paper: no shaded rows.
            EXPECT_TRUE(dc.Log().Find("Fill").size() < 10u) << page;
            EXPECT_EQ(theApp.clrBackground, background);
            EXPECT_EQ(theApp.clrPlot, plot);
            // The painter is declared after the context and so is destroyed before it. By then the
            // context must have its default font back and not one of the painter's.
            EXPECT_EQ(dc.GetCurrentFont().Log().lfFaceName, dc.DefaultFont().Log().lfFaceName);
        }
    }
    // A page number outside 1 to 5 draws nothing and changes nothing.
    CRecordingDC dc(kLetter300, true);
    CReportPainter painter;
    painter.DrawReviewReport(&dc, kLetterPage, 6);
    painter.DrawReviewReport(&dc, kLetterPage, 0);
    EXPECT_TRUE(dc.Log().records.empty());
}

TEST_F(ReviewReport, FivePagesToOnePdf)
{
    LoadFourTrials();
    theApp.bColorPrint = 1;
    // Marker colours that no colour zone has.
    theApp.clrTrial[0] = 0xFF0000;
    // In a COLORREF blue is the highest byte, so these three are blue, magenta and cyan. All have
    // full blue, which the green to red zones lack, and red and green tell the trials apart. Trial
    // 3 is missing and needs no colour.
    theApp.clrTrial[1] = 0xFF00FF;
    theApp.clrTrial[3] = 0xFFFF00;
    const std::string pdf = folder->File("review.pdf");
    // Worked out from the printer's context while it exists, and used after the file is closed to
    // find points in the picture.
    RECT diagram {};
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        SetLetterPage(writer);
        CPrinterDC dc(writer);
        ASSERT_GE(dc.StartDoc("ZEL Document"), 0);
        const RECT page { 0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES) };
        CReportPainter::SubRect(ContentBand(dc, page, 3), &diagram, 0.05f, 0.95f, 0.52f, 0.92f);
        // Every page has its own painter, so each creates its fonts afresh, and StartPage and
        // EndPage enclose the drawing.
        for (int p = 1; p <= 5; ++p) {
            dc.StartPage();
            CReportPainter painter;
            painter.DrawReviewReport(&dc, page, p);
            dc.EndPage();
        }
        dc.EndDoc();
    }
    EXPECT_EQ(PdfPages(pdf), 5);
    // The block above has ended, so the writer is finished with the file before the tools read it.
    // The text is read back from the PDF, which shows that it was stored as text and not as a
    // picture.
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    for (const char* part :
        { "ZEL Review Report", "Ada", "Lovelace", "Date:", "Duration:", "Trial:", "1 - Trial name 1",
            "4 - Trial name 4", "Autonomic Balance Diagram", "HR", "IBI", "SDNN", "RMS", "HF", "LF", "VLF", "Tot.Pwr.",
            "LF/HF", "LF(N)", "HF(N)", "GSR", "TMP", "00:00", "Mean NN [ms]", "LF Norm [n.u.]" })
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("3 - Trial name 3"), std::string::npos) << "the missing trial has no legend entry";
    Shell("cp '" + pdf + "' '" ZEL_RENDER_DIR "/review-report.pdf'");

    // Page 3 as a picture of 100 dpi.
    const std::string png = std::string(ZEL_RENDER_DIR) + "/review-page3";
    // Just page 3 is converted. With -singlefile the tool adds ".png" to the name but no page
    // number, so the image is found under png + ".png".
    Shell("pdftoppm -f 3 -l 3 -r 100 -singlefile -png '" + pdf + "' '" + png + "'");
    QImage image(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(image.isNull());
    // The diagram's rectangle is in printer pixels of 300 dpi and the picture has 100, so a point
    // at 900 is found at 300.
    const double k = 100.0 / 300.0;
    // Turns a pair of logarithms into a pixel of the picture: 12 ln units cover the diagram, LF
    // from the left and HF from the bottom, and the result is scaled by k last.
    const auto at = [&](float lnLf, float lnHf) {
        const int x = diagram.left + static_cast<int>(lnLf * static_cast<float>(diagram.right - diagram.left) / 12.0f);
        const int y
            = diagram.bottom - static_cast<int>(lnHf * static_cast<float>(diagram.bottom - diagram.top) / 12.0f);
        return PixelAt(image, static_cast<int>(x * k), static_cast<int>(y * k));
    };
    // Zones: green within the normal ranges (ln LF 5.9 to 8, ln HF 3.8 to 7), red far out.
    const COLORREF inside = at(7.8f, 4.0f), outside = at(11.8f, 11.8f);
    // The limits leave some room, since the colours have passed through the PDF and a picture of
    // lower resolution.
    EXPECT_LT(GetBValue(inside), 40);
    EXPECT_GT(GetGValue(inside), 128);
    EXPECT_GT(GetRValue(outside), 200);
    EXPECT_LT(GetBValue(outside), 40);
    // Each trial's marker in its colour at its ln LF and ln HF.
    for (int t : { 0, 1, 3 }) {
        const float lf = std::log(theApp.SessionData->GetParam(PARAM_LF, t));
        const float hf = std::log(theApp.SessionData->GetParam(PARAM_HF, t));
        const COLORREF marker = at(lf, hf);
        // High blue shows that a marker was hit and not a zone. Red and green are then compared as
        // above or below 128, which is enough to tell the three colours apart.
        EXPECT_GT(GetBValue(marker), 200) << t;
        EXPECT_EQ(GetRValue(marker) > 128, GetRValue(theApp.clrTrial[t]) > 128) << t;
        EXPECT_EQ(GetGValue(marker) > 128, GetGValue(theApp.clrTrial[t]) > 128) << t;
    }
}
