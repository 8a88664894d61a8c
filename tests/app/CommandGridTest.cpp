// The enable and mark rules of the command table, over a grid of states (screens, pages,
// run states, selections, access levels and list kinds) and in the cases the rules turn
// on. The table is the started frame's own; the states are made up, no window changes.
// Last, the commands of a run in its own states, reached as a user reaches them.
#include "RunFixture.h"
#include "StartedApp.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/ScreenModes.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "res/ResourceIds.h"

#include <functional>
#include <map>
#include <set>

namespace {

enum class Run { None, Recording, TrialEnded, SummaryOfRun, FinishedRun };

struct Cell {
    WORD tb;
    int page;
    Run run;
    bool selected;
    int access;
    int listKind;
};

int ModeOf(WORD tb)
{
    switch (tb) {
    case 143:
        return 2;
    case 142:
        return 3;
    case 150:
        return 4;
    case 153:
        return 5;
    case 155:
        return 7;
    case 156:
        return 8;
    default:
        return 1;
    }
}

UiState Make(const Cell& c)
{
    UiState s;
    s.toolbarId = c.tb;
    s.viewMode = ModeOf(c.tb);
    s.page = c.page;
    s.listKind = c.listKind;
    s.clientSelected = s.protocolSelected = c.selected;
    s.clientRecId = s.protocolRecId = c.selected ? 7 : 0;
    s.accessLevel = c.access;
    s.sessionRunning = c.run != Run::None;
    s.recording = c.run == Run::Recording;
    s.trialEnded = c.run != Run::Recording;
    s.summaryFromRun = c.run == Run::SummaryOfRun || c.run == Run::FinishedRun;
    s.sessionFinished = c.run == Run::FinishedRun;
    s.trialHeld = c.run != Run::None && c.run != Run::Recording;
    s.askPassword = true;
    s.pacerAvailable = true;
    s.permitFilter = true;
    return s;
}

// Every state of the grid, with the session-run states only where a run can be: on the
// on-line screen, or on the summary a run opened.
std::vector<Cell> Grid()
{
    std::vector<Cell> cells;
    for (WORD tb : { 128, 130, 142, 143, 150, 153, 155, 156 })
        for (int page : { 0, 1, 4, 5 })
            for (Run run : { Run::None, Run::Recording, Run::TrialEnded, Run::SummaryOfRun, Run::FinishedRun })
                for (bool selected : { false, true })
                    for (int access : { 1, 2 })
                        for (int listKind : { 0, 1 })
                            cells.push_back({ tb, page, run, selected, access, listKind });
    return cells;
}

std::string Describe(const Cell& c)
{
    return "TB " + std::to_string(c.tb) + " page " + std::to_string(c.page) + " run "
        + std::to_string(static_cast<int>(c.run)) + (c.selected ? " selected" : " none") + " level "
        + std::to_string(c.access) + " list " + std::to_string(c.listKind);
}

// The commands that change the selection, the device or the database: off on the on-line
// screen of a run. (The filters, Find, Options and Signals are as on every screen; the
// signal source of Options stays as it is while a run is in hand.)
const std::set<UINT> kChangeWhileRunning = { ID_MODE_CLIENT, ID_MODE_PROTOCOL, ID_MODE_RUN_SESSION,
    ID_MODE_SESSION_SUMMARY, ID_MODE_PROGRESS_SUMMARY, ID_MODE_EDIT_HR_DATA, ID_DATABASE_COMPACT,
    ID_DATABASE_BACKUP, ID_DATABASE_RESTORE, ID_CLIENT_NEW, ID_CLIENT_EDIT, ID_CLIENT_DELETE, ID_PROTOCOL_NEW,
    ID_PROTOCOL_EDIT, ID_PROTOCOL_DELETE, ID_SESSION_MOVE, ID_SESSION_PUT_FILE, ID_SESSION_GET_FILE,
    ID_SESSION_PUT_DATABASE, ID_SESSION_GET_DATABASE, ID_SESSION_IMPORT_ASCII, ID_SESSION_IMPORT_COMPLEX,
    ID_QUESTIONNAIRE_INITIAL, ID_QUESTIONNAIRE_FINAL, ID_QUESTIONNAIRE_VIEW, ID_BACK_TO_MAIN };

// The commands that would replace the session in hand, or its raw records: off wherever a
// run is in hand. (The records' commands need the list screen, which a run never shows.)
const std::set<UINT> kReplaceTheRun = { ID_MODE_RUN_SESSION, ID_MODE_SESSION_SUMMARY, ID_MODE_PROGRESS_SUMMARY,
    ID_MODE_EDIT_HR_DATA, ID_SESSION_IMPORT_ASCII, ID_SESSION_IMPORT_COMPLEX, ID_BACK_TO_MAIN };

const UINT kNeverEnabled[] = { ID_QUESTIONNAIRE_INTERPRET, ID_VIEW_DEVICE_PORT, ID_DATABASE_CREATE, ID_DATABASE_OPEN,
    ID_SESSION_GROUP_STATISTICS, ID_SESSION_IMPORT_EXCEL, ID_SESSION_CHECK_ECG };

class CommandGrid : public ::testing::Test {
protected:
    bool On(UINT id, const UiState& s) const { return app.Frame().Commands().IsEnabled(id, s); }
    std::optional<bool> Mark(UINT id, const UiState& s) const { return app.Frame().Commands().IsMarked(id, s); }

    StartedApp app;
};

} // namespace

TEST_F(CommandGrid, InvariantsOverEveryState)
{
    ASSERT_TRUE(app.started);
    for (const Cell& c : Grid()) {
        const UiState s = Make(c);
        const std::string where = Describe(c);
        for (UINT id : kNeverEnabled)
            ASSERT_FALSE(On(id, s)) << id << " " << where;
        ASSERT_TRUE(On(ID_APP_EXIT, s)) << where;
        ASSERT_TRUE(On(ID_TOOLBAR_EXIT, s)) << where;
        if (s.sessionRunning) {
            for (UINT id : kReplaceTheRun)
                ASSERT_FALSE(On(id, s)) << id << " while a session runs, " << where;
        }
        if (s.sessionRunning && c.tb == 143) {
            for (UINT id : kChangeWhileRunning)
                ASSERT_FALSE(On(id, s)) << id << " while a session runs on the on-line screen, " << where;
        }
        if (c.access == 1) {
            for (UINT id : { ID_VIEW_SIGNALS, ID_VIEW_PARAMETER_SCALES, ID_VIEW_AMPLITUDE_SCALE, ID_VIEW_TIME_SCALE })
                ASSERT_FALSE(On(id, s)) << id << " for a user, " << where;
        }
        if (c.tb == 143) {
            for (UINT id :
                { ID_DATABASE_COMPACT, ID_DATABASE_BACKUP, ID_DATABASE_RESTORE, ID_SESSION_MOVE, ID_SESSION_PUT_FILE,
                    ID_SESSION_GET_FILE, ID_SESSION_PUT_DATABASE, ID_SESSION_GET_DATABASE, ID_SESSION_EXPORT_DATA,
                    ID_FILE_PRINT_SETUP, ID_MODE_FULL_COLOR_PRINT, ID_MODE_CLIENT, ID_MODE_PROTOCOL })
                ASSERT_FALSE(On(id, s)) << id << " on the on-line screen, " << where;
        }
        // Start Trial never on a run's summary, and once recording only after the trial
        // ended on the on-line screen.
        if (On(ID_COMMAND_START_TRIAL, s)) {
            ASSERT_FALSE(s.summaryFromRun) << where;
            ASSERT_TRUE(!s.recording || c.tb == 143) << where;
        }
        // Marks hold independently of enabling.
        ASSERT_EQ(Mark(ID_MODE_CLIENT, s), std::optional<bool>(c.tb == 130)) << where;
        ASSERT_EQ(Mark(ID_MODE_PROTOCOL, s), std::optional<bool>(c.tb == 128)) << where;
    }
}

TEST_F(CommandGrid, TheGraphScreensCommands)
{
    struct Row {
        WORD tb;
        int page;
        bool scalable;
        bool zoom, legend, adjust;
    };
    const Row rows[] = {
        { 142, 0, true, false, false, false },
        { 142, 1, true, true, true, true },
        { 142, 4, false, true, true, false },
        { 142, 5, true, false, false, false },
        { 150, 1, false, false, true, true },
        { 150, 0, true, false, false, false },
        { 143, 0, false, true, false, true },
        { 128, 0, true, false, false, false },
    };
    for (const Row& r : rows) {
        UiState s = Make({ r.tb, r.page, Run::None, true, 2, 1 });
        s.selGraphScalable = r.scalable;
        EXPECT_EQ(On(ID_COMMAND_ZOOM, s), r.zoom) << r.tb << " " << r.page;
        EXPECT_EQ(On(ID_VIEW_LEGEND, s), r.legend) << r.tb << " " << r.page;
        EXPECT_EQ(On(ID_COMMAND_ADJUST_SCALES, s), r.adjust) << r.tb << " " << r.page;
        EXPECT_EQ(On(ID_VIEW_AMPLITUDE_SCALE, s), r.adjust) << r.tb << " " << r.page;
        s.legendOpen = true;
        EXPECT_EQ(Mark(ID_VIEW_LEGEND, s), std::optional<bool>(true));
    }
    // The time scale only for the graphs with a time axis.
    UiState s = Make({ 143, 0, Run::Recording, true, 2, 1 });
    for (int graph = 0; graph < 30; ++graph) {
        s.selGraph = graph;
        const bool timeAxis = graph <= 2 || (graph >= 21 && graph <= 23);
        EXPECT_EQ(On(ID_VIEW_TIME_SCALE, s), timeAxis) << graph;
    }
    s.accessLevel = 1;
    s.selGraph = 0;
    EXPECT_FALSE(On(ID_VIEW_TIME_SCALE, s));
}

TEST_F(CommandGrid, TheRunOfASession)
{
    struct Row {
        const char* what;
        std::function<void(UiState&)> state;
        bool start, stop, restart, backToRun, trialSummary, endOfRun, endSession;
    };
    const Row rows[] = {
        { "list, no session",
            [](UiState& s) {
                s = Make({ 128, 0, Run::None, true, 1, 1 });
            },
            true, false, false, false, false, false, false },
        { "on-line, waiting for Start",
            [](UiState& s) {
                s = Make({ 143, 0, Run::None, true, 1, 1 });
                s.sessionRunning = true;
                s.trialEnded = false;
            },
            true, false, false, false, false, true, false },
        { "on-line, recording",
            [](UiState& s) {
                s = Make({ 143, 0, Run::Recording, true, 1, 1 });
            },
            false, true, true, false, false, false, false },
        { "on-line, trial ended",
            [](UiState& s) {
                s = Make({ 143, 0, Run::TrialEnded, true, 1, 1 });
            },
            true, false, false, false, true, true, false },
        // Ended by its clock while recording: nothing records any more.
        { "on-line, trial ended while recording",
            [](UiState& s) {
                s = Make({ 143, 0, Run::TrialEnded, true, 1, 1 });
                s.recording = true;
            },
            true, false, true, false, true, true, false },
        { "summary of a run",
            [](UiState& s) {
                s = Make({ 142, 1, Run::SummaryOfRun, true, 1, 1 });
            },
            false, false, false, true, false, false, false },
        { "summary of a finished run",
            [](UiState& s) {
                s = Make({ 142, 1, Run::FinishedRun, true, 1, 1 });
            },
            false, false, false, false, false, true, true },
        { "calibration pending",
            [](UiState& s) {
                s = Make({ 143, 0, Run::TrialEnded, true, 1, 1 });
                s.deviceType = 3;
                s.calibrationPending = true;
            },
            false, false, false, false, true, true, false },
        { "calibration pending on another device",
            [](UiState& s) {
                s = Make({ 143, 0, Run::TrialEnded, true, 1, 1 });
                s.deviceType = 0;
                s.calibrationPending = true;
            },
            true, false, false, false, true, true, false },
    };
    for (const Row& r : rows) {
        UiState s;
        r.state(s);
        EXPECT_EQ(On(ID_COMMAND_START_TRIAL, s), r.start) << r.what;
        EXPECT_EQ(On(ID_COMMAND_STOP_TRIAL, s), r.stop) << r.what;
        EXPECT_EQ(On(ID_COMMAND_RESTART_TRIAL, s), r.restart) << r.what;
        EXPECT_EQ(On(ID_MODE_BACK_TO_RUN_SESSION, s), r.backToRun) << r.what;
        EXPECT_EQ(On(ID_MODE_TRIAL_SUMMARY, s), r.trialSummary) << r.what;
        EXPECT_EQ(On(ID_MODE_BACK_TO_MAIN, s), r.endOfRun) << r.what;
        EXPECT_EQ(On(ID_ONLINE_END_SESSION, s), r.endSession) << r.what;
    }
    // Trial Summary needs a held trial, on the on-line screen.
    UiState s = Make({ 143, 0, Run::TrialEnded, true, 1, 1 });
    s.trialHeld = false;
    EXPECT_FALSE(On(ID_MODE_TRIAL_SUMMARY, s));
}

// The commands of the session summary (view mode 3) as their rules give them: of a stored
// session (TB 142), and of a run in hand before its save, finished or not, as it comes up
// (the on-line toolbar, TB 143) and once the list pane was refreshed (TB 142). With a run
// in hand only those are off that would replace the session in hand or store it under
// records it was not recorded with.
TEST_F(CommandGrid, TheRunsSummaryCommands)
{
    struct Row {
        UINT id;
        const char* what;
        bool stored;  // TB 142, no run
        bool comesUp; // TB 143, a run in hand
        bool refreshed; // TB 142, a run in hand
    };
    const Row rows[] = {
        { ID_MODE_CLIENT, "Client Mode", true, false, true },
        { ID_MODE_PROTOCOL, "Protocol Mode", true, false, true },
        { ID_MODE_RUN_SESSION, "Run Session", true, false, false },
        { ID_MODE_SESSION_SUMMARY, "Session Summary", true, false, false },
        { ID_MODE_PROGRESS_SUMMARY, "Progress Summary", true, false, false },
        { ID_MODE_EDIT_HR_DATA, "Edit HR Data", true, false, false },
        { ID_FILE_PRINT_SETUP, "Print Setup", true, false, true },
        { ID_MODE_FULL_COLOR_PRINT, "Print in full-color", true, false, true },
        { ID_VIEW_FILTER_PROTOCOLS, "Filter Protocols", true, true, true },
        { ID_VIEW_FILTER_CLIENTS, "Filter Clients", true, true, true },
        { ID_VIEW_OPTIONS, "Options", false, false, false },
        { ID_VIEW_SIGNALS, "Signals", true, true, true },
        { ID_BACK_TO_MAIN, "Back to Main Mode (of the summary's toolbar)", true, false, false },
        { ID_DATABASE_COMPACT, "Compact", true, false, true },
        { ID_DATABASE_BACKUP, "Backup", true, false, true },
        { ID_DATABASE_RESTORE, "Restore", true, false, true },
        { ID_CLIENT_FIND, "Find", true, true, true },
        { ID_SESSION_MOVE, "Move", true, false, true },
        { ID_SESSION_PUT_FILE, "Put to File", true, false, true },
        { ID_SESSION_GET_FILE, "Get from File", true, false, true },
        { ID_SESSION_PUT_DATABASE, "Put to Other Database", true, false, true },
        { ID_SESSION_GET_DATABASE, "Get from Other Database", true, false, true },
        { ID_SESSION_EXPORT_DATA, "Export data", true, false, true },
        { ID_SESSION_IMPORT_ASCII, "ASCII import", true, false, false },
        { ID_SESSION_IMPORT_COMPLEX, "Complex import", true, false, false },
        { ID_MODE_BACK_TO_RUN_SESSION, "Back to Run Session", false, true, true },
    };
    for (const auto run : { Run::SummaryOfRun, Run::FinishedRun }) {
        const UiState stored = Make({ 142, 0, Run::None, true, 2, 0 });
        UiState comesUp = Make({ 143, 0, run, true, 2, 0 });
        comesUp.viewMode = 3;
        const UiState refreshed = Make({ 142, 0, run, true, 2, 0 });
        const std::string which = run == Run::SummaryOfRun ? "" : ", the run finished";
        for (const Row& r : rows) {
            if (r.id != ID_MODE_BACK_TO_RUN_SESSION || run == Run::SummaryOfRun) {
                EXPECT_EQ(On(r.id, comesUp), r.comesUp) << r.what << ", as the run's summary comes up" << which;
                EXPECT_EQ(On(r.id, refreshed), r.refreshed) << r.what << ", the run's summary refreshed" << which;
            }
            EXPECT_EQ(On(r.id, stored), r.stored) << r.what << ", a stored session's summary";
        }
    }
    // Find follows the list kind.
    EXPECT_FALSE(On(ID_CLIENT_FIND, Make({ 142, 0, Run::SummaryOfRun, true, 2, 1 })));
}

TEST_F(CommandGrid, TheListScreensRecords)
{
    struct Row {
        WORD tb;
        bool client, protocol;
        int clientId, protocolId, listKind;
        bool running;
        bool newClient, editClient, deleteClient, find, newProtocol, editProtocol, deleteProtocol, run, quest;
    };
    const Row rows[] = {
        { 130, true, true, 5, 6, 0, false, true, true, true, true, false, false, false, true, true },
        { 130, true, true, 0, 6, 0, false, true, true, false, true, false, false, false, true, true },
        { 130, false, true, 0, 6, 0, false, true, false, false, true, false, false, false, false, false },
        { 128, true, true, 5, 6, 1, false, false, false, false, false, true, true, true, true, false },
        { 128, true, true, 5, 0, 1, false, false, false, false, false, true, true, false, true, false },
        { 128, true, false, 5, 6, 1, false, false, false, false, false, true, false, false, false, false },
        // Find Client follows the list kind, on any screen, a run's screens too.
        { 142, true, true, 5, 6, 0, false, false, false, false, true, false, false, false, true, false },
        { 142, true, true, 5, 6, 0, true, false, false, false, true, false, false, false, false, false },
        { 143, true, true, 5, 6, 0, true, false, false, false, true, false, false, false, false, false },
    };
    for (const Row& r : rows) {
        UiState s = Make({ r.tb, 0, Run::None, false, 1, r.listKind });
        s.clientSelected = r.client;
        s.protocolSelected = r.protocol;
        s.clientRecId = r.clientId;
        s.protocolRecId = r.protocolId;
        s.sessionRunning = r.running;
        const std::string where = std::to_string(r.tb) + (r.running ? " running" : "");
        EXPECT_EQ(On(ID_CLIENT_NEW, s), r.newClient) << where;
        EXPECT_EQ(On(ID_CLIENT_EDIT, s), r.editClient) << where;
        EXPECT_EQ(On(ID_CLIENT_DELETE, s), r.deleteClient) << where << " id " << r.clientId;
        EXPECT_EQ(On(ID_CLIENT_FIND, s), r.find) << where;
        EXPECT_EQ(On(ID_PROTOCOL_NEW, s), r.newProtocol) << where;
        EXPECT_EQ(On(ID_PROTOCOL_EDIT, s), r.editProtocol) << where;
        EXPECT_EQ(On(ID_PROTOCOL_DELETE, s), r.deleteProtocol) << where << " id " << r.protocolId;
        for (UINT id : { ID_MODE_RUN_SESSION, ID_MODE_SESSION_SUMMARY, ID_MODE_PROGRESS_SUMMARY, ID_MODE_EDIT_HR_DATA })
            EXPECT_EQ(On(id, s), r.run) << id << " " << where;
        for (UINT id : { ID_QUESTIONNAIRE_INITIAL, ID_QUESTIONNAIRE_FINAL, ID_QUESTIONNAIRE_VIEW })
            EXPECT_EQ(On(id, s), r.quest) << id << " " << where;
    }
}

TEST_F(CommandGrid, SettingsTogglesAndTheHeartRateEditScreen)
{
    UiState s = Make({ 128, 0, Run::None, true, 1, 1 });
    // Always enabled, marked by their flags.
    for (UINT id : { ID_VIEW_TRIAL_DIALOG, ID_COLOR_BACKGROUND, ID_COLOR_PARAM_FIRST, ID_COLOR_POWER_SPECTRUM,
             ID_COLOR_TRIAL_LAST, ID_HREDIT_BACK, ID_SESSION_IMPORT_ASCII, ID_SELECT_PAGE })
        EXPECT_TRUE(On(id, s)) << id;
    s.trialDialog = true;
    EXPECT_EQ(Mark(ID_VIEW_TRIAL_DIALOG, s), std::optional<bool>(true));
    s.trialDialog = false;
    EXPECT_EQ(Mark(ID_VIEW_TRIAL_DIALOG, s), std::optional<bool>(false));
    EXPECT_EQ(Mark(ID_COLOR_BACKGROUND, s), std::nullopt);

    // Options everywhere but on the session summary.
    EXPECT_TRUE(On(ID_VIEW_OPTIONS, s));
    EXPECT_FALSE(On(ID_VIEW_OPTIONS, Make({ 142, 0, Run::None, true, 1, 1 })));
    EXPECT_TRUE(On(ID_VIEW_OPTIONS, Make({ 150, 0, Run::None, true, 1, 1 })));

    // The Password command with the option, the breath pacer with its library, the
    // filters when permitted.
    EXPECT_TRUE(On(ID_VIEW_PASSWORD, s));
    s.askPassword = false;
    EXPECT_FALSE(On(ID_VIEW_PASSWORD, s));
    EXPECT_TRUE(On(ID_COMMAND_BREATH_PACER, s));
    s.pacerAvailable = false;
    EXPECT_FALSE(On(ID_COMMAND_BREATH_PACER, s));
    s.permitFilter = false;
    EXPECT_FALSE(On(ID_VIEW_FILTER_CLIENTS, s));
    EXPECT_FALSE(On(ID_VIEW_FILTER_PROTOCOLS, s));

    // Developer-only settings.
    EXPECT_FALSE(On(ID_VIEW_SIGNALS, s));
    EXPECT_FALSE(On(ID_VIEW_PARAMETER_SCALES, s));
    s.accessLevel = 2;
    EXPECT_TRUE(On(ID_VIEW_SIGNALS, s));
    EXPECT_TRUE(On(ID_VIEW_PARAMETER_SCALES, s));

    // The heart-rate edit screen.
    UiState hr = Make({ 155, 0, Run::None, true, 1, 1 });
    EXPECT_TRUE(On(ID_COMMAND_DETECT_ARTIFACTS, hr));
    EXPECT_TRUE(On(ID_COMMAND_REMOVE_ARTIFACT_TAGS, hr));
    EXPECT_FALSE(On(ID_COMMAND_EXPAND_TIME_SCALE, hr));
    EXPECT_FALSE(On(ID_HREDIT_SAVE, hr));
    hr.hrCanExpand = hr.hrCanShrink = hr.hrModified = true;
    EXPECT_TRUE(On(ID_COMMAND_EXPAND_TIME_SCALE, hr));
    EXPECT_TRUE(On(ID_COMMAND_SHRINK_TIME_SCALE, hr));
    EXPECT_TRUE(On(ID_HREDIT_SAVE, hr));
    hr.toolbarId = 128;
    EXPECT_FALSE(On(ID_COMMAND_EXPAND_TIME_SCALE, hr));
    EXPECT_FALSE(On(ID_COMMAND_DETECT_ARTIFACTS, hr));
    EXPECT_TRUE(On(ID_HREDIT_SAVE, hr)) << "Save follows the data, not the screen";

    // Trial notes on the session summary only.
    EXPECT_TRUE(On(ID_COMMAND_EDIT_TRIAL_NOTES, Make({ 142, 0, Run::None, true, 1, 1 })));
    EXPECT_FALSE(On(ID_COMMAND_EDIT_TRIAL_NOTES, Make({ 150, 0, Run::None, true, 1, 1 })));
}

namespace {

// A run with the trial dialog on, started from the client list: the first trial recorded,
// its summary asked for in the Run Protocol dialog.
class RecordingAfterTheSummary : public RunFixture {
protected:
    RecordingAfterTheSummary()
    {
        theApp.bPermitFilter = 1;
        theApp.nAccessLevel = 2;
        theApp.bTrialDialog = 1;
    }

    bool On(UINT id) const { return app.Frame().Commands().IsEnabled(id, CurrentUiState()); }
    // The enabling of every command the frame has.
    std::map<UINT, bool> EveryCommand() const
    {
        std::map<UINT, bool> all;
        for (const auto& [first, last] : { std::pair<UINT, UINT> { 32700, 33100 }, { 57600, 57700 }, { 59392, 59400 } })
            for (UINT id = first; id <= last; ++id)
                if (app.Frame().Commands().Has(id))
                    all[id] = On(id);
        return all;
    }
    void AnswerRunProtocol(void (CRunProtocolDlg::*button)())
    {
        app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [button](void* d) {
            auto* dlg = static_cast<CRunProtocolDlg*>(static_cast<QDialog*>(d));
            (dlg->*button)();
            return dlg->result();
        });
    }
};

} // namespace

// The second trial, recorded on the on-line screen reached through Back to Run Session
// from the run's summary, after the client filter refreshed the list pane there (which
// brings up the summary's own toolbar): the on-line toolbar is up, and every command is as
// while the first trial recorded on the screen the run came up on.
TEST_F(RecordingAfterTheSummary, TheOnLineScreenComesWithItsToolbarWhateverTheWayBack)
{
    Trigger(ID_MODE_CLIENT);
    RunSession();
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kOnlineMode);
    ASSERT_EQ(theApp.IsRecording(), 1) << "the simulator records from the start";
    const std::map<UINT, bool> firstTrial = EveryCommand();

    AnswerRunProtocol(&CRunProtocolDlg::OnSummary);
    FeedTrial(45);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    ASSERT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    Trigger(ID_VIEW_FILTER_CLIENTS);
    ASSERT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    Trigger(ID_VIEW_FILTER_CLIENTS);

    AnswerRunProtocol(&CRunProtocolDlg::OnNext);
    Trigger(ID_MODE_BACK_TO_RUN_SESSION);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kOnlineMode);
    ASSERT_EQ(theApp.curProtocol.nCurTrial, 1);
    ASSERT_EQ(theApp.bOnlineRunning, 1);
    ASSERT_EQ(theApp.IsRecording(), 1) << "the second trial records";
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);

    ExpectEnabled(app.Frame(),
        {
            { ID_DATABASE_COMPACT, "Compact", false },
            { ID_DATABASE_BACKUP, "Backup", false },
            { ID_DATABASE_RESTORE, "Restore", false },
            { ID_SESSION_MOVE, "Move", false },
            { ID_SESSION_PUT_FILE, "Put to File", false },
            { ID_SESSION_GET_FILE, "Get from File", false },
            { ID_SESSION_PUT_DATABASE, "Put to Other Database", false },
            { ID_SESSION_GET_DATABASE, "Get from Other Database", false },
            { ID_SESSION_EXPORT_DATA, "Export data", false },
            { ID_FILE_PRINT_SETUP, "Print Setup", false },
            { ID_MODE_FULL_COLOR_PRINT, "Print in full-color", false },
            { ID_MODE_CLIENT, "Client Mode", false },
            { ID_MODE_PROTOCOL, "Protocol Mode", false },
            { ID_COMMAND_EDIT_TRIAL_NOTES, "Edit Trial Notes", false },
            { ID_MODE_PRINT, "Print", false },
            { ID_MODE_BACK_TO_MAIN, "Back to Main Mode", false },
            { ID_MODE_BACK_TO_RUN_SESSION, "Back to Run Session", false },
            { ID_MODE_TRIAL_SUMMARY, "Trial Summary", false },
            { ID_ONLINE_END_SESSION, "End Session", false },
            { ID_COMMAND_START_TRIAL, "Start Trial", false },
            { ID_COMMAND_STOP_TRIAL, "Stop Trial", true },
            { ID_COMMAND_RESTART_TRIAL, "Restart Trial", true },
            { ID_COMMAND_ZOOM, "Zoom", true },
            { ID_COMMAND_ADJUST_SCALES, "Adjust Scales", true },
            { ID_APP_EXIT, "Exit", true },
        });
    const std::map<UINT, bool> secondTrial = EveryCommand();
    for (const auto& [id, enabled] : firstTrial)
        EXPECT_EQ(secondTrial.at(id), enabled) << id;
}
