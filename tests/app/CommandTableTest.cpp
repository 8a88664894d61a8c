// The command table, the screen tables and the status panes, as tables of states; no
// window is made.
#include "app/CommandTable.h"

#include "app/MainFrame.h"
#include "app/ScreenModes.h"
#include "app/StatusBar.h"
#include "app/dialogs/CommandRules.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

using namespace ScreenModes;

TEST(CommandTable, OnlyEnabledCommandsRunAndUnknownOnesAreDisabled)
{
    CCommandTable table;
    int runs = 0;
    table.Add(
        1, [&runs] { ++runs; }, Rules::Idle, Rules::Zoomed);
    table.Add(2, [&runs] { runs += 10; });
    table.Add(3, nullptr);

    UiState s;
    s.toolbarId = 128;
    EXPECT_TRUE(table.Execute(1, s));
    EXPECT_TRUE(table.Execute(2, s));
    EXPECT_EQ(runs, 11);
    s.toolbarId = 143;
    EXPECT_FALSE(table.IsEnabled(1, s));
    EXPECT_FALSE(table.Execute(1, s));
    EXPECT_EQ(runs, 11);
    // No entry, or an entry without a handler: disabled, never run.
    EXPECT_FALSE(table.IsEnabled(99, s));
    EXPECT_FALSE(table.Execute(99, s));
    EXPECT_FALSE(table.IsEnabled(3, s));
    // Marks are independent of enabling; a command without a mark rule has none.
    s.zoomed = true;
    EXPECT_EQ(table.IsMarked(1, s), std::optional<bool>(true));
    EXPECT_EQ(table.IsMarked(2, s), std::nullopt);
}

TEST(ScreenModes, ToolbarOfEachMode)
{
    struct Row {
        int mode, listKind;
        bool fromRun;
        WORD toolbar, modeToolbar;
    };
    const Row rows[] = {
        { 0, 0, false, 0, 0 },
        { 1, 0, false, 130, 0 },
        { 1, 1, false, 128, 0 },
        { 2, 0, false, 143, 143 },
        { 3, 0, false, 142, 142 },
        { 3, 0, true, 143, 142 },
        { 4, 0, false, 150, 150 },
        { 5, 0, false, 153, 0 },
        { 6, 0, false, 153, 0 },
        { 7, 0, false, 155, 0 },
        { 8, 0, false, 156, 0 },
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ToolbarOfMode(r.mode, r.listKind, r.fromRun), r.toolbar) << r.mode;
        EXPECT_EQ(ModeToolbar(r.mode), r.modeToolbar) << r.mode;
    }
}

TEST(ScreenModes, PrintedPagesByMode)
{
    struct Row {
        int mode, page, trialSlots, statisticsPages;
        unsigned pages;
    };
    const Row rows[] = {
        { 1, 0, 3, 2, 0 },
        { 2, 0, 3, 2, 0 },
        { 3, 0, 2, 0, 2 }, // the report: one page per trial slot
        { 3, 0, 0, 0, 0 }, // none: nothing to print
        { 3, 1, 2, 0, 1 },
        { 3, 5, 7, 0, 1 },
        { 4, 0, 9, 0, 1 },
        { 4, 2, 9, 0, 1 },
        { 5, 0, 0, 0, 5 },
        { 6, 0, 0, 0, 1 },
        { 7, 0, 3, 0, 0 },
        { 8, 0, 0, 4, 4 },
        { 8, 0, 0, 0, 0 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(PrintPageCount(r.mode, r.page, r.trialSlots, r.statisticsPages), r.pages) << r.mode << " " << r.page;
}

TEST(ScreenModes, HelpContextByModeAndPage)
{
    struct Row {
        int mode, listKind, page;
        DWORD request, context;
    };
    const Row rows[] = {
        { 1, 0, 0, 7, 98302 },
        { 1, 1, 0, 7, 98413 },
        { 2, 0, 0, 7, 98448 },
        { 3, 0, 0, 7, 98449 },
        { 3, 0, 1, 7, 98410 },
        { 3, 0, 2, 7, 98419 },
        { 3, 0, 3, 7, 98420 },
        { 3, 0, 4, 7, 98421 },
        { 3, 0, 5, 7, 98422 },
        { 4, 0, 0, 7, 98450 },
        { 4, 0, 1, 7, 98416 },
        { 4, 0, 2, 7, 98418 },
        { 5, 0, 0, 7, 98379 },
        { 6, 0, 0, 7, 98430 },
        { 7, 0, 0, 7, 7 },
        { 8, 0, 0, 12345, 12345 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(HelpContext(r.mode, r.listKind, r.page, r.request), r.context) << r.mode << " " << r.page;
}

TEST(ScreenModes, TabSteppingBySelectMode)
{
    struct Row {
        int select, mode, page;
        Step step;
    };
    const Row rows[] = {
        { 0, 1, 0, Step::None },
        { 0, 2, 0, Step::OnlineGraph },
        { 0, 3, 0, Step::None },
        { 0, 3, 1, Step::ReviewGraph },
        { 0, 3, 4, Step::ReviewGraph },
        { 0, 3, 5, Step::None },
        { 0, 4, 1, Step::None },
        { 1, 2, 0, Step::None },
        { 1, 3, 5, Step::ReviewPage },
        { 1, 4, 2, Step::ProgressPage },
        { 2, 3, 0, Step::None },
        { 2, 4, 0, Step::ProgressTrial },
        { 3, 4, 0, Step::ProgressParam },
        { 3, 2, 0, Step::None },
    };
    for (const Row& r : rows)
        EXPECT_EQ(StepOf(r.select, r.mode, r.page), r.step) << r.select << " " << r.mode << " " << r.page;
    // Pages 1 and 2 share the first screen's graph page; 3 and 4 have their own.
    const int screens[] = { -1, 0, 0, 1, 2, -1 };
    for (int page = 0; page < 6; ++page)
        EXPECT_EQ(ReviewGraphScreen(page), screens[page]) << page;
    EXPECT_EQ(NextPage(5, kReviewPages), 0);
    EXPECT_EQ(NextPage(2, kProgressPages), 0);
    EXPECT_EQ(NextPage(0, kProgressPages), 1);
}

TEST(StatusPanes, ClockTextsAndTheTrialBar)
{
    EXPECT_EQ(ClockPaneText("Time Elapsed: ", 3725), "Time Elapsed: 1:02:05");
    EXPECT_EQ(ClockPaneText("Time Left: ", 59), "Time Left: 0:00:59");
    EXPECT_EQ(ClockPaneText("", 3600), "1:00:00");
    EXPECT_EQ(ClockPaneText("", 3599), "0:59:59");
    EXPECT_EQ(ClockPaneText("", 0), "0:00:00");

    // A pane of 100 x 16 at (10, 2): white, the elapsed time black in the upper half up
    // to x, the time left black in the lower half from x, ticks every 10 pixels from x.
    CRecordingDC dc;
    const RECT pane { 10, 2, 110, 18 };
    DrawTrialBar(dc, pane, 0.25f);
    std::vector<const DcRecord*> fills = dc.Log().Find("Fill");
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0]->v, (std::vector<int> { 10, 2, 110, 18 }));
    EXPECT_EQ(fills[0]->color, RGB(255, 255, 255));
    EXPECT_EQ(fills[1]->v, (std::vector<int> { 11, 2, 35, 10 }));
    EXPECT_EQ(fills[1]->color, RGB(0, 0, 0));
    EXPECT_EQ(fills[2]->v, (std::vector<int> { 35, 10, 110, 18 }));
    std::vector<const DcRecord*> lines = dc.Log().Find("Line");
    // Lower half at 35, 25, 15 (greater than 11); upper half at 35 .. 105, one pixel left.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0]->v, (std::vector<int> { 35, 11, 35, 17 }));
    EXPECT_EQ(lines[2]->v, (std::vector<int> { 15, 11, 15, 17 }));
    EXPECT_EQ(lines[3]->v, (std::vector<int> { 34, 3, 34, 9 }));
    EXPECT_EQ(lines[10]->v, (std::vector<int> { 104, 3, 104, 9 }));
    for (const DcRecord* l : lines)
        EXPECT_EQ(l->color, RGB(0, 0, 0));

    // A fraction above 1 draws a full bar; 0 an empty upper half.
    dc.Log().Clear();
    DrawTrialBar(dc, pane, 1.7f);
    fills = dc.Log().Find("Fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1]->v, (std::vector<int> { 11, 2, 110, 10 }));
    dc.Log().Clear();
    DrawTrialBar(dc, pane, 0.0f);
    fills = dc.Log().Find("Fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1]->v, (std::vector<int> { 10, 10, 110, 18 }));
}
