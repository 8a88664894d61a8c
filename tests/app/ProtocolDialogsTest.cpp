// The protocol dialog (133) with its trial dialog (141), the protocol choice (158) and
// the protocol-and-trial choice (213), on a real database.
#include "DialogFixture.h"
#include "app/AppDialogs.h"
#include "app/dialogs/ProtocolDlg.h"
#include "app/dialogs/ProtocolTrialDlg.h"
#include "app/dialogs/SelectProtocolDlg.h"
#include "app/dialogs/TrialPropDlg.h"
#include "database/TrialDefinition.h"
#include "display/MyListCtrl.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Drives the protocol, trial and choice dialogs through their real controls, while a prompt object
// supplies the answers to nested dialogs and message boxes. An answer has to be queued before the
// click that needs it, because the click does not return until the nested dialog or message has
// been dealt with. Run queues a handler for the protocol dialog, opens it, lets the test's body
// work on it and then checks that nothing queued is left over. What the dialog hands back serves
// mainly to find the record: tests read the protocol again from the database by its id and compare
// names and durations in trial order.
class ProtocolDialogs : public RecordsFixture {
public:
    // The next trial dialog gets that name (and description) and OK.
    void ExpectTrial(const QString& name, const QString& description = {})
    {
        // Name and description are captured by value because the handler runs later, at the click
        // on Add, Insert or Properties, when the references passed to ExpectTrial may no longer be
        // valid.
        prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [name, description](void* p) {
            QDialog* d = AsDialog(p);
            Control<QLineEdit>(d, "name")->setText(name);
            Control<QPlainTextEdit>(d, "description")->setPlainText(description);
            Click(d, "ok");
            return ResultOf(d);
        });
    }
    // Runs the protocol dialog on the protocol (0: new), `body` working on it.
    int Run(int protocolId, const std::function<void(CProtocolDlg&)>& body, CProtocolRecord* out = nullptr)
    {
        // Capturing by reference works here, unlike in ExpectTrial, because RunProtocolDialog runs
        // the handler before Run returns.
        prompt.ExpectDialog(IDD_PROTOCOL, [&](void* p) {
            auto* d = qobject_cast<CProtocolDlg*>(AsDialog(p));
            // The handler returns an int, so a fatal ASSERT, which returns void, would not
            // compile. A failed cast is recorded, the body is skipped and 0 is returned, the same
            // value ResultOf gives for a dialog that is still open.
            EXPECT_TRUE(d);
            if (d)
                body(*d);
            return d ? ResultOf(d) : 0;
        });
        // A local record takes the result because callers may pass no out. It is copied out
        // whatever the answer was, so a caller has to check for IdOk before relying on it.
        CProtocolRecord stored;
        const int answer = RunProtocolDialog(protocolId, stored);
        if (out)
            *out = stored;
        // A message or dialog that a test queued but that never appeared fails here, so a body
        // need not check separately that its prompts were used.
        EXPECT_TRUE(prompt.Done());
        return answer;
    }
    // The durations are seconds in trial order, so ten minutes reads as 600. The values used are
    // whole numbers that a float holds exactly, which makes comparing the vectors with ==
    // reliable.
    static std::vector<float> Durations(const CProtocolRecord& p)
    {
        std::vector<float> d;
        for (const CTrialDefinition& t : p.Trials)
            d.push_back(t.DurationSec);
        return d;
    }
    // The order is kept, so comparing the result also shows where a trial was inserted or which
    // one was deleted.
    static std::vector<std::string> Names(const CProtocolRecord& p)
    {
        std::vector<std::string> n;
        for (const CTrialDefinition& t : p.Trials)
            n.push_back(GetTrialName(t));
        return n;
    }
    static CMyListCtrl* Trials(QDialog& d) { return Control<CMyListCtrl>(&d, "trials"); }
    // A click on the row: it alone is selected.
    static void SelectRow(QDialog& d, int row) { Trials(d)->setCurrentItem(Trials(d)->topLevelItem(row)); }
    // click() emits clicked() as well as toggled(), as a user's click does; setChecked() would
    // emit only toggled() and pass by a handler connected to clicked().
    static void Check(QDialog& d, const char* radio) { Control<QRadioButton>(&d, radio)->click(); }
};

} // namespace

TEST_F(ProtocolDialogs, ANewProtocolIsBuiltTrialByTrialAndStored)
{
    CProtocolRecord out;
    const int answer = Run(
        0,
        [&](CProtocolDlg& d) {
            EXPECT_EQ(d.windowTitle(), "Protocol Properties");
            // The object name finds the control and the number is what its controlId property must
            // hold. Changing either one in the dialog needs the same change here.
            const std::pair<const char*, int> controls[] = { { "name", 1016 }, { "minutes5", 1273 },
                { "minutes10", 1276 }, { "other", 1284 }, { "minutes", 1283 }, { "trials", 1018 },
                { "questionnaire", 1027 }, { "add", 1050 }, { "insert", 1008 }, { "delete", 1019 },
                { "properties", 1013 }, { "ok", 1 }, { "cancel", 2 }, { "help", 57670 } };
            for (const auto& [name, id] : controls)
                EXPECT_EQ(Control<QWidget>(&d, name)->property("controlId").toInt(), id) << name;
            EXPECT_EQ(Trials(d)->headerItem()->text(0), "Trial Name");
            EXPECT_EQ(Trials(d)->headerItem()->text(1), "Description");
            // A new protocol starts at five minutes. The minutes field is usable only together
            // with the "other" button, and Delete and Properties wait for a first trial.
            EXPECT_TRUE(Control<QRadioButton>(&d, "minutes5")->isChecked());
            EXPECT_FALSE(Control<QSpinBox>(&d, "minutes")->isEnabled());
            EXPECT_FALSE(Control<QWidget>(&d, "delete")->isEnabled());
            EXPECT_FALSE(Control<QWidget>(&d, "properties")->isEnabled());
            EXPECT_EQ(Control<QSpinBox>(&d, "minutes")->minimum(), 2);
            EXPECT_EQ(Control<QSpinBox>(&d, "minutes")->maximum(), 30);
            EXPECT_EQ(Control<QLineEdit>(&d, "name")->maxLength(), 100);

            Control<QLineEdit>(&d, "name")->setText("Paced");
            prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* p) {
                QDialog* t = AsDialog(p);
                EXPECT_EQ(t->windowTitle(), "Trial Properties");
                EXPECT_EQ(Control<QLineEdit>(t, "name")->text(), "Trial #");
                EXPECT_EQ(Control<QWidget>(t, "description")->property("controlId").toInt(), 1022);
                // Ninety characters go in, the field keeps 80 and the stored name has 79, so field
                // and record have different limits. The description goes from 250 to 240 to 239 in
                // the same way.
                Control<QLineEdit>(t, "name")->setText(QString(90, 'N'));
                Control<QPlainTextEdit>(t, "description")->setPlainText(QString(250, 'd'));
                EXPECT_EQ(Control<QLineEdit>(t, "name")->text().size(), 80) << "80 characters typed";
                // QPlainTextEdit has no maximum length of its own, so this limit depends on code
                // in the dialog, whereas QLineEdit cuts the text set above by itself.
                EXPECT_EQ(Control<QPlainTextEdit>(t, "description")->toPlainText().size(), 240);
                Click(t, "ok");
                return ResultOf(t);
            });
            Click(&d, "add");
            EXPECT_EQ(Trials(d)->GetItemCount(), 1);
            EXPECT_TRUE(Control<QWidget>(&d, "delete")->isEnabled());
            EXPECT_TRUE(Control<QWidget>(&d, "properties")->isEnabled());
            // The first trial was added while five minutes was chosen and the second follows after
            // the switch. Both are stored with 600 seconds, so the switch has to reach existing
            // trials as well as later ones.
            Check(d, "minutes10");
            ExpectTrial("Rest");
            Click(&d, "add");
            Control<QCheckBox>(&d, "questionnaire")->setChecked(true);
            Click(&d, "ok"); // a new protocol never asks to be saved as new
        },
        &out);
    ASSERT_EQ(answer, Prompt::IdOk);
    // The id is needed to read the record back, so a zero id ends the test here.
    ASSERT_NE(out.ProtocolRecID, 0);
    const CProtocolRecord stored = Protocol(out.ProtocolRecID);
    EXPECT_EQ(stored.Name, "Paced");
    EXPECT_EQ(stored.Questionary, 1);
    EXPECT_EQ(Durations(stored), (std::vector<float> { 600, 600 }));
    // The lines below index both trials, so a wrong count must end the test before they run.
    ASSERT_EQ(stored.Trials.size(), 2u);
    EXPECT_EQ(GetTrialName(stored.Trials[0]), std::string(79, 'N')) << "one character left for the terminator";
    EXPECT_EQ(GetTrialDescription(stored.Trials[0]), std::string(239, 'd'));
    EXPECT_EQ(GetTrialName(stored.Trials[1]), "Rest");
}

TEST_F(ProtocolDialogs, TheTrialListOpensWithEachColumnHalfItsWidthAndRoomForItsHeading)
{
    const int id = AddProtocol("Base", { 300, 300 });
    Run(id, [&](CProtocolDlg& d) {
        // The list gets its final width only when the dialog is shown and the layout events have
        // been handled; measured earlier, the viewport would not have the size the columns are
        // fitted to.
        d.show();
        QApplication::processEvents();
        CMyListCtrl* list = Trials(d);
        // Integer division rounds down, so a viewport 401 pixels wide asks for at least 200 per
        // column. The check is a lower bound because a long heading may need more than half.
        const int half = list->viewport()->width() / 2;
        for (int column = 0; column < 2; ++column) {
            const QString heading = list->headerItem()->text(column);
            EXPECT_GE(list->columnWidth(column), half) << column;
            // Strictly greater than the bare text width, since a heading that fits exactly would
            // have no margin left.
            EXPECT_GT(list->columnWidth(column), list->header()->fontMetrics().horizontalAdvance(heading)) << column;
        }
        Click(&d, "cancel");
    });
}

// Follows the two questions that OK leads to after a duration change: first whether to save as
// new, then, if the name is unchanged, the demand for another one. Either can leave the dialog
// open, and the edits stay in it for the next try.
TEST_F(ProtocolDialogs, ADurationChangeOfAStoredProtocolIsStoredAsANewOne)
{
    const int id = AddProtocol("Base", { 300, 300 });
    const CProtocolRecord before = Protocol(id);
    CProtocolRecord out;
    const int answer = Run(
        id,
        [&](CProtocolDlg& d) {
            EXPECT_EQ(Control<QLineEdit>(&d, "name")->text(), "Base");
            EXPECT_TRUE(Control<QRadioButton>(&d, "minutes5")->isChecked());
            Check(d, "minutes10");
            // Cancel at the first question ends the attempt, so no message about the name is
            // queued for this click.
            prompt.Expect("Protocol is updated and will be saved as new !", Prompt::IdCancel);
            Click(&d, "ok");
            EXPECT_EQ(ResultOf(&d), 0) << "Cancel keeps the dialog open";
            // The two answers are used in the order they are queued: OK to saving as new, then the
            // message that refuses the unchanged name.
            prompt.Expect("Protocol is updated and will be saved as new !", Prompt::IdOk)
                .Expect("You need to change Protocol Name.");
            Click(&d, "ok");
            EXPECT_EQ(ResultOf(&d), 0);
            Control<QLineEdit>(&d, "name")->setText("base"); // the names compare regardless of case
            // A part of the message is enough for Expect; this is the same question that is
            // spelled out in full above.
            prompt.Expect("saved as new", Prompt::IdOk).Expect("You need to change Protocol Name.");
            Click(&d, "ok");
            Control<QLineEdit>(&d, "name")->setText("Base 10");
            // The question comes again at every OK, even though it was already answered with OK,
            // so it needs an answer for this last click too.
            prompt.Expect("saved as new", Prompt::IdOk);
            Click(&d, "ok");
        },
        &out);
    ASSERT_EQ(answer, Prompt::IdOk);
    EXPECT_NE(out.ProtocolRecID, id);
    EXPECT_EQ(Protocols().size(), 2u);
    EXPECT_EQ(Durations(Protocol(out.ProtocolRecID)), (std::vector<float> { 600, 600 }));
    EXPECT_EQ(Protocol(out.ProtocolRecID).Name, "Base 10");
    const CProtocolRecord after = Protocol(id);
    EXPECT_EQ(after.Name, "Base");
    EXPECT_EQ(Durations(after), Durations(before)) << "the first one stays unchanged";
}

TEST_F(ProtocolDialogs, ARenameIsStoredInPlaceAndCancelStoresNothing)
{
    const int id = AddProtocol("Base", { 600 });
    CProtocolRecord out;
    ASSERT_EQ(Run(
                  id,
                  [](CProtocolDlg& d) {
                      // The stored 600 seconds select the ten minute button on opening.
                      EXPECT_TRUE(Control<QRadioButton>(&d, "minutes10")->isChecked());
                      Control<QLineEdit>(&d, "name")->setText("Renamed");
                      Click(&d, "ok");
                  },
                  &out),
        Prompt::IdOk);
    EXPECT_EQ(out.ProtocolRecID, id);
    EXPECT_EQ(Protocols().size(), 1u);
    EXPECT_EQ(Protocol(id).Name, "Renamed");

    // Taken after the rename, so the cancelled dialog below is compared with "Renamed" and not
    // with "Base".
    const CProtocolRecord before = Protocol(id);
    EXPECT_EQ(Run(id,
                  [&](CProtocolDlg& d) {
                      // Name, duration, an added trial and a deleted one are all changed before
                      // Cancel, so a change written to the database too early would show in the
                      // comparison below.
                      Control<QLineEdit>(&d, "name")->setText("Other name");
                      Check(d, "minutes5");
                      ExpectTrial("Extra");
                      Click(&d, "add");
                      // Row 0 is the trial that came from the database; the one just added stands
                      // after it. Deleting the stored one is what could harm the record.
                      SelectRow(d, 0);
                      prompt.Expect("Are you sure to delete selected trial?", Prompt::IdYes);
                      Click(&d, "delete");
                      Click(&d, "cancel");
                  }),
        Prompt::IdCancel);
    const CProtocolRecord after = Protocol(id);
    EXPECT_EQ(after.Name, before.Name);
    EXPECT_EQ(Names(after), Names(before));
    EXPECT_EQ(Durations(after), Durations(before));
}

// A new protocol and a rename may take a name another protocol has: only a protocol saved
// as new from an edited one is asked for a name of its own.
TEST_F(ProtocolDialogs, ANewProtocolOrARenameMayShareAName)
{
    const int base = AddProtocol("Base", { 300 });
    const int rest = AddProtocol("Rest", { 300 });
    struct Case {
        const char* what;
        int protocol; // 0: New Protocol
        const char* name;
    };
    // "BASE" differs from "Base" only in case, which counts as the same name where a name of its
    // own is demanded. Here neither case leads to a question.
    const Case cases[] = {
        { "a new protocol named as another", 0, "Base" },
        { "a protocol renamed as another", rest, "BASE" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted again for each case because the first one adds a record: the count goes from 2
        // to 3 and then stays at 3 for the rename.
        const size_t protocols = Protocols().size();
        const int answer = Run(c.protocol, [&](CProtocolDlg& d) {
            Control<QLineEdit>(&d, "name")->setText(c.name);
            Click(&d, "ok");
        });
        EXPECT_EQ(answer, Prompt::IdOk);
        EXPECT_EQ(Protocols().size(), protocols + (c.protocol == 0 ? 1 : 0));
    }
    EXPECT_EQ(Protocol(rest).Name, "BASE");
    EXPECT_EQ(Protocol(base).Name, "Base");
}

// The protocol of a run's changed trials is stored as a new protocol from a copy of the
// running one: it keeps its name unless its trial duration is changed in the dialog,
// which asks for a name no other protocol has.
TEST_F(ProtocolDialogs, ARunsProtocolSavedAsNewIsAskedForAnotherNameOnlyWhenItsDurationChanged)
{
    const int base = AddProtocol("Base", { 300, 300 });
    // The pass with the duration kept comes first and leaves a second protocol named "Base" in the
    // database. The second pass therefore starts with two of that name.
    for (const bool changed : { false, true }) {
        SCOPED_TRACE(changed ? "duration changed" : "duration kept");
        // The previous pass left the stored copy as the current protocol, so the original has to
        // be selected again for the second pass to start from it.
        Select(0, base);
        prompt.ExpectDialog(IDD_PROTOCOL, [&](void* p) {
            QDialog* d = AsDialog(p);
            EXPECT_EQ(Control<QLineEdit>(d, "name")->text(), "Base");
            if (changed) {
                Check(*d, "minutes10");
                prompt.Expect("Protocol is updated and will be saved as new !", Prompt::IdOk)
                    .Expect("You need to change Protocol Name.");
                Click(d, "ok");
                // The refused name leaves the result at 0, so the name can be corrected and OK
                // clicked again in the same dialog.
                EXPECT_EQ(ResultOf(d), 0) << "stays open";
                Control<QLineEdit>(d, "name")->setText("Base 10");
                prompt.Expect("Protocol is updated and will be saved as new !", Prompt::IdOk);
            }
            Click(d, "ok");
            return ResultOf(d);
        });
        const size_t before = Protocols().size();
        ASSERT_TRUE(theApp.EditRunProtocol());
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(Protocols().size(), before + 1);
        // After the edit the run goes on with the newly stored record, not with the one it started
        // from.
        EXPECT_NE(theApp.curProtocol.ProtocolRecID, base);
        const CProtocolRecord stored = Protocol(theApp.curProtocol.ProtocolRecID);
        EXPECT_EQ(stored.Name, changed ? "Base 10" : "Base");
        EXPECT_EQ(Durations(stored), changed ? (std::vector<float> { 600, 600 }) : (std::vector<float> { 300, 300 }));
    }
    EXPECT_EQ(Protocol(base).Name, "Base");
    EXPECT_EQ(Durations(Protocol(base)), (std::vector<float> { 300, 300 })) << "the running protocol stays";
}

TEST_F(ProtocolDialogs, OtherDurationsOpenAsTheirWholeMinutes)
{
    // 420 seconds are exactly 7 minutes, 450 are 7.5 and also show as 7. Only the second value can
    // reveal whether opening the dialog already rounds the trials.
    for (float first : { 420.0f, 450.0f }) {
        const int id = AddProtocol("P" + std::to_string(static_cast<int>(first)), { first, first });
        EXPECT_EQ(Run(id,
                      [&](CProtocolDlg& d) {
                          auto* minutes = Control<QSpinBox>(&d, "minutes");
                          EXPECT_TRUE(Control<QRadioButton>(&d, "other")->isChecked()) << first;
                          EXPECT_TRUE(minutes->isEnabled());
                          EXPECT_EQ(minutes->value(), 7) << first;
                          EXPECT_EQ(Durations(d.Protocol), (std::vector<float> { first, first }))
                              << "nothing changes before the field is left";
                          // Setting the value 7 again would emit no change signal. Going up to 8
                          // and back to 7 does, and the trials then take 7 * 60 = 420 seconds, so
                          // the half minute of the 450 is lost at this point.
                          minutes->stepUp();
                          minutes->stepDown(); // the spin moved
                          EXPECT_EQ(Durations(d.Protocol), (std::vector<float> { 420, 420 })) << first;
                          Click(&d, "cancel");
                      }),
            Prompt::IdCancel);
    }
    // A stored duration outside the spin's range shows as it is.
    const int longer = AddProtocol("Long", { 2700 });
    Run(longer, [](CProtocolDlg& d) {
        // 2700 / 60 = 45, above the maximum of 30 that a new protocol's field has. QSpinBox clamps
        // values to its range, so showing 45 needs a wider range for this protocol.
        EXPECT_EQ(Control<QSpinBox>(&d, "minutes")->value(), 45);
        Check(d, "minutes5");
        EXPECT_FALSE(Control<QSpinBox>(&d, "minutes")->isEnabled());
        // The radio button changes the dialog's own record at once, without waiting for OK.
        EXPECT_EQ(Durations(d.Protocol), (std::vector<float> { 300 }));
        Check(d, "other");
        // Going back to "other" restores 45 * 60 = 2700, so a detour through five minutes does not
        // lose the long duration.
        EXPECT_EQ(Durations(d.Protocol), (std::vector<float> { 2700 }));
        Click(&d, "cancel");
    });
}

// One dialog session takes the trials from T1, T2 to T1, Second by Properties, then to T1,
// Between, Second and finally to T1, Between, Second, Last by two inserts. A cancelled Add and a
// declined Delete must leave those four as they are.
TEST_F(ProtocolDialogs, TrialsAreInsertedEditedAndDeleted)
{
    const int id = AddProtocol("Base", { 300, 300 });
    CProtocolRecord stored = Protocol(id);
    // The flags are set on the second trial only, which makes it possible to follow them when the
    // trial is renamed and moved.
    stored.Trials[1].ShowAtStart = 1;
    stored.Trials[1].ShowAtEnd = 1;
    SetTrialDescription(stored.Trials[1], "second");
    ASSERT_TRUE(Db().UpdateProtocol(id, &stored));

    ASSERT_EQ(Run(id,
                  [&](CProtocolDlg& d) {
                      EXPECT_EQ(Trials(d)->GetSelectedIndex(), 0) << "the first row is selected";
                      EXPECT_EQ(Trials(d)->GetItemText(1, 1), "second");
                      // The row's item data equals the trial's position, here 1 for the second
                      // row.
                      EXPECT_EQ(Trials(d)->GetItemData(1), 1u);
                      SelectRow(d, 1);
                      prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* p) {
                          QDialog* t = AsDialog(p);
                          EXPECT_EQ(Control<QLineEdit>(t, "name")->text(), "T2");
                          EXPECT_EQ(Control<QPlainTextEdit>(t, "description")->toPlainText(), "second");
                          Control<QLineEdit>(t, "name")->setText("Second");
                          Click(t, "ok");
                          return ResultOf(t);
                      });
                      Click(&d, "properties");
                      // Insert puts the new trial before the selected row, so row 1 has to be
                      // selected for "Between" to land after T1.
                      SelectRow(d, 1);
                      ExpectTrial("Between");
                      Click(&d, "insert");
                      Trials(d)->clearSelection();
                      ExpectTrial("Last");
                      Click(&d, "insert"); // no row selected: at the end
                      // Cancel in the trial dialog must add no row; the count of 4 below depends
                      // on that.
                      prompt.ExpectDialog(IDD_TRIAL_PROPERTIES, [](void* p) {
                          Click(AsDialog(p), "cancel");
                          return ResultOf(AsDialog(p));
                      });
                      Click(&d, "add");
                      EXPECT_EQ(Trials(d)->GetItemCount(), 4);
                      SelectRow(d, 0);
                      prompt.Expect("Are you sure to delete selected trial?", Prompt::IdNo);
                      Click(&d, "delete");
                      EXPECT_EQ(Trials(d)->GetItemCount(), 4);
                      Click(&d, "ok"); // no session refers to the trials
                  }),
        Prompt::IdOk);
    const CProtocolRecord after = Protocol(id);
    EXPECT_EQ(Names(after), (std::vector<std::string> { "T1", "Between", "Second", "Last" }));
    EXPECT_EQ(Durations(after), (std::vector<float> { 300, 300, 300, 300 }));
    // "Between" pushed the trial from index 1 to index 2, and its flags have to move with it.
    EXPECT_EQ(after.Trials[2].ShowAtStart, 1) << "the flags are carried through";
    EXPECT_EQ(after.Trials[2].ShowAtEnd, 1);

    // Deleting down to no trial disables Delete and Properties.
    Run(id, [&](CProtocolDlg& d) {
        for (int i = 0; i < 4; ++i) {
            // The remaining trials move up after each deletion, so deleting row 0 four times
            // empties the list.
            SelectRow(d, 0);
            prompt.Expect("Are you sure to delete selected trial?", Prompt::IdYes);
            Click(&d, "delete");
        }
        EXPECT_EQ(Trials(d)->GetItemCount(), 0);
        EXPECT_FALSE(Control<QWidget>(&d, "delete")->isEnabled());
        EXPECT_FALSE(Control<QWidget>(&d, "properties")->isEnabled());
        Click(&d, "cancel");
    });
}

// An insert before existing trials or a deletion shifts their positions and goes into a new
// protocol, while an appended trial or a new protocol name is stored in place.
TEST_F(ProtocolDialogs, TrialsOfAProtocolWithSessionsKeepTheirPlaces)
{
    const int id = AddProtocol("Used", { 300, 300 });
    // This session makes the difference: without one, the insert in the previous test was stored
    // in the same record.
    AddSession(AddClient("A", "B"), id, COleDateTime(2024, 1, 2, 9, 0, 0));
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, so the fixture is passed in to let them queue
        // prompts.
        std::function<void(ProtocolDialogs&, CProtocolDlg&)> change;
        bool asNew;
    };
    const Case cases[] = {
        { "appended",
            [](ProtocolDialogs& f, CProtocolDlg& d) {
                f.ExpectTrial("Added");
                Click(&d, "add");
            },
            false },
        { "inserted before the others",
            [](ProtocolDialogs& f, CProtocolDlg& d) {
                SelectRow(d, 0);
                f.ExpectTrial("Before");
                Click(&d, "insert");
            },
            true },
        { "deleted",
            [](ProtocolDialogs& f, CProtocolDlg& d) {
                SelectRow(d, 0);
                f.prompt.Expect("Are you sure to delete selected trial?", Prompt::IdYes);
                Click(&d, "delete");
            },
            true },
        { "renamed", [](ProtocolDialogs&, CProtocolDlg& d) { Control<QLineEdit>(&d, "name")->setText("Used 2"); },
            false },
    };
    for (const Case& c : cases) {
        const size_t protocols = Protocols().size();
        // The cases work on one protocol in turn and those stored in place stay: after "appended"
        // it has T1, T2 and Added. The comparison needs the state at the start of each case, not
        // that of the first.
        const CProtocolRecord before = Protocol(id);
        CProtocolRecord out;
        EXPECT_EQ(Run(
                      id,
                      [&](CProtocolDlg& d) {
                          c.change(*this, d);
                          if (c.asNew) {
                              // Queued only after the change has run, because the change uses up
                              // its own prompts first, such as the deletion question.
                              prompt.Expect("saved as new", Prompt::IdOk).Expect("You need to change Protocol Name.");
                              Click(&d, "ok");
                              // The case's description makes the name unique, so the second OK
                              // passes the name check.
                              Control<QLineEdit>(&d, "name")->setText(QString("New ") + c.what);
                              prompt.Expect("saved as new", Prompt::IdOk);
                          }
                          Click(&d, "ok");
                      },
                      &out),
            Prompt::IdOk)
            << c.what;
        EXPECT_EQ(Protocols().size(), protocols + (c.asNew ? 1 : 0)) << c.what;
        EXPECT_EQ(out.ProtocolRecID != id, c.asNew) << c.what;
        // Checked only for changes saved as new, since appending is meant to alter the names in
        // the same record.
        if (c.asNew) {
            EXPECT_EQ(Names(Protocol(id)), Names(before)) << c.what << ": the sessions' protocol is untouched";
        }
    }
}

TEST_F(ProtocolDialogs, ASessionsProtocolIsChosenFromTheSortedList)
{
    // The names tell two orders apart: by character code the list is Beta, Zeta, alpha, while
    // ignoring case would put alpha first.
    AddProtocol("Zeta", { 300 });
    const int alpha = AddProtocol("alpha", { 300 });
    AddProtocol("Beta", { 300 });
    theApp.nProtocolRecID = 0;

    CSelectProtocolDlg dlg;
    // Called directly because this dialog is not run through DoModal; the test then works on its
    // controls without a prompt handler.
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Protocols");
    auto* list = Control<QListWidget>(&dlg, "protocols");
    EXPECT_EQ(list->property("controlId").toInt(), 1051);
    EXPECT_EQ(Control<QPushButton>(&dlg, "help")->text(), "&Help");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Beta");
    EXPECT_EQ(list->item(2)->text(), "alpha") << "sorted as the list box sorts";

    // Nothing is selected when the dialog opens, so OK first leads to this message and leaves the
    // application's choice at 0.
    prompt.Expect("Protocol not selected.");
    Click(&dlg, "ok");
    EXPECT_EQ(dlg.result(), 0) << "stays open";
    EXPECT_EQ(theApp.nProtocolRecID, 0);

    list->setCurrentRow(2);
    Click(&dlg, "ok");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(theApp.nProtocolRecID, alpha);

    // Cleared so that a value left from the first dialog cannot be mistaken for a choice made by
    // the cancelled one.
    theApp.nProtocolRecID = 0;
    CSelectProtocolDlg other;
    prompt.ExpectDialog(IDD_SELECT_PROTOCOL, [](void* p) {
        Control<QListWidget>(AsDialog(p), "protocols")->setCurrentRow(0);
        Click(AsDialog(p), "cancel");
        return ResultOf(AsDialog(p));
    });
    EXPECT_EQ(other.DoModal(), Prompt::IdCancel);
    EXPECT_EQ(theApp.nProtocolRecID, 0) << "Cancel chooses nothing";
}

TEST_F(ProtocolDialogs, TheProtocolAndTrialChoiceShowsTheTrialsOfTheSelectedProtocol)
{
    const int one = AddProtocol("One", { 300 });
    const int two = AddProtocol("Two", { 300, 300, 300 });
    // The dialog opens on the current protocol, so this selection has to come before OnInitDialog.
    Select(0, two);
    CProtocolTrialDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Protocol");
    auto* list = Control<QListWidget>(&dlg, "protocols");
    auto* trials = Control<QComboBox>(&dlg, "trial");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentItem()->text(), "Two") << "the current protocol";
    EXPECT_EQ(dlg.GetProtocolId(), two);
    EXPECT_EQ(trials->count(), 3);
    EXPECT_EQ(trials->itemText(2), "T3");
    // Moving to "One" changes both the id and the trial list at once, from three trials to one,
    // without OK.
    list->setCurrentRow(0);
    EXPECT_EQ(dlg.GetProtocolId(), one);
    EXPECT_EQ(trials->count(), 1);
    Click(&dlg, "ok");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    CProtocolTrialDlg cancelled;
    prompt.ExpectDialog(IDD_PROTOCOL_TRIAL, [](void* p) {
        Click(AsDialog(p), "cancel");
        return ResultOf(AsDialog(p));
    });
    EXPECT_EQ(cancelled.DoModal(), Prompt::IdCancel);
}

TEST_F(ProtocolDialogs, TrialTextsKeepRoomForTheirTerminator)
{
    struct Case {
        QString name, description;
        std::string storedName, storedDescription;
    };
    // The character 0xE4 takes two bytes in UTF-8. Of the 80 here 79 remain, or 158 bytes, which
    // shows that the limit counts characters and not bytes.
    const QString umlauts = QString(80, QChar(0xE4));
    // The rows cover a short text, one exactly at the stored limit, one a character beyond it,
    // non-ASCII text with a line break, and empty text.
    const Case cases[] = {
        { "Rest", "Eyes closed", "Rest", "Eyes closed" },
        { QString(79, 'n'), QString(239, 'd'), std::string(79, 'n'), std::string(239, 'd') },
        { QString(80, 'n'), QString(240, 'd'), std::string(79, 'n'), std::string(239, 'd') },
        { umlauts, "two\nlines", QString(79, QChar(0xE4)).toStdString(), "two\nlines" },
        { "", "", "", "" },
    };
    for (const Case& c : cases) {
        CTrialDefinition trial;
        // Both fields start with values that stand out: the 123 seconds must survive OK, while the
        // 1 in ShowAtStart must be reset to 0.
        trial.DurationSec = 123.0f;
        trial.ShowAtStart = 1;
        // The null argument means that no protocol dialog stands behind this one, so the duration
        // is not filled in from there.
        CTrialPropDlg dlg(&trial, CTrialPropDlg::ModeNew, nullptr);
        dlg.OnInitDialog();
        Control<QLineEdit>(&dlg, "name")->setText(c.name);
        Control<QPlainTextEdit>(&dlg, "description")->setPlainText(c.description);
        dlg.OnOK();
        EXPECT_EQ(GetTrialName(trial), c.storedName) << c.name.toStdString();
        EXPECT_EQ(GetTrialDescription(trial), c.storedDescription) << c.name.toStdString();
        EXPECT_EQ(trial.DurationSec, 123.0f) << "without a protocol dialog the caller sets the duration";
        EXPECT_EQ(trial.ShowAtStart, 0) << "a new trial's flags";
    }
}

TEST_F(ProtocolDialogs, ACopyOfARunningProtocolIsStoredAsANewOne)
{
    const int id = AddProtocol("Running", { 300, 300 });
    CProtocolDlg dlg(nullptr, CProtocolDlg::ModeNew, 0);
    dlg.Protocol = Protocol(id);
    // The copy brings the running protocol's id along. Zero is the id of a protocol not yet
    // stored, so OK creates a record and writes its id back here.
    dlg.Protocol.ProtocolRecID = 0;
    prompt.ExpectDialog(IDD_PROTOCOL, [this](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(Control<QLineEdit>(d, "name")->text(), "Running");
        EXPECT_EQ(Trials(*d)->GetItemCount(), 2);
        Control<QLineEdit>(d, "name")->setText("Running, edited");
        ExpectTrial("Added during the run");
        Click(d, "add");
        // In new mode OK asks nothing about saving as new, so no prompt is queued for it although
        // a trial was added.
        Click(d, "ok");
        return ResultOf(d);
    });
    ASSERT_EQ(dlg.DoModal(), Prompt::IdOk);
    EXPECT_NE(dlg.Protocol.ProtocolRecID, id);
    EXPECT_EQ(
        Names(Protocol(dlg.Protocol.ProtocolRecID)), (std::vector<std::string> { "T1", "T2", "Added during the run" }));
    // Trials were added to the copy alone; the running protocol must still have its two.
    EXPECT_EQ(Names(Protocol(id)), (std::vector<std::string> { "T1", "T2" }));
}
