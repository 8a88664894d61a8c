// Every command of menu 128 triggered in the started program, on a screen where its rule
// enables it, with scripted answers to its dialogs and messages.
#include "StartedApp.h"
#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppServices.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTargets.h"
#include "app/MainFrame.h"
#include "app/MyListView.h"
#include "app/PrePostToolBar.h"
#include "app/Screens.h"
#include "app/StatusBar.h"
#include "app/ZelDoc.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/Password.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "display/ECGCheck.h"
#include "display/LegendDlg.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "support/DialogDriver.h"
#include "support/RecordingProgressWindow.h"
#include "support/SqlFaults.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <set>
#include <sqlite3.h>

namespace {

// The states Show can put the program into. A command's enabling rule depends on them, so each
// test picks one before it triggers anything.
enum class Screen {
    ProtocolList,
    ClientList,
    Summary,
    SummaryCharts,
    Progress,
    Results,
    HeartRate,
    Recording,
    TrialEnded,
    SummaryOfRun
};

// The keys of the records that Fill creates; session stays 0 unless one was asked for.
struct Records {
    int client = 0, protocol = 0, session = 0;
};

enum class Data { Plain, WithSession };

// Seeds the database with one client and one protocol of a single 300 s trial, and on request a
// session of the two. The session has no trial rows; a test that needs some adds them itself.
void Fill(CFFDbase& db, Records& r, bool withSession)
{
    CClientRecord c;
    c.LastName = "Adams";
    c.FirstName = "Ann";
    // AddClient returns the new key, while AddProtocol and AddSession write theirs into the record
    // passed to them.
    r.client = db.AddClient(0, &c);
    CProtocolRecord p;
    p.Name = "Baseline";
    CTrialDefinition t;
    t.DurationSec = 300;
    p.Trials.push_back(t);
    EXPECT_TRUE(db.AddProtocol(&p));
    r.protocol = p.ProtocolRecID;
    if (withSession) {
        CSessionRecord s;
        EXPECT_TRUE(db.AddSession(
            r.client, r.protocol, &s, COleDateTime(2024, 5, 1, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
        r.session = s.SessionRecID;
    }
}

// Starts the program on a seeded database and offers Show to reach a screen and Trigger to run a
// command there. Dialogs and messages are answered by app.prompt, or by the functions a test
// places in CommandTargets.
class Commands : public ::testing::Test {
protected:
    explicit Commands(Data data = Data::Plain)
        : app([this, data](CFFDbase& db) { Fill(db, records, data == Data::WithSession); })
    {
        // The dialog functions are shared by the whole process, so any replacement left from
        // before is dropped.
        CommandTargets::Reset();
        QCoreApplication::processEvents(); // the login of start-up: no password asked
        EXPECT_EQ(theApp.nAccessLevel, 1);
    }
    // theApp outlives the fixture. What the tests switch on is put back here, while app still
    // exists, as a destructor's body runs before the members are destroyed.
    ~Commands() override
    {
        CommandTargets::Reset();
        theApp.bSessionRunning = theApp.bRecording = theApp.bSummaryFromRun = theApp.bSessionFinished = 0;
        theApp.bTrialEnded = 1;
        theApp.bAskPassword = 0;
        theApp.nAccessLevel = 0;
        theApp.bPermitFilter = 0;
        theApp.strPacerDll.clear();
        AppServices::SetLibraryFolder({});
        // The data object may be absent if the program did not start, so it is checked first.
        if (theApp.SessionData)
            theApp.SessionData->Clear();
    }

    CMainFrame& Frame() { return app.Frame(); }

    // Sets the state directly instead of walking there through commands. The flags of a run are
    // cleared first, so a screen shown after a run does not inherit them, and the branches for the
    // run set theirs again after the mode and the toolbar.
    void Show(Screen screen)
    {
        theApp.bSessionRunning = theApp.bRecording = theApp.bSummaryFromRun = theApp.bSessionFinished = 0;
        theApp.bTrialEnded = 1;
        theApp.bClientSelected = theApp.bProtocolSelected = 1;
        // Read afresh from the database, which undoes what a test has changed in the current
        // records.
        AppState::ReadClient(records.client, theApp.curClient);
        AppState::ReadProtocol(records.protocol, theApp.curProtocol);
        switch (screen) {
        case Screen::ProtocolList:
        case Screen::ClientList: {
            const bool clients = screen == Screen::ClientList;
            // Both lists share view mode 1 and one window; the kind, 0 for clients and 1 for
            // protocols, tells them apart.
            theApp.pClientTree->nListKind = clients ? 0 : 1;
            theApp.SetViewMode(1);
            theApp.SetToolbar(clients ? IDR_CLIENT_TOOLBAR : IDR_PROTOCOL_TOOLBAR);
            break;
        }
        case Screen::Summary:
        case Screen::SummaryCharts:
            theApp.SetViewMode(3);
            theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
            // Page 1 selects the trend of Mean NN, page 4 the HR chart.
            Screens::SelectPage(3, screen == Screen::Summary ? 1 : 4);
            break;
        case Screen::Progress:
            theApp.SetViewMode(4);
            theApp.SetToolbar(IDR_PROGRESS_TOOLBAR);
            break;
        case Screen::Results:
            theApp.SetViewMode(5);
            theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
            break;
        case Screen::HeartRate:
            theApp.SetViewMode(7);
            theApp.SetToolbar(IDR_HREDIT_TOOLBAR);
            break;
        case Screen::Recording:
        case Screen::TrialEnded: {
            theApp.SetViewMode(2);
            theApp.SetToolbar(IDR_ONLINE_TOOLBAR);
            theApp.bSessionRunning = 1;
            const bool recording = screen == Screen::Recording;
            theApp.bRecording = recording ? 1 : 0;
            // The two flags exclude each other: a trial is either being recorded or has ended.
            theApp.bTrialEnded = recording ? 0 : 1;
            // An ended trial leaves a result behind. The run then has something to summarise, and
            // Back to Main Mode has something to ask about.
            if (!recording) {
                CCheckedArray<float> hr;
                for (int i = 0; i < 60; ++i)
                    hr.Add(70.0f);
                theApp.SessionData->StoreLiveTrial(0, hr);
            }
            break;
        }
        case Screen::SummaryOfRun:
            theApp.SetViewMode(3);
            theApp.SetToolbar(IDR_SUMMARY_TOOLBAR);
            Screens::SelectPage(3, 1);
            theApp.bSessionRunning = 1;
            theApp.bSummaryFromRun = 1;
            break;
        }
    }

    // Runs the command as the menu would; it must be enabled there.
    void Trigger(UINT id)
    {
        // A failed ASSERT leaves Trigger but not the calling test, which goes on with the command
        // not sent.
        ASSERT_TRUE(Frame().Commands().IsEnabled(id, CurrentUiState())) << id;
        EXPECT_TRUE(Frame().SendCommand(id)) << id;
    }

    // Declared before app, whose constructor is handed a callback that writes these keys; members
    // are built in the order of declaration, so the object exists by then.
    Records records;
    StartedApp app;
};

// The same program with a stored session, for the commands that need one to choose from.
class CommandsWithSession : public Commands {
protected:
    CommandsWithSession()
        : Commands(Data::WithSession)
    {
    }

    // The View Session dialog chooses the stored session.
    void ViewSessionChoosesTheSession()
    {
        // The keys are copied, so the function stored in CommandTargets does not refer back to the
        // fixture.
        const int client = records.client, protocol = records.protocol, session = records.session;
        CommandTargets::Get().viewSession = [=] {
            // The caller finds the choice in theApp, not in the return value. The questionnaire is
            // loaded here as well, so the commands that follow work on the session's own answers.
            theApp.nClientRecID = client;
            theApp.nProtocolRecID = protocol;
            theApp.nSessionRecID = session;
            theApp.Database->LoadQuestionnaire(client, session, protocol, theApp.Questionnaire.get());
            return Prompt::IdOk;
        };
    }
};

// Every write of a client row fails in the engine.
class CommandsOnAFailingDisk : public Commands {
protected:
    CommandsOnAFailingDisk()
    {
        // Armed after the base class has been built, with the client already added; any earlier
        // and the seeding itself would fail. The rules match the start of the statements, so
        // writes to other tables still succeed.
        faults.FailStep("INSERT OR ABORT INTO \"Client\"", SQLITE_FULL);
        faults.FailStep("UPDATE OR ABORT \"Client\"", SQLITE_FULL);
    }

    SqlFaults faults;
};

// The menu's commands; every one appears in exactly one test below.
std::set<UINT> MenuCommands()
{
    // Collects the ids by walking the menu tree. A popup contributes just its entries, and
    // separators are skipped.
    std::set<UINT> ids;
    // A std::function because the lambda calls itself for each submenu, which it can do only
    // through a named object captured by reference.
    std::function<void(std::span<const MenuItem>)> walk = [&](std::span<const MenuItem> items) {
        for (const MenuItem& item : items) {
            if (item.IsPopup())
                walk(item.sub);
            else if (!item.IsSeparator())
                ids.insert(item.id);
        }
    };
    walk(MainMenu());
    return ids;
}

// Menu entries that must be refused on the screens tried below. The coverage test at the end
// counts them as covered.
const UINT kNeverEnabled[] = { ID_QUESTIONNAIRE_INTERPRET, ID_VIEW_DEVICE_PORT, ID_DATABASE_CREATE, ID_DATABASE_OPEN,
    ID_SESSION_GROUP_STATISTICS, ID_SESSION_IMPORT_EXCEL, ID_SESSION_CHECK_ECG };

} // namespace

// Sends the commands past Trigger, which would insist on their being enabled, and expects
// SendCommand to refuse each one, even at access level 2.
TEST_F(Commands, TheNeverEnabledCommandsDoNothingOnEveryScreen)
{
    ASSERT_TRUE(app.started);
    theApp.nAccessLevel = 2;
    for (Screen s : { Screen::ProtocolList, Screen::ClientList, Screen::Summary, Screen::Recording })
        for (UINT id : kNeverEnabled) {
            Show(s);
            EXPECT_FALSE(Frame().SendCommand(id)) << id;
        }
}

// The command is a toggle: the second call closes the window and sets pLegend back to null. A
// change to another screen does the same without the command.
TEST_F(Commands, TheLegendOpensOverTheGraphPagesAndClosesAgain)
{
    Show(Screen::Summary);
    Trigger(ID_VIEW_LEGEND);
    ASSERT_NE(theApp.pLegend, nullptr);
    EXPECT_TRUE(theApp.pLegend->isVisible());
    EXPECT_EQ(theApp.pLegend->windowTitle(), "Trial Legend");
    EXPECT_EQ(theApp.pLegend->List().GetCount(), 1) << "the protocol's trial";
    Trigger(ID_VIEW_LEGEND);
    EXPECT_EQ(theApp.pLegend, nullptr);
    // Another screen closes it.
    Trigger(ID_VIEW_LEGEND);
    // The third Trigger has opened it again, so there is a window for the screen change to close.
    Show(Screen::ProtocolList);
    EXPECT_EQ(theApp.pLegend, nullptr);
    QApplication::processEvents();
}

// Walks through commands whose effect shows in a single flag or toolbar, in an order where each
// starts from the state the one before has left.
TEST_F(Commands, ModesSelectModesTogglesAndPrinting)
{
    Show(Screen::ProtocolList);
    Trigger(ID_MODE_CLIENT);
    EXPECT_EQ(theApp.nToolbarId, IDR_CLIENT_TOOLBAR);
    Trigger(ID_MODE_PROTOCOL);
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);

    // An answer must be scripted before the command, since the message comes up while Trigger is
    // still running.
    app.prompt.Expect("No session data.");
    Trigger(ID_MODE_PROGRESS_SUMMARY);
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR) << "stays on the list screen";
    EXPECT_EQ(theApp.GetViewMode(), 1);

    // The entry with mode 0 stands last, so selection is back at 0 for the commands after it.
    const std::pair<UINT, int> selects[]
        = { { ID_SELECT_PAGE, 1 }, { ID_SELECT_TRIAL, 2 }, { ID_SELECT_PARAMETER, 3 }, { ID_SELECT_WINDOW, 0 } };
    for (const auto& [id, mode] : selects) {
        Trigger(id);
        EXPECT_EQ(theApp.nSelectMode, mode);
    }
    const int trialDialog = theApp.bTrialDialog;
    Trigger(ID_VIEW_TRIAL_DIALOG);
    EXPECT_NE(theApp.bTrialDialog, trialDialog);
    Trigger(ID_MODE_FULL_COLOR_PRINT);
    EXPECT_EQ(theApp.bColorPrint, 1);
    // isHidden tells whether the bar itself was hidden, whatever the state of its parent window,
    // which isVisible would mix in.
    const bool toolbarShown = !Frame().ToolBar().isHidden();
    Trigger(ID_VIEW_TOOLBAR);
    EXPECT_NE(!Frame().ToolBar().isHidden(), toolbarShown);
    // Toggled back, so the bars are as they were for the rest of the test.
    Trigger(ID_VIEW_TOOLBAR);
    Trigger(ID_VIEW_STATUS_BAR);
    Trigger(ID_VIEW_STATUS_BAR);
    // Set just before the two filter commands; the fixture's destructor clears it again.
    theApp.bPermitFilter = 1;
    Trigger(ID_VIEW_FILTER_CLIENTS);
    Trigger(ID_VIEW_FILTER_PROTOCOLS);
    EXPECT_EQ(theApp.bFilterClients, 1);
    EXPECT_EQ(theApp.bFilterProtocols, 1);

    // 0 is the result of a cancelled dialog, so nothing gets printed in this test.
    app.prompt.ExpectDialog(IDD_PRINT_SETUP, [](void*) { return 0; });
    Trigger(ID_FILE_PRINT_SETUP);
    Trigger(ID_HELP_FINDER);
    // Help opens something outside the program; the test sees this in the list and nothing really
    // opens.
    EXPECT_FALSE(app.opened.empty());

    Show(Screen::Results);
    app.prompt.ExpectDialog(IDD_PRINT, [](void*) { return 0; });
    Trigger(ID_MODE_PRINT);
    app.prompt.ExpectDialog(IDD_PRINT_PREVIEW, [](void*) { return 0; });
    Trigger(ID_MODE_PRINT_PREVIEW);

    Show(Screen::Summary);
    Trigger(ID_COMMAND_ZOOM);
    EXPECT_EQ(theApp.bZoomed, 1);
    // Presses the dialog's own cancel button and passes on the result that this left in the
    // dialog.
    app.prompt.ExpectDialog(IDD_ADJUST_SCALES, [](void* d) {
        Click(static_cast<QDialog*>(d), "cancel");
        return static_cast<QDialog*>(d)->result();
    });
    Trigger(ID_COMMAND_ADJUST_SCALES);
    // True once all scripted answers have been used, so a dialog that never appeared shows up
    // here.
    EXPECT_TRUE(app.prompt.Done());
}

// For each colour command the dialog is first cancelled, then confirmed, and the variable behind
// the command is compared after each.
TEST_F(Commands, ColoursChangeOnlyWhenTheDialogIsConfirmed)
{
    Show(Screen::ProtocolList);
    auto pick = [](QColor c) {
        return [c](void* d) {
            // The pointer arrives as void* and has to go back to QDialog* first, the type it was
            // passed as, before the cast down to the colour dialog.
            static_cast<QColorDialog*>(static_cast<QDialog*>(d))->setCurrentColor(c);
            return 1;
        };
    };
    // Picks a colour before it cancels. A command that took the dialog's colour without looking at
    // the result would be caught by this.
    auto cancel = [](void* d) {
        static_cast<QColorDialog*>(static_cast<QDialog*>(d))->setCurrentColor(Qt::red);
        return 0;
    };
    struct Row {
        UINT id;
        COLORREF* color;
    };
    // The power spectrum's colour lives behind the parameters' colours, in entry 13 of the same
    // array.
    std::vector<Row> rows = { { ID_COLOR_BACKGROUND, &theApp.clrBackground }, { ID_COLOR_LABEL_TEXT, &theApp.clrLabel },
        { ID_COLOR_PLOT_SURFACE, &theApp.clrPlot }, { ID_COLOR_POWER_SPECTRUM, &theApp.clrParam[13] } };
    // The ids run without gaps, so the distance from the first one is the index into the colour
    // array.
    for (UINT id = ID_COLOR_PARAM_FIRST; id <= ID_COLOR_PARAM_LAST; ++id)
        rows.push_back({ id, &theApp.clrParam[id - ID_COLOR_PARAM_FIRST] });
    for (UINT id = ID_COLOR_TRIAL_FIRST; id <= ID_COLOR_TRIAL_LAST; ++id)
        rows.push_back({ id, &theApp.clrTrial[id - ID_COLOR_TRIAL_FIRST] });
    for (const Row& r : rows) {
        // Taken anew for each row, as the comparison is with the value just before the cancelled
        // dialog.
        const COLORREF before = *r.color;
        app.prompt.ExpectDialog(IDD_COLOR, cancel);
        Trigger(r.id);
        EXPECT_EQ(*r.color, before) << r.id << " cancelled";
        app.prompt.ExpectDialog(IDD_COLOR, pick(QColor(0x12, 0x34, 0x56)));
        Trigger(r.id);
        EXPECT_EQ(*r.color, RGB(0x12, 0x34, 0x56)) << r.id;
    }
    EXPECT_EQ(theApp.pClientTree->List().palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56))
        << "the list takes the new background";
}

// Follows one client and then one protocol through new, edit and delete. After each step the
// database or the list is checked as well as the current record.
TEST_F(Commands, ClientsAndProtocolsAreCreatedEditedAndDeleted)
{
    CommandTargets::Dialogs& dialogs = CommandTargets::Get();
    Show(Screen::ClientList);
    // Stands in for the client dialog. It fills in the record and writes it through the store
    // function it is given, and it answers OK only if that write succeeded.
    dialogs.client = [](CClientRecord& r, const RecordRules::ClientStore& store) {
        r.LastName = "Baker";
        r.FirstName = "Bob";
        return store(r, nullptr) ? Prompt::IdOk : Prompt::IdCancel;
    };
    Trigger(ID_CLIENT_NEW);
    EXPECT_EQ(theApp.curClient.LastName, "Baker");
    EXPECT_NE(theApp.nClientRecID, records.client);
    EXPECT_EQ(theApp.nClientRecID, theApp.curClient.ClientRecID);
    // Ann Adams from the seeding and the new client.
    EXPECT_EQ(theApp.pClientTree->List().count(), 2);

    dialogs.client = [](CClientRecord& r, const RecordRules::ClientStore& store) {
        EXPECT_EQ(r.LastName, "Baker") << "the dialog edits a copy of the current client";
        // Changing r alone changes nothing outside; the new name has to travel through store to
        // the database and then to the current client.
        r.FirstName = "Robert";
        return store(r, nullptr) ? Prompt::IdOk : Prompt::IdCancel;
    };
    Trigger(ID_CLIENT_EDIT);
    CClientRecord stored;
    ASSERT_TRUE(theApp.GetClient(theApp.curClient.ClientRecID, stored));
    EXPECT_EQ(stored.FirstName, "Robert");
    EXPECT_EQ(theApp.curClient.FirstName, "Robert");

    // Kept aside because the current client changes once the record is deleted.
    const int baker = theApp.curClient.ClientRecID;
    app.prompt.Expect("You are about to delete selected client record.", Prompt::IdNo);
    Trigger(ID_CLIENT_DELETE);
    EXPECT_TRUE(theApp.GetClient(baker, stored)) << "No keeps the client";
    // Two prompts in this order: the question, then the confirmation that appears only after a
    // deletion.
    app.prompt.Expect("You are about to delete selected client record.", Prompt::IdYes)
        .Expect("The selected user record has been deleted!");
    Trigger(ID_CLIENT_DELETE);
    EXPECT_FALSE(theApp.GetClient(baker, stored));
    EXPECT_EQ(theApp.pClientTree->List().count(), 1);

    Show(Screen::ProtocolList);
    // Unlike the client's, the protocol dialog writes to the database itself. It is given the key,
    // 0 for a new protocol, and hands the stored record back through out.
    dialogs.protocol = [](int id, CProtocolRecord& out) {
        EXPECT_EQ(id, 0) << "new";
        CProtocolRecord p;
        p.Name = "Paced";
        p.Descriptor = "six per minute";
        p.Trials.resize(2);
        // AddProtocol puts the new key into p, so the copy to out has to come after it. A record
        // handed back with key 0 would not become the current one.
        theApp.Database->AddProtocol(&p);
        out = p;
        return Prompt::IdOk;
    };
    Trigger(ID_PROTOCOL_NEW);
    EXPECT_EQ(theApp.curProtocol.Name, "Paced");
    EXPECT_EQ(theApp.curProtocol.Trials.size(), 2u);
    EXPECT_EQ(theApp.pClientTree->List().count(), 2);
    const int paced = theApp.curProtocol.ProtocolRecID;

    // The key is captured by value; the id passed in must be that of the protocol created above.
    dialogs.protocol = [paced](int id, CProtocolRecord& out) {
        EXPECT_EQ(id, paced);
        theApp.Database->GetProtocol(id, &out);
        out.Name = "Paced breathing";
        out.Questionary = 1;
        theApp.Database->UpdateProtocol(id, &out);
        return Prompt::IdOk;
    };
    Trigger(ID_PROTOCOL_EDIT);
    EXPECT_EQ(theApp.curProtocol.Name, "Paced breathing");
    EXPECT_EQ(theApp.curProtocol.Questionary, 1);

    app.prompt.Expect("You are about to delete selected protocol.", Prompt::IdYes);
    Trigger(ID_PROTOCOL_DELETE);
    CProtocolRecord gone;
    // Either a failed read or a record with another key counts as deleted.
    EXPECT_FALSE(theApp.Database->GetProtocol(paced, &gone) && gone.ProtocolRecID == paced);
    EXPECT_EQ(theApp.pClientTree->List().count(), 1);
    EXPECT_TRUE(app.prompt.Done());
}

// When a client cannot be written, the current client, its key and the list have to stay as they
// were. The same holds for a protocol dialog that says OK but hands back key 0.
TEST_F(CommandsOnAFailingDisk, AFailedWriteIsReportedAndNothingOfIdZeroBecomesCurrent)
{
    CommandTargets::Dialogs& dialogs = CommandTargets::Get();
    Show(Screen::ClientList);
    // A full copy, since the current client is the very thing that might be changed.
    const CClientRecord before = theApp.curClient;
    const long beforeId = theApp.nClientRecID;
    // The dialog's write fails (the dialog stays, and the user cancels it).
    dialogs.client = [](CClientRecord& r, const RecordRules::ClientStore& store) {
        r.LastName = "Lost";
        // The failed write comes back as false, and the message about the full disk has been shown
        // by then.
        EXPECT_FALSE(store(r, nullptr));
        return Prompt::IdCancel;
    };
    app.prompt.Expect("disk is full");
    Trigger(ID_CLIENT_NEW);
    EXPECT_EQ(theApp.curClient.LastName, before.LastName);
    EXPECT_EQ(theApp.nClientRecID, beforeId);
    EXPECT_EQ(theApp.pClientTree->List().count(), 1);

    app.prompt.Expect("disk is full");
    Trigger(ID_CLIENT_EDIT);
    EXPECT_EQ(theApp.curClient.LastName, before.LastName) << "an edit that was not written is not taken";

    // A protocol dialog that stored nothing leaves the current protocol.
    Show(Screen::ProtocolList);
    const int protocol = theApp.curProtocol.ProtocolRecID;
    dialogs.protocol = [](int, CProtocolRecord& out) {
        out.Name = "Unsaved";
        // A key of 0 means that nothing was stored, whatever the result of the dialog says.
        out.ProtocolRecID = 0;
        return Prompt::IdOk;
    };
    Trigger(ID_PROTOCOL_NEW);
    EXPECT_EQ(theApp.curProtocol.ProtocolRecID, protocol);
    EXPECT_NE(theApp.curProtocol.Name, "Unsaved");
    EXPECT_TRUE(app.prompt.Done());
}

// Loading the stored rows has to drive the progress window: open it, set the range to the number
// of rows, step once per row and close it.
TEST_F(CommandsWithSession, TheProgressSummaryIsReadUnderTheProgressWindow)
{
    for (int trial = 0; trial < 2; ++trial) {
        CTrialData t;
        t.nTrial = trial;
        t.fDuration = 60.0f;
        t.Start = COleDateTime(2024, 5, 1, 10, trial, 0);
        // Intervals alternate between 820 and 780 ms, so 80 beats last 64 s.
        for (int i = 0; i < 80; ++i)
            t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        ASSERT_TRUE(theApp.Database->AddPrimaryData(
            records.client, records.session, records.protocol, &t, theApp.GetRowState()));
    }
    RecordingProgressWindow window;
    // The program's own window is kept and put back after the command. No ASSERT stands in between
    // that could leave theApp pointing at the local one.
    IProgressWindow* const shown = theApp.pProgressWindow;
    theApp.pProgressWindow = &window;
    Show(Screen::ProtocolList);
    Trigger(ID_MODE_PROGRESS_SUMMARY);
    theApp.pProgressWindow = shown;
    const std::string rows = std::to_string(theApp.SessionData->GetSize());
    // With the two trials added above the log reads range 2 and close after 2.
    EXPECT_EQ(window.log, (std::vector<std::string> { "open '' 0", "range " + rows, "close after " + rows }));
    EXPECT_EQ(theApp.SessionData->GetSize(), 2);
    EXPECT_EQ(theApp.GetViewMode(), 4);
}

TEST_F(CommandsWithSession, SummariesOpenFromTheChosenSession)
{
    Show(Screen::ProtocolList);
    // A stored session is enough to open the progress screen, even without trial rows. In a
    // database without a session the same command shows "No session data." and stays on the list.
    Trigger(ID_MODE_PROGRESS_SUMMARY);
    EXPECT_EQ(theApp.nToolbarId, IDR_PROGRESS_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 4);

    Show(Screen::ProtocolList);
    // Stands in for the View Session dialog and leaves its choice in theApp, where the command
    // picks it up.
    CommandTargets::Get().viewSession = [this] {
        theApp.curSession.SessionRecID = records.session;
        theApp.nSessionRecID = records.session;
        return Prompt::IdOk;
    };
    // The client has no birthday: the report's norms are left out, and it says so.
    app.prompt.Expect("No GENDER and/or AGE information available for this client!");
    Trigger(ID_MODE_SESSION_SUMMARY);
    EXPECT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 3);
}

// The menu's questionnaire writes the wizard's answers into the chosen session whether the
// wizard was finished or cancelled.
TEST_F(CommandsWithSession, TheQuestionnaireStoresItsAnswersFinishedOrCancelled)
{
    // Goes through both questionnaires twice, finishing them with answer 3 and then cancelling
    // them with answer 1, and reads the database after each round.
    CommandTargets::Dialogs& dialogs = CommandTargets::Get();
    Show(Screen::ClientList);
    ViewSessionChoosesTheSession();
    const int client = records.client, protocol = records.protocol, session = records.session;
    for (bool initial : { true, false }) {
        dialogs.questionnaire = [initial](bool asked) {
            EXPECT_EQ(asked, initial);
            (initial ? theApp.Questionnaire->InitialAnswers : theApp.Questionnaire->FinalAnswers)[0] = 3;
            return Prompt::IdOk;
        };
        Trigger(initial ? ID_QUESTIONNAIRE_INITIAL : ID_QUESTIONNAIRE_FINAL);
    }
    // Emptied before loading, so the answers compared next can only have come from the database
    // and not from memory.
    theApp.Questionnaire->Reset();
    theApp.Database->LoadQuestionnaire(client, session, protocol, theApp.Questionnaire.get());
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 3);
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[0], 3);
    // A different answer from the first round: if a cancel stored nothing, the old 3 would still
    // be read.
    for (bool initial : { true, false }) {
        dialogs.questionnaire = [initial](bool) {
            (initial ? theApp.Questionnaire->InitialAnswers : theApp.Questionnaire->FinalAnswers)[0] = 1;
            return Prompt::IdCancel;
        };
        Trigger(initial ? ID_QUESTIONNAIRE_INITIAL : ID_QUESTIONNAIRE_FINAL);
    }
    theApp.Questionnaire->Reset();
    theApp.Database->LoadQuestionnaire(client, session, protocol, theApp.Questionnaire.get());
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 1) << "cancelled, stored all the same";
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[0], 1);

    // The results: the session chosen, mode 5.
    Trigger(ID_QUESTIONNAIRE_VIEW);
    EXPECT_EQ(theApp.GetViewMode(), 5);
    EXPECT_EQ(theApp.nToolbarId, IDR_QUESTION_TOOLBAR);
}

// When the answers cannot be stored the wizard is opened a second time, still holding them. The
// loop takes both ways out of it: giving up, then finishing after the database has become
// writable.
TEST_F(CommandsWithSession, AQuestionnaireWhoseWriteFailsComesBackWithWhatWasTyped)
{
    CommandTargets::Dialogs& dialogs = CommandTargets::Get();
    Show(Screen::ClientList);
    ViewSessionChoosesTheSession();
    const int client = records.client, protocol = records.protocol, session = records.session;
    // Reads the first answer as the database has it. This overwrites the answers in memory, so it
    // may be called only before or after the command, not while the wizard is open.
    const auto stored = [&] {
        theApp.Questionnaire->Reset();
        theApp.Database->LoadQuestionnaire(client, session, protocol, theApp.Questionnaire.get());
        return theApp.Questionnaire->InitialAnswers[0];
    };
    const int before = stored();
    // Typed, then the write fails: the wizard comes back with the answer; finished again on a
    // writable database, the answer is stored. Cancelled there, nothing is written.
    for (bool tryAgain : { false, true }) {
        const int typed = tryAgain ? 6 : 5;
        // SQLite refuses writes on this connection while the setting is on, but still reads, so
        // the session can be chosen and loaded as usual.
        ASSERT_TRUE(theApp.Database->dbDVX->Exec("PRAGMA query_only = ON"));
        int shown = 0;
        // Captures by reference, which holds because Trigger runs the wizard, both times, before
        // the loop's variables go away.
        dialogs.questionnaire = [&](bool) {
            if (++shown == 1) {
                theApp.Questionnaire->InitialAnswers[0] = typed;
                // Scripted from inside the wizard, as the two messages follow its return: first
                // the database's own error, then the program's.
                app.prompt.Expect("attempt to write a readonly database")
                    .Expect("could not be stored", Prompt::IdOk, Prompt::Stop);
                // A cancelled wizard is stored as well, so this result leads to the failing write
                // just as OK would.
                return Prompt::IdCancel;
            }
            EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], typed) << "what was typed comes back";
            if (!tryAgain)
                return Prompt::IdCancel;
            // Has to happen before the wizard returns, since the next attempt to store follows
            // straight after.
            EXPECT_TRUE(theApp.Database->dbDVX->Exec("PRAGMA query_only = OFF"));
            return Prompt::IdOk;
        };
        Trigger(ID_QUESTIONNAIRE_INITIAL);
        // For the pass that gave up, where the setting is still on. Without it the next pass would
        // start on a database that cannot be written.
        theApp.Database->dbDVX->Exec("PRAGMA query_only = OFF");
        EXPECT_EQ(shown, 2);
        // Giving up leaves the answer from before, and trying again leaves 6, not the 5 of the
        // first pass.
        EXPECT_EQ(stored(), tryAgain ? typed : before);
    }
}

// Takes one run from an ended trial through its summary, back, through start, restart and stop,
// and out to the main screen, then starts a real run. Each part builds on the state left by the
// one before.
TEST_F(Commands, TheRunCommandsReachTheRun)
{
    // A run whose first trial has ended with a result.
    Show(Screen::TrialEnded);
    Trigger(ID_MODE_TRIAL_SUMMARY);
    EXPECT_EQ(theApp.GetViewMode(), 3);
    EXPECT_EQ(theApp.bSummaryFromRun, 1);
    EXPECT_EQ(theApp.bSessionFinished, 0);
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void*) { return 0; });
    Trigger(ID_MODE_BACK_TO_RUN_SESSION);
    EXPECT_EQ(theApp.GetViewMode(), 2) << "Cancel stays on the on-line screen";
    EXPECT_EQ(theApp.bSummaryFromRun, 0);

    // Between trials Start Trial starts no trial; it restarts the clock and sets the
    // recording flag, and the way back to the main screen stays open.
    Trigger(ID_COMMAND_START_TRIAL);
    EXPECT_EQ(theApp.bRecording, 1);
    EXPECT_EQ(theApp.bRestartAcq, 1);
    EXPECT_EQ(theApp.bOnlineRunning, 0);
    EXPECT_TRUE(Frame().Commands().IsEnabled(ID_MODE_BACK_TO_MAIN, CurrentUiState()));
    // A trial that runs without recording: Start Trial records it from now on.
    theApp.bRecording = 0;
    theApp.bRestartAcq = 0;
    theApp.bTrialEnded = 0;
    theApp.bOnlineRunning = 1;
    Trigger(ID_COMMAND_START_TRIAL);
    EXPECT_EQ(theApp.bRecording, 1);
    EXPECT_EQ(theApp.bRestartAcq, 1);
    Trigger(ID_COMMAND_RESTART_TRIAL);
    app.prompt.Expect("Are you sure to stop trial ?", Prompt::IdNo);
    Trigger(ID_COMMAND_STOP_TRIAL);
    EXPECT_EQ(theApp.bRecording, 1) << "No changes nothing";

    // Back to Main Mode asks first while the run holds a result; No saves nothing.
    theApp.bRecording = 0;
    app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdNo);
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_EQ(theApp.GetViewMode(), 2);
    // Yes leads on to the question whether to save the session. The No given there throws the
    // results away, which the empty model below confirms.
    app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes)
        .ExpectDialog(IDD_SAVE_SESSION, [](void*) { return static_cast<int>(Prompt::IdNo); });
    Trigger(ID_MODE_BACK_TO_MAIN);
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_FALSE(theApp.SessionData->HasAnyTrial()) << "discarded";
    EXPECT_EQ(theApp.bSessionRunning, 0);

    // Run Session, with the search off, on the simulator.
    Show(Screen::ProtocolList);
    // Tells the start of the run not to look for hardware, so the device set in the next line is
    // the one used.
    theApp.bAutoSearchHardware = 0;
    theApp.AcqWnd->SetDeviceType(5);
    theApp.nClientRecID = records.client;
    theApp.nProtocolRecID = records.protocol;
    WriteText("nf", "800\n");
    Trigger(ID_MODE_RUN_SESSION);
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.bRecording, 1);
    EXPECT_EQ(theApp.bOnlineRunning, 1);
    // From here the run is a real one. The trial is ended and the acquisition stopped, so neither
    // is still going when the fixture is torn down.
    theApp.EndTrial();
    theApp.AcqWnd->Stop();
    // Put back here because the fixture's destructor does not restore this setting.
    theApp.bAutoSearchHardware = 1;
    EXPECT_TRUE(app.prompt.Done());
}

// Drives the edit screen without a loaded trial. The flags of the check object are set by hand to
// stand for a user's work.
TEST_F(Commands, TheHeartRateEditScreensCommands)
{
    Show(Screen::HeartRate);
    CECGCheck& check = *AppState::EcgCheck();
    // Set for the shrink command, which has to be enabled when Trigger asks.
    check.bCanShrink = TRUE;
    Trigger(ID_COMMAND_EXPAND_TIME_SCALE);
    Trigger(ID_COMMAND_SHRINK_TIME_SCALE);
    Trigger(ID_COMMAND_DETECT_ARTIFACTS);
    Trigger(ID_COMMAND_REMOVE_ARTIFACT_TAGS);
    check.bModified = TRUE;
    // The screen holds no stored trial: there is no row to save into, and that is said.
    app.prompt.Expect("The trial being edited is no longer in the database");
    Trigger(ID_HREDIT_SAVE);
    EXPECT_TRUE(app.prompt.Done());
    // Changed data: the save question; Cancel stays on the screen.
    check.bModified = TRUE;
    // Returned from the save question, Cancel means stay: the mode is still 7 and the change is
    // not lost.
    app.prompt.ExpectDialog(IDD_SAVE_EDITED, [](void*) { return static_cast<int>(Prompt::IdCancel); });
    Trigger(ID_HREDIT_BACK);
    EXPECT_EQ(theApp.GetViewMode(), 7);
    // With nothing changed the way back needs no question and leads to the list screen, mode 1.
    check.bModified = FALSE;
    Trigger(ID_HREDIT_BACK);
    EXPECT_EQ(theApp.GetViewMode(), 1);
}

// The pacer's window runs code from the loaded library. Unloading it while the window is still
// open would pull that code away, so the library may go only after the window has closed.
TEST_F(Commands, TheBreathPacerIsUnloadedOnlyAfterItsWindowHasClosed)
{
    AppServices::SetLibraryFolder(BinPath(""));
    // Looks for the pacer in the folder just set; the name it finds is what the command loads
    // later.
    theApp.FindPacerDll();
    ASSERT_EQ(theApp.GetPacerDll(), "Pacer.dll");
    Show(Screen::Recording);
    Trigger(ID_COMMAND_BREATH_PACER);
    ASSERT_TRUE(Frame().hPacerDll.IsLoaded());
    // The window belongs to the library, not to the program's own objects, so it is looked for
    // among all top-level windows by its object name.
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "PacerWindow" && w->isVisible())
            window = w;
    ASSERT_TRUE(window);
    Trigger(ID_COMMAND_BREATH_PACER); // loaded: nothing more
    window->close();
    // Unloading comes some time after close has returned, so the event loop has to run until it is
    // done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame().hPacerDll.IsLoaded(); })) << "unloaded once its window closed";

    // A library without the export is refused and let go.
    WriteText("Pacer.dll", "");
    // The lookup now leads to the test's own folder with the empty file. The name found earlier
    // still holds, so the command tries to load that one.
    AppServices::SetLibraryFolder(app.dir.Path());
    app.prompt.Expect("The breath pacer could not be started");
    Trigger(ID_COMMAND_BREATH_PACER);
    // After the failure no handle is kept, so a later attempt can start again.
    EXPECT_FALSE(Frame().hPacerDll.IsLoaded());
}

// One command asks for the old password and then for a new one. Here the old one is right and the
// new one is escaped, which leaves the program with no password and at access level 0.
TEST_F(Commands, ThePasswordCommandAndTheAboutBox)
{
    theApp.bAskPassword = 1;
    theApp.Password->nIterations = 1000;
    theApp.Password->SetPassword("Opal");
    Show(Screen::ProtocolList);
    app.prompt
        .ExpectDialog(IDD_PASSWORD,
            [](void* d) {
                auto* dlg = static_cast<QDialog*>(d);
                // Typed in small letters although it was set as "Opal": access is granted all the
                // same, so case does not count.
                dlg->findChild<QLineEdit*>("enter")->setText("opal");
                QTest::keyClick(dlg, Qt::Key_Return);
                return 1;
            })
        .Expect("User's access granted.")
        .ExpectDialog(IDD_PASSWORD,
            [](void* d) {
                // Escape in the second dialog, the one for the new password, brings up the message
                // that follows it.
                QTest::keyClick(static_cast<QDialog*>(d), Qt::Key_Escape);
                return 0;
            })
        .Expect("Invalid user's password.");
    Trigger(ID_VIEW_PASSWORD);
    EXPECT_EQ(theApp.nAccessLevel, 0);
    EXPECT_FALSE(theApp.Password->HasPassword());

    std::string release, edition;
    app.prompt.ExpectDialog(IDD_ABOUTBOX, [&](void* d) {
        // The texts are copied out while the dialog is open, because its labels may be gone once
        // the command returns.
        auto* dlg = static_cast<QDialog*>(d);
        release = dlg->findChild<QLabel*>("release")->text().toStdString();
        edition = dlg->findChild<QLabel*>("edition")->text().toStdString();
        return 1;
    });
    Trigger(ID_APP_ABOUT);
    // Finding the text at position 0 means that the label starts with it; the release itself is
    // left open.
    EXPECT_EQ(release.rfind("Software release: ", 0), 0u) << release;
    EXPECT_EQ(edition, "For worldwide distribution");
    // Without the file the prefix stands alone, with no error.
    EXPECT_EQ(CAboutDlg::ReleaseText(app.dir.File("missing")), "Software release: ");
    EXPECT_EQ(CAboutDlg::EditionText(2), "For distribution exclusively in Japan");
}

// Exit shows as a flag in theApp. The test process itself goes on, and the fixture is torn down as
// usual.
TEST_F(Commands, ExitEndsTheProgramThroughItsExit)
{
    Show(Screen::ProtocolList);
    Trigger(ID_APP_EXIT);
    EXPECT_EQ(theApp.bExiting, 1);
}

// Compares the real menu with a list kept by hand. A new menu command fails here until it has an
// entry in the command table and its id is added below, which should go together with a test that
// triggers it.
TEST_F(Commands, EveryMenuCommandIsCoveredHere)
{
    // The ids the tests above trigger, with the ones they check disabled.
    std::set<UINT> covered = { ID_VIEW_LEGEND, ID_MODE_CLIENT, ID_MODE_PROTOCOL, ID_MODE_PROGRESS_SUMMARY,
        ID_MODE_SESSION_SUMMARY, ID_SELECT_PAGE, ID_SELECT_TRIAL, ID_SELECT_PARAMETER, ID_SELECT_WINDOW,
        ID_VIEW_TRIAL_DIALOG, ID_MODE_FULL_COLOR_PRINT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_FILTER_CLIENTS,
        ID_VIEW_FILTER_PROTOCOLS, ID_FILE_PRINT_SETUP, ID_HELP_FINDER, ID_MODE_PRINT, ID_MODE_PRINT_PREVIEW,
        ID_COMMAND_ZOOM, ID_COMMAND_ADJUST_SCALES, ID_COLOR_BACKGROUND, ID_COLOR_LABEL_TEXT, ID_COLOR_PLOT_SURFACE,
        ID_COLOR_POWER_SPECTRUM, ID_CLIENT_NEW, ID_CLIENT_EDIT, ID_CLIENT_DELETE, ID_PROTOCOL_NEW, ID_PROTOCOL_EDIT,
        ID_PROTOCOL_DELETE, ID_QUESTIONNAIRE_INITIAL, ID_QUESTIONNAIRE_FINAL, ID_QUESTIONNAIRE_VIEW,
        ID_COMMAND_EXPAND_TIME_SCALE, ID_COMMAND_SHRINK_TIME_SCALE, ID_COMMAND_DETECT_ARTIFACTS,
        ID_COMMAND_REMOVE_ARTIFACT_TAGS, ID_COMMAND_BREATH_PACER, ID_VIEW_PASSWORD, ID_APP_ABOUT, ID_APP_EXIT,
        // triggered with their dialogs in RecordCommandsTest.cpp and ImportComplexTest.cpp
        ID_VIEW_OPTIONS, ID_VIEW_SIGNALS, ID_CLIENT_FIND, ID_SESSION_IMPORT_ASCII, ID_SESSION_IMPORT_COMPLEX,
        // and in EditAndScalesTest.cpp
        ID_VIEW_PARAMETER_SCALES, ID_VIEW_AMPLITUDE_SCALE, ID_VIEW_TIME_SCALE,
        // triggered in DatabaseMaintenanceTest.cpp
        ID_DATABASE_BACKUP, ID_DATABASE_RESTORE, ID_DATABASE_COMPACT,
        // and in ExportDataTest.cpp and HrDataDialogsTest.cpp
        ID_SESSION_EXPORT_DATA, ID_MODE_EDIT_HR_DATA, ID_COMMAND_EDIT_TRIAL_NOTES,
        // triggered with their dialogs in ExchangeWalkTest.cpp
        ID_SESSION_MOVE, ID_SESSION_PUT_FILE, ID_SESSION_GET_FILE, ID_SESSION_PUT_DATABASE, ID_SESSION_GET_DATABASE,
        // the run's commands, triggered in TheRunCommandsReachTheRun
        ID_MODE_TRIAL_SUMMARY, ID_MODE_BACK_TO_RUN_SESSION, ID_COMMAND_START_TRIAL, ID_COMMAND_RESTART_TRIAL,
        ID_COMMAND_STOP_TRIAL, ID_MODE_BACK_TO_MAIN, ID_MODE_RUN_SESSION };
    // The two blocks of colour ids are added as ranges, just as the colour test runs through them.
    for (UINT id = ID_COLOR_PARAM_FIRST; id <= ID_COLOR_PARAM_LAST; ++id)
        covered.insert(id);
    for (UINT id = ID_COLOR_TRIAL_FIRST; id <= ID_COLOR_TRIAL_LAST; ++id)
        covered.insert(id);
    for (UINT id : kNeverEnabled)
        covered.insert(id);
    // Two separate demands: the program must know the command, and the list must name it.
    for (UINT id : MenuCommands()) {
        EXPECT_TRUE(Frame().Commands().Has(id)) << "menu command " << id << " has no entry";
        EXPECT_TRUE(covered.count(id)) << "menu command " << id << " is triggered by no test";
    }
    for (const ToolbarResource& bar : Toolbars()) {
        for (UINT id : bar.buttons) {
            // An id of 0 is no command, so it needs no entry.
            if (id != 0) {
                EXPECT_TRUE(Frame().Commands().Has(id)) << "toolbar " << bar.id << " button " << id;
            }
        }
    }
}

// UpdateTitle takes three flags, for client, protocol and session. It builds the title from those
// that are set and keeps the matching selection flags in step.
TEST_F(Commands, TheWindowTitleNamesTheClientAndTheProtocol)
{
    theApp.curClient.LastName = "L";
    theApp.curClient.FirstName = "F";
    // Three spaces count as no alias, so the title falls back to last and first name although
    // aliases are chosen.
    theApp.curClient.ClientId = "   ";
    theApp.curProtocol.Name = "P";
    theApp.nListClientsBy = 1; // by alias, but the alias is blank
    theApp.UpdateTitle(1, 1, 0);
    EXPECT_EQ(theApp.GetDocument()->GetTitle(), "L, F - [P] ");
    EXPECT_EQ(Frame().windowTitle(), "Vessaro - L, F - [P] ");
    EXPECT_EQ(theApp.bClientSelected, 1);
    EXPECT_EQ(theApp.bProtocolSelected, 1);

    theApp.curClient.ClientId = "A-17";
    theApp.UpdateTitle(1, 0, 1);
    // A real alias replaces both names, and without the protocol flag the bracketed part is
    // missing altogether.
    EXPECT_EQ(theApp.GetDocument()->GetTitle(), "A-17");
    EXPECT_EQ(theApp.bSessionSelected, 1);
    EXPECT_EQ(theApp.bProtocolSelected, 0);

    // Nothing to name: only the client is deselected; no protocol name: the title stays.
    theApp.UpdateTitle(0, 0, 0);
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_EQ(theApp.GetDocument()->GetTitle(), "A-17");
    theApp.curProtocol.Name.clear();
    // Switched on beforehand, so the 0 expected below must come from the call.
    theApp.bProtocolSelected = 1;
    theApp.UpdateTitle(1, 1, 0);
    EXPECT_EQ(theApp.bProtocolSelected, 0);
    EXPECT_EQ(theApp.GetDocument()->GetTitle(), "A-17");
}

// A preview call goes to the window registered for the current view mode. Other modes have none
// registered, and the call then returns 0.
TEST_F(Commands, TheScaleDialogsPreviewGoesToTheWindowOfTheMode)
{
    struct Preview : IScreenPreview {
        int calls = 0;
        // Each method returns the running count, so the results 1, 2, 3 prove that every forwarded
        // call arrived once and its value was passed back.
        int SetPreviewWnd(CBackingImage*) override { return ++calls; }
        int DrawPreview(CDC*) override { return ++calls; }
        int EndPreview() override { return ++calls; }
    } summary;
    theApp.pScreenPreview[1] = &summary; // view mode 3
    Show(Screen::Summary);
    EXPECT_EQ(theApp.ForwardHwnd(nullptr), 1);
    EXPECT_EQ(theApp.ForwardPaint(nullptr), 2);
    EXPECT_EQ(theApp.ForwardClose(), 3);
    // These have the view modes 1, 4 and 2, while the summary's window stays registered all along.
    for (Screen other : { Screen::ProtocolList, Screen::Progress, Screen::Recording }) {
        Show(other);
        EXPECT_EQ(theApp.ForwardPaint(nullptr), 0) << "no window of that mode offers one";
    }
    // Still three: none of the calls made in the other modes reached the summary's window.
    EXPECT_EQ(summary.calls, 3);
    // The preview is a local object and theApp outlives it, so the pointer has to be cleared
    // before the test returns.
    theApp.pScreenPreview[1] = nullptr;
}
