// The dialogs of a running session: Run Protocol, Save Session Data, End Session Options,
// the save question of the heart-rate edit screen and the electrode notice.
#include "DialogFixture.h"
#include "analysis/SessionData.h"
#include "app/CommandTargets.h"
#include "app/dialogs/ElectrodeOffDlg.h"
#include "app/dialogs/EndSessionDlg.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "app/dialogs/SaveEditedDlg.h"
#include "app/dialogs/SaveSessionDlg.h"
#include "app/dialogs/TrialPropDlg.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "display/MyListCtrl.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

namespace {

// A protocol of trials of these durations is running, its trial `current` the current one.
class RunDialogs : public RecordsFixture {
protected:
    // Run adds a new client and protocol on each call and sets the current trial last, after
    // Select. It does not clear SessionData or the notes, so a test that calls it twice, or walks
    // through several cases, has to clear the stored trials itself where they matter.
    void Run(const std::vector<float>& durations, int current = 0)
    {
        const int client = AddClient("Adams", "Ann");
        const int protocol = AddProtocol("Run", durations);
        Select(client, protocol);
        theApp.curProtocol.nCurTrial = current;
    }

    // Trial `trial` recorded for that many seconds, with results (or none at all).
    void Store(int trial, int seconds, bool withResults = true)
    {
        // With results, the 80 values cycle through 70, 71, 72, 73, 74. Without, they are a flat
        // 70, which leaves the trial stored but with nothing to show for it.
        CCheckedArray<float> hr;
        for (int i = 0; i < 80; ++i)
            hr.Add(withResults ? 70.0f + static_cast<float>(i % 5) : 70.0f);
        // The length is not an argument of StoreLiveTrial, so the elapsed time has to be set
        // before the call. It stays at this value afterwards.
        theApp.nElapsedSec = seconds;
        theApp.SessionData->StoreLiveTrial(trial, hr);
    }

    // The Run Protocol dialog as the trial step opens it.
    std::unique_ptr<CRunProtocolDlg> Open()
    {
        // The dialog is initialised by a direct call and never executed, so no event loop runs.
        // The tests call its handlers themselves and read result() to see whether it would have
        // closed. Run, Store and nCurTrial must be in place before this point.
        auto dlg = std::make_unique<CRunProtocolDlg>();
        dlg->OnInitDialog();
        return dlg;
    }

    // The image comes from a static function that is given just the row, so it reflects the
    // application's state at the moment of the call. The dialog argument plays no part in it.
    static int Icon(CRunProtocolDlg& dlg, int row)
    {
        (void)dlg;
        return CRunProtocolDlg::TrialImage(row);
    }
};

// The table covers both ends of a run and a point between. Next needs a recorded current trial as
// well as a trial after it: it is off at the very start although trials 1 and 2 exist, and off
// again at trial 2 because no fourth trial follows.
TEST_F(RunDialogs, RunProtocolOpensWithTheButtonsOfTheRunsState)
{
    struct Case {
        const char* what;
        int current;
        std::vector<int> stored; // trials recorded, a minute each
        bool previous, next, summary, startDefault, nextDefault, stopDefault;
    };
    const Case cases[] = {
        { "the very start of the run", 0, {}, false, false, false, true, false, false },
        { "trial 0 done", 0, { 0 }, true, true, true, false, true, false },
        { "the last trial done", 2, { 0, 1, 2 }, true, false, true, false, false, true },
    };
    Run({ 300, 300, 300 });
    for (const Case& c : cases) {
        // Trials of the previous case would otherwise still count as stored and change both the
        // buttons and the images.
        theApp.SessionData->Clear();
        for (int t : c.stored)
            Store(t, 60);
        theApp.curProtocol.nCurTrial = c.current;
        auto dlg = Open();
        EXPECT_EQ(dlg->ctlPrevious->isEnabled(), c.previous) << c.what;
        EXPECT_EQ(dlg->ctlNext->isEnabled(), c.next) << c.what;
        EXPECT_EQ(dlg->ctlSummary->isEnabled(), c.summary) << c.what;
        EXPECT_EQ(dlg->ctlStart->isDefault(), c.startDefault) << c.what;
        EXPECT_EQ(dlg->ctlNext->isDefault(), c.nextDefault) << c.what;
        EXPECT_EQ(dlg->ctlStopSession->isDefault(), c.stopDefault) << c.what;
        ASSERT_EQ(dlg->ctlTrials->GetItemCount(), 3) << c.what;
        EXPECT_EQ(dlg->ctlTrials->GetItemText(0, 0), "T1");
        // The second column gives the duration in minutes: 300 s is shown as 5.
        EXPECT_EQ(dlg->ctlTrials->GetItemText(0, 1), "5 min :");
        // The row after the current trial is selected, even when nothing has been run yet: current
        // 0 selects row 1. For current 2 that would be row 3 of a three-row list, so the selection
        // is empty, -1.
        EXPECT_EQ(dlg->ctlTrials->GetSelectedIndex(), c.current + 1 < 3 ? c.current + 1 : -1) << c.what;
        for (int row = 0; row < 3; ++row) {
            const bool stored = std::find(c.stored.begin(), c.stored.end(), row) != c.stored.end();
            EXPECT_EQ(Icon(*dlg, row), stored ? CRunProtocolDlg::kImageStored : CRunProtocolDlg::kImagePending)
                << c.what << " row " << row;
        }
    }
    // A stored trial without any result has its own image; under a minute, no summary.
    theApp.SessionData->Clear();
    Store(0, 45, false);
    theApp.curProtocol.nCurTrial = 0;
    auto dlg = Open();
    EXPECT_EQ(Icon(*dlg, 0), CRunProtocolDlg::kImageEmpty);
    EXPECT_FALSE(dlg->ctlSummary->isEnabled());
}

// Add needs neither a selection nor an existing trial, and a session must be stoppable with an
// empty protocol, so these two buttons stay enabled while the ones that act on a trial do not.
TEST_F(RunDialogs, RunProtocolWithoutTrialsOffersNoTrialButton)
{
    Run({});
    auto dlg = Open();
    for (QPushButton* b :
        { dlg->ctlDelete, dlg->ctlProperties, dlg->ctlStart, dlg->ctlStartTrial, dlg->ctlNext, dlg->ctlPrevious })
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(dlg->ctlAdd->isEnabled());
    EXPECT_TRUE(dlg->ctlStopSession->isEnabled());
}

TEST_F(RunDialogs, TrialsAlreadyRunCannotBeChangedAndEachRowShowsItsNote)
{
    Run({ 300, 300, 300, 300 }, 1);
    Store(0, 60);
    Store(1, 60);
    theApp.TrialNotes->SetNote(1, "tired");
    theApp.TrialNotes->SetNote(3, "eyes closed");
    auto dlg = Open();
    for (int row = 0; row < 4; ++row) {
        // The dialog opens with a row already selected, here row 2 after current trial 1. Clearing
        // first makes the row under test the single selected one.
        dlg->ctlTrials->clearSelection();
        dlg->ctlTrials->SelectItem(row);
        EXPECT_EQ(dlg->ctlInsert->isEnabled(), row > 1) << row;
        EXPECT_EQ(dlg->ctlDelete->isEnabled(), row > 1) << row;
    }
    // The loop ended on row 3, so the field holds that row's note.
    EXPECT_EQ(dlg->ctlNote->text(), "eyes closed");
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(1);
    EXPECT_EQ(dlg->ctlNote->text(), "tired");

    // A note written for a row is kept when the edit loses the focus, or when the dialog ends.
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(2);
    dlg->ctlNote->setText("breathing 6/min");
    // The handlers are called by hand in the order that typing and leaving the field would give.
    // Setting the text alone is not enough for the test to rely on: OnNoteChanged reports the
    // edit, and OnNoteKillFocus writes it to the row's trial. An nNoteRow of -1 afterwards means
    // that no edit is waiting to be written.
    dlg->OnNoteChanged();
    dlg->OnNoteKillFocus();
    EXPECT_EQ(theApp.TrialNotes->GetNote(2), "breathing 6/min");
    EXPECT_EQ(dlg->nNoteRow, -1);
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(3);
    dlg->ctlNote->setText("");
    dlg->OnNoteChanged();
    dlg->OnNoteKillFocus();
    EXPECT_EQ(theApp.TrialNotes->GetNote(3), "") << "an emptied text removes the note";
    // Row 3 is still selected, so this starts another edit of the same note. No focus loss follows
    // it: OnCancel itself has to write the waiting text, and cancelling the dialog does not drop a
    // note.
    dlg->ctlNote->setText("standing");
    dlg->OnNoteChanged();
    dlg->OnCancel();
    EXPECT_EQ(theApp.TrialNotes->GetNote(3), "standing");
}

// Insert and Delete never move a stored trial: after trials run out of order, or a stored
// trial run again in a continued session, they are offered only after the last stored
// trial, where they move the definitions and notes of trials not yet run.
TEST_F(RunDialogs, StoredTrialsKeepTheirPlacesUnderInsertAndDelete)
{
    struct Case {
        const char* what;
        std::vector<int> stored; // in the order run
        int current;
        std::vector<bool> changeable; // per row
    };
    // The limit is the highest stored trial, not the current one or the number stored. After 0, 2,
    // 1 the current trial is 1, yet row 2 is recorded and must stay fixed, so row 3 is the first
    // that may change. Running trial 0 again puts the current trial back to 0 while rows 1 and 2
    // remain recorded.
    const Case cases[] = {
        { "run in order", { 0, 1 }, 1, { false, false, true, true } },
        { "run as 0, 2, 1", { 0, 2, 1 }, 1, { false, false, false, true } },
        { "trial 0 run again in a continued session", { 0, 1, 2 }, 0, { false, false, false, true } },
    };
    Run({ 300, 300, 300, 300 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theApp.SessionData->Clear();
        for (int t : c.stored)
            Store(t, 60);
        theApp.curProtocol.nCurTrial = c.current;
        auto dlg = Open();
        for (int row = 0; row < 4; ++row) {
            dlg->ctlTrials->clearSelection();
            dlg->ctlTrials->SelectItem(row);
            EXPECT_EQ(dlg->ctlInsert->isEnabled(), c.changeable[static_cast<size_t>(row)]) << row;
            EXPECT_EQ(dlg->ctlDelete->isEnabled(), c.changeable[static_cast<size_t>(row)]) << row;
        }
    }
    // After 0, 2, 1 the last trial goes; the stored ones and their notes stay where they were.
    theApp.SessionData->Clear();
    for (int t : { 0, 2, 1 })
        Store(t, 60);
    theApp.curProtocol.nCurTrial = 1;
    theApp.TrialNotes->SetNote(2, "standing");
    theApp.TrialNotes->SetNote(3, "eyes closed");
    auto dlg = Open();
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(3);
    // The expected question and its answer are queued before the handler runs, because OnDelete
    // asks while it is being called.
    prompt.Expect("Are you sure to delete selected trial?", Prompt::IdYes);
    dlg->OnDelete();
    EXPECT_EQ(theApp.curProtocol.Trials.size(), 3u);
    for (int t : { 0, 1, 2 })
        EXPECT_TRUE(theApp.SessionData->HasTrial(t)) << t;
    // The deleted row lies after the current trial, so the index must not shift.
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
    EXPECT_EQ(theApp.TrialNotes->GetNote(2), "standing");
    EXPECT_EQ(theApp.TrialNotes->GetNote(3), "") << "the deleted trial's note goes with it";
    // A trial inserted before one not yet run takes its place; that trial's note moves with it.
    const auto named = [this](const char* name) {
        // This queues two answers in the order they are needed: first the properties dialog, which
        // gets a name and is confirmed, then the duration warning that follows it.
        prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [name](void* d) {
            // The pointer arrives as a void pointer to the QDialog base, so it is turned back into
            // that type before the step down to the derived class. A direct cast could give a
            // wrong address if the base does not lie at the start of the object.
            auto* props = static_cast<CTrialPropDlg*>(static_cast<QDialog*>(d));
            props->findChild<QLineEdit*>("name")->setText(name);
            props->OnOK();
            return props->result();
        });
        prompt.Expect("Non standard ZEL test!"); // a minute of data: 60 s
    };
    // Three trials are left after the deletion, so the added one becomes trial 3. It gets the note
    // "last", and the insertion before row 3 then pushes both trial and note to 4, leaving the
    // inserted trial 3 without a note.
    named("Added");
    dlg->OnAdd();
    theApp.TrialNotes->SetNote(3, "last");
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(3);
    named("Inserted");
    dlg->OnInsert();
    ASSERT_EQ(theApp.curProtocol.Trials.size(), 5u);
    EXPECT_EQ(GetTrialName(theApp.curProtocol.Trials[3]), "Inserted");
    EXPECT_EQ(GetTrialName(theApp.curProtocol.Trials[4]), "Added");
    EXPECT_EQ(theApp.TrialNotes->GetNote(4), "last");
    EXPECT_EQ(theApp.TrialNotes->GetNote(3), "");
    EXPECT_EQ(theApp.TrialNotes->GetNote(2), "standing");
    EXPECT_TRUE(prompt.Done());
    // Adding and inserting set this flag on the shared application object, so it is put back for
    // the tests that follow.
    theApp.bProtocolEdited = 0;
}

TEST_F(RunDialogs, TheNoteFieldWritesToTheSelectedTrialAndWithoutASelectionToTheTrialJustRun)
{
    Run({ 300, 300 }, 1);
    Store(0, 60);
    Store(1, 60);
    theApp.TrialNotes->SetNote(0, "relaxed");
    auto dlg = Open();
    // The dialog's texts are its own two captions; no label beside the field names a trial.
    QStringList captions;
    for (const QLabel* label : dlg->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_EQ(captions, (QStringList { "Select &trial:", "&Enter trial note here:" }));
    // After the last trial no row is selected: the field is the trial just run's.
    EXPECT_EQ(dlg->ctlTrials->GetSelectedIndex(), -1);
    EXPECT_TRUE(dlg->ctlNote->isEnabled());
    // Selecting a row loads its note, and clearing the selection switches the field to trial 1,
    // which has none yet. Neither step counts as an edit, so the note of trial 0 survives the
    // field being emptied.
    dlg->ctlTrials->SelectItem(0);
    EXPECT_EQ(dlg->ctlNote->text(), "relaxed");
    dlg->ctlTrials->clearSelection();
    EXPECT_EQ(dlg->ctlNote->text(), "");
    // A note typed then and the session stopped is the last trial's.
    dlg->ctlNote->setText("coughed twice");
    dlg->OnNoteChanged();
    prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
    // Stopping has to write the waiting note by itself, as no focus loss came before it. The text
    // must go to trial 1, the trial just run, although a confirmed stop also moves nCurTrial past
    // the last trial.
    dlg->OnStopSession();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(theApp.TrialNotes->GetNote(1), "coughed twice");
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "relaxed");
    theApp.bSessionFinished = 0;
    // A protocol without trials has no trial to write to.
    Run({});
    auto empty = Open();
    EXPECT_FALSE(empty->ctlNote->isEnabled());
}

TEST_F(RunDialogs, RunProtocolShowsTheNotesOfTheRunsOwnSessionOnly)
{
    Run({ 300, 300 });
    const int client = theApp.curClient.ClientRecID, protocol = theApp.curProtocol.ProtocolRecID;
    // A kept-open session with a note on its trial 0, selected before the run.
    const int stored = AddSession(client, protocol, COleDateTime(2024, 3, 1, 9, 0, 0), true);
    // The note is put straight into the table as a blob on trial 0, so the dialog can get it from
    // the database alone and not from notes already in memory.
    ASSERT_TRUE(Db().dbDVX->Exec("INSERT INTO \"Primary Data\" (ClientRecID, SessionRecID, ProtocolRecID, TrialNmb, "
                                 "\"Time\", ZEL) VALUES ("
        + std::to_string(client) + ", " + std::to_string(stored) + ", " + std::to_string(protocol)
        + ", 0, -300, CAST('eyes closed' AS BLOB))"));
    theApp.SetNewFormatRow();
    // The stored session stays selected in both cases and just bContinueSession differs. A new run
    // that took its notes from the selected session would therefore show "eyes closed" and fail
    // the first case.
    theApp.nSessionRecID = stored;
    ASSERT_TRUE(Db().GetSession(client, protocol, stored, &theApp.curSession, theApp.Questionnaire.get()));
    struct Case {
        const char* what;
        BOOL continued;
        const char* note;
    };
    const Case cases[] = {
        { "a new run", FALSE, "" },
        { "the stored session continued", TRUE, "eyes closed" },
    };
    for (const Case& c : cases) {
        // As the run command starts each run.
        theApp.TrialNotes->Clear();
        theApp.bContinueSession = c.continued;
        auto dlg = Open();
        dlg->ctlTrials->SelectItem(0);
        EXPECT_EQ(dlg->ctlNote->text().toStdString(), c.note) << c.what;
        // The size of the collection is checked too: a new run must not have loaded the note at
        // all, even if the field does not show it.
        EXPECT_EQ(theApp.TrialNotes->Notes.size(), c.continued ? 1u : 0u) << c.what;
    }
    theApp.bContinueSession = 0;
}

TEST_F(RunDialogs, TheRunButtonsMoveTheCurrentTrial)
{
    Run({ 300, 300, 300 }, 0);
    Store(0, 60);
    {
        auto dlg = Open();
        // Opening has selected row 1, the one after trial 0, so the selection is removed to reach
        // the message for a missing one.
        dlg->ctlTrials->clearSelection();
        prompt.Expect("No selected trial.");
        dlg->OnStartTrial();
        EXPECT_EQ(dlg->result(), 0) << "the dialog stays open";
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 0);
        // Start Trial goes by the selected row and may skip trials: it jumps from 0 to 2 although
        // trial 1 has not been run.
        dlg->ctlTrials->SelectItem(2);
        dlg->OnStartTrial();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 2);
    }
    {
        auto dlg = Open();
        // Previous counts from the current trial, not from the selection: the jump above left it
        // at 2, so it becomes 1.
        dlg->OnPrevious();
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
        theApp.curProtocol.nCurTrial = 0;
        auto again = Open();
        again->OnPrevious();
        EXPECT_EQ(again->result(), 0) << "at trial 0 nothing";
        // The refused Previous left this dialog open and the index at 0, so Next can be tried on
        // the same object and moves it to 1.
        again->OnNext();
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
        again->OnSummary();
        EXPECT_EQ(again->bSummaryRequested, 1);
    }
}

// The question depends on whether each trial of the protocol is stored. With trial 1 missing the
// user is told of incomplete trials; once it is recorded, the plain confirmation is asked instead.
// Answering No leaves both the dialog and bSessionFinished as they were.
TEST_F(RunDialogs, StopSessionAsksTheQuestionOfWhatIsStored)
{
    Run({ 300, 300 }, 1);
    Store(0, 60);
    {
        auto dlg = Open();
        prompt.Expect("There are incomplete trials in this session! Proceed?", Prompt::IdNo);
        dlg->OnStopSession();
        EXPECT_EQ(dlg->result(), 0);
        EXPECT_EQ(theApp.bSessionFinished, 0);
    }
    Store(1, 60);
    auto dlg = Open();
    prompt.Expect("Are you sure to terminate current session?", Prompt::IdNo);
    dlg->OnStopSession();
    EXPECT_EQ(dlg->result(), 0) << "No keeps the dialog open";
    prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
    dlg->OnStopSession();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(theApp.bSessionFinished, 1);
    // With two trials, 2 is one past the last index, so after a finished session nCurTrial must
    // not be used to index Trials without a check.
    EXPECT_EQ(theApp.curProtocol.nCurTrial, 2);
    EXPECT_TRUE(prompt.Done());
    theApp.bSessionFinished = 0;
}

TEST_F(RunDialogs, ATrialAddedDuringTheRunTakesTheWholeMinutesOfTheCurrentTrial)
{
    auto add = [this](const char* name) {
        prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [name](void* d) {
            auto* dlg = static_cast<CTrialPropDlg*>(static_cast<QDialog*>(d));
            dlg->findChild<QLineEdit*>("name")->setText(name);
            dlg->OnOK();
            return dlg->result();
        });
    };
    Run({ 600, 600 }, 0);
    // 450 s holds 7 whole minutes, so the new trial gets 7 * 60 = 420 s. The remaining 30 s are
    // dropped, not rounded up to 8 minutes.
    Store(0, 450); // 7.5 minutes of data
    auto dlg = Open();
    add("Added");
    prompt.Expect("Non standard ZEL test!"); // 600, 600, 420
    dlg->OnAdd();
    ASSERT_EQ(theApp.curProtocol.Trials.size(), 3u);
    EXPECT_EQ(theApp.curProtocol.Trials[2].DurationSec, 420.0f);
    EXPECT_EQ(GetTrialName(theApp.curProtocol.Trials[2]), "Added");
    EXPECT_EQ(theApp.bProtocolEdited, 1);
    EXPECT_EQ(dlg->ctlTrials->GetItemCount(), 3);
    // Insert goes before the selected row.
    dlg->ctlTrials->clearSelection();
    // Inserting before row 1 gives the order first trial, Inserted, second trial, Added. This is
    // why Added is found at row 3 below.
    dlg->ctlTrials->SelectItem(1);
    add("Inserted");
    prompt.Expect("Non standard ZEL test!");
    dlg->OnInsert();
    EXPECT_EQ(GetTrialName(theApp.curProtocol.Trials[1]), "Inserted");
    // Properties: the edited copy takes the same duration; Cancel changes nothing.
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(3);
    prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* d) {
        static_cast<CTrialPropDlg*>(static_cast<QDialog*>(d))->OnCancel();
        return static_cast<QDialog*>(d)->result();
    });
    // The warning comes even though the properties were cancelled: the protocol still holds trials
    // of 420 s beside those of 600 s, and the check looks at the whole list, not at what was
    // changed.
    prompt.Expect("Non standard ZEL test!");
    dlg->OnProperties();
    EXPECT_EQ(GetTrialName(theApp.curProtocol.Trials[3]), "Added");
    // A current trial of less than a minute: the new trial keeps its duration.
    theApp.SessionData->Clear();
    // 40 s has no whole minute, and a trial of 0 s would be useless, so the 600 s of the current
    // trial are used.
    Store(0, 40);
    add("Short");
    prompt.Expect("Non standard ZEL test!");
    dlg->OnAdd();
    EXPECT_EQ(theApp.curProtocol.Trials.back().DurationSec, 600.0f);
    // Delete asks first.
    dlg->ctlTrials->clearSelection();
    dlg->ctlTrials->SelectItem(4);
    prompt.Expect("Are you sure to delete selected trial?", Prompt::IdNo);
    dlg->OnDelete();
    EXPECT_EQ(theApp.curProtocol.Trials.size(), 5u);
    // Answering No kept row 4 selected, so Delete can be called again without choosing the row
    // anew.
    prompt.Expect("Are you sure to delete selected trial?", Prompt::IdYes);
    dlg->OnDelete();
    EXPECT_EQ(theApp.curProtocol.Trials.size(), 4u);
    EXPECT_TRUE(prompt.Done());
    theApp.bProtocolEdited = 0;
}

TEST_F(RunDialogs, TheDurationCheckWarnsOfNonStandardTrials)
{
    auto trials = [](std::initializer_list<float> seconds) {
        std::vector<CTrialDefinition> out;
        for (float s : seconds) {
            CTrialDefinition t;
            t.DurationSec = s;
            out.push_back(t);
        }
        return out;
    };
    // Trials of 300 s pass, as do a lone one of 600 s and an empty list. One odd duration is
    // enough for a warning, such as 240 beside 300, and so is a mix of 300 and 600, although each
    // length passes on its own.
    EXPECT_FALSE(CRunProtocolDlg::IsNonStandard(trials({ 300, 300, 300 })));
    EXPECT_FALSE(CRunProtocolDlg::IsNonStandard(trials({ 600 })));
    EXPECT_FALSE(CRunProtocolDlg::IsNonStandard(trials({})));
    EXPECT_TRUE(CRunProtocolDlg::IsNonStandard(trials({ 300, 240 })));
    EXPECT_TRUE(CRunProtocolDlg::IsNonStandard(trials({ 300, 600 })));
    EXPECT_TRUE(CRunProtocolDlg::IsNonStandard(trials({ 600, 600, 300 })));
}

TEST_F(RunDialogs, SaveSessionDataPreselectsTheClientAndAnswersYesNoOrCancel)
{
    const int adams = AddClient("Adams", "Ann");
    const int baker = AddClient("Baker", "Bob");
    struct Case {
        int client;
        int selected; // the entry chosen at opening, -1 for none
    };
    // Baker is the second entry, index 1. An id of 0 falls back to the first entry, whereas an id
    // that is not in the list and kNoClient leave the box without a choice, so that data is not
    // saved to a client nobody picked.
    for (const Case& c :
        { Case { baker, 1 }, Case { 0, 0 }, Case { 999, -1 }, Case { CSaveSessionDlg::kNoClient, -1 } }) {
        CSaveSessionDlg dlg(c.client);
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.ctlClients->count(), 2);
        EXPECT_EQ(dlg.ctlClients->currentIndex(), c.selected) << c.client;
    }
    // A client the list does not hold (a deleted one): Yes needs a choice first.
    CSaveSessionDlg deleted(999);
    deleted.OnInitDialog();
    prompt.Expect("Select the client record to save the session data to, or create one with New client.");
    deleted.OnYes();
    EXPECT_EQ(deleted.result(), 0);
    deleted.ctlClients->setCurrentIndex(0);
    // Changing the index from code does not raise a Qt combo box's activated signal as a user's
    // pick does, so the handler that takes over the chosen client is called directly.
    deleted.OnSelEndOk(0);
    EXPECT_EQ(deleted.GetClientID(), adams);
    deleted.OnYes();
    // The dialog ends with the prompt's own ids instead of Accepted or Rejected, because the
    // caller has to tell three answers apart.
    EXPECT_EQ(deleted.result(), Prompt::IdYes);

    CSaveSessionDlg no(adams);
    no.OnInitDialog();
    no.OnNo();
    EXPECT_EQ(no.result(), Prompt::IdNo);
    CSaveSessionDlg escape(adams);
    escape.OnInitDialog();
    escape.reject(); // Escape or the close box: back to the run, nothing discarded
    EXPECT_EQ(escape.result(), Prompt::IdCancel);
}

TEST_F(RunDialogs, SaveSessionDataCreatesANewClientToSaveTo)
{
    const int adams = AddClient("Adams", "Ann");
    Select(adams, 0);
    // This function takes the place of the client edit dialog. It fills in the record and saves it
    // through the given store callback, answering OK if the store succeeds.
    CommandTargets::Get().client = [](CClientRecord& r, const RecordRules::ClientStore& store) {
        r.LastName = "Carter";
        r.FirstName = "Cid";
        return static_cast<int>(store(r, nullptr) ? Prompt::IdOk : Prompt::IdCancel);
    };
    CSaveSessionDlg dlg(adams, nullptr, [] { theApp.NewClient(); });
    dlg.OnInitDialog();
    // OnNewClient runs the callback given to the constructor, which reaches the function above
    // through theApp.NewClient. The list must then be read again and the new client selected:
    // Adams and Carter make two entries, and the choice moves away from Adams.
    dlg.OnNewClient();
    // The replaced target is shared, so it is put back as soon as the call is over.
    CommandTargets::Reset();
    EXPECT_EQ(dlg.ctlClients->count(), 2);
    EXPECT_EQ(dlg.ctlClients->currentText(), "Carter, Cid");
    EXPECT_NE(dlg.GetClientID(), adams);
    EXPECT_EQ(dlg.strClient, "Carter, Cid");
}

TEST_F(RunDialogs, EndSessionOptionsAndTheEditScreensSaveQuestion)
{
    {
        CEndSessionDlg dlg;
        EXPECT_TRUE(dlg.ctlComplete->isChecked());
        EXPECT_FALSE(dlg.findChild<QPushButton*>("cancel")->isEnabled());
        dlg.ctlResume->setChecked(true);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.nChoice, CEndSessionDlg::kResume);
    }
    {
        CEndSessionDlg dlg;
        dlg.ctlResume->setChecked(true);
        // Resume is marked but not confirmed with OK, so the mark is ignored and the choice
        // remains the default, complete.
        dlg.reject();
        EXPECT_EQ(CModalDialog::AnswerOf(dlg.result()), Prompt::IdCancel) << "Escape: saved complete";
        EXPECT_EQ(dlg.nChoice, CEndSessionDlg::kComplete);
    }
    {
        // Its texts, top to bottom, the check box between the question and the note.
        CSaveEditedDlg dlg;
        // The dialog is never shown, so its layout has to be activated here. Without this the
        // widgets would not have been placed and their y values could not give the order.
        dlg.layout()->activate();
        std::vector<std::pair<int, std::string>> placed;
        for (const QWidget* w : dlg.findChildren<QWidget*>()) {
            if (const auto* label = qobject_cast<const QLabel*>(w))
                placed.emplace_back(w->y(), label->text().toStdString());
            else if (const auto* box = qobject_cast<const QCheckBox*>(w))
                placed.emplace_back(w->y(), "[" + box->text().toStdString() + "]");
        }
        // Pairs sort by y first, which turns the order of creation into the order on screen.
        // Buttons were not collected, and the brackets mark the check box among the labels.
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> texts;
        for (const auto& [y, text] : placed)
            texts.push_back(text);
        EXPECT_EQ(texts,
            (std::vector<std::string> { "Save edited data to permanent client record?", "Click 'Yes' to save data.",
                "Click 'No' to quit edit mode without saving edited data.", "Click 'Cancel' to stay here.",
                "[Keep this trial data editable.]",
                "If you decide that current editing is final, clear the above checkbox.",
                "The trial data will no longer be editable, but a lot of disk space will be released." }));
    }
    {
        CSaveEditedDlg dlg;
        EXPECT_TRUE(dlg.ctlKeepEditable->isChecked());
        dlg.ctlKeepEditable->setChecked(false);
        dlg.OnYes();
        EXPECT_EQ(dlg.result(), Prompt::IdYes);
        EXPECT_EQ(dlg.bKeepEditable, FALSE);
    }
    // Neither way out touches the check box, and both leave bKeepEditable at TRUE, so the trial
    // stays editable unless the user clears the box and answers Yes.
    for (bool cancel : { true, false }) {
        CSaveEditedDlg dlg;
        cancel ? dlg.reject() : dlg.OnNo();
        EXPECT_EQ(dlg.result(), cancel ? Prompt::IdCancel : Prompt::IdNo);
        EXPECT_EQ(dlg.bKeepEditable, TRUE);
    }
}

TEST_F(RunDialogs, TheElectrodeNoticeComesOnceWhileRecordingAndRestartsTheTrial)
{
    theApp.bRecording = 0;
    theApp.OnElectrodeOff(); // not recording: nothing
    EXPECT_EQ(theApp.bRestartAcq, 0);
    theApp.bRecording = 1;
    // The function runs while the notice is open, inside the outer OnElectrodeOff call. One dialog
    // is queued, so the nested call has to return without opening another.
    prompt.ExpectDialog(IDD_ELECTRODE_NOTICE, [](void* d) {
        auto* dlg = static_cast<CElectrodeOffDlg*>(static_cast<QDialog*>(d));
        EXPECT_NE(dlg->findChild<QLabel*>("text")->text().indexOf("electrodes fell off"), -1);
        theApp.OnElectrodeOff(); // a second notice while this one is up: none
        dlg->OnOK();
        return dlg->result();
    });
    theApp.OnElectrodeOff();
    EXPECT_TRUE(prompt.Done());
    // The restart is requested through this flag, which stayed 0 when the same call came outside a
    // recording.
    EXPECT_EQ(theApp.bRestartAcq, 1);
    theApp.bRecording = 0;
    theApp.bRestartAcq = 0;
}

} // namespace
