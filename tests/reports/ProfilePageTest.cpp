// The profile-test page on the recording target: its printer fonts and text boxes, the
// frame, header block and section rectangles of an A4 page, the rows of its two tables,
// the result each page appends, and three pages printed into a PDF.
#include "ReportFixture.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/TrialNotes.h"
#include "platform/gui/FontMap.h"
#include "reports/WndPrintResult.h"

#include <QImage>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A context font whose metrics are that cell height and average width, as a printer may
// hold: the nearest description that the font mapper gives those metrics.
CFont ContextFontOf(int height, int width)
{
    // Tries face by face, each with 5 height and 13 width offsets around the wanted cell, and
    // returns the first description whose resolved metrics match exactly. The search is needed
    // because the metrics of the font the mapper picks need not equal the height and width asked
    // for.
    for (const char* face : { "Courier New", "Arial", "Times New Roman" })
        for (int dh : { 0, 1, -1, 2, -2 })
            for (int dw : { 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, 6, 7, 8 }) {
                LOGFONT lf;
                lf.lfFaceName = face;
                lf.lfHeight = height + dh;
                lf.lfWidth = width + dw;
                CFont f;
                f.CreateFontIndirect(&lf);
                const TEXTMETRIC& tm = f.Resolved().metrics;
                if (tm.tmHeight == height && tm.tmAveCharWidth == width)
                    return f;
            }
    // Without a match the caller gets a default font. The case that uses it reads the metrics back
    // from its context and asserts them, so a failed search stops there and not at a confusing
    // font size later.
    return {};
}

// Gives each test a database file in the test's own folder with one stored client, so that a page
// can look its client up by id.
class ProfilePage : public ReportTest {
protected:
    // The base set-up runs first, as the folder and the current client are used right after it.
    // The assertions are fatal: if the database does not open or the client gets no id, the test
    // body does not run.
    void SetUp() override
    {
        ReportTest::SetUp();
        CFFDbase& database = theApp.Database.Create();
        database.SetPath(folder->File("zel.mdb"));
        ASSERT_TRUE(database.Open());
        // The notes receive a plain pointer to the database, so TearDown has to take it back
        // before the database goes.
        theApp.TrialNotes->UseDatabase(&database);
        CClientRecord c = theApp.curClient;
        nClient = database.AddClient(0, &c);
        ASSERT_GT(nClient, 0);
    }
    void TearDown() override
    {
        // Detaches the notes before the database they point to is destroyed; the other way round
        // they would hold a dangling pointer for a moment. The base part is torn down last, the
        // reverse of SetUp.
        theApp.TrialNotes->UseDatabase(nullptr);
        theApp.Database.reset();
        ReportTest::TearDown();
    }

    // The id AddClient returned, above 0 once SetUp has passed. A test that needs an unknown
    // client adds to it.
    int nClient = 0;
};

} // namespace

TEST_F(ProfilePage, PrinterFontsFollowTheContextsFontAndBoxesBlankOrFrameTheirRectangle)
{
    // H and W are the height and width of the context's font, the rest the sizes expected of fonts
    // 2 and 4. They fit factors of 0.66 and 1.33 with the fraction cut: a width of 60 gives 39 and
    // 79, where exact thirds would give 40 and 80.
    struct Case {
        int H, W;
        int smallH, smallW, largeH, largeW;
    };
    for (const Case& c : { Case { 50, 25, 33, 16, 66, 33 }, Case { 100, 60, 66, 39, 133, 79 } }) {
        CRecordingDC dc(A4Printer(), true);
        dc.SelectObject(ContextFontOf(c.H, c.W));
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        // Makes sure the context really holds the wanted metrics; the expected sizes below mean
        // nothing for another font.
        ASSERT_EQ(tm.tmHeight, c.H);
        ASSERT_EQ(tm.tmAveCharWidth, c.W);
        CPrintCommon common;
        common.CreateFonts(&dc);
        const auto size = [&](int i) {
            const LOGFONT& lf = common.pFont[i].Log();
            return std::pair { lf.lfHeight, lf.lfWidth };
        };
        // Fonts 0, 1 and 3 keep the context's size and differ in weight or direction, which the
        // loop below checks.
        EXPECT_EQ(size(0), std::pair(c.H, c.W));
        EXPECT_EQ(size(1), std::pair(c.H, c.W));
        EXPECT_EQ(size(2), std::pair(c.smallH, c.smallW));
        EXPECT_EQ(size(3), std::pair(c.H, c.W));
        EXPECT_EQ(size(4), std::pair(c.largeH, c.largeW));
        for (int i = 0; i < 5; ++i) {
            const LOGFONT& lf = common.pFont[i].Log();
            EXPECT_EQ(lf.lfFaceName, "Courier New") << i;
            EXPECT_EQ(lf.lfWeight, i == 1 || i == 4 ? 700 : 400) << i;
            // Escapement counts tenths of a degree, so 900 is a quarter turn: font 3 is the one
            // for upright axis titles.
            EXPECT_EQ(lf.lfEscapement, i == 3 ? 900 : 0) << i;
        }
    }

    // Even on a screen the printout takes the printer rows.
    CRecordingDC screen;
    CPrintCommon onScreen;
    onScreen.CreateFonts(&screen);
    EXPECT_EQ(onScreen.pFont[0].Log().lfFaceName, "Courier New");

    CRecordingDC dc(A4Printer(), true);
    const CFont before = dc.GetCurrentFont();
    CPrintCommon common;
    common.CreateFonts(&dc);
    // Any index beyond 1 to 4 is font 0; a second selection keeps the first one's
    // displaced font.
    common.SelectFont(&dc, 7);
    EXPECT_EQ(dc.GetCurrentFont().Log().lfHeight, common.pFont[0].Log().lfHeight);
    // Font 1 has the same height as font 0, so only the normal weight tells that index 7 did not
    // end at the bold one.
    EXPECT_EQ(dc.GetCurrentFont().Log().lfWeight, 400);
    common.SelectFont(&dc, 4);
    EXPECT_EQ(dc.GetCurrentFont().Log().lfHeight, common.pFont[4].Log().lfHeight);
    ASSERT_TRUE(common.bOldFont);
    // The kept font must still be the context's own. Had the second selection stored what it
    // displaced, this would be font 0, and RestoreFont would leave the context with a font of the
    // printout.
    EXPECT_EQ(common.pOldFont.Log().lfFaceName, before.Log().lfFaceName);
    EXPECT_EQ(common.pOldFont.Log().lfHeight, before.Log().lfHeight);
    common.RestoreFont(&dc);
    EXPECT_FALSE(common.bOldFont);
    EXPECT_EQ(dc.GetCurrentFont().Log().lfFaceName, before.Log().lfFaceName);

    // A framed box keeps the context's black pen; an unframed one draws in white. Neither
    // brings a brush of its own; the pen comes back, the font stays.
    dc.Log().Clear();
    // The two calls differ in their text inset, 5 and 7, and in the last two flags, so that each
    // box can be told from the other in the log.
    common.DrawTextBox(&dc, 10, 20, 300, 80, 5, "framed", 0x25, 1, 1);
    common.DrawTextBox(&dc, 10, 100, 300, 160, 7, "plain", 0x24, 0, 0);
    const std::vector<const DcRecord*> boxes = dc.Log().Find("Rectangle");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->v, (std::vector<int> { 10, 20, 300, 80 }));
    EXPECT_EQ(boxes[0]->color, 0x000000u);
    EXPECT_EQ(boxes[1]->color, 0xFFFFFFu);
    for (const DcRecord* b : boxes)
        EXPECT_EQ(b->fill, dc.GetCurrentBrush().Color());
    const std::vector<const DcRecord*> texts = dc.Log().Find("DrawText");
    ASSERT_EQ(texts.size(), 2u);
    // The text starts at the box's left edge plus the inset: 10 + 5 = 15 here, 10 + 7 = 17 for the
    // second box.
    EXPECT_EQ(texts[0]->v[0], 15);
    EXPECT_EQ(texts[0]->style, 0x25);
    EXPECT_EQ(texts[1]->v[0], 17);
    EXPECT_EQ(texts[1]->style, 0x24);
    EXPECT_EQ(dc.GetCurrentPen().Color(), 0x000000u);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.GetCurrentFont().Log().lfHeight, common.pFont[0].Log().lfHeight);
}

TEST_F(ProfilePage, AnA4PageHasItsFrameHeaderAndSectionsWhereTheRowsPutThem)
{
    StoreTrial(0);
    CRecordingDC dc(A4Printer(), true);
    const CFont before = dc.GetCurrentFont();
    std::vector<ProfileResultRecord> results;
    CWndPrintResult page(nClient, 9);
    // The page appends through this pointer to a vector the test owns, which has to outlive the
    // Print call. The pointer is null until it is set.
    page.pResults = &results;
    page.Print(&dc, 1);
    const DcLog& log = dc.Log();
    // The page ends with the font it started with.
    EXPECT_EQ(dc.GetCurrentFont().Log().lfFaceName, before.Log().lfFaceName);
    EXPECT_EQ(dc.GetCurrentFont().Log().lfHeight, before.Log().lfHeight);
    EXPECT_FALSE(page.bOldFont);
    // Fatal because the rectangles below are built from this row height: a title bar is 150 dots
    // or one and a half rows, a table 900 dots or nine rows. With another font height each of them
    // would fail without saying why.
    ASSERT_EQ(page.nTextHeight, 100);
    // The resolution is counted in whole dots per millimetre: 600 / 25.4 is 23.6, cut to 23, and
    // ten of these make a centimetre. The border therefore stands at 230 and the frame one
    // millimetre further in, at 253.
    EXPECT_EQ(page.nPixPerCmX, 230);
    EXPECT_EQ(page.nPixPerCmY, 230);
    EXPECT_EQ(page.nPage, 1);
    EXPECT_EQ(page.nSessionId, 9);

    // Border and frame 1 mm apart, then title, tables, chart band and lower band.
    const std::pair<RECT, const char*> rects[] = {
        { { 230, 230, 4730, 6556 }, "border" },
        { { 253, 253, 4707, 6533 }, "frame" },
        { { 253, 253, 4707, 403 }, "title" },
        { { 253, 953, 2480, 1103 }, "time title" },
        { { 2480, 953, 4707, 1103 }, "frequency title" },
        { { 253, 1103, 2480, 2003 }, "time table" },
        { { 2480, 1103, 4707, 2003 }, "frequency table" },
        { { 253, 2003, 3223, 2153 }, "tachogram title" },
        { { 3223, 2003, 4707, 2153 }, "spectrum title" },
        { { 253, 2153, 3223, 4042 }, "tachogram" },
        { { 3223, 2153, 4707, 4042 }, "spectrum" },
        { { 3223, 4042, 4707, 4192 }, "balance title" },
        { { 3223, 4192, 4707, 6188 }, "balance" },
        { { 253, 4042, 3223, 4192 }, "summary title" },
    };
    // The frame is 4454 dots wide. The tables meet at its middle, 253 + 2227 = 2480. The right
    // chart column has a third, cut to 1484, which leaves 2970 for the left one and puts their
    // common edge at 3223.
    for (const auto& [r, what] : rects)
        EXPECT_TRUE(HasRectangle(log, r)) << what;
    const DcRecord* title = FindDrawn(log, "ZEL Profile Test");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->v, (std::vector<int> { 253, 253, 4707, 403 }));
    EXPECT_EQ(title->style, 0x25);
    // In a text's record the width field holds the height of its font, so this shows that the
    // title is set in font 4.
    EXPECT_EQ(title->width, page.pFont[4].Log().lfHeight);
    // The five groups side by side across the left two thirds: w = 2970.
    const int groupEdges[] = { 253, 253 + 330, 253 + 990, 253 + 1980, 253 + 2475, 3223 };
    // The groups are 330, 660, 990, 495 and 495 dots wide, that is 1/9, 2/9, 3/9, 1/6 and 1/6 of
    // the 2970. The last edge is the chart column's own, so no gap is left beside the balance
    // diagram.
    for (int g = 0; g < 5; ++g)
        EXPECT_TRUE(HasRectangle(log, RECT { groupEdges[g], 4192, groupEdges[g + 1], 6188 })) << "group " << g;
    // The test note and its two lines a third of the strip apart.
    const DcRecord* note = FindDrawn(log, "Test note: ");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->v, (std::vector<int> { 276, 6188 }));
    // The writing lines begin where the note's caption ends, so its drawn width is needed to place
    // them. They stop a millimetre before the frame, at 4707 - 23 = 4684. The strip is 6533 - 6188
    // = 345 dots high, which gives the steps of 115.
    const int wn = note->box.right - note->box.left;
    int lines = 0;
    for (const DcRecord* l : log.Find("Line"))
        if (l->v == std::vector<int> { 276 + wn, 6188 + 115, 4684, 6188 + 115 }
            || l->v == std::vector<int> { 276 + wn, 6188 + 230, 4684, 6188 + 230 })
            ++lines;
    EXPECT_EQ(lines, 2);

    // The block: labels in font 0, values in font 1, the second column from the middle.
    dc.SelectObject(page.pFont[0]);
    // Print has put the old font back, so font 0 has to be selected again before the label is
    // measured. This one width sets the value column of both halves; on the left there are another
    // 115 dots between label and value, on the right none.
    const int Wd = dc.GetTextExtent("Date of Birth: ").cx;
    const CReportLine& line = page.reportView.Lines.at(0);
    const struct {
        const char* text;
        std::string value;
        int x, valueX, row;
    } block[] = {
        { "Name:", "Ada Lovelace", 253 + 115, 253 + 230 + Wd, 2 },
        { "Date:", line.strDate, 253 + 115, 253 + 230 + Wd, 3 },
        { "Sex:", "Female", 253 + 115, 253 + 230 + Wd, 4 },
        { "Date of Birth:", line.strBirthday, 253 + 115, 253 + 230 + Wd, 5 },
        { "Time:", line.strTime, 2480 + 115, 2480 + 115 + Wd, 3 },
        { "Duration:", "05:00", 2480 + 115, 2480 + 115 + Wd, 4 },
    };
    // Row r starts at 253 + r * 100, so the name in row 2 is at 453. The weights tell the two
    // fonts apart, as fonts 0 and 1 share their size.
    for (const auto& b : block) {
        const DcRecord* label = FindDrawn(log, b.text);
        ASSERT_NE(label, nullptr) << b.text;
        EXPECT_EQ(label->v, (std::vector<int> { b.x, 253 + b.row * 100 })) << b.text;
        EXPECT_EQ(label->weight, 400) << b.text;
        const DcRecord* value = FindDrawn(log, b.value);
        ASSERT_NE(value, nullptr) << b.value;
        EXPECT_EQ(value->v, (std::vector<int> { b.valueX, 253 + b.row * 100 })) << b.value;
        EXPECT_EQ(value->weight, 700) << b.value;
    }
    // The block was compared with the line's own texts, which would agree even if both were wrong.
    // This fixed text pins the format, with two digits each for the first two parts.
    EXPECT_EQ(line.strDate, "03/05/2024");

    // The page appended its result.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].strName, "Ada Lovelace");
    EXPECT_EQ(results[0].strDate, "03/05/2024");
    EXPECT_EQ(results[0].Values, line.Values);
    // Equality with the line would also hold for zeros, so one value has to show that the analysis
    // had run.
    EXPECT_GT(results[0].Values[RV_HR], 60.0f);
    EXPECT_EQ(page.arrTachogram.GetSize(), line.Tachogram.GetSize());
}

TEST_F(ProfilePage, AClientNotStoredAndAProtocolWithoutTrialsPrintBlanks)
{
    StoreTrial(0);
    // An unknown client: its name is a single blank.
    {
        CRecordingDC dc(A4Printer(), true);
        std::vector<ProfileResultRecord> results;
        CWndPrintResult page(nClient + 5, 0);
        page.pResults = &results;
        page.Print(&dc, 1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].strName, " ");
        const DcRecord* name = FindDrawn(dc.Log(), " ");
        // The blank has to stand in the name's row: 253 + 2 * 100 = 453.
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->v[1], 453);
    }
    // No collection: the page draws and appends nothing.
    {
        CRecordingDC dc(A4Printer(), true);
        CWndPrintResult page(nClient, 0);
        EXPECT_EQ(page.pResults, nullptr);
        page.Print(&dc, 1);
        EXPECT_NE(FindDrawn(dc.Log(), "ZEL Profile Test"), nullptr);
    }
    // No trial definition, so no line 0: empty texts, zero values, no curve; frames,
    // scales and titles are there.
    SetProtocol(0);
    CRecordingDC dc(A4Printer(), true);
    std::vector<ProfileResultRecord> results;
    CWndPrintResult page(nClient, 0);
    page.pResults = &results;
    page.Print(&dc, 1);
    EXPECT_TRUE(page.reportView.Lines.empty());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].strDate, "");
    EXPECT_EQ(results[0].Values, ReportValues {});
    for (const char* text : { "Summary", "Power Spectrum", "BPM", "PSD (ms2/Hz)", "LF/HF Ratio", "Test note: " })
        EXPECT_NE(FindDrawn(dc.Log(), text), nullptr) << text;
    // No results, so no dominance to name.
    EXPECT_EQ(FindDrawn(dc.Log(), "HF Dominance"), nullptr);
    EXPECT_EQ(FindDrawn(dc.Log(), "LF Dominance"), nullptr);
    EXPECT_EQ(page.arrTachogram.GetSize(), 0);
    // No results: a dash for every number of the tables.
    EXPECT_NE(FindDrawn(dc.Log(), "-"), nullptr);
    // The logarithm of a zero power is minus infinity, which must reach the page as a dash and not
    // as printed text.
    EXPECT_EQ(FindDrawn(dc.Log(), "-inf"), nullptr);
}

TEST_F(ProfilePage, TheTablesGivePowersInMs2PerHzWithLogarithmsAndNoReferences)
{
    // Row counts from the header at 0. The record is padded to five characters with one decimal,
    // so 2 reads "  2.0"; the logarithm has one decimal and no padding, so ln 1500 = 7.313 reads
    // "7.3". A power of 0 keeps its record and loses its logarithm, a NaN loses both.
    struct Case {
        int index;
        float value;
        int row;
        std::string record, ln;
    };
    const Case cases[] = {
        { RV_LF_HF, 2.0f, 7, "  2.0", "0.7" },
        { RV_LF_HF, 0.5f, 7, "  0.5", "-0.7" },
        { RV_TOTAL_POWER, 1500.0f, 1, "1500.0", "7.3" },
        { RV_VLF, 0.0f, 2, "  0.0", "-" },
        { RV_LF, std::numeric_limits<float>::quiet_NaN(), 3, "-", "-" },
        { RV_HF, 20.0f, 4, " 20.0", "3.0" },
    };
    for (const Case& c : cases) {
        ReportValues v {};
        // The other powers get 1, whose logarithm is 0, so they stay finite. The case's own value
        // has to be written after them, or it would be overwritten.
        v[RV_TOTAL_POWER] = v[RV_VLF] = v[RV_LF] = v[RV_HF] = 1.0f;
        v[static_cast<size_t>(c.index)] = c.value;
        const std::vector<ReportTableRow> rows = FrequencyDomainRows(v, ReportNorms {}, true, true);
        ASSERT_EQ(rows.size(), 8u);
        const std::vector<std::string> cells = SplitTableRow(rows[static_cast<size_t>(c.row)]);
        ASSERT_EQ(cells.size(), 4u);
        // The ratio in row 7 has no unit, and its cell holds a single blank instead of being
        // empty.
        EXPECT_EQ(cells[1], c.row == 7 ? " " : "ms2/Hz") << c.record;
        EXPECT_EQ(cells[2], c.record);
        EXPECT_EQ(cells[3], c.ln) << c.record;
    }

    // On the page, for old-format rows and a client with valid norms alike: the rows
    // without references, ms2/Hz.
    UseNormLibrary();
    CReportView report;
    report.LoadNormRanges();
    // Without valid norms the page would have no references to leave out, and the searches below
    // would pass for the wrong reason.
    ASSERT_TRUE(report.bNormValid) << "the report would show references";
    theApp.bNewFormatRow = 0;
    LoadTrial(0);
    CRecordingDC dc(A4Printer(), true);
    CWndPrintResult page(nClient, 0);
    page.Print(&dc, 1);
    const std::vector<std::string> texts = TextsOf(dc.Log());
    // The last check compares the whole text, so "ms2/Hz" passes while a bare "ms2" does not.
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find('*'), std::string::npos) << t;
        EXPECT_EQ(t.find("Ref."), std::string::npos) << t;
        EXPECT_EQ(t.find("<!>"), std::string::npos) << t;
        EXPECT_NE(t, "ms2") << "every power in ms2/Hz";
    }
    const ReportValues& v = page.reportView.Lines[0].Values;
    // The expected cells come from the same row functions the page's tables are made of, so the
    // comparison tests which rows are drawn and in what order. Their wording is pinned by the
    // fixed header text further down.
    const std::vector<ReportTableRow> time = TimeDomainRows(v, ReportNorms {});
    const std::vector<ReportTableRow> frequency = FrequencyDomainRows(v, ReportNorms {}, true, true);
    // Every cell once, column by column, in the order of the two tables.
    std::vector<std::string> cells;
    for (const auto* rows : { &time, &frequency })
        for (size_t c = 0; c < 4; ++c)
            for (const ReportTableRow& r : *rows)
                cells.push_back(SplitTableRow(r)[c]);
    // Both table titles are drawn before the first cell, so the cells are expected directly after
    // the second title.
    const auto first = std::find(texts.begin(), texts.end(), "Frequency Domain Analysis");
    ASSERT_NE(first, texts.end());
    // Has to be fatal: with fewer texts than cells the range built next would run past the end of
    // the vector. The extra one is the title itself.
    ASSERT_GE(texts.end() - first, static_cast<std::ptrdiff_t>(cells.size() + 1));
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 1 + static_cast<std::ptrdiff_t>(cells.size())), cells);
    EXPECT_EQ(time[0], " |Unit|Record|   |");
    const double lnRatio = std::log(v[RV_LF_HF]);
    EXPECT_EQ(frequency[7],
        ReportPrintf("LF / HF| |%5.1f|", v[RV_LF_HF])
            + (std::isfinite(lnRatio) ? ReportPrintf("%3.1f", lnRatio) : std::string("-")) + "|");
    // Cells are unframed white boxes in font 0, left-aligned.
    for (const DcRecord* r : dc.Log().Find("DrawText"))
        if (r->text == time[1].substr(0, 7)) {
            EXPECT_EQ(r->style, 0x24);
            EXPECT_EQ(r->weight, 400);
        }
}

TEST_F(ProfilePage, ATrialTheAnalysisComputedNothingForPrintsDashesInItsTables)
{
    // Ten beats: too short a series for the analysis.
    SetProtocol(1);
    CTrialData row;
    row.fDuration = 300.0f;
    row.Start = COleDateTime(2024, 3, 5, 14, 30, 0);
    // The intervals swing by up to 40 around 800, so the series is not constant; it is its length
    // that keeps the analysis from giving results.
    for (int i = 0; i < 10; ++i)
        row.Ibi.Add(800.0f + 40.0f * std::sin(static_cast<float>(i) * 0.4f));
    ASSERT_TRUE(theApp.SessionData->AddTrialFromRecord(row, 7, RowLoad::AtTrialIndex));
    // The precondition of the whole test: the trial is stored, yet has no results.
    ASSERT_FALSE(theApp.SessionData->HasResults(0));
    CRecordingDC dc(A4Printer(), true);
    std::vector<ProfileResultRecord> results;
    CWndPrintResult page(nClient, 0);
    page.pResults = &results;
    page.Print(&dc, 1);
    int dashes = 0;
    for (const std::string& text : TextsOf(dc.Log())) {
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        // Looks at the end of the text because the word "Dominance" contains "nan" itself; a
        // search through the whole text would take such a caption for a bad number.
        EXPECT_FALSE(text.ends_with("nan")) << text;
        EXPECT_NE(text, "  0.0");
        EXPECT_FALSE(text.ends_with(" Dominance")) << "no ratio to name";
        dashes += text == "-";
    }
    // Four time-domain values, seven frequency-domain values and five logarithms.
    EXPECT_EQ(dashes, 16);
    EXPECT_NE(FindDrawn(dc.Log(), "LF/HF Ratio"), nullptr) << "the group keeps its caption";
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].bAnalysed) << "the results workbook leaves its cells empty";
}

TEST_F(ProfilePage, ThreeRecordsPrintThreePagesIntoAPdf)
{
    const std::string pdf = folder->File("profile.pdf");
    std::vector<ProfileResultRecord> results;
    DeviceCaps caps;
    // Declared outside the block because the pixel checks need them after the writer is gone.
    RECT hrBar {}, point {};
    {
        // The block ends the life of the context first and of the writer after it, so the context
        // never outlasts what it draws on, and both are gone before the file is read.
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // With no margins the device covers the whole sheet, so a device position times the scale
        // is the position in the rendered image.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        CPrinterDC dc(writer);
        caps = dc.Caps();
        // The same 23 dots per millimetre as on the recording printer, so the frame stands at the
        // same distances from the sheet's edge.
        ASSERT_EQ(caps.horzRes / caps.horzSize, 23);
        ASSERT_EQ(caps.vertRes / caps.vertSize, 23);
        ASSERT_GT(dc.StartDoc("test"), 0);
        for (int record = 0; record < 3; ++record) {
            // Each record starts with session data of its own, so that trial 0 is the one stored
            // next. The rate passed in rises from 64 over 72 to 80, which the comparison of the
            // first and last result relies on.
            theApp.SessionData.Create();
            StoreTrial(0, 300, 64.0f + 8.0f * static_cast<float>(record));
            dc.StartPage();
            CWndPrintResult page(nClient, record + 1);
            page.pResults = &results;
            page.Print(&dc, 1);
            dc.EndPage();
            if (record == 0) {
                // Where page 1 put its HR bar and its balance point.
                CRecordingDC twin(caps, true);
                // A PDF cannot be asked where a bar went, so the same page is drawn once more on a
                // recording context with the same capabilities. This has to happen while the first
                // record's data is still loaded. The twin has no collection, so the results stay
                // at three.
                CWndPrintResult same(nClient, 1);
                same.Print(&twin, 1);
                const std::vector<const DcRecord*> bars = twin.Log().Find("Image");
                ASSERT_FALSE(bars.empty());
                hrBar = bars.front()->box;
                for (const DcRecord* r : twin.Log().Find("Rectangle"))
                    if (r->fill == 0xC0C0C0u)
                        point = r->box;
            }
        }
        dc.EndDoc();
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_LT(results[0].Values[RV_HR], results[2].Values[RV_HR]);
    EXPECT_EQ(PdfPages(pdf), 3);
    // Finding the words shows that the page's texts are stored as text and not as mere shapes.
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    for (const char* part : { "ZEL Profile Test", "Ada Lovelace", "Time Domain Analysis", "Frequency Domain Analysis",
             "R-R Interval Tachogram", "Power Spectrum", "Autonomic Balance Diagram", "Summary",
             "Test note:", "Mean HR", "LF / HF", "ms2/Hz", "HF norm", "LF/HF Ratio" })
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // ZEL_RENDER_DIR has to be a string literal, as it is joined with its neighbours at compile
    // time.
    Shell("mkdir -p '" ZEL_RENDER_DIR "' && cp '" + pdf + "' '" ZEL_RENDER_DIR "/profile-test.pdf'");

    // Page 1 at 50 dpi without smoothing: white inside the frame, black on both of its
    // lines, the HR bar in its colour and the grey point.
    const std::string png = folder->File("page1");
    // -singlefile leaves out the page number, so the file is exactly page1.png. Smoothing is off
    // because the checks below compare pixel colours.
    Shell("pdftoppm -f 1 -l 1 -r 50 -aa no -aaVector no -singlefile -png '" + pdf + "' '" + png + "'");
    QImage image(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(image.isNull());
    SaveRendered(image, "profile-page1");
    // One pixel covers 12 dots. The two frame lines at 230 and 253 come to columns 19 and 21, so
    // they can still be told apart.
    const double k = 50.0 / 600.0;
    const auto at
        = [&](int x, int y) { return image.pixel(static_cast<int>(x * k), static_cast<int>(y * k)) & 0xFFFFFF; };
    // Any black pixel near a device column at a height.
    const auto blackNear = [&](int x, int y) {
        // A thin line may land one pixel beside its computed column through rounding, so the
        // neighbours count too: 18 to 20 for the outer line, 20 to 22 for the inner.
        for (int dx = -1; dx <= 1; ++dx)
            if ((image.pixel(static_cast<int>(x * k) + dx, static_cast<int>(y * k)) & 0xFFFFFF) == 0)
                return true;
        return false;
    };
    EXPECT_EQ(at(1500, 450), 0xFFFFFFu) << "inside the frame";
    EXPECT_TRUE(blackNear(230, 3000)) << "outer line";
    EXPECT_TRUE(blackNear(253, 3000)) << "inner line";
    EXPECT_TRUE(blackNear(caps.horzRes - 253, 3000)) << "inner line on the right";
    const QRgb hr = image.pixel(
        static_cast<int>((hrBar.left + hrBar.right) / 2 * k), static_cast<int>((hrBar.top + hrBar.bottom) / 2 * k));
    // 143, 85 and 69 are 0x8F, 0x55 and 0x45: the COLORREF 0x45558F, which keeps red in its lowest
    // byte. A swap of red and blue on the way to the PDF would show here.
    EXPECT_NEAR(qRed(hr), 143, 2);
    EXPECT_NEAR(qGreen(hr), 85, 2);
    EXPECT_NEAR(qBlue(hr), 69, 2);
    // The rectangle stays empty if the twin drew no grey point, and the next check would then look
    // at the sheet's corner.
    ASSERT_GT(point.right, point.left);
    EXPECT_EQ(at((point.left + point.right) / 2, (point.top + point.bottom) / 2), 0xC0C0C0u);
}

TEST_F(ProfilePage, ChartTextsStayInsideTheirSectionsAndClearOfEachOther)
{
    StoreTrial(0);
    CRecordingDC dc(A4Printer(), true);
    CWndPrintResult page(nClient, 1);
    page.Print(&dc, 1);
    const DcLog& log = dc.Log();
    const std::pair<RECT, const char*> sections[] = {
        { { 253, 2153, 3223, 4042 }, "tachogram" },
        { { 3223, 2153, 4707, 4042 }, "spectrum" },
        { { 3223, 4192, 4707, 6188 }, "balance" },
        { { 253, 4192, 3223, 6188 }, "summary groups" },
        { { 253, 253, 4707, 6533 }, "whole page" },
    };
    // The last entry spans all the others, so it also finds texts of neighbouring sections that
    // run into each other. Comparing with an empty list makes a failure print the texts concerned.
    for (const auto& [section, what] : sections) {
        EXPECT_EQ(CollidingTexts(log, section), std::vector<std::string>()) << what;
    }
    const struct {
        const char* title;
        RECT section;
    } titles[] = { { "Milliseconds", sections[0].first }, { "BPM", sections[0].first },
        { "PSD (ms2/Hz)", sections[1].first }, { "High Frequency (Ln)", sections[2].first } };
    for (const auto& t : titles) {
        const DcRecord* title = FindText(log, t.title);
        ASSERT_NE(title, nullptr) << t.title;
        // The bounds are those of the text as drawn, which for a turned title is a tall, narrow
        // cell.
        const RECT cell = TextBounds(*title);
        // Inside, and not on the section's frame.
        EXPECT_TRUE(Inside(cell, RECT { t.section.left + 1, t.section.top + 1, t.section.right - 1,
                                     t.section.bottom - 1 }))
            << t.title;
    }
    EXPECT_EQ(TextsOutOfTheirBoxes(log), std::vector<std::string>());
}
