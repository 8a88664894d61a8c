// The commands of the list screen that open the record and settings dialogs, in the
// started program: the dialogs are the program's own, driven by their controls.
#include "DialogFixture.h"
#include "StartedApp.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTable.h"
#include "app/MyListView.h"
#include "app/dialogs/FindClientDlg.h"
#include "app/dialogs/UiState.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "res/ResourceIds.h"
#include "support/OtherInstance.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

// Fixture for the commands: StartedApp gets a callback that stores one client, one protocol and
// one session, and the tests then follow one pattern: ShowList picks the pane, ExpectDialog queues
// what the coming dialog shall do, Trigger sends the command that opens it. A dialog has to be
// queued before its Trigger, because the command runs the dialog before it returns.
class RecordCommands : public ::testing::Test {
protected:
    RecordCommands()
        : app([this](CFFDbase& db) {
            CClientRecord c;
            c.LastName = "Adams";
            c.FirstName = "Ann";
            // ClientId is the alias: the list shows "Zed" once it is switched to aliases. Neither
            // sex nor birthday is set, which the session summary test counts on for its message.
            c.ClientId = "Zed";
            ann = db.AddClient(0, &c);
            CProtocolRecord p;
            p.Name = "Baseline";
            p.Trials.resize(1);
            // A single trial of 300 s, so the stored protocol has a trial that the session can
            // belong to.
            p.Trials[0].DurationSec = 300;
            EXPECT_TRUE(db.AddProtocol(&p));
            base = p.ProtocolRecID;
            CSessionRecord s;
            EXPECT_TRUE(
                db.AddSession(ann, base, &s, COleDateTime(2024, 5, 1, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
            session = s.SessionRecID;
        })
    {
        QCoreApplication::processEvents(); // the login of start-up
    }
    ~RecordCommands() override
    {
        // theApp outlives the fixture, and the tests raise the access level and switch the list to
        // aliases. Without the reset the next test would start with these settings.
        theApp.nAccessLevel = 0;
        theApp.nListClientsBy = 0;
    }

    void ShowList(bool clients)
    {
        // List kind 0 shows the clients, 1 the protocols; the toolbar has to match it, since both
        // go into which commands are enabled. Refresh comes last so that the pane is filled for
        // the new kind.
        theApp.pClientTree->nListKind = clients ? 0 : 1;
        theApp.SetViewMode(1);
        theApp.SetToolbar(clients ? IDR_CLIENT_TOOLBAR : IDR_PROTOCOL_TOOLBAR);
        theApp.pClientTree->Refresh();
    }
    void Trigger(UINT id)
    {
        // A command that is greyed in the present state stops here instead of being sent
        // regardless. The ASSERT leaves just this method; the calling test goes on. Done then
        // checks that the queued dialogs and messages were used up.
        ASSERT_TRUE(app.Frame().Commands().IsEnabled(id, CurrentUiState())) << id;
        EXPECT_TRUE(app.Frame().SendCommand(id)) << id;
        EXPECT_TRUE(app.prompt.Done()) << id;
    }
    void ExpectDialog(UINT id, std::function<void(QDialog*)> body)
    {
        // The body is captured by value because the queued handler runs later, inside Trigger,
        // when this method has returned. The result is read after the body, so it reflects the
        // button the body clicked last.
        app.prompt.ExpectDialog(static_cast<int>(id), [body](void* p) {
            body(AsDialog(p));
            return ResultOf(AsDialog(p));
        });
    }
    std::vector<std::string> ListTexts() const
    {
        // The texts keep the order of the rows, so a comparison with a vector checks the sorting
        // as well.
        std::vector<std::string> texts;
        const CMyListView& list = theApp.pClientTree->List();
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.item(i)->text().toStdString());
        return texts;
    }

    // These stand before app on purpose: members are initialised in the order of declaration, so
    // the zeros are in place before app's constructor receives the callback that writes the ids.
    // Declared after app, the initialisers would wipe out ids written during its construction.
    int ann = 0, base = 0, session = 0;
    StartedApp app;
};

} // namespace

TEST_F(RecordCommands, ClientsAreEnteredFoundAndListedByAlias)
{
    ASSERT_TRUE(app.started);
    ShowList(true);
    ExpectDialog(IDD_CLIENT_INFO, [](QDialog* d) {
        Control<QLineEdit>(d, "alias")->setText("Bee");
        Control<QLineEdit>(d, "lastName")->setText("Baker");
        Control<QLineEdit>(d, "firstName")->setText("Bob");
        Click(d, "ok");
    });
    Trigger(ID_CLIENT_NEW);
    EXPECT_EQ(theApp.curClient.LastName, "Baker");
    // Ann from the fixture and the new client Bob.
    EXPECT_EQ(ListTexts().size(), 2u);

    ExpectDialog(IDD_CLIENT_INFO, [](QDialog* d) {
        EXPECT_EQ(Control<QLineEdit>(d, "lastName")->text(), "Baker") << "the current client";
        Control<QLineEdit>(d, "lastName")->setText("Changed");
        Click(d, "cancel");
    });
    Trigger(ID_CLIENT_EDIT);
    CClientRecord stored;
    // The record is fetched again by its id, so the check sees what is stored and not what the
    // cancelled dialog held.
    ASSERT_TRUE(theApp.GetClient(theApp.curClient.ClientRecID, stored));
    EXPECT_EQ(stored.LastName, "Baker");

    ExpectDialog(IDD_FIND_CLIENT, [](QDialog* d) {
        // Three lower-case letters are enough to find "Adams": the search takes part of a name and
        // ignores the letter case.
        Control<QLineEdit>(d, "lastName")->setText("ada");
        Click(d, "search");
        Click(d, "ok");
    });
    Trigger(ID_CLIENT_FIND);
    EXPECT_EQ(theApp.curClient.ClientRecID, ann) << "the list pane selected the client found";

    // With the pane on the protocols the choice changes nothing.
    ShowList(false);
    // Taken after the switch of the pane, so that just the effect of the dialog is compared. Ann
    // is current and the search below finds Baker, so a choice that was wrongly applied would show
    // as another id.
    const int current = theApp.curClient.ClientRecID;
    // Built directly instead of through the command, so its result is read from the object and no
    // queued dialog is needed.
    CFindClientDlg find;
    Control<QLineEdit>(&find, "lastName")->setText("bak");
    Click(&find, "search");
    ASSERT_EQ(Control<QListWidget>(&find, "found")->count(), 1);
    Click(&find, "ok");
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(theApp.curClient.ClientRecID, current);

    ShowList(true);
    ExpectDialog(IDD_OPTIONS, [](QDialog* d) {
        Control<QRadioButton>(d, "aliasName")->setChecked(true);
        Click(d, "ok");
    });
    Trigger(ID_VIEW_OPTIONS);
    // The aliases sort the other way round than the last names: Baker is "Bee" and Adams is "Zed".
    // The comparison therefore checks the texts and the new order together.
    EXPECT_EQ(ListTexts(), (std::vector<std::string> { "Bee", "Zed" })) << "the list shows the aliases at once";
}

// Another instance writes one transaction after another (a long Get) while a client is
// made here: the client is saved, and so are the graph settings of the one that was
// current, without a word; nothing is told as failed.
TEST_F(RecordCommands, AClientMadeWhileAnotherInstanceWritesIsSavedWithoutAWord)
{
    ASSERT_TRUE(app.started);
    ShowList(true);
    theApp.pClientTree->SelectById(ann);
    ASSERT_EQ(theApp.curClient.ClientRecID, ann);
    AdjustBlock block {};
    // The precondition for the last check: since nothing is stored for Ann now, settings found at
    // the end must have been written while the other instance was busy.
    ASSERT_FALSE(theApp.Database->GetAdjust(ann, 0, block)) << "no graph settings stored yet";
    // Opened on the same database file, so its transactions compete with the writes made here.
    OtherInstance other(theApp.Database->GetPath());
    ASSERT_TRUE(other.WriteOneAfterAnother(std::chrono::milliseconds(100))) << other.Error();
    ExpectDialog(IDD_CLIENT_INFO, [](QDialog* d) {
        Control<QLineEdit>(d, "alias")->setText("Bee");
        Control<QLineEdit>(d, "lastName")->setText("Baker");
        Click(d, "ok");
    });
    Trigger(ID_CLIENT_NEW);
    // Stopped before its error is read, so that the text covers its whole run. An empty one shows
    // that the other side did not fail either, so neither writer lost out to the other.
    other.Stop();
    EXPECT_EQ(other.Error(), "");
    EXPECT_EQ(theApp.curClient.LastName, "Baker");
    CClientRecord stored;
    EXPECT_TRUE(theApp.GetClient(theApp.curClient.ClientRecID, stored));
    EXPECT_EQ(ListTexts().size(), 2u);
    // Making the new client takes the place of Ann as the current one, and that change is what
    // stores her graph settings.
    EXPECT_TRUE(theApp.Database->GetAdjust(ann, 0, block)) << "the graph settings of the client that was current";
}

// On a database that cannot be written, OK in a record dialog shows the engine's text and
// that the record could not be saved, and the dialog stays with what was typed: OK again,
// once the write goes through, stores it; Cancel leaves the records as they were.
TEST_F(RecordCommands, ARecordDialogKeepsWhatWasTypedWhenItsWriteFails)
{
    ASSERT_TRUE(app.started);
    struct Case {
        const char* what;
        bool clients;
        UINT command;
        UINT dialog;
        const char* field; // typed into
        const char* notSaved;
        bool tryAgain; // else Cancel
    };
    // The rows share one database and run in order, so a record stored by one row is there for the
    // next: the second row makes a client, and the rows after it edit the current client.
    const Case cases[] = {
        { "new client", true, ID_CLIENT_NEW, IDD_CLIENT_INFO, "lastName", "The client record could not be saved.",
            false },
        { "new client", true, ID_CLIENT_NEW, IDD_CLIENT_INFO, "lastName", "The client record could not be saved.",
            true },
        { "edited client", true, ID_CLIENT_EDIT, IDD_CLIENT_INFO, "lastName", "The client record could not be saved.",
            false },
        { "edited client", true, ID_CLIENT_EDIT, IDD_CLIENT_INFO, "lastName", "The client record could not be saved.",
            true },
        { "new protocol", false, ID_PROTOCOL_NEW, IDD_PROTOCOL, "name", "The protocol could not be saved.", false },
        { "edited protocol", false, ID_PROTOCOL_EDIT, IDD_PROTOCOL, "name", "The protocol could not be saved.", true },
    };
    CFFDbase& db = *theApp.Database;
    // Returns -1 when the query cannot be run, a value that no real count can have.
    const auto count = [&](const char* table) {
        CSqlStatement s = db.dbDVX->Prepare(std::string("SELECT count(*) FROM \"") + table + "\"");
        return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.tryAgain ? ", tried again" : ", cancelled"));
        ShowList(c.clients);
        // Without a current protocol one is loaded by hand, and the record, its id and the
        // selected flag are set together, as the edit command needs a protocol to work on.
        if (!c.clients && theApp.curProtocol.ProtocolRecID == 0) {
            ASSERT_TRUE(db.GetProtocol(base, &theApp.curProtocol));
            theApp.nProtocolRecID = base;
            theApp.bProtocolSelected = 1;
        }
        const char* table = c.clients ? "Client" : "Protocol";
        const int rows = count(table);
        // Another text for each row, "Typed 1" to "Typed 6", so that what an earlier row stored
        // cannot pass for the text of this one.
        const std::string typed = "Typed " + std::to_string(++n);
        ASSERT_TRUE(db.dbDVX->Exec("PRAGMA query_only = ON"));
        ExpectDialog(c.dialog, [&](QDialog* d) {
            // A new client needs an alias, since an empty one is turned down before any write is
            // tried. The running number in the typed text also keeps it free of duplicates.
            if (c.command == ID_CLIENT_NEW)
                Control<QLineEdit>(d, "alias")->setText(QString::fromStdString("A" + typed));
            Control<QLineEdit>(d, c.field)->setText(QString::fromStdString(typed));
            // Two messages in this order: the engine's own text, then the dialog's. They are
            // queued just before the click that causes them.
            app.prompt.Expect("attempt to write a readonly database").Expect(c.notSaved, Prompt::IdOk, Prompt::Stop);
            Click(d, "ok");
            EXPECT_EQ(ResultOf(d), 0) << "the dialog stays";
            EXPECT_EQ(Control<QLineEdit>(d, c.field)->text().toStdString(), typed);
            if (c.tryAgain) {
                // Writing is allowed again while the dialog is still open, so the second OK has to
                // store the text that was kept from the first try.
                EXPECT_TRUE(db.dbDVX->Exec("PRAGMA query_only = OFF"));
                Click(d, "ok");
            } else {
                Click(d, "cancel");
            }
        });
        Trigger(c.command);
        db.dbDVX->Exec("PRAGMA query_only = OFF");
        const bool isNew = c.command == ID_CLIENT_NEW || c.command == ID_PROTOCOL_NEW;
        // One row more just for a new record that was tried again. The edited protocol of the last
        // row is stored in place: its name changes and its trials do not, so the count stays.
        EXPECT_EQ(count(table), rows + (c.tryAgain && isNew ? 1 : 0));
        const std::string current = c.clients ? theApp.curClient.LastName : theApp.curProtocol.Name;
        // The current record bears the typed text exactly when the write went through in the end;
        // after Cancel it must still have its former name.
        EXPECT_EQ(current == typed, c.tryAgain) << current;
        if (c.clients) {
            CClientRecord stored;
            ASSERT_TRUE(theApp.GetClient(theApp.curClient.ClientRecID, stored));
            EXPECT_EQ(stored.LastName, current) << "the current client is the stored one";
        } else {
            CProtocolRecord stored;
            ASSERT_TRUE(db.GetProtocol(theApp.curProtocol.ProtocolRecID, &stored));
            EXPECT_EQ(stored.Name, current);
        }
    }
}

TEST_F(RecordCommands, AProtocolIsCreatedAndTheSignalsSetByADeveloper)
{
    ASSERT_TRUE(app.started);
    ShowList(false);
    ExpectDialog(IDD_PROTOCOL, [this](QDialog* d) {
        Control<QLineEdit>(d, "name")->setText("Paced");
        // Queued from within the running protocol dialog, before the click on "add" that opens the
        // trial dialog. The outer lambda captures this because ExpectDialog is a member.
        ExpectDialog(IDD_TRIAL_PROPERTIES, [](QDialog* t) {
            Control<QLineEdit>(t, "name")->setText("Breathing");
            Click(t, "ok");
        });
        Click(d, "add");
        Click(d, "ok");
    });
    Trigger(ID_PROTOCOL_NEW);
    EXPECT_EQ(theApp.curProtocol.Name, "Paced");
    ASSERT_EQ(theApp.curProtocol.Trials.size(), 1u);
    EXPECT_EQ(ListTexts().size(), 2u);

    // Trigger requires the command to be enabled, and the level is part of the state that decides
    // it. The filter starts at 0, so the 4 found at the end can come from nowhere but the dialog.
    theApp.nAccessLevel = 2;
    theApp.nGsrFilter = 0;
    ExpectDialog(IDD_SIGNAL_SETTINGS, [](QDialog* d) {
        Control<QComboBox>(d, "gsrFilter")->setCurrentIndex(4);
        Click(d, "ok");
    });
    Trigger(ID_VIEW_SIGNALS);
    EXPECT_EQ(theApp.nGsrFilter, 4);
}

TEST_F(RecordCommands, StoredSessionsAreChosenForTheSummaryAndTheQuestionnaireResults)
{
    ASSERT_TRUE(app.started);
    ShowList(false);
    theApp.bClientSelected = theApp.bProtocolSelected = 1;
    ExpectDialog(IDD_VIEW_SESSION, [](QDialog* d) {
        // An ASSERT in the lambda leaves the lambda alone; the dialog would then end without a
        // button clicked.
        ASSERT_EQ(Control<QListWidget>(d, "sessions")->count(), 1);
        Control<QListWidget>(d, "sessions")->setCurrentRow(0);
        Click(d, "ok");
    });
    // The fixture's client has neither a sex nor a birthday. The message is queued after the
    // dialog because it appears once a session has been chosen.
    app.prompt.Expect("No GENDER and/or AGE information available for this client!");
    Trigger(ID_MODE_SESSION_SUMMARY);
    EXPECT_EQ(theApp.nSessionRecID, session);
    EXPECT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 3);

    ShowList(true);
    ExpectDialog(IDD_VIEW_SESSION, [](QDialog* d) { Click(d, "cancel"); });
    Trigger(ID_QUESTIONNAIRE_VIEW);
    // ShowList had set the client toolbar, so this is a real change: cancelling leads to the
    // protocol list, not back to where the command was given. The list has to be shown anew before
    // the command can be sent again.
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR) << "no session chosen";
    EXPECT_EQ(theApp.GetViewMode(), 1);

    // Help opens the dialog's own topic.
    ShowList(true);
    ExpectDialog(IDD_VIEW_SESSION, [](QDialog* d) {
        Click(d, "help");
        Click(d, "cancel");
    });
    Trigger(ID_QUESTIONNAIRE_VIEW);
    // Checked first, because back() on an empty container is undefined.
    ASSERT_FALSE(app.opened.empty());
    EXPECT_NE(app.opened.back().find("/131255.html"), std::string::npos) << app.opened.back();
}
