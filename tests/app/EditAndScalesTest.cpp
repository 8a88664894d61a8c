// The started program: Adjust Scales over the on-line screen (its preview, OK, a trial
// end), the developer's default scale dialogs and ZEL.ADJ at the end, and the heart-rate
// edit screen on a stored trial in the view.
#include "LoginSupport.h"
#include "RunFixture.h"
#include "acquisition/AcquisitionWnd.h"
#include "app/MainFrame.h"
#include "app/OnlineWnd.h"
#include "app/ZelView.h"
#include "app/dialogs/UiState.h"
#include "context/DialogRegistry.h"
#include "display/AdjustScalesDlg.h"
#include "display/ECGCheckWnd.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// The step in which the tests move time. Pass rounds a duration up to whole steps of it, so a wait
// shorter than one step still ticks once.
constexpr int64_t kTick = COnlineWnd::kTickMs;

// Both colours are compared without their alpha byte, since the image's pixels carry one and a
// COLORREF does not. A COLORREF keeps red in its lowest byte: 0x000080 becomes the QRgb value
// 0x800000, a dark red.
int Count(const QImage& image, COLORREF clr)
{
    const QRgb want = qRgb(GetRValue(clr), GetGValue(clr), GetBValue(clr)) & 0xFFFFFF;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

class EditAndScales : public RunFixture {
protected:
    explicit EditAndScales(float trialSec = 300.0f)
        : RunFixture(trialSec, 2)
    {
        app.Frame().resize(1280, 800);
    }

    // The device and the on-line window tick together for that long.
    void Pass(int64_t ms)
    {
        // The clock moves before the two timers run, so both see the new time, and the device runs
        // before the window that shows its data. A trial that ends stops the loop at once, even
        // with time left in ms.
        for (int64_t t = 0; t < ms && !theApp.bTrialEnded; t += kTick) {
            clock.AdvanceMs(kTick);
            theApp.AcqWnd->OnTimer();
            theApp.pOnlineWnd->OnTimer();
        }
    }
    // The run started and the heart-rate trend clicked, as the user selects it.
    void RunAndSelectTheTrend()
    {
        RunSession();
        // A failed ASSERT leaves just this helper: the calling test goes on, so its later failures
        // may follow from the first one here.
        ASSERT_EQ(theApp.GetViewMode(), 2);
        QCoreApplication::processEvents();
        Pass(20000);
        COnlineWnd& online = *theApp.pOnlineWnd;
        const RECT rc = online.Page().HrTrend.rcGraph;
        // Without this step the check of nCurrent below could pass on a trend that was current
        // already, with the click doing nothing.
        online.Page().SelectNextGraph(); // away from the trend first
        QTest::mouseClick(&online, Qt::LeftButton, {}, QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
        ASSERT_EQ(online.Page().nCurrent, COnlinePage::PanelHrTrend);
        ASSERT_EQ(theApp.nSelGraph, GraphHrTrend);
    }
    CGraph& Trend() { return theApp.pOnlineWnd->Page().HrTrend; }
};

class EditAndScalesShortTrials : public EditAndScales {
protected:
    EditAndScalesShortTrials()
        : EditAndScales(60.0f)
    {
    }
};

} // namespace

TEST_F(EditAndScales, AdjustScalesPreviewsTheTrendAndOkChangesItsScale)
{
    RunAndSelectTheTrend();
    ASSERT_EQ(Trend().bAutoScale, 0) << "the trend's stored default";
    ASSERT_EQ(Trend().fYSpan, 80.0f);
    // The script is queued before the menu command because the dialog runs inside ChooseMenu: the
    // code after that call sees the state once the dialog has closed.
    app.prompt.ExpectDialog(IDD_ADJUST_SCALES, [this](void* d) {
        QDialog* dlg = AsDialog(d);
        EXPECT_EQ(theApp.bAdjustDlgOnline, 1);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
        Pass(2000); // the session goes on under the dialog
        CPreviewButton* preview = Control<CPreviewButton>(dlg, "preview");
        EXPECT_EQ(preview->property("controlId").toInt(), IDC_PREVIEW);
        QCoreApplication::processEvents();
        const QImage picture = preview->grab().toImage();
        SaveScreenshot(dlg->grab().toImage(), "adjust_scales_dialog");
        EXPECT_GT(Count(picture, 0x000080), 5) << "the trend's dark red curve, drawn on in the preview";
        EXPECT_GT(Count(picture, theApp.clrPlot), 1000) << "its plot surface";
        Control<QCheckBox>(dlg, "autoScale")->setChecked(true);
        Pass(500); // the trend scales itself once
        Control<QCheckBox>(dlg, "autoScale")->setChecked(false);
        // Automatic scaling switched off again brings back the range of 80 from before it. The
        // text is padded to six characters, so 80 has four spaces in front and 140 three.
        EXPECT_EQ(Control<QLineEdit>(dlg, "yRangeText")->text(), "    80");
        QSlider* range = Control<QSlider>(dlg, "yRange");
        EXPECT_TRUE(range->isEnabled());
        // A drag is a press, a move and a release. Position 6 stands for 140 here and position 2
        // for 60 in the next test, which fits 20 * (position + 1).
        range->setSliderDown(true);
        range->setSliderPosition(6); // 140
        range->setSliderDown(false);
        EXPECT_EQ(Control<QLineEdit>(dlg, "yRangeText")->text(), "   140");
        Click(dlg, "ok");
        return ResultOf(dlg);
    });
    ChooseMenu(app.Frame(), ID_COMMAND_ADJUST_SCALES);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(Trend().fYSpan, 140.0f);
    EXPECT_EQ(Trend().bAutoScale, 0);
    EXPECT_EQ(theApp.bAdjustDlgOnline, 0);
    EXPECT_EQ(theApp.pOnlineWnd->Page().pPreviewWnd, nullptr);
    EXPECT_EQ(theApp.pOnlineWnd->Page().nHidden, -1) << "the page draws the trend itself again";
    EXPECT_EQ(theApp.DialogRegistry->GetCount(), 0);
    // More ticks after the dialog has gone show that the range chosen holds when the page draws
    // the trend again.
    Pass(1000);
    EXPECT_EQ(Trend().fYSpan, 140.0f);
}

TEST_F(EditAndScalesShortTrials, ATrialEndWhileAdjustScalesIsOpenClosesItAndKeepsTheChanges)
{
    RunAndSelectTheTrend();
    // Minus one cannot be mistaken for the 0 of Cancel if the script does not get to its end.
    int result = -1;
    app.prompt.ExpectDialog(IDD_ADJUST_SCALES, [this, &result](void* d) {
        QDialog* dlg = AsDialog(d);
        Control<QSlider>(dlg, "yRange")->setValue(2); // 60: a key step
        // The trend takes the new range while the dialog is still open, without OK. That is why
        // closing by the trial's end can keep it.
        EXPECT_EQ(Trend().fYSpan, 60.0f);
        // To the trial's end; the next trial starts by itself.
        for (int ticks = 0; ticks < 2000 && theApp.curProtocol.nCurTrial == 0; ++ticks)
            Pass(kTick);
        // The loop gives up after 2000 ticks rather than hang, so this check tells a new trial
        // from a loop that ran out.
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
        result = ResultOf(dlg);
        return result;
    });
    ChooseMenu(app.Frame(), ID_COMMAND_ADJUST_SCALES);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(result, 0) << "closed as by Cancel";
    EXPECT_EQ(Trend().fYSpan, 60.0f) << "but the changes stay";
    EXPECT_EQ(theApp.DialogRegistry->GetCount(), 0);
    EXPECT_EQ(theApp.pOnlineWnd->Page().pPreviewWnd, nullptr);
}

TEST_F(EditAndScales, TheDevelopersAmplitudeScaleReachesZelAdjAtTheEnd)
{
    TestDeveloperCode developer;
    theApp.bAskPassword = 1;
    app.prompt.ExpectDialog(IDD_PASSWORD, Answer(kTestDeveloperCode)).Expect("Developer's access granted.");
    theApp.Login();
    ASSERT_EQ(theApp.nAccessLevel, 2);
    theApp.bAskPassword = 0;
    RunAndSelectTheTrend();
    app.prompt.ExpectDialog(IDD_SCALE_SETTINGS, [](void* d) {
        QDialog* dlg = AsDialog(d);
        QLineEdit* offset = Control<QLineEdit>(dlg, "offset");
        EXPECT_EQ(offset->text(), "40");
        offset->setText("65");
        // QLineEdit sends editingFinished on Enter or loss of focus, not on setText, so the test
        // sends it for the dialog to take the 65.
        emit offset->editingFinished();
        Click(dlg, "ok");
        return ResultOf(dlg);
    });
    ChooseMenu(app.Frame(), ID_VIEW_AMPLITUDE_SCALE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(Trend().fYBase, 40.0f) << "no graph on the screen changes";

    // The other two scale dialogs open from the same menu; Cancel keeps the block.
    app.prompt.ExpectDialog(IDD_PARAM_SCALE, [](void* d) {
        Click(AsDialog(d), "cancel");
        return 0;
    });
    ChooseMenu(app.Frame(), ID_VIEW_PARAMETER_SCALES);
    app.prompt.ExpectDialog(IDD_TIME_SCALE, [](void* d) {
        Click(AsDialog(d), "cancel");
        return 0;
    });
    ChooseMenu(app.Frame(), ID_VIEW_TIME_SCALE);
    EXPECT_TRUE(app.prompt.Done());

    // The program's end: the settings store writes ZEL.ADJ.
    const std::string file = app.dir.File("ZEL.ADJ");
    // Letting go of the store is what writes the file, so the file is read after it.
    theApp.GraphAdjust.reset();
    Bytes written, defaults;
    ASSERT_TRUE(Files::Read(file, written));
    ASSERT_TRUE(Files::Read(TestDataPath("ZEL.ADJ.defaults"), defaults));
    // Equal sizes come first: the single byte copied below and the comparison of the whole files
    // rest on them.
    ASSERT_EQ(written.size(), defaults.size());
    // The heart-rate trend's record, its nYBase field.
    const size_t at = kAdjRecordsOffset + GraphHrTrend * kGraphAdjustRecordSize + 4;
    EXPECT_EQ(BlockReader(written).I32(at), 65);
    // One byte is enough to undo the change: both values are below 256, so their three upper bytes
    // are 0 in either file.
    written[at] = defaults[at]; // 65 is 0x41 0 0 0, 40 was 0x28 0 0 0
    EXPECT_EQ(written, defaults) << "every other byte as the defaults";
}

TEST_F(EditAndScalesShortTrials, TheEditScreenTogglesADotAndAsksBeforeLeavingWithChanges)
{
    RunSession();
    FeedTrial(80, 100);
    FeedTrial(80, 100);
    ExpectSave(Prompt::IdYes, false);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    CECGCheck& check = *AppState::EcgCheck();
    std::vector<EcgTrialRef> rows;
    check.GetDatabase().GetSessionECGs(clientId, protocolId, sessions[0].SessionRecID, rows);
    ASSERT_FALSE(rows.empty());

    // As Edit HR Data opens a trial.
    check.SetRecordKey(rows[0].ECGID);
    check.SetTrialKey({ clientId, protocolId, sessions[0].SessionRecID, rows[0].TrialNmb });
    check.SetTitle("Session: 1  Trial: Trial 1");
    check.Setup(FALSE);
    theApp.SetToolbar(IDR_HREDIT_TOOLBAR);
    theApp.SetViewMode(ScreenModes::kHeartRateEditMode);
    auto* wnd = qobject_cast<CECGCheckWnd*>(theApp.pView->ScreenWindow(ScreenModes::kHeartRateEditMode));
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(wnd->Check(), &check);
    app.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Frame()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(wnd->isVisible());
    SaveScreenshot(app.Frame().grab().toImage(), "heart_rate_edit_screen");
    EXPECT_FALSE(app.Frame().Commands().IsEnabled(ID_HREDIT_SAVE, CurrentUiState()));

    // A dot of the picture, found by its colour.
    const QImage& picture = wnd->Picture().Image();
    QPoint dot(-1, -1);
    for (const BeatRecord& b : check.GetBeats()) {
        // Beats outside the samples on view have no pixel in the picture, so reading one there
        // would be out of range.
        if (b.nSample <= check.nFirstSample || b.nSample >= check.nLastSample)
            continue;
        const QPoint p(b.x - check.ScrollOffset(), b.y);
        // In a QRgb value blue is the lowest byte, unlike in a COLORREF. The colour test also
        // passes over a beat whose centre something else covers.
        if ((picture.pixel(p) & 0xFFFFFF) == 0x0000FF) {
            dot = p;
            break;
        }
    }
    ASSERT_GE(dot.x(), 0) << "no blue dot";
    QTest::mouseMove(wnd, dot);
    QTest::mouseClick(wnd, Qt::LeftButton, {}, dot);
    EXPECT_TRUE(check.IsModified());
    // picture refers to the window's own image, so after the click it shows the redrawn dot
    // without being fetched again.
    EXPECT_EQ(picture.pixel(dot) & 0xFFFFFF, 0xFF0000u) << "red at once";
    EXPECT_TRUE(app.Frame().Commands().IsEnabled(ID_HREDIT_SAVE, CurrentUiState())) << "Save data";

    // Expand is a command of the screen, until the whole record fits (one step at a time:
    // the simulator's record of a minute holds its 18 samples a second).
    for (int step = 0; step < 4 && check.CanExpand(); ++step)
        Trigger(ID_COMMAND_EXPAND_TIME_SCALE);
    EXPECT_FALSE(check.CanExpand());
    // The view spans two steps, so twice the step has to reach the record's sample count.
    EXPECT_GE(2 * check.StepSamples(), check.GetSampleCount()) << "the whole record in view";
    EXPECT_FALSE(app.Frame().Commands().IsEnabled(ID_COMMAND_EXPAND_TIME_SCALE, CurrentUiState()));

    int asked = 0;
    app.prompt.ExpectDialog(IDD_SAVE_EDITED, [&asked](void* d) {
        ++asked;
        Click(AsDialog(d), "cancel");
        return ResultOf(AsDialog(d));
    });
    Trigger(ID_HREDIT_BACK);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode) << "Cancel stays";
    // The edit is still unsaved after Cancel, so the same command asks a second time; No then
    // leaves to the list.
    app.prompt.ExpectDialog(IDD_SAVE_EDITED, [](void* d) {
        Click(AsDialog(d), "no");
        return ResultOf(AsDialog(d));
    });
    Trigger(ID_HREDIT_BACK);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
}
