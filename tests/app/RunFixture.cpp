/*
 * Drives the started program through whole session runs for tests, on a manual clock and with
 * scripted dialogs. The fixture's constructor stores a client and a protocol, puts the program on
 * the simulator and selects both; its destructor puts the shared state in theApp back. Between the
 * two, a test starts a run, steps its trials by advancing the clock and calling the windows' timer
 * handlers itself, and then reads back what was stored. Answers to dialogs are queued in
 * app.prompt before the command that opens them.
 */
#include "RunFixture.h"

#include "StoredRecords.h"
#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/OnlineWnd.h"
#include "app/dialogs/EndSessionDlg.h"
#include "app/dialogs/SaveSessionDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "context/DeviceTypes.h"
#include "database/TrialDefinition.h"
#include "display/ECGCheck.h"
#include "display/MyListCtrl.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <sstream>

namespace {

void Fill(CFFDbase& db, float trialSec, int trials, int& client, int& protocol)
{
    client = Stored::Client(db, "Adams", "Ann", COleDateTime(1980, 6, 15, 0, 0, 0));
    protocol = Stored::Protocol(db, "Two trials", trials, trialSec);
}

} // namespace

int EditFirstTrial(void* dialog)
{
    QDialog* d = AsDialog(dialog);
    Control<CMyListCtrl>(d, "trials")->SelectItem(0);
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function
    // and this one has to give back the dialog's result.
    EXPECT_TRUE(Click(d, "ok"));
    return ResultOf(d);
}

void TypeFileName(QFileDialog& picker, const std::string& path)
{
    // The dialog's own selectFile leaves the field alone while it has the focus.
    auto* field = picker.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromStdString(path));
}

void SaveScreenshot(const QImage& image, const std::string& name)
{
    const std::string folder = BinPath("../screenshots");
    QDir().mkpath(QString::fromStdString(folder));
    EXPECT_TRUE(image.save(QString::fromStdString(folder + "/" + name + ".png")));
}

bool InOrder(const std::vector<int>& whole, const std::vector<int>& part)
{
    // Counts the codes of part matched so far. One code of whole matches at most one of part, so
    // duplicates need as many occurrences: with 5, 7, 5, 9 the part 5, 5, 9 takes it through 1, 1,
    // 2, 3 and passes, while 9, 5 ends at 1 and fails. An empty part is in order in anything.
    size_t at = 0;
    for (int code : whole)
        if (at < part.size() && code == part[at])
            ++at;
    return at == part.size();
}

// The callback writes clientId and protocolId while app is being built. Both must stay declared
// before app in the class, or their initializers would set them back to 0 afterwards.
RunFixture::RunFixture(float trialSec, int trials)
    : app([this, trialSec, trials](CFFDbase& db) { Fill(db, trialSec, trials, clientId, protocolId); })
{
    QCoreApplication::processEvents(); // the login of start-up: no password asked
    theApp.bAutoSearchHardware = 0;
    theApp.bTrialDialog = 0;
    theApp.AcqWnd->SetDeviceType(DevSimulator);
    WriteText("nf", "800\n"); // the simulator's own intervals, when its poll runs
    SelectStored(clientId, protocolId);
}

// theApp outlives the fixture, so a flag left set here would carry over into the next test. The
// body runs before the members are destroyed, hence with app and the test clock still in place.
RunFixture::~RunFixture()
{
    if (theApp.pOnlineWnd)
        theApp.pOnlineWnd->StopClock();
    if (theApp.AcqWnd)
        theApp.AcqWnd->Stop();
    if (theApp.SessionData)
        theApp.SessionData->Clear();
    theApp.bSessionRunning = theApp.bRecording = theApp.bOnlineRunning = 0;
    theApp.bSummaryFromRun = theApp.bSessionFinished = theApp.bContinueSession = theApp.bProtocolEdited = 0;
    theApp.bTrialEnded = 1;
    theApp.bTrialDialog = 0;
    theApp.bAutoSearchHardware = 1;
    theApp.nBackupCount = 0;
    if (theApp.AcqWnd)
        theApp.AcqWnd->SetDeviceType(DevPulseSensor);
}

void RunFixture::RunSession()
{
    Trigger(ID_MODE_RUN_SESSION);
}

void RunFixture::Trigger(unsigned id)
{
    // A failed assertion leaves only this function: the command is not sent, but the calling test
    // goes on.
    ASSERT_TRUE(app.Frame().Commands().IsEnabled(id, CurrentUiState())) << id;
    app.Frame().SendCommand(id);
}

void RunFixture::FeedTrial(int beats, int64_t stepMs, const std::function<bool()>& until)
{
    ASSERT_NE(theApp.pOnlineWnd, nullptr);
    // Kept from the start, since the current trial may have moved on by the time a failure is
    // reported.
    const int trial = theApp.curProtocol.nCurTrial;
    int given = 0;
    // Far enough in the past that the first beat is due on the first step.
    int64_t lastBeat = -1000000;
    // Ten minutes at most: a trial that never ends fails here rather than hanging.
    for (int64_t ran = 0; ran < 600000; ran += stepMs) {
        clock.AdvanceMs(stepMs);
        CAcquisitionWnd& acq = *theApp.AcqWnd;
        acq.bStopped = 1; // the samples and beats are the test's, not the simulator's
        acq.RawSamples.push_back(500);
        // A beat falls on the first step at least 800 ms after the last one: every fourth step at
        // 200 ms, but every 900 ms with steps of 300.
        if (given < beats && clock.steady - lastBeat >= 800) {
            // Intervals about 800 ms that vary, so that the trial has a spectrum.
            static constexpr short kIntervals[] = { 760, 840, 800, 780, 830, 790 };
            // The six intervals average 800 ms, in keeping with the spacing of the beats. Each
            // interval gets its tick in BeatTicks, so the two series grow together.
            acq.RRSeries.push_back(kIntervals[given % 6]);
            acq.BeatTicks.push_back(static_cast<DWORD>(clock.steady));
            lastBeat = clock.steady;
            ++given;
        }
        theApp.pOnlineWnd->OnTimer();
        // Ended, or ended and a trial started again within the tick (its clock restarted).
        if (theApp.bTrialEnded || theApp.pOnlineWnd->nTicks == 0 || (until && until()))
            return;
    }
    ADD_FAILURE() << "trial " << trial << " did not end";
}

void SimulateTrial(ManualClock& clock, int64_t stepMs)
{
    const int trial = theApp.curProtocol.nCurTrial;
    for (int64_t ran = 0; ran < 600000; ran += stepMs) {
        clock.AdvanceMs(stepMs);
        // The device goes first, so that the on-line window's tick already finds what this step
        // brought.
        theApp.AcqWnd->OnTimer();
        theApp.pOnlineWnd->OnTimer();
        if (theApp.bTrialEnded || theApp.pOnlineWnd->nTicks == 0)
            return;
    }
    ADD_FAILURE() << "trial " << trial << " did not end";
}

// The member hides the free function of the same name, so the call has to be qualified with the
// global scope.
void RunFixture::SimulateTrial(int64_t stepMs)
{
    ::SimulateTrial(clock, stepMs);
}

void RunFixture::SimulateAndSaveRun()
{
    // Each call ends with one trial, so the two calls fit a protocol of two trials with the first
    // still to run.
    SimulateTrial(COnlineWnd::kTickMs);
    SimulateTrial(COnlineWnd::kTickMs);
    ASSERT_EQ(theApp.GetViewMode(), 3) << "the run's summary";
    // Queued before the command, because the dialogs open while it is being carried out.
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
}

void RunFixture::ExpectSave(int answer, bool keepOpen)
{
    app.prompt.ExpectDialog(IDD_SAVE_SESSION, [answer](void* d) {
        // The pointer arrives as a void* made from a QDialog*, so it must go back to that type
        // before the cast down to the dialog's own class.
        auto* dlg = static_cast<CSaveSessionDlg*>(static_cast<QDialog*>(d));
        if (answer == Prompt::IdYes)
            dlg->OnYes();
        else if (answer == Prompt::IdNo)
            dlg->OnNo();
        else
            dlg->reject();
        return dlg->result();
    });
    // End Session Options follows only a Yes; queued after another answer it would stay unanswered
    // and Done would fail.
    if (answer == Prompt::IdYes)
        ExpectEndOptions(keepOpen);
}

void RunFixture::ExpectSaveChoosing(int entry, bool keepOpen)
{
    app.prompt.ExpectDialog(IDD_SAVE_SESSION, [entry](void* d) {
        auto* dlg = static_cast<CSaveSessionDlg*>(static_cast<QDialog*>(d));
        EXPECT_EQ(dlg->ctlClients->currentIndex(), -1) << "offered: " << dlg->ctlClients->currentText().toStdString();
        dlg->ctlClients->setCurrentIndex(entry);
        // Setting the index in code does not emit the combo box's activated signal as a user's
        // choice does, so the handler is called directly.
        dlg->OnSelEndOk(entry);
        dlg->OnYes();
        return dlg->result();
    });
    ExpectEndOptions(keepOpen);
}

void RunFixture::ExpectEndOptions(bool keepOpen)
{
    app.prompt.ExpectDialog(IDD_END_SESSION, [keepOpen](void* d) {
        auto* dlg = static_cast<CEndSessionDlg*>(static_cast<QDialog*>(d));
        (keepOpen ? dlg->ctlResume : dlg->ctlComplete)->setChecked(true);
        dlg->OnOK();
        return 1;
    });
}

int RunFixture::ContinueFirstOffered(void* dialog)
{
    auto* dlg = static_cast<CViewSessionDlg*>(static_cast<QDialog*>(dialog));
    EXPECT_EQ(dlg->windowTitle(), "Session to continue");
    auto* sessions = dlg->findChild<QListWidget*>("sessions");
    EXPECT_TRUE(sessions && sessions->count() > 0);
    // Checked again because EXPECT only records the failure and carries on.
    if (sessions && sessions->count() > 0)
        sessions->setCurrentRow(0);
    dlg->OnOK();
    return dlg->result();
}

std::vector<CSessionRecord> RunFixture::Sessions()
{
    std::vector<CSessionRecord> list;
    theApp.Database->GetSessionList(clientId, protocolId, list);
    return list;
}

std::vector<CSessionRecord> RunFixture::OpenSessions()
{
    std::vector<CSessionRecord> list;
    theApp.Database->GetOpenSessionList(clientId, protocolId, list);
    return list;
}

std::vector<CTrialData> RunFixture::TrialRows(int session)
{
    std::vector<CTrialData> rows;
    TrialRowState read;
    theApp.Database->LoadExportTrials(clientId, session, rows, read);
    return rows;
}

std::vector<std::pair<int, size_t>> RunFixture::EcgRecords(int session)
{
    return StoredEcgRecords(clientId, protocolId, session);
}

std::vector<std::pair<int, size_t>> StoredEcgRecords(int clientId, int protocolId, int session)
{
    CECGDatabase& ecg = AppState::EcgCheck()->GetDatabase();
    std::vector<EcgTrialRef> refs;
    ecg.GetSessionECGs(clientId, protocolId, session, refs);
    std::vector<std::pair<int, size_t>> out;
    for (const EcgTrialRef& r : refs) {
        // A new array for each record, so no count includes samples of the one before.
        EcgSampleArray samples;
        ecg.GetECG(r.ECGID, samples);
        out.emplace_back(r.TrialNmb, samples.size());
    }
    return out;
}

std::vector<int> RunFixture::Codes()
{
    std::istringstream in(ReadText("Debug.log"));
    std::vector<int> codes;
    std::string word;
    // Words are split at white space and must equal Code exactly: "Code 12 done Code 7" gives 12
    // and 7. If no number follows, 0 is stored and the failed stream ends the loop.
    while (in >> word)
        if (word == "Code") {
            int code = 0;
            in >> code;
            codes.push_back(code);
        }
    return codes;
}
