// The View Session dialog (183) in both of its ways, on a real database with its ECG file.
#include "DialogFixture.h"
#include "analysis/TrialData.h"
#include "app/AppDialogs.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "database/ECGDatabase.h"
#include "display/ECGCheck.h"
#include "res/ResourceIds.h"
#include "support/SqlFaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <sqlite3.h>

namespace {

// Two clients share the protocol Base of three 300-second trials: Ann has two sessions, Bob one,
// and Ann with Base is the current selection. The tests run the dialog modally: a handler is
// queued with prompt.ExpectDialog first, acts on the widgets while the dialog is open and returns
// its result, and the stored rows are checked after it closes.
class ViewSession : public RecordsFixture {
protected:
    ViewSession()
    {
        ann = AddClient("Adams", "Ann");
        bob = AddClient("Baker", "Bob");
        base = AddProtocol("Base", { 300, 300, 300 });
        first = AddSession(ann, base, COleDateTime(2024, 5, 1, 10, 0, 0));
        second = AddSession(ann, base, COleDateTime(2024, 5, 2, 11, 30, 0));
        bobs = AddSession(bob, base, COleDateTime(2024, 6, 1, 9, 0, 0));
        Select(ann, base);
    }
    CECGDatabase& Ecg() { return AppState::EcgCheck()->GetDatabase(); }
    // One stored trial row of n intervals of about 800 ms.
    void AddTrialRow(int client, int protocol, int session, int trial, int n)
    {
        CTrialData t;
        t.nTrial = trial;
        t.fDuration = 300.0f;
        t.Start = COleDateTime(2024, 5, 1, 10, trial, 0);
        // Even positions get 820 ms and odd ones 780 ms, so an even n averages 800 ms.
        for (int i = 0; i < n; ++i)
            t.Ibi.Add(i % 2 ? 780.0f : 820.0f);
        ASSERT_TRUE(Db().AddPrimaryData(client, session, protocol, &t, FALSE, theApp.GetRowState()));
    }
    static QListWidget* Sessions(QDialog* d) { return Control<QListWidget>(d, "sessions"); }
    static QPushButton* ButtonOf(QDialog* d, const char* name) { return Control<QPushButton>(d, name); }
    static QString DateText(const COleDateTime& when) { return QString::fromStdString(when.FormatLocale()); }

    int ann = 0, bob = 0, base = 0, first = 0, second = 0, bobs = 0;
};

} // namespace

// Walks the dialog from its first state to a chosen session. The buttons that act on a session
// stay disabled until a row is selected, and changing the client drops the selection again. The
// double click on row 1 then closes the dialog as OK, and the chosen session, client and protocol
// must be in theApp.
TEST_F(ViewSession, ASessionIsChosenByClientProtocolAndDate)
{
    // A second protocol keeps the protocol box enabled; with Base alone it would be disabled, as
    // the next test checks.
    AddProtocol("Other", { 600 });
    theApp.bRewriteTime = 1;
    prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(d->windowTitle(), "View Session");
        const std::pair<const char*, int> controls[] = { { "client", 1052 }, { "protocol", 1053 }, { "sessions", 1033 },
            { "editable", 1300 }, { "remove", 32943 }, { "newSession", 1296 }, { "rewriteTime", 1036 }, { "ok", 1 },
            { "cancel", 2 }, { "help", 57670 } };
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
        EXPECT_TRUE(ButtonOf(d, "newSession")->isHidden());
        EXPECT_FALSE(Control<QCheckBox>(d, "rewriteTime")->isEnabled());
        EXPECT_TRUE(Control<QCheckBox>(d, "rewriteTime")->isChecked());
        auto* clients = Control<QComboBox>(d, "client");
        EXPECT_EQ(clients->count(), 2);
        EXPECT_EQ(clients->currentText(), "Adams, Ann");
        EXPECT_EQ(Control<QComboBox>(d, "protocol")->currentText(), "Base");
        EXPECT_TRUE(Control<QComboBox>(d, "protocol")->isEnabled());
        EXPECT_EQ(Sessions(d)->count(), 2);
        // item(0) is null on an empty list, and the failed count above would not stop the test.
        if (Sessions(d)->count() > 0) {
            EXPECT_EQ(Sessions(d)->item(0)->text(), DateText(COleDateTime(2024, 5, 1, 10, 0, 0)));
        }
        EXPECT_FALSE(ButtonOf(d, "ok")->isEnabled()) << "until a session is selected";
        EXPECT_FALSE(ButtonOf(d, "remove")->isEnabled());
        EXPECT_FALSE(ButtonOf(d, "editable")->isEnabled());
        // OnOK is called directly because a disabled button ignores clicks; result 0 means the
        // dialog is still open.
        qobject_cast<CViewSessionDlg*>(d)->OnOK();
        EXPECT_EQ(ResultOf(d), 0) << "no selection keeps it open";

        Sessions(d)->setCurrentRow(1);
        EXPECT_TRUE(ButtonOf(d, "ok")->isEnabled());
        EXPECT_TRUE(ButtonOf(d, "remove")->isEnabled());
        EXPECT_EQ(ButtonOf(d, "editable")->text(), "Make session editable");
        EXPECT_TRUE(ButtonOf(d, "editable")->isEnabled()) << "no raw record yet";

        clients->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
        // emits it as such a choice would.
        emit clients->activated(1);
        EXPECT_EQ(Sessions(d)->count(), 1);
        EXPECT_FALSE(ButtonOf(d, "ok")->isEnabled()) << "after every change of client";
        clients->setCurrentIndex(0);
        emit clients->activated(0);
        Sessions(d)->setCurrentRow(1);
        emit Sessions(d)->itemDoubleClicked(Sessions(d)->item(1)); // as OK
        return ResultOf(d);
    });
    EXPECT_EQ(RunViewSessionDialog(), Prompt::IdOk);
    EXPECT_EQ(theApp.nSessionRecID, second);
    EXPECT_EQ(theApp.curSession.SessionRecID, second);
    EXPECT_EQ(theApp.nClientRecID, ann);
    EXPECT_EQ(theApp.curClient.LastName, "Adams");
    EXPECT_EQ(theApp.curProtocol.Name, "Base");
    EXPECT_EQ(theApp.bSessionSelected, 1);
    EXPECT_EQ(theApp.bRewriteTime, 1);
    const std::string log = ReadText(dir.File("Debug.log"));
    EXPECT_NE(log.find("Code 180004\n"), std::string::npos);
    EXPECT_LT(log.find("Code 180004\n"), log.find("Code 180005\n"));
}

// Cancel must leave theApp as it was although a session row was selected. The second run clears
// the current protocol first and still finds Ann's two sessions, because the list goes by the
// protocol shown in the box.
TEST_F(ViewSession, CancelChangesNothingAndASingleProtocolIsFixed)
{
    theApp.nSessionRecID = 0;
    prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* protocols = Control<QComboBox>(d, "protocol");
        EXPECT_EQ(protocols->count(), 1);
        EXPECT_FALSE(protocols->isEnabled()) << "one protocol: disabled";
        EXPECT_EQ(protocols->currentText(), "Base");
        Sessions(d)->setCurrentRow(0);
        Click(d, "cancel");
        return ResultOf(d);
    });
    EXPECT_EQ(RunViewSessionDialog(), Prompt::IdCancel);
    EXPECT_EQ(theApp.nSessionRecID, 0);
    EXPECT_EQ(theApp.curSession.SessionRecID, 0);

    // The protocol shown is the one whose sessions are listed, current or not.
    Select(ann, 0);
    theApp.curProtocol = {};
    prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        EXPECT_EQ(Sessions(AsDialog(p))->count(), 2);
        Click(AsDialog(p), "cancel");
        return ResultOf(AsDialog(p));
    });
    RunViewSessionDialog();
}

// Covers three outcomes of Remove: No leaves the list alone, Yes deletes the session and its raw
// record, and Yes on a session the database no longer has reports a refusal. Both sessions get a
// raw record at the start, so that the end can tell the deleted one from the one kept.
TEST_F(ViewSession, ASessionIsRemovedWithItsRawRecords)
{
    const EcgSampleArray samples(30);
    ASSERT_NE(Ecg().SaveECG(ann, first, base, 0, samples), 0);
    ASSERT_NE(Ecg().SaveECG(ann, second, base, 0, samples), 0);
    prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        Sessions(d)->setCurrentRow(0);
        EXPECT_FALSE(ButtonOf(d, "editable")->isEnabled()) << "the session has a raw record";
        prompt.Expect("You are about to delete selected session.", Prompt::IdNo);
        Click(d, "remove");
        EXPECT_EQ(Sessions(d)->count(), 2);
        prompt.Expect("You are about to delete selected session.", Prompt::IdYes)
            .Expect("The selected session has been deleted!");
        Click(d, "remove");
        EXPECT_EQ(Sessions(d)->count(), 1);
        EXPECT_FALSE(ButtonOf(d, "ok")->isEnabled());
        EXPECT_FALSE(ButtonOf(d, "remove")->isEnabled());

        // A deletion the database refuses keeps the entry and its raw record.
        Sessions(d)->setCurrentRow(0);
        // Row 0 is now the second session. Its row is deleted behind the dialog's back, so the
        // dialog's own deletion finds nothing and fails; its raw record must still be there at the
        // end.
        EXPECT_TRUE(Db().DeleteSession(ann, base, second, FALSE));
        prompt.Expect("You are about to delete selected session.", Prompt::IdYes)
            .Expect("Cannot delete selected session!");
        Click(d, "remove");
        EXPECT_EQ(Sessions(d)->count(), 1);
        Click(d, "cancel");
        return ResultOf(d);
    });
    RunViewSessionDialog();
    EXPECT_FALSE(Ecg().HasSessionECG(first));
    EXPECT_TRUE(Ecg().HasSessionECG(second));
    CSessionRecord s;
    EXPECT_FALSE(Db().GetSession(ann, base, first, &s, theApp.Questionnaire.get()));
}

// The session, its trial row and its raw record must go together or not at all. An injected I/O
// error hits the deletion of the raw rows, and the test then finds all three still stored and the
// entry still listed.
TEST_F(ViewSession, ARemovalThatFailsOnTheRawRecordsKeepsTheWholeSession)
{
    AddTrialRow(ann, base, first, 0, 40);
    ASSERT_NE(Ecg().SaveECG(ann, first, base, 0, EcgSampleArray(30)), 0);
    SqlFaults faults;
    // The deletion of its raw rows fails, on whichever connection it runs.
    for (const char* table : { "\"ECG\"", "\"zelecg\".\"ECG\"" })
        faults.FailStep(std::string("DELETE FROM ") + table + " WHERE \"SessionRecID\"", SQLITE_IOERR);
    prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        Sessions(d)->setCurrentRow(0);
        // One message: the refusal with the engine's reason.
        prompt.Expect("You are about to delete selected session.", Prompt::IdYes)
            .Expect("Cannot delete selected session!\n\ndisk I/O error");
        // Counted before the click, so that the difference is exactly the question and one
        // refusal; a second error message would make it 3.
        const size_t shown = prompt.Shown().size();
        Click(d, "remove");
        EXPECT_EQ(prompt.Shown().size(), shown + 2);
        EXPECT_EQ(Sessions(d)->count(), 2) << "the entry stays";
        Click(d, "cancel");
        return ResultOf(d);
    });
    RunViewSessionDialog();
    faults.Clear();
    CSessionRecord s;
    EXPECT_TRUE(Db().GetSession(ann, base, first, &s, theApp.Questionnaire.get()));
    EXPECT_EQ(Db().GetTrialCount(ann, first), 1);
    EXPECT_TRUE(Ecg().HasSessionECG(first));
}

// Making a session editable builds raw records from its stored intervals, one for each stored
// trial that the protocol has. Base has trials 0 to 2, so trials 0 and 2 get a record, trial 1 has
// no row to build from, and trial 5 lies beyond the protocol. Counting by the current protocol
// Short, with its single trial, would have left trial 2 out.
TEST_F(ViewSession, ASessionWithoutRawRecordsBecomesEditableOnce)
{
    // The chosen protocol has three trials; the current one only one.
    const int shorter = AddProtocol("Short", { 300 });
    Select(ann, shorter);
    AddTrialRow(ann, base, first, 0, 80);
    AddTrialRow(ann, base, first, 2, 60);
    AddTrialRow(ann, base, first, 5, 60); // no trial 5 in the protocol
    prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* protocols = Control<QComboBox>(d, "protocol");
        const int at = protocols->findText("Base");
        // Short is the current protocol, but the session belongs to Base, so the box is moved
        // there first.
        protocols->setCurrentIndex(at);
        emit protocols->activated(at);
        Sessions(d)->setCurrentRow(0);
        EXPECT_TRUE(ButtonOf(d, "editable")->isEnabled());
        Click(d, "editable");
        EXPECT_FALSE(ButtonOf(d, "editable")->isEnabled()) << "done once";
        Click(d, "cancel");
        return ResultOf(d);
    });
    RunViewSessionDialog();
    EXPECT_TRUE(Ecg().HasSessionECG(first));
    const int row0 = Ecg().FindECG(ann, base, first, 0);
    ASSERT_NE(row0, 0);
    EXPECT_NE(Ecg().FindECG(ann, base, first, 2), 0) << "counted by the chosen session's protocol";
    EXPECT_EQ(Ecg().FindECG(ann, base, first, 1), 0) << "the session has no trial 1";
    EXPECT_EQ(Ecg().FindECG(ann, base, first, 5), 0);
    EcgSampleArray samples;
    Ecg().GetECG(row0, samples);
    // An empty array would let the loop below pass without a check.
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.size() % 21, 0u);
    // Each interval takes 21 samples: the first carries its length in beat and the next has 0
    // there, so intervals start at 0, 21, 42 and so on. The lengths stored were 820 and 780 ms,
    // both inside the bounds.
    for (size_t i = 0; i < samples.size(); i += 21) {
        EXPECT_GT(samples[i].beat, 700.0f) << "intervals in ms";
        EXPECT_LT(samples[i].beat, 900.0f);
        EXPECT_EQ(samples[i + 1].beat, 0.0f);
        EXPECT_EQ(samples[i].value, 500.0f);
    }
    EXPECT_EQ(theApp.nSessionRecID, 0) << "Cancel chose nothing";
}

// In continue mode the dialog lists sessions still open and fixes client and protocol. The first
// run closes the earlier one as completed and asks for a new session; the second run finds just
// the later one and picks it with OK.
TEST_F(ViewSession, TheContinueLayoutOffersTheUnfinishedSessions)
{
    const int open1 = AddSession(ann, base, COleDateTime(2024, 7, 1, 8, 0, 0), true);
    const int open2 = AddSession(ann, base, COleDateTime(2024, 7, 2, 8, 0, 0), true);
    // bContinueMode is set before DoModal, and the body runs as the queued dialog handler; the
    // answer is DoModal's result.
    auto run = [&](const std::function<int(QDialog*)>& body) {
        CViewSessionDlg dlg;
        dlg.bContinueMode = TRUE;
        prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) { return body(AsDialog(p)); });
        return dlg.DoModal();
    };
    EXPECT_EQ(run([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Session to continue");
        EXPECT_FALSE(Control<QComboBox>(d, "client")->isEnabled());
        EXPECT_FALSE(Control<QComboBox>(d, "protocol")->isEnabled());
        EXPECT_TRUE(ButtonOf(d, "remove")->isHidden());
        EXPECT_FALSE(ButtonOf(d, "remove")->isEnabled());
        EXPECT_FALSE(ButtonOf(d, "newSession")->isHidden());
        EXPECT_EQ(Sessions(d)->count(), 2) << "the unfinished ones only";
        Sessions(d)->setCurrentRow(0);
        EXPECT_EQ(ButtonOf(d, "editable")->text(), "Close as completed");
        EXPECT_TRUE(ButtonOf(d, "editable")->isEnabled());
        EXPECT_FALSE(ButtonOf(d, "remove")->isEnabled());
        Click(d, "editable");
        EXPECT_EQ(Sessions(d)->count(), 1) << "the closed one leaves the list";
        EXPECT_FALSE(ButtonOf(d, "ok")->isEnabled());
        Click(d, "newSession");
        return ResultOf(d);
    }),
        CViewSessionDlg::kNewSession);
    std::vector<CSessionRecord> open;
    Db().GetOpenSessionList(ann, base, open);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].SessionRecID, open2);
    // Closing keeps the session: it leaves the open list but can still be read.
    CSessionRecord closed;
    ASSERT_TRUE(Db().GetSession(ann, base, open1, &closed, theApp.Questionnaire.get()));

    EXPECT_EQ(run([&](QDialog* d) {
        Sessions(d)->setCurrentRow(0);
        Click(d, "ok");
        return ResultOf(d);
    }),
        Prompt::IdOk);
    EXPECT_EQ(theApp.nSessionRecID, open2);
}
