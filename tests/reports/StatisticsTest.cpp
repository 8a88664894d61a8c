// The group statistics view on a database of small sessions: which rows it builds, how
// it sorts and numbers them, the strings it draws and writes, its geometry on the
// recording target, its pages, and its messages.
#include "HandFit.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "database/DbFixture.h"
#include "database/TrialDefinition.h"
#include "platform/gui/FontMap.h"
#include "reports/StatisticFit.h"
#include "reports/ViewStatistic.h"
#include "support/RecordingProgress.h"

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <array>
#include <memory>

namespace {

// The stored results of a trial row, by ParamIndex.
using Results = std::array<float, kResultCount>;

// Mean NN follows from the heart rate, so hr must not be zero: 72.5 gives 60000 / 72.5 = 827.6.
// LF/HF stays 1.5 whatever lf is, and entries not set here are zero.
Results Stored(float hr, float lf = 400.0f)
{
    Results r {};
    r[PARAM_HR] = hr;
    r[PARAM_MEAN_NN] = 60000.0f / hr;
    r[PARAM_SDNN] = 50.0f;
    r[PARAM_RMSSD] = 40.0f;
    r[PARAM_TOTAL_POWER] = 2000.0f;
    r[PARAM_VLF] = 800.0f;
    r[PARAM_LF] = lf;
    r[PARAM_HF] = 300.0f;
    r[PARAM_LF_HF] = 1.5f;
    r[PARAM_LF_NORM] = 57.1f;
    r[PARAM_HF_NORM] = 42.9f;
    return r;
}

// Each test stores clients, protocols and sessions, calls Build, then looks at the view's rows and
// groups, at the lines it wrote or at what Paint recorded. The session data and current protocol
// live in theApp, outside the fixture, so they are set up before the view and cleared after it.
class StatisticsTest : public DbTest {
protected:
    StatisticsTest()
    {
        theApp.SessionData.Create();
        theApp.curProtocol = {};
        view = std::make_unique<CViewStatistic>();
        // The line is kept before the answer is given, so refused lines are counted as well.
        // bWrites is read at each call, so a test can change it after the view exists.
        view->writeLine = [this](const std::string& line) {
            lines.push_back(line);
            return bWrites;
        };
    }
    ~StatisticsTest() override
    {
        // The view goes first, while the session data it was built on still exists; theApp
        // outlives the test, so what is left there would reach the next one.
        view.reset();
        theApp.SessionData.reset();
        theApp.curProtocol = {};
        theApp.SetNewFormatRow();
    }

    // A client; birth year 0 leaves the Birthday empty.
    int Client(const std::string& last, int sex, int birthYear, const std::string& first = "Eve")
    {
        CClientRecord r;
        r.LastName = last;
        r.FirstName = first;
        r.Sex = sex;
        if (birthYear > 0)
            r.Birthday = COleDateTime(birthYear, 6, 1, 0, 0, 0);
        else
            r.Birthday.SetStatus(COleDateTime::null);
        // The returned number is the client's record ID, which Session needs.
        return db->AddClient(0, &r);
    }
    int Protocol(const std::string& name, const std::vector<std::string>& trials)
    {
        CProtocolRecord p;
        p.Name = name;
        for (const std::string& t : trials) {
            CTrialDefinition d;
            d.DurationSec = 300.0f;
            SetTrialName(d, t);
            p.Trials.push_back(d);
        }
        // The record ID is read from p only after the call, because adding the protocol fills it
        // in.
        EXPECT_TRUE(db->AddProtocol(&p));
        return p.ProtocolRecID;
    }
    // A session dated `day` of March 2024 with stored trial rows (results as given).
    int Session(int client, int protocol, int day, const std::vector<int>& trials, const Results& results,
        float seconds = 300.0f)
    {
        // The day fixes the order in which sessions are read, oldest first, and must be a valid
        // day of March. The hour is the same for every session.
        const int session = NewSession(client, protocol, COleDateTime(2024, 3, day, 9, 0, 0));
        CCheckedArray<float> hrt, values;
        for (float v : { 70.0f, 72.0f, 71.0f })
            hrt.Add(v);
        // The array runs in ParamIndex order, so the stored values can be looked up by the same
        // index.
        for (float v : results)
            values.Add(v);
        // All trials of a session share the same duration, series and results; only the trial
        // index differs.
        for (int t : trials)
            NewTrialRow(client, protocol, session, t, seconds, &hrt, &values);
        return session;
    }
    void Build(int protocol)
    {
        // The protocol must be chosen before the table is built. Neither lines nor progress is
        // emptied here, so a test that builds twice clears lines itself.
        view->SetProtocolId(protocol);
        view->BuildTable(progress);
    }
    // One paint of the screen on the recording target, the lines it wrote.
    std::vector<std::string> Paint(CRecordingDC& dc)
    {
        // Both records are emptied first, so the lines from Build and the drawing of an earlier
        // paint do not mix with this one.
        lines.clear();
        dc.Log().Clear();
        view->OnDraw(&dc);
        return lines;
    }
    // Writes each row as age and trial index, so 30/1 is trial 1 of a client aged 30, in the order
    // the view holds them.
    std::vector<std::string> RowOrder() const
    {
        std::vector<std::string> order;
        for (const CStatisticRow& r : view->aRows)
            order.push_back(std::to_string(r.Age) + "/" + std::to_string(r.TrialIndex));
        return order;
    }

    std::unique_ptr<CViewStatistic> view;
    std::vector<std::string> lines;
    // The answer the sink gives for each line; false plays a diagnostic file that cannot be
    // written.
    bool bWrites = true;
    RecordingProgress progress;
};

// The whole text must match, padding included: " -inf" is found only with its leading blank.
bool HasCell(const CRecordingDC& dc, const std::string& text)
{
    const auto cells = const_cast<CRecordingDC&>(dc).Log().Find("DrawText");
    return std::any_of(cells.begin(), cells.end(), [&](const DcRecord* r) { return r->text == text; });
}

// Lists the trial index of each group in the order the view draws them.
std::vector<int> GroupOrder(const CViewStatistic& view)
{
    std::vector<int> order;
    for (const StatisticGroup& g : view.aGroups)
        order.push_back(g.TrialIndex);
    return order;
}

} // namespace

TEST_F(StatisticsTest, RowsAreTheHeldTrialsOfFemaleClientsNamedByTheChosenProtocol)
{
    const int chosen = Protocol("Three", { "Rest", "Task", "Recovery" });
    const int other = Protocol("One", { "Only" });
    // The list screen selects the one-trial protocol; the dialog chose the other.
    db->GetProtocol(other, &theApp.curProtocol);
    const int man = Client("Man", 0, 1970);
    const int woman = Client("Woman", 1, 1960);
    // The man's session holds trial 1 as well. If it were counted, a third group would appear.
    Session(man, chosen, 1, { 0, 1, 2 }, Stored(60.0f));
    Session(woman, chosen, 2, { 0, 2 }, Stored(70.0f));
    Session(woman, other, 3, { 0 }, Stored(80.0f));
    Build(chosen);

    ASSERT_EQ(view->aRows.size(), 2u) << "the man's session and the other protocol's are left out";
    EXPECT_EQ(GroupOrder(*view), (std::vector<int> { 0, 2 })) << "trial 1 is held by no female session";
    const CStatisticRow& first = view->aRows[0];
    EXPECT_EQ(first.Name, "Woman, Eve");
    EXPECT_EQ(first.Sex, 1);
    // Ages come from the years alone; the 1 June birthday plays no part. 2023 - 1960 gives 63.
    EXPECT_EQ(first.Age, 2023 - 1960) << "this year less the birth year";
    EXPECT_EQ(first.TrialName, "Rest");
    EXPECT_EQ(view->aRows[1].TrialName, "Recovery") << "named by the chosen protocol";
    EXPECT_EQ(first.Time, "300");
    EXPECT_EQ(first.Values[RV_HR], 70.0f);
    EXPECT_EQ(first.Values[RV_LF_HF], 1.5f);
    EXPECT_EQ(first.Values[RV_HF_NORM], 42.9f);
    EXPECT_EQ(theApp.curProtocol.Name, "One") << "the list screen's protocol stays";
    EXPECT_TRUE(theApp.SessionData->HasTrial(2)) << "the last session read stays loaded";

    EXPECT_EQ(progress.texts, (std::vector<std::string> { "Statistic" }));
    // The range counts the sessions of the chosen protocol, the man's and one of the woman's. Her
    // session under the other protocol is no step.
    EXPECT_EQ(progress.ranges, (std::vector<int> { 2 }));
    EXPECT_EQ(progress.positions, (std::vector<int> { 1, 2 })) << "a step for the skipped session too";
    EXPECT_EQ(progress.asked, 0) << "nothing to cancel";
    // Building already writes the full set of fits, even with only two rows to fit.
    EXPECT_EQ(lines.size(), 488u);
}

TEST_F(StatisticsTest, TheChosenProtocolGivesEveryTableAListScreenProtocolOfOneTrialWouldDrop)
{
    const int chosen = Protocol("Three", { "Rest", "Task", "Recovery" });
    // The current protocol has a single trial, so trials 1 and 2 could be neither named nor kept
    // if the view went by it instead of the chosen one.
    db->GetProtocol(Protocol("One", { "Only" }), &theApp.curProtocol);
    Session(Client("Woman", 1, 1980), chosen, 1, { 0, 1, 2 }, Stored(70.0f));
    Build(chosen);
    ASSERT_EQ(view->GetGroupCount(), 3);
    std::vector<std::string> names;
    for (const CStatisticRow& r : view->aRows)
        names.push_back(r.TrialName);
    EXPECT_EQ(names, (std::vector<std::string> { "Rest", "Task", "Recovery" }));
}

TEST_F(StatisticsTest, GroupsStandInTheOrderTheirTrialsFirstOccur)
{
    const int p = Protocol("Three", { "A", "B", "C" });
    const int woman = Client("Woman", 1, 1980);
    Session(woman, p, 5, { 0, 1, 2 }, Stored(70.0f));
    Session(woman, p, 1, { 2 }, Stored(70.0f)); // the oldest
    Build(p);
    // The session of day 1 was stored second but is read first, so its trial 2 opens the list, and
    // the later session adds 0 and 1. Trial 2 has two rows because both sessions hold it.
    EXPECT_EQ(GroupOrder(*view), (std::vector<int> { 2, 0, 1 }));
    EXPECT_EQ(view->aGroups[0].RowCount, 2);
    EXPECT_EQ(view->aGroups[1].RowCount, 1);
}

TEST_F(StatisticsTest, RowsAreSortedByAgeAndNumberedAcrossTheTables)
{
    const int p = Protocol("Two", { "First", "Second" });
    Session(Client("Fifty", 1, 1973), p, 1, { 0, 1 }, Stored(60.0f));
    Session(Client("Thirty", 1, 1993), p, 2, { 0, 1 }, Stored(70.0f));
    Session(Client("Forty", 1, 1983), p, 3, { 0, 1 }, Stored(80.0f));
    Build(p);
    // Sorting covers all trials together: the ages 50, 30 and 40 in reading order become 30, 40
    // and 50, with two rows each.
    EXPECT_EQ(RowOrder(), (std::vector<std::string> { "30/0", "30/1", "40/0", "40/1", "50/0", "50/1" }));

    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    const std::vector<std::string> written = Paint(dc);
    std::vector<std::string> numbers;
    // Only the raw row lines have a separator before the name, as in "1|Thirty". The table's own
    // strings start with "1.Thirty" and so are passed over, and the text before the first
    // separator is the row's number.
    for (const std::string& line : written)
        if (line.find("|Thirty") != std::string::npos || line.find("|Forty") != std::string::npos
            || line.find("|Fifty") != std::string::npos)
            numbers.push_back(line.substr(0, line.find('|')));
    EXPECT_EQ(numbers, (std::vector<std::string> { "1", "3", "5", "2", "4", "6" }))
        << "trial 0's table numbers 1, 3, 5, trial 1's 2, 4, 6";
}

TEST_F(StatisticsTest, TheExchangeSortMovesOneOfEqualAgesPastTheOthers)
{
    // The rows go straight into the view without a database. A and B share an age, and C must move
    // to the front.
    for (const auto& [name, age] : std::vector<std::pair<std::string, int>> { { "A", 30 }, { "B", 30 }, { "C", 20 } }) {
        CStatisticRow r;
        r.Name = name;
        r.Age = age;
        view->aRows.push_back(r);
    }
    view->SortRows();
    std::vector<std::string> names;
    for (const CStatisticRow& r : view->aRows)
        names.push_back(r.Name);
    // C changes places with A, which lands behind B: A, B, C becomes C, B, A. A stable sort would
    // give C, A, B, and the row numbers that are drawn would differ.
    EXPECT_EQ(names, (std::vector<std::string> { "C", "B", "A" }));
}

TEST_F(StatisticsTest, AgesDurationsAndUnreadableRecords)
{
    const int p = Protocol("One", { "Only" });
    Session(Client("NoBirthday", 1, 0), p, 1, { 0 }, Stored(60.0f), 330.0f);
    Session(Client("Born", 1, 1960), p, 2, { 0 }, Stored(70.0f), 300.0f);
    const int gone = Client("Gone", 1, 1990);
    Session(gone, p, 3, { 0 }, Stored(80.0f));
    // The client row goes and its session stays (as in a database damaged outside).
    ASSERT_TRUE(db->dbDVX->Exec("PRAGMA foreign_keys = OFF"));
    // With foreign keys enforced, the delete would be refused or would take the client's sessions
    // with it, and there would be no orphan to read. Enforcement is switched on again before the
    // view reads the database.
    ASSERT_TRUE(db->dbDVX->Exec("DELETE FROM Client WHERE ClientRecID = " + std::to_string(gone)));
    ASSERT_TRUE(db->dbDVX->Exec("PRAGMA foreign_keys = ON"));
    Build(p);
    ASSERT_EQ(view->aRows.size(), 2u) << "the session whose client cannot be read is skipped";
    EXPECT_EQ(view->aRows[0].Name, "Born, Eve");
    EXPECT_EQ(view->aRows[0].Time, "300");
    EXPECT_EQ(view->aRows[1].Name, "NoBirthday, Eve") << "a missing Birthday sorts last";
    // An empty birthday gives 2024, the value a birth year of -1 would yield from 2023. It is
    // larger than any real age, which puts the row behind the 63 of Born.
    EXPECT_EQ(view->aRows[1].Age, 2024);
    EXPECT_EQ(view->aRows[1].Time, "330");
    // The unreadable session still takes its step, so the progress reaches its end.
    EXPECT_EQ(progress.positions.size(), 3u);
}

TEST_F(StatisticsTest, NoRowWithoutTheChosenProtocolsTrialsOrItsSessions)
{
    const int woman = Client("Woman", 1, 1980);
    const int empty = Protocol("Empty", {});
    const int unused = Protocol("Unused", { "Rest" });
    Session(woman, empty, 1, { 0 }, Stored(70.0f));
    // Four ways to have no rows: a protocol without trials whose session does exist, one without
    // sessions, and two IDs that neither protocol was given here.
    for (int protocol : { empty, unused, 999, 0 }) {
        lines.clear();
        Build(protocol);
        EXPECT_TRUE(view->aRows.empty()) << protocol;
        EXPECT_EQ(view->GetGroupCount(), 0) << protocol;
        ASSERT_EQ(lines.size(), 488u) << protocol;
        EXPECT_EQ(lines.front(), "|10|nan|nan|nan|") << "an empty name and nan";
    }
    // Grey only, one centimetre to scroll, and no page.
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    // A paint without groups writes no strings either; the 488 lines come from building alone.
    EXPECT_TRUE(Paint(dc).empty());
    EXPECT_TRUE(dc.Log().Find("Rectangle").empty());
    // The drawing never has height zero: with no band, the bottom margin of one centimetre is what
    // remains.
    EXPECT_EQ(view->sizeDrawn.cy, view->nPixPerCmY);
    CRecordingDC paper(DeviceCaps::Printer(2480, 3508, 300), true);
    CPrintInfo info;
    view->SetPrintInfo(&info);
    view->OnDraw(&paper);
    EXPECT_TRUE(paper.Log().Find("Rectangle").empty());
}

TEST_F(StatisticsTest, TheDrawnAndWrittenStringsOfEveryPaint)
{
    const int p = Protocol("Two", { "Rest", "Task" });
    Results zero = Stored(72.5f);
    // A power of zero is drawn as its logarithm, minus infinity, and must not stop the rest of the
    // table.
    zero[PARAM_VLF] = 0.0f;
    Session(Client("Ames", 1, 1983, "Ann"), p, 1, { 0, 1 }, zero);
    Session(Client("Bell", 1, 1993, "Bea"), p, 2, { 1 }, Stored(60.0f), 330.0f);
    Build(p);
    // Rows are read as 40/0, 40/1, 30/1. Bringing 30/1 to the front by exchange puts 40/0 last,
    // which is why trial 0's only row has number 3.
    ASSERT_EQ(RowOrder(), (std::vector<std::string> { "30/1", "40/1", "40/0" }));
    // Groups keep the order of reading, not of the sorted rows, where trial 1 now comes first.
    ASSERT_EQ(GroupOrder(*view), (std::vector<int> { 0, 1 }));

    const std::string header = "Name|Time|Mean HR|Mean RR|SDNN|RMS-SD|TP|VLF|LF|HF|LF/HF|LFnorm|HFnorm|";
    const std::string units = " | |bpm|ms|ms|ms|ms*2/Hz|ms*2/Hz|ms*2/Hz|ms*2/Hz| | | |";
    // The powers and LF/HF appear as natural logarithms: 2000 gives 7.6, 400 gives 6.0, 300 gives
    // 5.7 and 1.5 gives 0.4. Numbers have one decimal and are padded to five characters, so 1000.0
    // simply runs wider. The raw line carries the age, which the drawn table leaves out.
    const std::string ames = "Ames, Ann|40|300| 72.5|827.6| 50.0| 40.0|  7.6| -inf|  6.0|  5.7|  0.4| 57.1| 42.9|";
    // The first three lines come from the two tables' rows, with the number as a field of its own.
    // The last four are the strings of trial 1's table alone, where number and name share a cell.
    const std::vector<std::string> once {
        "3|" + ames,
        "1|Bell, Bea|30|330| 60.0|1000.0| 50.0| 40.0|  7.6|  6.7|  6.0|  5.7|  0.4| 57.1| 42.9|",
        "2|" + ames,
        header,
        units,
        "1.Bell, Bea|330| 60.0|1000.0| 50.0| 40.0|  7.6|  6.7|  6.0|  5.7|  0.4| 57.1| 42.9|",
        "2.Ames, Ann|300| 72.5|827.6| 50.0| 40.0|  7.6| -inf|  6.0|  5.7|  0.4| 57.1| 42.9|",
    };
    // The table of trial 0 (Ames's first trial, third in age order), then that of trial 1;
    // each paint writes every row again, then the strings of the last table.
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    EXPECT_EQ(Paint(dc), once);
    EXPECT_EQ(Paint(dc), once) << "a repaint writes the same lines again";
    EXPECT_TRUE(HasCell(dc, "1.Bell, Bea"));
    // This cell belongs to the first table. It is drawn although its string is not among the lines
    // written.
    EXPECT_TRUE(HasCell(dc, "3.Ames, Ann"));
    EXPECT_TRUE(HasCell(dc, " -inf"));
}

namespace {

// Coordinates are recorded as left, top, right, bottom, and all four must agree.
bool SameBox(const DcRecord* r, const RECT& box)
{
    return r->v == std::vector<int> { box.left, box.top, box.right, box.bottom };
}

// The first record of the operation with that box.
const DcRecord* WithBox(const DcLog& log, const std::string& op, const RECT& box)
{
    // The result is null when nothing matches, so callers assert on it before reading colours or
    // text.
    for (const DcRecord* r : log.Find(op))
        if (SameBox(r, box))
            return r;
    return nullptr;
}

} // namespace

TEST_F(StatisticsTest, TwoBandsOnTheScreenOneBelowTheOther)
{
    const int p = Protocol("Two", { "Rest", "Task" });
    Session(Client("Ames", 1, 1983), p, 1, { 0, 1 }, Stored(70.0f));
    Session(Client("Bell", 1, 1993), p, 2, { 0 }, Stored(60.0f));
    Build(p);
    ASSERT_EQ(GroupOrder(*view), (std::vector<int> { 0, 1 }));

    const DeviceCaps caps = DeviceCaps::Display(1280, 1024);
    CRecordingDC dc(caps);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    Paint(dc);
    const int h = tm.tmHeight;
    // Whole pixels per millimetre come first and a centimetre is ten of them. Multiplying before
    // dividing could give another number and shift every expected box.
    const int mmX = caps.horzRes / caps.horzSize, mmY = caps.vertRes / caps.vertSize;
    const int cmX = 10 * mmX, cmY = 10 * mmY;
    EXPECT_EQ(view->nTextHeight, h);
    EXPECT_EQ(view->nPixPerCmX, cmX);
    // A band takes its rows plus six text heights, less half a height. With a text height of 16,
    // two rows make 8 * 16 - 8 = 120 pixels and one row makes 104.
    const int heights[2] = { (2 + 6) * h - h / 2, (1 + 6) * h - h / 2 };
    int y = 0;
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const int H = heights[g];
        // The frame starts one centimetre below the top of its band, leaving that space for the
        // caption, and ends where the band ends.
        const DcRecord* frame = WithBox(dc.Log(), "Rectangle", RECT { cmX, y + cmY, caps.horzRes - cmX, y + H });
        ASSERT_NE(frame, nullptr) << "the outer frame, in the context's pen and brush";
        EXPECT_EQ(frame->color, 0x000000u);
        EXPECT_EQ(frame->fill, 0xFFFFFFu);
        // The grey table lies one millimetre inside the frame on every side.
        const RECT table { cmX + mmX, y + cmY + mmY, caps.horzRes - cmX - mmX, y + H - mmY };
        const DcRecord* filled = WithBox(dc.Log(), "Rectangle", table);
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(filled->fill, 0xC0C0C0u) << "the view's own grey, not the background setting";
        const DcRecord* edge = WithBox(dc.Log(), "3dRect", table);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->color, 0x000000u);
        EXPECT_EQ(edge->fill, 0x000000u);
        // The caption fills the strip above the frame, from one millimetre to one centimetre below
        // the top of the band.
        const DcRecord* caption = WithBox(dc.Log(), "DrawText", RECT { table.left, y + mmY, table.right, y + cmY });
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text, g == 0 ? "Rest" : "Task");
        EXPECT_EQ(caption->style, static_cast<int>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
        // The next band begins exactly where this one ends, without a gap.
        y += H;
    }
    EXPECT_EQ(view->sizeDrawn.cx, caps.horzRes - cmX);
    // One more centimetre follows the last band, so the end of the scrolled drawing is not flush
    // with its frame.
    EXPECT_EQ(view->sizeDrawn.cy, cmY + y);
    EXPECT_TRUE(HasCell(dc, "Mean HR"));
}

TEST_F(StatisticsTest, EachPrintedPageShowsItsGroupAtTheTop)
{
    const int p = Protocol("Three", { "Rest", "Task", "Recovery" });
    Session(Client("Ames", 1, 1983), p, 1, { 0, 1, 2 }, Stored(70.0f));
    Build(p);
    ASSERT_EQ(view->GetGroupCount(), 3);
    const DeviceCaps caps = DeviceCaps::Printer(2480, 3508, 300);
    CPrintInfo info;
    // The view is handed the print info once and the page number is changed in it afterwards, so
    // it works on this very object, which must stay alive while pages are drawn.
    view->SetPrintInfo(&info);
    // Page n shows group n - 1. The fourth page goes one past the three groups to check that
    // nothing is drawn there.
    for (unsigned page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        CRecordingDC paper(caps, true);
        info.nCurPage = page;
        view->OnDraw(&paper);
        const auto frames = paper.Log().Find("3dRect");
        if (page == 4) {
            EXPECT_TRUE(frames.empty()) << "no page draws a group that does not exist";
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << "one group a page";
        const int cmY = 10 * (caps.vertRes / caps.vertSize);
        // The position is that of the first band on every page: the heights of the groups before
        // it must not push it down.
        EXPECT_EQ(frames[0]->v[1], cmY + caps.vertRes / caps.vertSize) << "at the top of the page";
        const char* names[] = { "Rest", "Task", "Recovery" };
        EXPECT_TRUE(HasCell(paper, names[page - 1]));
        // On paper: no grey, the small font in every cell.
        for (const DcRecord* r : paper.Log().Find("Rectangle"))
            EXPECT_NE(r->fill, 0xC0C0C0u);
        // For a text record, the width field is compared with the height of the font in use, so
        // this shows that each cell was drawn with pFont[2].
        for (const DcRecord* r : paper.Log().Find("DrawText"))
            EXPECT_EQ(r->width, view->pFont[2].Resolved().metrics.tmHeight) << r->text;
    }
}

TEST_F(StatisticsTest, ATableWithABadNameIsLeftOutAndSaidOnceAfterThePaints)
{
    const int p = Protocol("One", { "Rest" });
    // The separator inside the name splits it, giving that row one cell more than the header has.
    Session(Client("Pipe|Name", 1, 1983), p, 1, { 0 }, Stored(70.0f));
    Build(p);
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    Paint(dc);
    EXPECT_FALSE(HasCell(dc, "Mean HR")) << "nothing of the table";
    EXPECT_EQ(dc.Log().Find("3dRect").size(), 1u) << "its frame and caption are still drawn";
    EXPECT_TRUE(HasCell(dc, "Rest"));
    Paint(dc);
    // The message waits for the event loop, so it must be expected before events are processed.
    // Two paints come first, and the second round of events would bring out a second message if
    // one had been queued.
    prompt.Expect("Error Table Format.", Prompt::IdOk, Prompt::Stop);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(prompt.Shown().size(), 1u);
}

TEST_F(StatisticsTest, ARefusedDiagnosticWriteIsSaidOnceWhileTheViewIsOpen)
{
    const int p = Protocol("One", { "Rest" });
    Session(Client("Ames", 1, 1983), p, 1, { 0 }, Stored(70.0f));
    // Refusal is set before building, so the first lines offered, those of the fits, are already
    // turned down.
    bWrites = false;
    Build(p);
    EXPECT_EQ(lines.size(), 488u) << "every line is still offered";
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    Paint(dc);
    Paint(dc);
    prompt.Expect("ZelDebug.txt", Prompt::IdOk, Prompt::Exclamation);
    QCoreApplication::processEvents();
    // A paint after the message is refused again; the count of one below shows that the view does
    // not repeat itself.
    Paint(dc);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(prompt.Shown().size(), 1u);
}

TEST_F(StatisticsTest, CommonFitOfEveryGroup)
{
    const int p = Protocol("Two", { "Rest", "Task" });
    int year = 1950;
    for (float hr : { 60.0f, 65.0f, 72.0f, 80.0f }) {
        // The days are 1, 11, 21 and 31, all valid in March. Both trials of a session carry the
        // same results, so each age and heart rate enters the fit twice.
        Session(Client("C" + std::to_string(year), 1, year), p, year - 1949, { 0, 1 }, Stored(hr));
        year += 10;
    }
    Build(p);
    ASSERT_EQ(view->aRows.size(), 8u);
    ASSERT_EQ(lines.size(), 488u);
    // Ages 43 to 73, two rows each: the band of all eight points together.
    std::vector<double> ages, hr;
    for (const CStatisticRow& r : view->aRows) {
        ages.push_back(r.Age);
        hr.push_back(r.Values[RV_HR]);
    }
    const HandFit fit(ages, hr);
    // HR is the first result and its lines start at age 10, so index 30 is age 40. That lies below
    // the youngest client's 43, so the band is checked outside the data.
    const FitLine at40 = ParseFitLine(lines[30]);
    ASSERT_EQ(at40.name, "HR");
    ASSERT_EQ(at40.age, 40);
    EXPECT_NEAR(at40.fit, fit.Fitted(40), 1e-3);
    EXPECT_NEAR(at40.high - at40.fit, fit.HalfWidth(40), 1e-3);
    std::string name;
    // The first argument picks the result and the second the row. Row 7 is the last of eight,
    // where sorting put the client aged 73 with a heart rate of 60.
    EXPECT_EQ(view->GetParam(0, 7, name), 60.0) << "the oldest client's heart rate, last";
    EXPECT_EQ(name, "HR");
    // Results run from 0 to 7, so 8 is out of range: the value is zero and the name keeps what the
    // call before left in it.
    EXPECT_EQ(view->GetParam(8, 0, name), 0.0);
    EXPECT_EQ(name, "HR") << "unchanged out of range";
}

TEST_F(StatisticsTest, ATrialWithoutResultsIsNoRowAndMovesNoFit)
{
    const int p = Protocol("One", { "Rest" });
    int year = 1960;
    for (float hr : { 60.0f, 65.0f, 72.0f, 80.0f }) {
        Session(Client("C" + std::to_string(year), 1, year), p, year - 1959, { 0 }, Stored(hr));
        year += 5;
    }
    Build(p);
    ASSERT_EQ(view->aRows.size(), 4u);
    // A copy is needed because lines is cleared before the second build.
    const std::vector<std::string> fits = lines;
    ASSERT_EQ(fits.size(), 488u);

    // A row of the current format whose three values are too short a series for the
    // analysis: the trial is held but has no results.
    Session(Client("Short", 1, 1954), p, 20, { 0 }, Stored(55.0f), -300.0f);
    lines.clear();
    Build(p);
    EXPECT_FALSE(theApp.SessionData->HasResults(0)) << "the last session read is the short one";
    ASSERT_EQ(view->aRows.size(), 4u) << "the trial without results is left out";
    for (const CStatisticRow& r : view->aRows)
        EXPECT_NE(r.Name, "Short, Eve");
    ASSERT_EQ(view->aGroups.size(), 1u);
    EXPECT_EQ(view->aGroups[0].RowCount, 4);
    // The written text is compared, so even a change in the last printed decimal would show.
    EXPECT_EQ(lines, fits) << "the fits are those of the four trials with results";
}

TEST_F(StatisticsTest, AScrolledPaintShowsWhatTheWholeDrawingHasThere)
{
    const int p = Protocol("One", { "Rest" });
    // The days wrap after 28 to stay within March, so the last two sessions share days 1 and 2.
    // The ages run from 73 down to 44.
    for (int i = 0; i < 30; ++i)
        Session(Client("Client" + std::to_string(i), 1, 1950 + i), p, 1 + i % 28, { 0 }, Stored(60.0f + i));
    Build(p);
    const DeviceCaps caps = DeviceCaps::Display(1280, 1024);
    // The whole drawing on one tall picture, then a window of it scrolled down.
    QImage probe(10, 10, QImage::Format_RGB32);
    {
        // The first drawing only measures: the geometry comes from caps, not from the picture, so
        // ten pixels are enough to learn the height the tall picture needs.
        CImageDC dc(probe, caps);
        view->OnDraw(&dc);
    }
    const int height = view->sizeDrawn.cy;
    // The window must lie wholly inside the drawing, or the copy would reach past its edge. At
    // height 501 it starts at 250 - 37 = 213 and ends at 453.
    ASSERT_GT(height, 500);
    QImage whole(caps.horzRes, height, QImage::Format_RGB32);
    {
        CImageDC dc(whole, caps);
        // A new QImage holds undefined pixels, so the background is painted before the drawing;
        // otherwise the two pictures could differ where the view draws nothing.
        view->OnEraseBkgnd(&dc);
        view->OnDraw(&dc);
    }
    const int scrolled = height / 2 - 37;
    QImage window(caps.horzRes, 240, QImage::Format_RGB32);
    {
        CImageDC dc(window, caps);
        // The negative origin moves the drawing up, so its row at scrolled lands on the window's
        // first row.
        dc.SetViewportOrg(0, -scrolled);
        view->OnEraseBkgnd(&dc);
        view->OnDraw(&dc);
    }
    // Every pixel must match. Rows cut by the window's edge have to be drawn in part, not left out
    // or shifted.
    EXPECT_EQ(window, whole.copy(0, scrolled, caps.horzRes, 240));
}
