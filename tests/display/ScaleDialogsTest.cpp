// The default scale dialogs driven by their controls: the parameter scales, the time
// scale and the amplitude scale, what they refuse and correct, and what they store.
#include "DisplayTestSupport.h"
#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/ParamScaleDlg.h"
#include "display/ScaleSettingsDlg.h"
#include "display/TimeScaleDlg.h"
#include "platform/gui/DialogControls.h"
#include "support/DialogDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <cstring>
#include <functional>

namespace {

// Each test builds a dialog, runs it modally through the fixture's Run, and works its controls
// from a callback that plays the user while DoModal is still on the stack. Expected messages are
// queued before the action that raises them, since they come up inside that action. What the
// dialog shows is checked in the callback; what it stored is checked after Run returns, against
// the shared GraphAdjust block. A copy of that block, taken during set-up, tells whether a dialog
// left it alone.
constexpr const char* kAbove = "Range more than max value !";
constexpr const char* kBelow = "Range less than min value!";
constexpr const char* kNotInteger = "Please enter an integer.";

class ScaleDialogs : public GraphTest {
protected:
    // The base fixture comes first, and the copy in `before` is taken last, once the block exists.
    // The two enable flags decide the parameter list of the second test: kind 1 (GSR) is absent
    // and kind 2 is present.
    void SetUp() override
    {
        GraphTest::SetUp();
        theApp.GraphAdjust.Create();
        theApp.DialogRegistry.Create();
        theApp.bGsrEnable = 0;
        theApp.bTmpEnable = 1;
        before = theApp.GraphAdjust->Saved;
    }
    // The objects made here are released in reverse order, before the base fixture takes down its
    // own part.
    void TearDown() override
    {
        theApp.DialogRegistry.reset();
        theApp.GraphAdjust.reset();
        GraphTest::TearDown();
    }

    // Runs the dialog; `drive` works its controls while it is open and ends it.
    int Run(CModalDialog& dlg, const std::function<void(QDialog*)>& drive)
    {
        // The handler has to be in place before DoModal, which returns only when the dialog has
        // ended. Its reference captures are sound because it runs inside this call.
        prompt.ExpectDialog(static_cast<int>(dlg.GetDialogId()), [&](void* d) {
            QDialog* q = AsDialog(d);
            EXPECT_EQ(theApp.DialogRegistry->GetCount(), 1) << "registered while open";
            drive(q);
            return ResultOf(q);
        });
        const int answer = dlg.DoModal();
        // Checked after the dialog has closed, so that messages `drive` expected but never got are
        // noticed too, not just the dialog itself.
        EXPECT_TRUE(prompt.Done());
        return answer;
    }
    // Types into a field and leaves it.
    static void Type(QDialog* d, const char* field, const QString& text)
    {
        QLineEdit* e = Control<QLineEdit>(d, field);
        e->setText(text);
        // QLineEdit::setText does not emit editingFinished, so the signal a user's Enter or loss
        // of focus would give is sent by hand; without it the dialog would not check the value.
        emit e->editingFinished();
    }
    static QString Text(QDialog* d, const char* field) { return Control<QLineEdit>(d, field)->text(); }
    static void Choose(QDialog* d, const char* combo, int index)
    {
        QComboBox* c = Control<QComboBox>(d, combo);
        c->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // sent here as well.
        emit c->activated(index);
    }
    // The sign of `clicks` gives the direction: -3 is three single steps down, and 0 does nothing.
    static void Spin(QDialog* d, const char* spin, int clicks)
    {
        CSpinButton* s = Control<CSpinButton>(d, spin);
        for (int i = 0; i < std::abs(clicks); ++i)
            clicks > 0 ? s->StepUp() : s->StepDown();
    }
    static void Screenshot(QDialog* d, const std::string& name)
    {
        d->show();
        // Lets the pending show and layout events run before the picture is taken.
        QCoreApplication::processEvents();
        SaveRendered(d->grab().toImage(), name);
    }
    const AxisScale& SavedScale(int kind) const { return theApp.GraphAdjust->Saved.aScales[kind]; }
    const GraphAdjustRecord& SavedRecord(int type) const { return theApp.GraphAdjust->Saved.aRecords[type]; }
    // Compares the whole block byte for byte, so a change to any scale or record counts, not just
    // to the one the dialog was opened for. A test that alters the block itself must take `before`
    // again first.
    bool BlockUnchanged() const { return std::memcmp(&theApp.GraphAdjust->Saved, &before, sizeof before) == 0; }

    ScriptedPrompt prompt;
    GraphAdjustBlock before {};
};

// Takes only the steps in use; the array behind them may hold further entries that belong to no
// range.
std::vector<int> Steps(const AxisScale& s)
{
    return std::vector<int>(s.aSteps, s.aSteps + StepCount(s));
}

} // namespace

TEST_F(ScaleDialogs, ParameterRangesAreRebuiltCheckedAndSortedOnOk)
{
    CParamScaleDlg dlg(nullptr);
    const int answer = Run(dlg, [&](QDialog* d) {
        Screenshot(d, "param_scale_dialog");
        // Heart rate first: limits 10 .. 210 and ten ranges 20 .. 200.
        EXPECT_EQ(Text(d, "minimum"), "10");
        EXPECT_EQ(Text(d, "maximum"), "210");
        EXPECT_EQ(Text(d, "ranges"), "10");
        EXPECT_EQ(Control<QComboBox>(d, "rangeNumber")->count(), 10);
        EXPECT_EQ(Text(d, "rangeValue"), "20");
        // Three ranges: the third becomes max - min, the others keep their values.
        Type(d, "ranges", "3");
        EXPECT_EQ(Control<QComboBox>(d, "rangeNumber")->count(), 3);
        // The list index counts from 0, so 2 is the third range. Its value is 210 - 10 = 200,
        // while the second keeps its 40.
        Choose(d, "rangeNumber", 2);
        EXPECT_EQ(Text(d, "rangeValue"), "200");
        Choose(d, "rangeNumber", 1);
        EXPECT_EQ(Text(d, "rangeValue"), "40");
        // Out of range values are said and corrected; a value that is no number is refused.
        prompt.Expect(kBelow);
        Type(d, "rangeValue", "0");
        EXPECT_EQ(Text(d, "rangeValue"), "1");
        prompt.Expect(kAbove);
        Type(d, "rangeValue", "500");
        EXPECT_EQ(Text(d, "rangeValue"), "200");
        prompt.Expect(kNotInteger);
        Type(d, "rangeValue", "12x");
        EXPECT_EQ(Text(d, "rangeValue"), "200");
        prompt.Expect(kNotInteger);
        // All digits, but too large for a 32-bit int: it is refused as no integer and the old
        // value stays, where 500 was cut down to the limit.
        Type(d, "rangeValue", "99999999999");
        EXPECT_EQ(Text(d, "rangeValue"), "200");
        Type(d, "rangeValue", "150");
        // Range 1 is 20, 2 is 150, 3 is 200; the first range is larger than the second.
        Choose(d, "rangeNumber", 0);
        Type(d, "rangeValue", "170");
        // Twenty-five ranges are twenty, as the spin would give.
        Type(d, "ranges", "25");
        EXPECT_EQ(Text(d, "ranges"), "20");
        EXPECT_EQ(Control<QComboBox>(d, "rangeNumber")->count(), 20);
        Spin(d, "rangesSpin", 3);
        EXPECT_EQ(Text(d, "ranges"), "20");
        // From 20, seventeen steps down give 3. Growing the list and shrinking it again must not
        // lose the 170 and 150 typed into the first two ranges.
        Spin(d, "rangesSpin", -17);
        EXPECT_EQ(Text(d, "ranges"), "3");
        Click(d, "ok");
    });
    EXPECT_EQ(answer, Prompt::IdOk);
    // Typed as 170, 150, 200: the order is put right on OK, not while the ranges are being edited.
    EXPECT_EQ(Steps(SavedScale(AxisHeartRate)), (std::vector<int> { 150, 170, 200 }));
    EXPECT_EQ(SavedScale(AxisHeartRate).nMin, 10);
    EXPECT_EQ(SavedScale(AxisHeartRate).nMax, 210);
    // The neighbouring GSR scale must come through byte for byte, as only the heart rate was
    // edited.
    EXPECT_EQ(std::memcmp(&SavedScale(AxisGsr), &before.aScales[AxisGsr], sizeof(AxisScale)), 0);
}

TEST_F(ScaleDialogs, ParametersOfTheListAndTheLimitsTheyKeep)
{
    CParamScaleDlg dlg(nullptr);
    const int answer = Run(dlg, [&](QDialog* d) {
        QComboBox* list = Control<QComboBox>(d, "parameter");
        // GSR is off, temperature on; the primary signal last.
        std::vector<int> kinds;
        for (int i = 0; i < list->count(); ++i)
            kinds.push_back(list->itemData(i).toInt());
        // The item data holds the axis kind, which differs from the list index: with kind 1 left
        // out, index 1 is kind 2.
        EXPECT_EQ(kinds, (std::vector<int> { 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15 }));
        // The maximum must stay above the minimum: nothing of it reaches the block.
        prompt.Expect("The maximum must be greater than the minimum.");
        // Equal limits are refused too: 10 against a minimum of 10 puts the old 210 back.
        Type(d, "maximum", "10");
        EXPECT_EQ(Text(d, "maximum"), "210");
        prompt.Expect("The maximum must be greater than the minimum.");
        Type(d, "minimum", "300");
        EXPECT_EQ(Text(d, "minimum"), "10");
        prompt.Expect(kNotInteger);
        Type(d, "minimum", "ten");
        EXPECT_EQ(Text(d, "minimum"), "10");
        Type(d, "maximum", "250");
        // Choosing another parameter stores the one left; the new one shows its own first
        // range, not the value of the range shown before.
        Choose(d, "parameter", 1);
        EXPECT_EQ(Text(d, "maximum"), "105");
        EXPECT_EQ(Text(d, "rangeValue"), "4");
        // Coming back shows the 250 typed before, so the switch kept it. That it was kept only
        // within the dialog is shown at the end, where Cancel leaves the block as it was.
        Choose(d, "parameter", 0);
        EXPECT_EQ(Text(d, "maximum"), "250");
        EXPECT_EQ(Text(d, "rangeValue"), "20");
        // OK with a maximum typed below the minimum is refused and stays open.
        Control<QLineEdit>(d, "maximum")->setText("5");
        prompt.Expect("The maximum must be greater than the minimum.");
        Click(d, "ok");
        EXPECT_EQ(d->result(), 0);
        // The refused OK did not end the dialog, so Cancel has to.
        Click(d, "cancel");
    });
    EXPECT_EQ(answer, Prompt::IdCancel);
    EXPECT_TRUE(BlockUnchanged()) << "Cancel keeps the block";
}

TEST_F(ScaleDialogs, TimeRangesLieWithinTheScaleAndOkStoresTheRecord)
{
    CTimeScaleDlg dlg(GraphHrTrend, nullptr);
    const int answer = Run(dlg, [&](QDialog* d) {
        Screenshot(d, "time_scale_dialog");
        // The on-line trend: 0 .. 7200 s in 8 ranges; its default range 300.
        EXPECT_EQ(Text(d, "ranges"), "8");
        EXPECT_EQ(Control<QComboBox>(d, "defaultRange")->currentText(), "300");
        prompt.Expect(kAbove);
        Type(d, "rangeValue", "8000");
        EXPECT_EQ(Text(d, "rangeValue"), "7200");
        // No message is expected here, unlike in the parameter dialog, whose ranges start at 1.
        Type(d, "rangeValue", "0");
        EXPECT_EQ(Text(d, "rangeValue"), "0") << "the scale's own minimum is 0";
        prompt.Expect(kBelow);
        Type(d, "rangeValue", "-5");
        EXPECT_EQ(Text(d, "rangeValue"), "0");
        Type(d, "rangeValue", "900");
        // The default range is picked before the number of ranges changes, so the choice has to
        // outlast the list being refilled with 20 and then 4 entries.
        Choose(d, "defaultRange", 3); // 600
        Type(d, "ranges", "25");
        EXPECT_EQ(Text(d, "ranges"), "20");
        EXPECT_EQ(Control<QComboBox>(d, "defaultRange")->count(), 20);
        Type(d, "ranges", "4");
        Click(d, "ok");
    });
    EXPECT_EQ(answer, Prompt::IdOk);
    const GraphAdjustRecord& r = SavedRecord(GraphHrTrend);
    EXPECT_EQ(r.nXSpan, 600);
    EXPECT_EQ(r.TimeScale.nSteps, 4) << "never more than 20";
    // The first range became 900, followed by 120 and 300; the fourth is set to 7200 and sorting
    // moves 900 to third place.
    EXPECT_EQ(Steps(r.TimeScale), (std::vector<int> { 120, 300, 900, 7200 })) << "sorted, the fourth made the maximum";
    EXPECT_EQ(r.TimeScale.nMin, 0);
    EXPECT_EQ(r.TimeScale.nMax, 7200);
    // Runs over twenty array entries, not just the four in use, so that no value above the maximum
    // is left behind the last range.
    for (int i = 0; i < 20; ++i)
        EXPECT_LE(r.TimeScale.aSteps[i], 7200) << i;
}

TEST_F(ScaleDialogs, TheAmplitudeOffsetNeverLeavesItsLimits)
{
    CScaleSettingsDlg dlg(AxisHeartRate, GraphHrTrend, nullptr);
    const int answer = Run(dlg, [&](QDialog* d) {
        Screenshot(d, "amplitude_scale_dialog");
        EXPECT_EQ(Text(d, "parameterName"), "HR Trend");
        EXPECT_FALSE(Control<QComboBox>(d, "scaleSelector")->isEnabled());
        EXPECT_EQ(Control<QComboBox>(d, "scaleSelector")->currentText(), "Vertical");
        EXPECT_EQ(Control<QComboBox>(d, "defaultRange")->currentText(), "  80");
        EXPECT_EQ(Text(d, "offset"), "40");
        EXPECT_EQ(Text(d, "offsetStep"), "5");
        // 40 + 100 * 5 would be 540; the offset stops at the scale's maximum, 210. Three steps
        // down from there give 195.
        Spin(d, "offsetSpin", 100);
        EXPECT_EQ(Text(d, "offset"), "210");
        Spin(d, "offsetSpin", -3);
        EXPECT_EQ(Text(d, "offset"), "195");
        Spin(d, "offsetSpin", -500);
        EXPECT_EQ(Text(d, "offset"), "10");
        // An offset outside the limits is corrected without a message, so none is queued; only
        // text that is no integer draws one.
        Type(d, "offset", "-4000");
        EXPECT_EQ(Text(d, "offset"), "10");
        Type(d, "offsetStep", "0");
        EXPECT_EQ(Text(d, "offsetStep"), "1");
        // The step lies between 1 and max - min, here 210 - 10 = 200. Its own spin moves by 1, so
        // 195 clicks down lead from 200 to 5.
        Type(d, "offsetStep", "1000");
        EXPECT_EQ(Text(d, "offsetStep"), "200");
        Spin(d, "offsetStepSpin", 5);
        EXPECT_EQ(Text(d, "offsetStep"), "200");
        Spin(d, "offsetStepSpin", -195);
        EXPECT_EQ(Text(d, "offsetStep"), "5");
        // The offset was left at 10, and seven clicks of the new step 5 make 10 + 35 = 45.
        Spin(d, "offsetSpin", 7);
        EXPECT_EQ(Text(d, "offset"), "45");
        prompt.Expect(kNotInteger);
        Type(d, "offset", "4.5");
        EXPECT_EQ(Text(d, "offset"), "45");
        Choose(d, "defaultRange", 5); // 120
        Control<QCheckBox>(d, "autoScale")->setChecked(true);
        Control<QCheckBox>(d, "anchor")->setChecked(false);
        Click(d, "ok");
    });
    EXPECT_EQ(answer, Prompt::IdOk);
    const GraphAdjustRecord& r = SavedRecord(GraphHrTrend);
    EXPECT_EQ(r.nYBase, 45);
    EXPECT_EQ(r.nYRound, 5);
    EXPECT_EQ(r.nYSpan, 120);
    EXPECT_EQ(r.bAutoScale, 1);
    EXPECT_EQ(r.bAnchor, 0);
}

TEST_F(ScaleDialogs, AGraphTypeOutsideTheRecordsStoresNothingAndTheIncrementStaysAtLeastOne)
{
    // With equal limits max - min is 0, which would allow no step at all; the lower bound of 1
    // must win. `before` is taken again because the test itself has just changed the block.
    theApp.GraphAdjust->Saved.aScales[AxisNone].nMax = theApp.GraphAdjust->Saved.aScales[AxisNone].nMin;
    before = theApp.GraphAdjust->Saved;
    {
        CScaleSettingsDlg dlg(AxisNone, 42, nullptr);
        const int answer = Run(dlg, [&](QDialog* d) {
            EXPECT_EQ(Text(d, "parameterName"), "");
            EXPECT_EQ(Text(d, "offset"), "0") << "a zeroed record";
            EXPECT_EQ(Text(d, "offsetStep"), "0");
            // The 0 shown at opening is left as it is until the field is edited; then 7 is cut to
            // 1, and stepping down does not go below it.
            Type(d, "offsetStep", "7");
            EXPECT_EQ(Text(d, "offsetStep"), "1");
            Spin(d, "offsetStepSpin", -3);
            EXPECT_EQ(Text(d, "offsetStep"), "1");
            Click(d, "ok");
        });
        EXPECT_EQ(answer, Prompt::IdOk);
        EXPECT_TRUE(BlockUnchanged());
    }
    EXPECT_EQ(theApp.DialogRegistry->GetCount(), 0);

    // Cancel stores nothing either.
    CScaleSettingsDlg other(AxisHeartRate, GraphHrTrend, nullptr);
    // A different offset, 40 + 3 * 5 = 55, is in the field when Cancel is clicked, so there is
    // something that could have been stored.
    Run(other, [&](QDialog* d) {
        Spin(d, "offsetSpin", 3);
        Click(d, "cancel");
    });
    EXPECT_TRUE(BlockUnchanged());
}
