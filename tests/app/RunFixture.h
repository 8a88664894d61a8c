#pragma once
// The program started in a fresh folder with one client and one protocol of two trials,
// on the simulator with the automatic hardware search off, and a test clock: runs of a
// session are driven tick by tick, the dialogs and messages answered by script.
#include "StartedApp.h"
#include "context/Records.h"
#include "platform/Clock.h"
#include "support/DialogDriver.h"

#include <functional>
#include <string>
#include <vector>

class CSaveSessionDlg;
class QFileDialog;
class QImage;
class QString;
class QWidget;

class RunFixture : public ::testing::Test {
protected:
    explicit RunFixture(float trialSec = 60.0f, int trials = 2);
    ~RunFixture() override;

    // Run Session as the toolbar gives it.
    void RunSession();
    // Runs a command as the menu would; it must be enabled.
    void Trigger(unsigned id);

    // The current trial until it ends (or `until` says so), the device giving a sample
    // every step and a beat every 800 ms until `beats` beats of this trial were given.
    void FeedTrial(int beats, int64_t stepMs = 200, const std::function<bool()>& until = {});
    // The current trial until it ends with the simulator's own samples and beats.
    void SimulateTrial(int64_t stepMs);
    // The rest of a run of two trials with the simulator's own samples and beats at the
    // on-line window's tick, then its save as a complete session of the client offered.
    void SimulateAndSaveRun();

    // Scripts the end of a run: Save Session Data answered (Yes saves to the client
    // preselected), then, after Yes, End Session Options with the session kept open or
    // complete.
    void ExpectSave(int answer, bool keepOpen = false);
    // The same with Yes, where the dialog offers no client: the user chooses the entry of
    // that index first.
    void ExpectSaveChoosing(int entry, bool keepOpen = false);
    // End Session Options answered with the session kept open or complete.
    void ExpectEndOptions(bool keepOpen);

    // "Session to continue": the first session offered is chosen and the dialog ends
    // with OK; a handler for the scripted dialog.
    static int ContinueFirstOffered(void* dialog);

    // The sessions of the client and protocol, and the open ones.
    std::vector<CSessionRecord> Sessions();
    std::vector<CSessionRecord> OpenSessions();
    // The trial rows of a session, in trial order.
    std::vector<CTrialData> TrialRows(int session);
    // The raw records of a session: trial number and sample count.
    std::vector<std::pair<int, size_t>> EcgRecords(int session);
    // The checkpoint codes written so far.
    static std::vector<int> Codes();

    ManualClock clock;
    ScopedClock scopedClock { &clock };
    int clientId = 0;
    int protocolId = 0;
    StartedApp app;
};

// The current trial until it ends (or ends and another starts), the device and the
// on-line window ticking together every step of the test clock.
void SimulateTrial(ManualClock& clock, int64_t stepMs);

// The raw records of a stored session: trial number and sample count.
std::vector<std::pair<int, size_t>> StoredEcgRecords(int clientId, int protocolId, int session);

// The script of the Edit Heart Rate Data dialog that edits the first trial it lists, as a
// user choosing it and pressing Edit does: the dialog's result.
int EditFirstTrial(void* dialog);

// Types the path into the name field of a file dialog, as a user does.
void TypeFileName(QFileDialog& picker, const std::string& path);

// Saves a picture of a screen or dialog as build/test/screenshots/<name>.png, for a look
// by eye.
void SaveScreenshot(const QImage& image, const std::string& name);

// True when `part` occurs in `whole` in that order (not necessarily side by side).
bool InOrder(const std::vector<int>& whole, const std::vector<int>& part);
