// The enable and mark rules of the commands and the close rules, as tables of states; no
// window is made.
#include "app/dialogs/CommandRules.h"

#include "app/dialogs/CloseRules.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

namespace {

// Fields other than the toolbar and the page keep the defaults of UiState, so a test sets by hand
// whatever else its rule reads, such as the selections or selGraphScalable.
UiState State(WORD toolbar, int page = 0)
{
    UiState s;
    s.toolbarId = toolbar;
    s.page = page;
    return s;
}

// The 0 matches none of the toolbars the loops below compare with, so it checks the fall-through:
// Run depends on the selections alone there, and neither list is marked.
constexpr WORD kScreens[] = { 0, 128, 130, 142, 143, 150, 153, 155, 156 };

} // namespace

TEST(CommandRules, PrintingByScreenAndPage)
{
    struct Row {
        WORD tb;
        int page;
        bool print, direct, preview;
    };
    // The page counts as much as the screen. Toolbar 142 keeps Print on each page listed but
    // direct printing and preview on page 0 only, 150 loses all three off page 0, and 153 prints
    // and previews but never directly.
    const Row rows[] = {
        { 128, 0, false, false, false },
        { 130, 0, false, false, false },
        { 143, 0, false, false, false },
        { 155, 0, false, false, false },
        { 156, 0, false, false, false },
        { 142, 0, true, true, true },
        { 142, 1, true, false, false },
        { 142, 5, true, false, false },
        { 150, 0, true, true, true },
        { 150, 1, false, false, false },
        { 150, 2, false, false, false },
        { 153, 0, true, false, true },
    };
    for (const Row& r : rows) {
        const UiState s = State(r.tb, r.page);
        EXPECT_EQ(Rules::Print(s), r.print) << r.tb << " page " << r.page;
        EXPECT_EQ(Rules::PrintDirect(s), r.direct) << r.tb << " page " << r.page;
        EXPECT_EQ(Rules::PrintPreview(s), r.preview) << r.tb << " page " << r.page;
    }
}

TEST(CommandRules, NamedConditionsAndZoom)
{
    struct Row {
        WORD tb;
        int page;
        bool scalable;
        // scalableRule is the expected result of Rules::Scalable, while scalable above is the
        // input flag of the selected graph.
        bool graph, scalableRule, idle, zoom;
    };
    // Rows that differ only in the flag show where it counts. On 142 page 4 it decides Scalable
    // (true, then false) while Zoom stays on; on 143 and on 150 page 1 it changes nothing.
    const Row rows[] = {
        { 128, 0, true, false, false, true, false },
        { 143, 0, true, false, true, false, true },
        { 143, 0, false, false, true, false, true },
        { 142, 0, true, false, false, true, false },
        { 142, 1, true, true, true, true, true },
        { 142, 4, true, true, true, true, true },
        { 142, 4, false, true, false, true, true },
        { 142, 5, true, false, false, true, false },
        { 150, 0, true, false, false, true, false },
        { 150, 1, true, true, true, true, false },
        { 150, 1, false, true, true, true, false },
        { 153, 0, true, false, false, true, false },
    };
    for (const Row& r : rows) {
        UiState s = State(r.tb, r.page);
        s.selGraphScalable = r.scalable;
        EXPECT_EQ(Rules::Graph(s), r.graph) << r.tb << " page " << r.page;
        EXPECT_EQ(Rules::Scalable(s), r.scalableRule) << r.tb << " page " << r.page << " scalable " << r.scalable;
        EXPECT_EQ(Rules::Idle(s), r.idle) << r.tb;
        EXPECT_EQ(Rules::Zoom(s), r.zoom) << r.tb << " page " << r.page;
    }
    // Run needs both selections and no session on the on-line screen.
    for (const WORD tb : kScreens) {
        // Two bits run through the four selections: bit 0 is the client, bit 1 the protocol. So 1
        // is a client alone, which must refuse, and only 3 has both.
        for (int both = 0; both < 4; ++both) {
            UiState s = State(tb);
            s.clientSelected = (both & 1) != 0;
            s.protocolSelected = (both & 2) != 0;
            EXPECT_EQ(Rules::Run(s), both == 3 && tb != 143) << tb << " " << both;
        }
    }
    // The list kinds are marked by the toolbar that is up.
    for (const WORD tb : kScreens) {
        EXPECT_EQ(Rules::ClientListShown(State(tb)), tb == 130);
        EXPECT_EQ(Rules::ProtocolListShown(State(tb)), tb == 128);
    }
}

TEST(CloseRules, ARunWithUnsavedTrialsOrARunningClockRefusesOnEveryScreen)
{
    struct Case {
        bool running;
        bool anyTrial;
        bool online;
        bool allowed;
    };
    // The expected value is !online && !(running && anyTrial): trials refuse the close only
    // together with a run, a running clock refuses by itself.
    const Case cases[] = {
        { false, false, false, true },
        { true, false, false, true }, // a run with nothing recorded yet
        { true, true, false, false }, // any trial stored, also a later one, on any screen
        { false, true, false, true }, // a stored session loaded for its summary
        { true, false, true, false }, // a trial's clock runs
        { false, false, true, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunAllowsClose(c.running, c.anyTrial, c.online), c.allowed) << c.running << c.anyTrial << c.online;
}
