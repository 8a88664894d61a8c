// The Adjust Scales dialog: its rules on a graph without widgets, then the dialog itself
// ended by OK, by Cancel and by the registry at a trial end.
#include "DisplayTestSupport.h"
#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "display/AdjustScalesDlg.h"
#include "display/GraphAdjust.h"
#include "platform/Files.h"
#include "support/DialogDriver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <cstring>

namespace {

// A failed read is recorded as a test failure with the path, but the helper still returns whatever
// the buffer holds, so the comparison made with it goes on.
Bytes FileOf(const std::string& path)
{
    Bytes b;
    EXPECT_TRUE(Files::Read(path, b)) << path;
    return b;
}

// The dialog's rules take the trials and the toolbar id from the global theApp, so the fixture
// fills these in for a test and clears them afterwards. The graph is a member and starts fresh
// with each test.
class AdjustScalesTest : public GraphTest {
protected:
    // The base SetUp comes first because folder is needed for the settings file, and GraphAdjust
    // must exist before Take uses it. Of the two trials the first alone gets a duration: 150
    // seconds, which lies between the time steps 120 and 300.
    void SetUp() override
    {
        GraphTest::SetUp();
        theApp.GraphAdjust.Create().SetFileName(folder->File("ZEL.ADJ"));
        theApp.DialogRegistry.Create();
        theApp.nToolbarId = IDR_ONLINE_TOOLBAR;
        theApp.curProtocol = {};
        theApp.curProtocol.Trials.resize(2);
        theApp.curProtocol.Trials[0].DurationSec = 150.0f;
        Take(GraphHrTrend, AxisHeartRate);
    }
    // theApp outlives the test, so what SetUp put there is removed before the base class takes
    // down its own part.
    void TearDown() override
    {
        theApp.DialogRegistry.reset();
        theApp.GraphAdjust.reset();
        theApp.curProtocol = {};
        theApp.nToolbarId = 0;
        GraphTest::TearDown();
    }
    // The graph with the stored settings of that type, as a page takes them.
    void Take(int type, int kind)
    {
        GraphSettings buf;
        theApp.GraphAdjust->ApplyToGraph(type, kind, &buf, &graph);
    }

    CGraph graph { 0 };
};

} // namespace

// GetStep gives 10 for an index below zero or past the steps in use. Heart rate has ten steps, so
// index 9 gives 200 and index 10 gives the fallback. The scale starts at 20, so a 10 cannot be
// mistaken for one of its steps.
TEST_F(AdjustScalesTest, StepsOutsideTheScaleAreTen)
{
    CAdjustScales rules(&graph);
    struct Case {
        int i;
        BOOL time;
        float step;
    };
    // Heart rate: 20, 40, ... 200; the trend's time steps: 60, 120, 300, ... 7200.
    for (const Case& c : { Case { 0, FALSE, 20 }, Case { 9, FALSE, 200 }, Case { 10, FALSE, 10 },
             Case { -1, FALSE, 10 }, Case { 20, FALSE, 10 }, Case { 0, TRUE, 60 }, Case { 7, TRUE, 7200 },
             Case { 8, TRUE, 10 }, Case { -3, TRUE, 10 } })
        EXPECT_EQ(rules.GetStep(c.i, c.time), c.step) << c.i << " " << c.time;
    graph.Settings.YScale.nSteps = 25; // a damaged count reads no further than 20
    // The count was changed after rules was built, and this call already sees it, so the steps are
    // read from the graph and not from a copy. Entry 19 is unused and comes back as its stored 0;
    // index 20 is below the count of 25 but still gets the fallback.
    EXPECT_EQ(rules.GetStep(19, FALSE), 0.0f);
    EXPECT_EQ(rules.GetStep(20, FALSE), 10.0f);
}

// InitControls looks for the graph's X span among the time steps. 300 is one, so the slider stays
// on. 45 is none, so bTrial goes on, the slider goes off and the first trial's 150 seconds become
// the range, shown in whole minutes as 2.
TEST_F(AdjustScalesTest, ASpanThatIsNoTimeStepIsTheTrialsOwn)
{
    struct Case {
        const char* name;
        float xSpan;
        int trials;
        BOOL trial;
        BOOL sliderEnabled;
        float xRange;
        std::string text;
    };
    const Case cases[] = {
        { "a step", 300, 2, FALSE, TRUE, 300, "  5 min" },
        { "no step: the first trial's duration", 45, 2, TRUE, FALSE, 150, "  2 min" },
        { "no step and no trial: the span stays", 45, 0, TRUE, FALSE, 45, " 45 sec" },
    };
    for (const Case& c : cases) {
        // Shrinking to no trials discards the first trial's 150 seconds, so that case has to stay
        // last, and the duration is set again after the loop.
        theApp.curProtocol.Trials.resize(static_cast<size_t>(c.trials));
        graph.fXSpan = c.xSpan;
        CAdjustScales rules(&graph);
        rules.InitControls();
        EXPECT_EQ(rules.bTrial, c.trial) << c.name;
        EXPECT_EQ(rules.XRange.bEnabled, c.sliderEnabled) << c.name;
        EXPECT_EQ(rules.fXRange, c.xRange) << c.name;
        EXPECT_EQ(rules.strXRange, c.text) << c.name;
        // Eight time steps give the positions 0 to 7, whether the slider is on or off.
        EXPECT_EQ(rules.XRange.nMax, 7) << c.name;
    }
    // The Trial check on a span of a step takes the trial's duration.
    theApp.curProtocol.Trials.resize(1);
    theApp.curProtocol.Trials[0].DurationSec = 120.0f;
    graph.fXSpan = 300;
    CAdjustScales rules(&graph);
    rules.InitControls();
    // OnTrial works from the member, so the test sets bTrial as a click would and then calls the
    // handler. 120 seconds is the second time step, so the slider moves to position 1 although it
    // is switched off.
    rules.bTrial = TRUE;
    rules.OnTrial();
    EXPECT_FALSE(rules.XRange.bEnabled);
    EXPECT_EQ(rules.XRange.nPos, 1);
    EXPECT_EQ(graph.fXSpan, 120.0f);
    rules.bTrial = FALSE;
    rules.OnTrial();
    EXPECT_TRUE(rules.XRange.bEnabled);
    // The progress screen and an XY diagram keep the X range slider off.
    theApp.nToolbarId = IDR_PROGRESS_TOOLBAR;
    // The toolbar id is all that was changed since the slider was on, so the id accounts for its
    // being off after this second InitControls.
    rules.InitControls();
    EXPECT_FALSE(rules.XRange.bEnabled);
}

// The steps run 20, 40, 60, 80, so a span of 70 becomes 80 at position 3 as soon as autoscale goes
// off. The base of 42 is kept as it is, and the new span, the anchor and the autoscale flag reach
// the graph within the same call.
TEST_F(AdjustScalesTest, AutoscaleOffTakesTheNextStepAndSwitchesAnchorOn)
{
    graph.bAutoScale = 1;
    graph.bAnchor = 0;
    graph.fYSpan = 70;
    graph.fYBase = 42;
    CAdjustScales rules(&graph);
    rules.InitControls();
    EXPECT_EQ(rules.strYRange, "VAR");
    EXPECT_EQ(rules.strYOrigin, "VAR");
    EXPECT_FALSE(rules.YRange.bEnabled);
    EXPECT_FALSE(rules.YOrigin.bEnabled);
    EXPECT_EQ(rules.YOrigin.nPos, 10) << "at the lower limit";
    rules.bAutoScale = FALSE;
    rules.OnAutoScale();
    EXPECT_TRUE(rules.bAnchor);
    EXPECT_EQ(rules.fYRange, 80.0f) << "the first step not below 70";
    EXPECT_EQ(rules.YRange.nPos, 3);
    EXPECT_EQ(rules.strYRange, "    80");
    EXPECT_EQ(rules.strYOrigin, "    42");
    EXPECT_TRUE(rules.YOrigin.bEnabled);
    EXPECT_EQ(rules.YOrigin.nPos, 42);
    EXPECT_EQ(graph.bAnchor, 1);
    EXPECT_EQ(graph.bAutoScale, 0);
    EXPECT_EQ(graph.fYSpan, 80.0f);

    rules.bAutoScale = TRUE;
    // Cleared first, so that a 1 afterwards can come from nothing but the OnAutoScale call below.
    graph.bForceRescale = 0;
    rules.OnAutoScale();
    EXPECT_EQ(graph.bForceRescale, 1) << "the next scaling recomputes the range";
    EXPECT_TRUE(rules.bAnchor) << "switching autoscale on leaves the anchor";
}

// While the thumb is dragged the text shows its exact position, but the graph's base is already
// cut to a multiple of nYRound; when the move ends, the text takes the cut value too.
TEST_F(AdjustScalesTest, TheOriginFollowsTheThumbAndTheBaseMovesInStepsTowardsZero)
{
    graph.bAutoScale = 0;
    graph.bAnchor = 1;
    graph.fYMin = -100;
    graph.fYMax = 210;
    graph.fYSpan = 40;
    graph.Settings.Record.nYRound = 5;
    CAdjustScales rules(&graph);
    rules.InitControls();
    EXPECT_EQ(rules.YOrigin.nMin, -100);
    // The limits -100 and 210 lie 310 apart, which makes a tick distance of 62.
    EXPECT_EQ(rules.YOrigin.nTickFreq, 310 / 5);
    EXPECT_EQ(rules.YOrigin.nPageSize, 5);
    struct Case {
        int thumb;
        BOOL end;
        std::string shown;
        float base;
    };
    // 49 tells cutting from rounding to the nearest, which would give 50, and -47 tells cutting
    // towards zero from rounding down, which would give -50. With a span of 40 these bases stay
    // well inside the limits, so no other correction takes part.
    for (const Case& c : { Case { 47, FALSE, "    47", 45 }, Case { 49, FALSE, "    49", 45 },
             Case { 49, TRUE, "    45", 45 }, Case { -47, FALSE, "   -47", -45 }, Case { -3, TRUE, "     0", 0 } }) {
        rules.OnHScroll(CAdjustScales::YOriginSlider, c.thumb, c.end);
        EXPECT_EQ(rules.strYOrigin, c.shown) << c.thumb << " " << c.end;
        EXPECT_EQ(graph.fYBase, c.base) << c.thumb;
    }
}

// The span is limited first and the base is then fitted to it. Step 300 is cut to 210 - 10 = 200,
// and a base of 100 would end at 300, so it moves down to 210 - 200 = 10. The text goes on showing
// the chosen step of 300.
TEST_F(AdjustScalesTest, ARangeBeyondTheLimitsIsCutToThemAndTheBaseToTheLowerLimit)
{
    graph.bAutoScale = 0;
    graph.bAnchor = 1;
    graph.fYBase = 100;
    graph.Settings.YScale.aSteps[9] = 300; // larger than the limits 10 .. 210
    CAdjustScales rules(&graph);
    rules.InitControls();
    rules.OnHScroll(CAdjustScales::YRangeSlider, 9, TRUE);
    EXPECT_EQ(rules.strYRange, "   300");
    EXPECT_EQ(graph.fYSpan, 200.0f);
    EXPECT_EQ(graph.fYBase, 10.0f);
    EXPECT_EQ(rules.fYOrigin, 10.0f);
    rules.OnHScroll(CAdjustScales::YRangeSlider, 4, TRUE); // 100 from a base of 10: fits
    EXPECT_EQ(graph.fYSpan, 100.0f);
    // The span stays and the base gives way: 210 - 100 = 110.
    rules.OnHScroll(CAdjustScales::YOriginSlider, 190, TRUE); // 190 + 100 > 210
    EXPECT_EQ(graph.fYBase, 110.0f);
    // The smallest span of the page.
    graph.fMinYSpan = 20.0f;
    graph.Settings.YScale.aSteps[0] = 5;
    // The step of 5 is below fMinYSpan, so the span is raised to 20.
    rules.OnHScroll(CAdjustScales::YRangeSlider, 0, TRUE);
    EXPECT_EQ(graph.fYSpan, 20.0f);
    // A time step moves the X span.
    rules.OnHScroll(CAdjustScales::XRangeSlider, 0, TRUE);
    EXPECT_EQ(graph.fXSpan, 60.0f);
    EXPECT_EQ(rules.strXRange, "  1 min");
}

// The controls change the graph while the dialog is open, so Cancel has to put the old view back.
// A trial end also answers IdCancel but keeps the changes, so the answer alone does not tell a
// caller whether the view was restored.
TEST_F(AdjustScalesTest, CancelRestoresTheViewATrialEndKeepsIt)
{
    graph.bAutoScale = 1;
    graph.bAnchor = 0;
    graph.fYSpan = 80;
    graph.fYBase = 40;
    graph.fXSpan = 300;
    graph.fXStart = 0;
    auto moveAll = [](void* d) {
        QDialog* dlg = AsDialog(d);
        // Autoscale goes off first because the Y sliders are disabled while it is on. Position 7
        // is then the step 160, and position 0 of the X slider is 60 seconds.
        Control<QCheckBox>(dlg, "autoScale")->setChecked(false);
        Control<QSlider>(dlg, "yRange")->setValue(7); // a key step: the move is over
        Control<QSlider>(dlg, "xRange")->setValue(0);
        Control<QSlider>(dlg, "yOrigin")->setValue(60);
        return -1;
    };
    struct Case {
        const char* how;
        int answer;
        bool kept;
    };
    for (const Case& c : { Case { "Cancel", Prompt::IdCancel, false }, Case { "a trial end", Prompt::IdCancel, true },
             Case { "OK", Prompt::IdOk, true } }) {
        // A case that keeps its changes leaves the graph altered, so the starting view is set
        // again on each pass.
        graph.bAutoScale = 1;
        graph.bAnchor = 0;
        graph.fYSpan = 80;
        graph.fYBase = 40;
        graph.fXSpan = 300;
        ScriptedPrompt prompt;
        const std::string how = c.how;
        // The script must be registered before DoModal, which runs it in place of a user. It
        // captures by reference, which holds because the dialog ends within the same pass of the
        // loop.
        prompt.ExpectDialog(IDD_ADJUST_SCALES, [&](void* d) {
            moveAll(d);
            QDialog* dlg = AsDialog(d);
            EXPECT_EQ(theApp.DialogRegistry->GetCount(), 1);
            if (how == "Cancel")
                Click(dlg, "cancel");
            else if (how == "OK")
                Click(dlg, "ok");
            else
                theApp.DialogRegistry->CloseAll();
            return ResultOf(dlg);
        });
        {
            CAdjustScalesDlg dlg(&graph, nullptr);
            EXPECT_EQ(dlg.DoModal(), c.answer) << c.how;
        }
        // Checked after the block, so the dialog has both ended and been destroyed by now.
        EXPECT_EQ(theApp.DialogRegistry->GetCount(), 0);
        if (c.kept) {
            EXPECT_EQ(graph.bAutoScale, 0) << c.how;
            EXPECT_EQ(graph.bAnchor, 1) << c.how;
            EXPECT_EQ(graph.fYSpan, 160.0f) << c.how;
            EXPECT_EQ(graph.fYBase, 50.0f) << c.how << ": 60 + 160 passes 210";
            EXPECT_EQ(graph.fXSpan, 60.0f) << c.how;
        } else {
            EXPECT_EQ(graph.bAutoScale, 1) << c.how;
            // Switching autoscale off had turned the anchor on, so Cancel has to undo this side
            // effect as well.
            EXPECT_EQ(graph.bAnchor, 0) << c.how;
            EXPECT_EQ(graph.fYSpan, 80.0f) << c.how;
            EXPECT_EQ(graph.fYBase, 40.0f) << c.how;
            EXPECT_EQ(graph.fXSpan, 300.0f) << c.how;
        }
    }
}

// Two sets of records are kept apart here. OK with the check set puts the span of 120 into the
// working record, while Saved stays as it was. The file written by Save still equals the defaults,
// so the working change does not reach it.
TEST_F(AdjustScalesTest, SaveAsDefaultChangesTheClientsWorkingRecordAndNotTheFile)
{
    CGraphAdjust& adjust = *theApp.GraphAdjust;
    const GraphAdjustRecord savedBefore = adjust.Saved.aRecords[GraphHrTrend];
    ScriptedPrompt prompt;
    prompt.ExpectDialog(IDD_ADJUST_SCALES, [](void* d) {
        QDialog* dlg = AsDialog(d);
        Control<QSlider>(dlg, "yRange")->setValue(5); // 120
        Control<QCheckBox>(dlg, "saveAsDefault")->setChecked(true);
        Click(dlg, "ok");
        return ResultOf(dlg);
    });
    {
        CAdjustScalesDlg dlg(&graph, nullptr);
        EXPECT_EQ(dlg.DoModal(), Prompt::IdOk);
    }
    GraphAdjustRecord working;
    adjust.GetWorking(GraphHrTrend, &working);
    EXPECT_EQ(working.nYSpan, 120);
    EXPECT_EQ(working.nYBase, 40);
    EXPECT_EQ(std::memcmp(&adjust.Saved.aRecords[GraphHrTrend], &savedBefore, sizeof savedBefore), 0);
    ASSERT_TRUE(adjust.Save());
    EXPECT_EQ(FileOf(folder->File("ZEL.ADJ")), FileOf(TestDataPath("ZEL.ADJ.defaults")));
}

// OnSetDefaults replaces the changed span and base with the stored 80 and 40, and the upper limit
// is 210, not the 500 put into the scale above.
TEST_F(AdjustScalesTest, SetDefaultSettingsTakesTheFileRecordAndHaltIsAtOnce)
{
    graph.fYSpan = 160;
    graph.fYBase = 20;
    graph.Settings.YScale.nMax = 500;
    CAdjustScales rules(&graph);
    rules.InitControls();
    rules.OnSetDefaults();
    EXPECT_EQ(graph.fYSpan, 80.0f);
    EXPECT_EQ(graph.fYBase, 40.0f);
    EXPECT_EQ(graph.fYMax, 210.0f);
    EXPECT_EQ(rules.fYRange, 80.0f);
    // The flag reaches the graph in the handler itself, without waiting for OK, and it is not part
    // of the view that RestoreView puts back.
    rules.bHalt = TRUE;
    rules.OnHalt();
    EXPECT_EQ(graph.bHalt, 1);
    rules.RestoreView();
    // The 160 was set before rules was built, so the view being restored is the one from before
    // OnSetDefaults.
    EXPECT_EQ(graph.fYSpan, 160.0f) << "Cancel restores the view, not the scales";
    EXPECT_EQ(graph.bHalt, 1);
}
