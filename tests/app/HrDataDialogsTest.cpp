// Edit HR Data (204) and Edit Trial Notes (207) in the started program: the raw records
// listed, counted, removed and opened on the heart-rate edit screen; notes taken over,
// written, cancelled and refused; a run's notes kept for its save. Last, the road a new
// user takes through the menus: an export, an edit of a trial's beats and a note.
#include "RunFixture.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "analysis/TrialData.h"
#include "app/AppDialogs.h"
#include "app/AppServices.h"
#include "app/ClientTreeWnd.h"
#include "app/ReviewWnd.h"
#include "app/ZelView.h"
#include "app/dialogs/EditHRDataDlg.h"
#include "app/dialogs/RecordRules.h"
#include "app/dialogs/TrialNoteDlg.h"
#include "app/dialogs/UiState.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "context/DeviceTypes.h"
#include "database/PrimDataSet.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "platform/Files.h"
#include "display/ECGCheckWnd.h"
#include "display/MyListCtrl.h"
#include "platform/Files.h"
#include "platform/gui/Dc.h"
#include "reports/ReportScrView.h"
#include "reports/ReportView.h"
#include "res/ResourceIds.h"
#include "support/DatabaseJobs.h"
#include "support/DialogDriver.h"
#include "support/Xlsx.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A raw record of 80 beats about 800 ms apart.
EcgSampleArray RawRecord()
{
    std::vector<float> intervals;
    for (int i = 0; i < 80; ++i)
        intervals.push_back(i % 2 ? 780.0f : 820.0f);
    return RecordRules::EditableSamples(intervals);
}

std::set<std::string> ReportTexts()
{
    auto* review = static_cast<CReviewWnd*>(theApp.pView->ScreenWindow(ScreenModes::kSummaryMode));
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    review->ReportScrView()->ReportView()->OnDraw(&dc);
    std::set<std::string> texts;
    for (const DcRecord& r : dc.Log().records)
        if (r.op == "Text" || r.op == "DrawText")
            texts.insert(r.text);
    return texts;
}

std::map<int, std::string> StoredNotes(int client, int protocol, int session)
{
    std::vector<IdTextItem> notes;
    theApp.Database->pPrimDataSet->LoadTrialNotes(client, protocol, session, notes);
    std::map<int, std::string> out;
    for (const IdTextItem& n : notes)
        if (!n.text.empty())
            out[n.id] = n.text;
    return out;
}

class HrDialogs : public ::testing::Test {
protected:
    HrDialogs()
        : app([this](CFFDbase& db) { Fill(db); })
    {
        QCoreApplication::processEvents();
        app.Frame().resize(1280, 800);
        CECGDatabase& ecg = Ecg();
        ids.push_back(ecg.SaveECG(ann, s1, base, 0, RawRecord()));
        ids.push_back(ecg.SaveECG(ann, s1, base, 2, RawRecord()));
        ids.push_back(ecg.SaveECG(ann, s2, base, 0, RawRecord()));
        ids.push_back(ecg.SaveECG(ann, 999, base, 0, RawRecord())); // its session is gone
        ids.push_back(ecg.SaveECG(bob, s3, base, 0, RawRecord()));
        SelectStored(ann, base);
    }

    void Fill(CFFDbase& db)
    {
        ann = Stored::Client(db, "Adams", "Ann");
        bob = Stored::Client(db, "Baker", "Bob");
        base = Stored::Protocol(db, "Base", 3, 120.0f);
        s1 = Stored::Session(db, ann, base, COleDateTime(2024, 5, 1, 10, 0, 0));
        s2 = Stored::Session(db, ann, base, COleDateTime(2024, 5, 2, 11, 30, 0));
        s3 = Stored::Session(db, bob, base, COleDateTime(2024, 6, 1, 9, 0, 0));
        for (int trial = 0; trial < 3; ++trial)
            Stored::Trial(db, ann, base, s1, trial, 150, 810.0f, 120.0f);
        Stored::Trial(db, ann, base, s2, 0, 150, 810.0f, 120.0f);
        Stored::Trial(db, bob, base, s3, 0, 150, 810.0f, 120.0f);
    }
    void Trigger(UINT id)
    {
        ASSERT_TRUE(app.Frame().Commands().IsEnabled(id, CurrentUiState())) << id;
        app.Frame().SendCommand(id);
    }
    void ShowStoredSummary(int session)
    {
        theApp.curSession.SessionRecID = session;
        theApp.nSessionRecID = session;
        theApp.ShowSessionSummary();
    }
    static CECGDatabase& Ecg() { return AppState::EcgCheck()->GetDatabase(); }
    static std::string Date(const COleDateTime& when) { return when.FormatLocale(); }
    static std::vector<std::string> Rows(QDialog* d)
    {
        auto* list = Control<CMyListCtrl>(d, "trials");
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(i, 0).toStdString() + " | " + list->GetItemText(i, 1).toStdString());
        return rows;
    }
    static std::string Counts(QDialog* d)
    {
        return Control<QLabel>(d, "selected")->text().toStdString() + " of "
            + Control<QLabel>(d, "total")->text().toStdString();
    }
    static bool Enabled(QDialog* d) { return Control<QPushButton>(d, "ok")->isEnabled(); }
    // Session 1's first trial opened on the edit screen through Edit HR Data, and a beat
    // toggled there (to an artifact, or back).
    void EditAndToggleABeat()
    {
        app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, EditFirstTrial);
        Trigger(ID_MODE_EDIT_HR_DATA);
        ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
        CECGCheck& check = *AppState::EcgCheck();
        ASSERT_EQ(check.nRecordKey, ids[0]);
        ASSERT_GT(check.GetBeats().size(), 5u);
        check.beats[5].x = 100;
        check.beats[5].y = 50;
        check.nFirstSample = 0;
        check.nLastSample = check.GetSampleCount();
        check.ToggleBeats(RECT { 93, 43, 107, 57 }, check.beats[5].bFlag ? 0 : 1);
        ASSERT_TRUE(check.IsModified());
    }

    int ann = 0, bob = 0, base = 0, s1 = 0, s2 = 0, s3 = 0;
    std::vector<int> ids;
    StartedApp app;
};

} // namespace

TEST_F(HrDialogs, RawRecordsAreListedCountedRemovedAndOpenedOnTheEditScreen)
{
    const std::string first = Date(COleDateTime(2024, 5, 1, 10, 0, 0));
    const std::string second = Date(COleDateTime(2024, 5, 2, 11, 30, 0));
    app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(d->windowTitle(), "Edit heart rate data");
        const std::pair<const char*, int> controls[] = { { "client", 1285 }, { "protocol", 1053 }, { "trials", 1287 },
            { "remove", 1289 }, { "ok", 1 }, { "cancel", 2 }, { "help", 3 }, { "total", 1317 }, { "selected", 1316 } };
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
        EXPECT_EQ(Control<QPushButton>(d, "ok")->text(), "Edit");
        EXPECT_TRUE(Control<QPushButton>(d, "ok")->isDefault());
        auto* client = Control<QComboBox>(d, "client");
        EXPECT_EQ(client->currentText(), "Adams, Ann");
        EXPECT_EQ(Control<QComboBox>(d, "protocol")->currentText(), "Base");
        auto* list = Control<CMyListCtrl>(d, "trials");
        EXPECT_EQ(list->headerItem()->text(0), "Session");
        EXPECT_EQ(list->headerItem()->text(1), "Trial");
        // The record of a session that is gone is counted, not listed.
        EXPECT_EQ(Rows(d), (std::vector<std::string> { first + " | 1", first + " | 3", second + " | 1" }));
        EXPECT_EQ(Counts(d), "3 of 5");
        EXPECT_FALSE(Enabled(d));
        EXPECT_FALSE(Control<QPushButton>(d, "remove")->isEnabled());
        Click(d, "help"); // nothing happens
        EXPECT_TRUE(app.opened.empty());

        list->SelectItem(1);
        EXPECT_TRUE(Enabled(d));
        EXPECT_TRUE(Control<QPushButton>(d, "remove")->isEnabled());
        app.prompt.Expect("Are you sure to delete trial ?", Prompt::IdNo, Prompt::NoIcon);
        Click(d, "remove");
        EXPECT_EQ(Rows(d).size(), 3u);
        app.prompt.Expect("Are you sure to delete trial ?", Prompt::IdYes, Prompt::NoIcon);
        Click(d, "remove");
        EXPECT_EQ(Rows(d), (std::vector<std::string> { first + " | 1", second + " | 1" }));
        EXPECT_EQ(Counts(d), "2 of 4");
        EXPECT_FALSE(Enabled(d));

        // Without a client the list keeps its rows, and both buttons wait.
        list->SelectItem(0);
        client->setCurrentIndex(-1);
        static_cast<CEditHRDataDlg*>(d)->RefreshRecords();
        EXPECT_EQ(Rows(d).size(), 2u);
        EXPECT_FALSE(Enabled(d));
        EXPECT_FALSE(Control<QPushButton>(d, "remove")->isEnabled());
        client->setCurrentIndex(client->findData(bob));
        emit client->activated(client->currentIndex());
        EXPECT_EQ(Rows(d), (std::vector<std::string> { Date(COleDateTime(2024, 6, 1, 9, 0, 0)) + " | 1" }));
        client->setCurrentIndex(client->findData(ann));
        emit client->activated(client->currentIndex());

        Click(d, "ok"); // nothing chosen: nothing happens
        EXPECT_EQ(d->result(), 0);
        list->SelectItem(1);
        d->adjustSize();
        SaveScreenshot(d->grab().toImage(), "edit_hr_data_dialog");
        Click(d, "ok");
        return ResultOf(d);
    });
    Trigger(ID_MODE_EDIT_HR_DATA);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(Ecg().GetECGCount(), 4);
    EXPECT_EQ(Ecg().FindECG(ann, base, s1, 2), 0) << "removed";

    // The edit screen on that trial: mode 7 with its toolbar.
    CECGCheck& check = *AppState::EcgCheck();
    EXPECT_EQ(theApp.nToolbarId, IDR_HREDIT_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
    EXPECT_EQ(check.nRecordKey, ids[2]);
    EXPECT_EQ(check.trialKey.ClientRecID, ann);
    EXPECT_EQ(check.trialKey.ProtocolRecID, base);
    EXPECT_EQ(check.trialKey.SessionRecID, s2);
    EXPECT_EQ(check.trialKey.TrialNmb, 0);
    EXPECT_EQ(check.strCaption, "Session: " + second + "  Trial: 1");
    ASSERT_NE(check.GetRecord(check.nCurRecord), nullptr);
    EXPECT_EQ(check.GetRecord(check.nCurRecord)->samples.size(), RawRecord().size());
    EXPECT_EQ(check.GetBeats().size(), 80u);
    app.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Frame()));
    QCoreApplication::processEvents();
    SaveScreenshot(app.Frame().grab().toImage(), "edit_hr_data_screen");
}

// A trial of another client than the current one, chosen in Edit HR Data: the window's
// title names that client while the edit screen shows the trial, and the current client
// again once the screen is left. (It named the current client over the other's trial.)
TEST_F(HrDialogs, TheWindowsTitleNamesTheClientWhoseTrialTheEditScreenShows)
{
    theApp.UpdateTitle(1, 1, 0);
    ASSERT_EQ(app.Frame().windowTitle().toStdString(), "Vessaro - Adams, Ann - [Base] ");
    app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, [this](void* p) {
        QDialog* d = AsDialog(p);
        auto* client = Control<QComboBox>(d, "client");
        client->setCurrentIndex(client->findData(bob));
        emit client->activated(client->currentIndex());
        auto* trials = Control<CMyListCtrl>(d, "trials");
        EXPECT_EQ(trials->GetItemCount(), 1);
        trials->SelectItem(0);
        return Click(d, "ok") ? ResultOf(d) : 0;
    });
    Trigger(ID_MODE_EDIT_HR_DATA);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
    EXPECT_EQ(AppState::EcgCheck()->trialKey.ClientRecID, bob);
    EXPECT_EQ(app.Frame().windowTitle().toStdString(), "Vessaro - Baker, Bob - [Base] ");
    EXPECT_EQ(theApp.curClient.ClientRecID, ann) << "the selection stays";
    Trigger(ID_HREDIT_BACK);
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EXPECT_EQ(app.Frame().windowTitle().toStdString(), "Vessaro - Adams, Ann - [Base] ");
}

// The raw rows of the ECG file and the trial rows of the main file as they stand: their
// keys and stored bytes.
std::vector<std::string> StoredBytes(const std::string& file, const std::string& sql)
{
    CSqlDatabase db;
    std::vector<std::string> rows;
    if (!db.Open(file, false))
        return rows;
    CSqlStatement s = db.Prepare(sql);
    while (s && s.Step() == CSqlStatement::Row) {
        const Bytes b = s.Blob(1);
        rows.push_back(std::to_string(s.Int(0)) + ":" + std::string(b.begin(), b.end()));
    }
    return rows;
}

// Other databases are put in place of the open ones while this instance has a trial on
// the heart-rate edit screen: another instance's restore of them is refused, so they are
// moved in by hand, renamed over the open files. The next step here opens the databases in
// place as at the start, the screens follow them, and the edit goes into neither pair.
// Another instance's compaction of the pair is refused, and changes nothing here.
TEST_F(HrDialogs, OtherDatabasesPutInPlaceAreFollowedBeforeTheNextStep)
{
    EditAndToggleABeat();
    CECGCheck& check = *AppState::EcgCheck();

    // A pair in which another person has Ann's keys, her session's and her raw record's.
    const std::string refused = Stored::OtherPairMovedIn(app.dir.File("elsewhere"), [&](CFFDbase& main, CECGDatabase& ecg) {
        ASSERT_EQ(Stored::Client(main, "Other", "Person"), ann);
        ASSERT_EQ(Stored::Protocol(main, "Base", 3, 120.0f), base);
        ASSERT_EQ(Stored::Session(main, ann, base, COleDateTime(2024, 7, 1, 8, 0, 0)), s1);
        Stored::Trial(main, ann, base, s1, 0, 150, 650.0f, 120.0f);
        EcgSampleArray other = RawRecord();
        for (EcgSample& x : other)
            x.value += 300.0f;
        ASSERT_EQ(ecg.SaveECG(ann, s1, base, 0, other), ids[0]);
    });
    const std::string ecgFile = app.dir.File("zelecg.mdb"), mainFile = app.dir.File("zel.mdb");
    const std::vector<std::string> rawRows = StoredBytes(ecgFile, "SELECT ECGID, ECG FROM ECG ORDER BY ECGID");
    const std::vector<std::string> trialRows
        = StoredBytes(mainFile, "SELECT TestRecID, HRT FROM \"Primary Data\" ORDER BY TestRecID");
    ASSERT_EQ(rawRows.size(), 1u);
    EXPECT_EQ(refused,
        "The database " + mainFile + " is open in another instance of the program; close it first.\n\n"
        "Database restore error!");
    ASSERT_TRUE(theApp.Database->FileReplaced());

    // Here the next step is Save data: the databases are opened again first, and it is said.
    app.prompt.Expect("Other databases have been put in place of the ones open here", Prompt::IdOk);
    app.Frame().SendCommand(ID_HREDIT_SAVE);
    EXPECT_TRUE(app.prompt.Done());
    ASSERT_FALSE(app.prompt.Shown().empty());
    EXPECT_NE(app.prompt.Shown().back().find("The edits on the heart-rate edit screen were not saved"),
        std::string::npos)
        << app.prompt.Shown().back();
    EXPECT_FALSE(theApp.Database->FileReplaced());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EXPECT_FALSE(check.IsModified());
    EXPECT_EQ(check.GetRecordCount(), 0);
    EXPECT_EQ(StoredBytes(ecgFile, "SELECT ECGID, ECG FROM ECG ORDER BY ECGID"), rawRows) << "no raw record crossed";
    EXPECT_EQ(StoredBytes(mainFile, "SELECT TestRecID, HRT FROM \"Primary Data\" ORDER BY TestRecID"), trialRows);
    // The selection names who holds its key now, and the raw record is the one of the pair.
    EXPECT_EQ(theApp.curClient.LastName, "Other");
    EcgSampleArray shown;
    Ecg().GetECG(ids[0], shown);
    ASSERT_EQ(shown.size(), RawRecord().size());
    EXPECT_EQ(shown[0].value, RawRecord()[0].value + 300.0f);

    // A compaction by the other instance is refused: nothing is replaced here.
    const size_t said = app.prompt.Shown().size();
    Bytes before, after;
    ASSERT_TRUE(Files::Read(mainFile, before));
    {
        CFFDbase main;
        main.SetPath(mainFile);
        ASSERT_TRUE(main.Open());
        std::string why;
        ASSERT_EQ(main.Compact(Compaction(main), &why), CFFDbase::CompactFailed);
        EXPECT_EQ(why, "The database " + mainFile + " is open in another instance of the program; close it first.");
    }
    EXPECT_FALSE(theApp.Database->FileReplaced());
    ASSERT_TRUE(Files::Read(mainFile, after));
    EXPECT_EQ(after, before);
    app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, [](void*) { return static_cast<int>(Prompt::IdCancel); });
    Trigger(ID_MODE_EDIT_HR_DATA);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_FALSE(theApp.Database->FileReplaced());
    EXPECT_EQ(theApp.curClient.LastName, "Other");
    EXPECT_EQ(app.prompt.Shown().size(), said) << "nothing more said";
}

// One's own Restore on the edit screen with a beat toggled leaves the screen as Back to
// Main Mode does: it asks first whether to save the edit (Cancel stays, and nothing is
// restored), then asks for the restore from the list screen.
TEST_F(HrDialogs, OnesOwnRestoreOnTheEditScreenAsksFirstWhatBecomesOfTheEdit)
{
    const std::string mainFile = app.dir.File("zel.mdb"), ecgFile = app.dir.File("zelecg.mdb");
    app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/before"))
        .Expect("Database backup complete.");
    Trigger(ID_DATABASE_BACKUP);
    ASSERT_TRUE(app.prompt.Done());
    const auto trialRows
        = [&] { return StoredBytes(mainFile, "SELECT TestRecID, HRT FROM \"Primary Data\" ORDER BY TestRecID"); };
    const auto rawRows = [&] { return StoredBytes(ecgFile, "SELECT ECGID, ECG FROM ECG ORDER BY ECGID"); };
    const std::vector<std::string> rowsBefore = trialRows(), rawBefore = rawRows();
    CECGCheck& check = *AppState::EcgCheck();
    const auto answer = [this](const char* button, bool keep) {
        app.prompt.ExpectDialog(IDD_SAVE_EDITED, [button, keep](void* p) {
            QDialog* d = AsDialog(p);
            Control<QCheckBox>(d, "keepEditable")->setChecked(keep);
            EXPECT_TRUE(Click(d, button));
            return ResultOf(d);
        });
    };

    // Cancel: the screen and its edit stay, and no restore is asked for.
    EditAndToggleABeat();
    answer("cancel", true);
    Trigger(ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
    EXPECT_TRUE(check.IsModified());
    EXPECT_EQ(trialRows(), rowsBefore);

    // Yes: the edit is saved, the list screen comes up, then the restore is asked (No).
    answer("yes", true);
    app.prompt.Expect("Are you sure you want to restore database from backup file?", Prompt::IdNo);
    Trigger(ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EXPECT_FALSE(check.IsModified());
    EXPECT_NE(trialRows(), rowsBefore) << "the edited trial's intervals saved";
    EXPECT_NE(rawRows(), rawBefore) << "the raw record keeps the beat's artifact mark";

    // No: the edit goes, as the user chose, and the restore puts the backup in place; the
    // raw record of the session that is gone, which a later session would take for its
    // own, is kept aside.
    EditAndToggleABeat();
    answer("no", true);
    app.prompt.Expect("Are you sure you want to restore database from backup file?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/before.zel"))
        .Expect("Database restore complete.\n\n" + app.dir.File("Archive/before.eeg") + " holds raw records whose trial "
            + app.dir.File("Archive/before.zel")
            + " does not hold. So that the restored sessions take no raw record of another session, 1 raw record of "
            + app.dir.File("Archive/before.eeg") + " is kept in " + app.dir.File("zelecg-"));
    Trigger(ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EXPECT_FALSE(check.IsModified());
    EXPECT_EQ(trialRows(), rowsBefore);
    std::vector<std::string> staying = rawBefore;
    std::erase_if(staying, [&](const std::string& row) { return row.rfind(std::to_string(ids[3]) + ":", 0) == 0; });
    ASSERT_EQ(staying.size(), rawBefore.size() - 1);
    EXPECT_EQ(rawRows(), staying);
}

namespace {

// A database file put in place of the open one (by another instance, or by hand).
struct PutInPlace {
    const char* name;
    std::function<void(const std::string&)> put; // given the database's path
};

void PrintTo(const PutInPlace& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

class HrDialogsMainGone : public HrDialogs, public ::testing::WithParamInterface<PutInPlace> { };

// zel.mdb removed or emptied under the running program: the next command's follow opens
// the pair as the start does. A new database is made; the raw records beside it, of the
// sessions that went with the old one, are kept aside under a dated name and that is said;
// the screens let go of the old records (the edit on the screen with them). A Get then
// stores its sessions under keys that start again, and nothing of the old raw records is
// touched.
TEST_P(HrDialogsMainGone, TheFollowMakesANewDatabaseAndKeepsTheOldRawRecordsAside)
{
    const std::string mainFile = app.dir.File("zel.mdb"), ecgFile = app.dir.File("zelecg.mdb");
    const std::vector<std::string> rawBefore = StoredBytes(ecgFile, "SELECT ECGID, ECG FROM ECG ORDER BY ECGID");
    ASSERT_EQ(rawBefore.size(), 5u);
    EditAndToggleABeat();
    GetParam().put(mainFile);
    ASSERT_TRUE(theApp.Database->FileReplaced());

    std::string said;
    app.prompt.Expect("The database " + mainFile + " open here has been removed or emptied", Prompt::IdOk,
        [&] { said = app.prompt.Shown().back(); });
    app.Frame().SendCommand(ID_HREDIT_SAVE);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_NE(said.find("The edits on the heart-rate edit screen were not saved"), std::string::npos) << said;
    EXPECT_EQ(said.find("restored a backup"), std::string::npos) << said;
    std::string aside;
    for (const auto& entry : std::filesystem::directory_iterator(app.dir.Path()))
        if (entry.path().filename().string().rfind("zelecg-", 0) == 0)
            aside = entry.path().string();
    ASSERT_FALSE(aside.empty()) << "no file kept aside";
    EXPECT_NE(said.find("held 5 raw records of sessions of an earlier zel.mdb"), std::string::npos) << said;
    EXPECT_NE(said.find("they are kept in " + aside + "; a new, empty ECG database is made."), std::string::npos)
        << said;
    EXPECT_EQ(StoredBytes(aside, "SELECT ECGID, ECG FROM ECG ORDER BY ECGID"), rawBefore);
    EXPECT_EQ(Ecg().GetECGCount(), 0);
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_FALSE(AppState::EcgCheck()->IsModified());

    // A Get of another installation's file: its session takes keys the old ones had.
    const std::string file = Stored::ForeignExport(app.dir.File("far"), 1, true);
    app.prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(file));
        EXPECT_TRUE(Click(d, "retrieve"));
        auto* sessions = Control<QListWidget>(d, "sessions");
        EXPECT_EQ(sessions->count(), 1);
        sessions->item(0)->setSelected(true);
        app.prompt.Expect("Adding session complete.");
        EXPECT_TRUE(Click(d, "add"));
        return ResultOf(d);
    });
    Trigger(ID_SESSION_GET_FILE);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(Ecg().GetECGCount(), 2) << "the file's raw records, in the new ECG database";
    EXPECT_NE(Ecg().FindECG(ann, base, s1, 0), 0) << "under the keys the old ones had";
    EXPECT_EQ(StoredBytes(aside, "SELECT ECGID, ECG FROM ECG ORDER BY ECGID"), rawBefore) << "the old ones untouched";
}

INSTANTIATE_TEST_SUITE_P(Follow, HrDialogsMainGone,
    ::testing::Values(PutInPlace { "Removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); } },
        PutInPlace { "Emptied",
            [](const std::string& path) {
                ASSERT_EQ(unlink(path.c_str()), 0);
                WriteText(path, "");
            } }),
    [](const ::testing::TestParamInfo<PutInPlace>& info) { return std::string(info.param.name); });

class HrDialogsNotReopened : public HrDialogs, public ::testing::WithParamInterface<PutInPlace> { };

// A file put in place of zel.mdb that cannot be opened: the follow says so once, with the
// engine's reason, and no database is open; the screens let go of what they held.
TEST_P(HrDialogsNotReopened, TheFollowSaysOnceThatNoDatabaseIsOpen)
{
    const std::string mainFile = app.dir.File("zel.mdb");
    EditAndToggleABeat();
    const std::string elsewhere = app.dir.File("moved.mdb");
    ASSERT_EQ(std::rename(mainFile.c_str(), elsewhere.c_str()), 0);
    GetParam().put(mainFile);
    ASSERT_TRUE(theApp.Database->FileReplaced());
    const size_t shown = app.prompt.Shown().size();
    std::string said;
    app.prompt.Expect("The database " + mainFile + " open here has been replaced", Prompt::IdOk, Prompt::Stop,
        [&] { said = app.prompt.Shown().back(); });
    app.Frame().SendCommand(ID_HREDIT_SAVE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(app.prompt.Shown().size(), shown + 1) << "said once";
    EXPECT_NE(said.find("with a file that cannot be opened:\nCannot open the database " + mainFile), std::string::npos)
        << said;
    EXPECT_NE(said.find("No database is open now."), std::string::npos) << said;
    EXPECT_NE(said.find("The edits on the heart-rate edit screen were not saved"), std::string::npos) << said;
    EXPECT_EQ(said.find("opened again"), std::string::npos) << said;
    EXPECT_EQ(said.find("The database is not open."), std::string::npos) << said;
    EXPECT_FALSE(theApp.Database->IsOpen());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_FALSE(AppState::EcgCheck()->IsModified());
    EXPECT_GT(Files::Size(elsewhere), 0) << "the database that was moved is as it was";
}

INSTANTIATE_TEST_SUITE_P(Follow, HrDialogsNotReopened,
    ::testing::Values(
        PutInPlace { "ATextFile", [](const std::string& path) { WriteText(path, std::string(4096, 't')); } },
        PutInPlace { "AFolder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); } }),
    [](const ::testing::TestParamInfo<PutInPlace>& info) { return std::string(info.param.name); });

// What the simulator stores of a trial: one sample per 55 ms tick, a beat marked every
// 810 ms at the tick it fell in.
EcgSampleArray TickRecord(double seconds)
{
    EcgSampleArray samples(static_cast<size_t>(seconds / 0.055), EcgSample { 500.0f, 0.0f, 1 });
    for (double t = 0.81; t < seconds; t += 0.81)
        if (const auto k = static_cast<size_t>(t / 0.055); k < samples.size())
            samples[k].beat = 60000.0f / 810.0f;
    return samples;
}

// The edit screen's time follows the record: a simulator's trial of two minutes spans
// 2:00 with ten seconds in view, as an ECG unit's record at its own rate does.
TEST_F(HrDialogs, TheEditScreensTimeFollowsTheRecordsOwnRate)
{
    struct Case {
        int device;
        EcgSampleArray samples;
        double rate;
        const char* whole; // the last label of the record's time
    };
    const Case cases[] = {
        { DevSimulator, TickRecord(120.0), 2181.0 / 120.0, "02:00" },
        { DevEcgArdo, EcgSampleArray(120 * 256, EcgSample { 0.0f, 0.0f, 1 }), 256.0, "02:00" },
        // An ECG unit's record keeps the unit's rate, whatever its length.
        { DevEcgArdo, TickRecord(120.0), 256.0, "00:05" }, // 8 s: five steps of 1 s
    };
    const int before = theApp.pDeviceType->GetDeviceType();
    app.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Frame()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        theApp.pDeviceType->SetDeviceType(c.device);
        ASSERT_TRUE(Ecg().UpdateECG(ids[0], c.samples)); // session 1, trial 1: two minutes
        app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, EditFirstTrial);
        Trigger(ID_MODE_EDIT_HR_DATA);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
        CECGCheck& check = *AppState::EcgCheck();
        EXPECT_NEAR(check.GetRecordRate(), c.rate, 0.01);
        auto* screen = static_cast<CECGCheckWnd*>(theApp.pView->ScreenWindow(ScreenModes::kHeartRateEditMode));
        const QImage shot = screen->grab().toImage();
        if (c.device == DevSimulator)
            SaveScreenshot(app.Frame().grab().toImage(), "edit_hr_data_simulator");
        CRecordingDC rec(DeviceCaps::Display(shot.width(), shot.height()));
        check.DrawAll(&rec);
        std::vector<std::string> labels;
        for (const DcRecord& r : rec.Log().records)
            if (r.op == "Text" && r.text.size() == 5 && r.text[2] == ':')
                labels.push_back(r.text);
        // Drawn with a white shadow: each label twice. The plot's six, then the record's.
        ASSERT_EQ(labels.size(), 24u);
        EXPECT_EQ(labels[10], "00:10") << "ten seconds in the plot";
        EXPECT_EQ(labels[12], "00:00");
        EXPECT_EQ(labels[22], c.whole) << "the whole record";
        if (c.device == DevSimulator) {
            int shown = 0;
            for (const BeatRecord& b : check.GetBeats())
                shown += b.nSample > check.nFirstSample && b.nSample < check.nLastSample;
            EXPECT_NEAR(shown, 10.0 / 0.81, 1.5) << "the beats of ten seconds";
        }
        // A scroll step moves the plot by five seconds.
        if (std::string(c.whole) == "02:00") {
            check.ScrollTo(1);
            EXPECT_EQ(check.nStartSec, 5);
            EXPECT_EQ(check.nEndSec, 15);
        }
        theApp.ReturnToMain();
    }
    theApp.pDeviceType->SetDeviceType(before);
}

TEST_F(HrDialogs, NotesAreTakenOverOnATrialChangeAndOnEnterAndCancelKeepsTheStoredOnes)
{
    ASSERT_TRUE(theApp.Database->pPrimDataSet->SetTrialNote(ann, base, s1, 1, "stored note"));
    ShowStoredSummary(s1);
    ASSERT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    app.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Frame()));

    app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [&](void* p) {
        QDialog* d = AsDialog(p);
        d->show();
        auto* trials = Control<QComboBox>(d, "trial");
        auto* note = Control<QPlainTextEdit>(d, "note");
        EXPECT_EQ(trials->property("controlId").toInt(), 1291);
        EXPECT_EQ(note->property("controlId").toInt(), 1290);
        EXPECT_EQ(trials->count(), 3);
        EXPECT_EQ(trials->itemText(2), "Trial 3");
        EXPECT_EQ(trials->currentText(), "Trial 1");
        EXPECT_EQ(note->toPlainText(), "");
        trials->setCurrentIndex(1);
        EXPECT_EQ(note->toPlainText(), "stored note");
        note->setFocus();
        note->moveCursor(QTextCursor::End);
        QTest::keyClicks(note, " more");
        // Another trial chosen: the note typed goes into the notes, the next one shows.
        trials->setCurrentIndex(2);
        EXPECT_EQ(theApp.TrialNotes->GetNote(1), "stored note more");
        EXPECT_EQ(note->toPlainText(), "");
        note->setFocus();
        QTest::keyClicks(note, "first line");
        QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(note, "third");
        SaveScreenshot(d->grab().toImage(), "trial_note_dialog");
        // Enter in the field presses OK, which takes the note over first.
        QTest::keyClick(note, Qt::Key_Return);
        return ResultOf(d);
    });
    Trigger(ID_COMMAND_EDIT_TRIAL_NOTES);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(StoredNotes(ann, base, s1),
        (std::map<int, std::string> { { 1, "stored note more" }, { 2, "first line\nthird" } }));
    // The summary drawn again with the notes; it is still a stored session's.
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    EXPECT_EQ(theApp.bSummaryFromRun, 0);
    EXPECT_FALSE(app.Frame().Commands().IsEnabled(ID_MODE_BACK_TO_RUN_SESSION, CurrentUiState()));
    const std::set<std::string> texts = ReportTexts();
    EXPECT_TRUE(texts.count("stored note more"));
    EXPECT_TRUE(std::any_of(
        texts.begin(), texts.end(), [](const std::string& t) { return t.find("third") != std::string::npos; }));

    // Cancel: notes taken over into the list are given up; the stored ones stay.
    app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* note = Control<QPlainTextEdit>(d, "note");
        note->setPlainText("not kept");
        Control<QComboBox>(d, "trial")->setCurrentIndex(1);
        EXPECT_EQ(theApp.TrialNotes->GetNote(0), "not kept");
        Click(d, "cancel");
        return ResultOf(d);
    });
    Trigger(ID_COMMAND_EDIT_TRIAL_NOTES);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "");
    EXPECT_EQ(StoredNotes(ann, base, s1).size(), 2u);

    // A note that cannot be written: the reason, the dialog stays, the notes are kept.
    ASSERT_TRUE(theApp.Database->dbDVX->Exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON \"Primary Data\" "
                                             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* note = Control<QPlainTextEdit>(d, "note");
        note->setPlainText("lost?");
        app.prompt.Expect("The trial notes could not be saved.\n", Prompt::IdOk, Prompt::Stop);
        Click(d, "ok");
        EXPECT_NE(app.prompt.Shown().back().find("refused by the test"), std::string::npos)
            << app.prompt.Shown().back();
        EXPECT_EQ(d->result(), 0) << "still open";
        EXPECT_EQ(note->toPlainText(), "lost?");
        EXPECT_EQ(theApp.TrialNotes->GetNote(0), "lost?");
        Click(d, "cancel");
        return ResultOf(d);
    });
    Trigger(ID_COMMAND_EDIT_TRIAL_NOTES);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_TRUE(theApp.Database->dbDVX->Exec("DROP TRIGGER refuse"));
    EXPECT_EQ(StoredNotes(ann, base, s1).size(), 2u);
}

// A note typed on a stored session's summary: OK writes it and draws the summary again,
// which stays a stored session's: nothing of a run is offered, and the next note is
// written too.
TEST_F(HrDialogs, OnAStoredSessionsSummaryTheNotesOkKeepsItAStoredSessionsSummary)
{
    ShowStoredSummary(s1);
    const auto typeNote = [this](const char* text) {
        app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [text](void* p) {
            QDialog* d = AsDialog(p);
            Control<QPlainTextEdit>(d, "note")->setPlainText(text);
            Click(d, "ok");
            return ResultOf(d);
        });
        Trigger(ID_COMMAND_EDIT_TRIAL_NOTES);
        ASSERT_TRUE(app.prompt.Done());
    };
    typeNote("first");
    EXPECT_EQ(StoredNotes(ann, base, s1), (std::map<int, std::string> { { 0, "first" } }));
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    EXPECT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(theApp.bSummaryFromRun, 0);
    ExpectEnabled(app.Frame(),
        {
            { ID_MODE_BACK_TO_RUN_SESSION, "Back to Run Session", false },
            { ID_ONLINE_END_SESSION, "End Session", false },
            { ID_MODE_BACK_TO_MAIN, "Back to Main Mode of the run", false },
            { ID_BACK_TO_MAIN, "Back to Main Mode", true },
            { ID_COMMAND_EDIT_TRIAL_NOTES, "Edit Trial Notes", true },
        });
    typeNote("second");
    EXPECT_EQ(StoredNotes(ann, base, s1), (std::map<int, std::string> { { 0, "second" } }));
}

// On a run's summary the notes stay with the run until its save, which stores them. The
// note's OK shows the summary of the run again as one of a run not finished: Back to Run
// Session is offered, End Session is not, and the run is ended from the on-line screen.
class RunNotes : public RunFixture {
protected:
    RunNotes()
        : RunFixture(60.0f, 2)
    {
        theApp.bPermitFilter = 1;
    }
    bool On(UINT id) const { return app.Frame().Commands().IsEnabled(id, CurrentUiState()); }
};

TEST_F(RunNotes, ARunsNotesAreKeptForItsSave)
{
    RunSession();
    FeedTrial(80);
    FeedTrial(80);
    ASSERT_EQ(theApp.bSummaryFromRun, 1);
    ASSERT_EQ(theApp.bSessionFinished, 1);
    // The run's summary keeps the on-line toolbar, where the command is disabled, until
    // the list pane is refreshed (the protocol filter, on and off).
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    EXPECT_FALSE(On(ID_COMMAND_EDIT_TRIAL_NOTES));
    ASSERT_EQ(theApp.pClientTree->nListKind, 1);
    Trigger(ID_VIEW_FILTER_PROTOCOLS);
    Trigger(ID_VIEW_FILTER_PROTOCOLS);
    ASSERT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    struct Row {
        UINT id;
        const char* what;
        bool before, after;
    };
    const Row rows[] = {
        { ID_COMMAND_EDIT_TRIAL_NOTES, "Edit Trial Notes", true, true },
        { ID_MODE_BACK_TO_RUN_SESSION, "Back to Run Session", false, true },
        { ID_ONLINE_END_SESSION, "End Session", true, false },
        { ID_MODE_BACK_TO_MAIN, "Back to Main Mode of the run", true, false },
        { ID_BACK_TO_MAIN, "Back to Main Mode", false, false },
        { ID_COMMAND_START_TRIAL, "Start Trial", false, false },
    };
    for (const Row& r : rows)
        EXPECT_EQ(On(r.id), r.before) << r.what << " before the note";

    app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [&](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(Control<QComboBox>(d, "trial")->count(), 2);
        Control<QPlainTextEdit>(d, "note")->setPlainText("calm breathing");
        Click(d, "ok");
        return ResultOf(d);
    });
    Trigger(ID_COMMAND_EDIT_TRIAL_NOTES);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "calm breathing");
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    EXPECT_EQ(theApp.bSummaryFromRun, 1);
    EXPECT_EQ(theApp.bSessionFinished, 0);
    EXPECT_EQ(theApp.IsRecording(), 0);
    for (const Row& r : rows)
        EXPECT_EQ(On(r.id), r.after) << r.what << " after the note";
    EXPECT_TRUE(Sessions().empty()) << "nothing stored before the run's end";

    // Back on the on-line screen (the Run Protocol dialog cancelled), the run ends and is
    // saved with its note.
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        static_cast<QDialog*>(d)->reject();
        return static_cast<QDialog*>(d)->result();
    });
    Trigger(ID_MODE_BACK_TO_RUN_SESSION);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kOnlineMode);
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    const std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(StoredNotes(clientId, protocolId, sessions[0].SessionRecID),
        (std::map<int, std::string> { { 0, "calm breathing" } }));
}

// The road of a new user through the menus: two clients with a session each exported to a
// workbook, a trial's beats edited and saved, and a note typed on the summary.
TEST_F(HrDialogs, ANewUserExportsEditsABeatAndTypesANote)
{
    AppServices::SetLibraryFolder(BinPath(""));
    app.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.Frame()));
    auto menu = [&](UINT id) { ChooseMenu(app.Frame(), id); };

    // Session > Export data to ...: both clients, the workbook named, then opened back.
    const std::string book = app.dir.File("clients.xlsx");
    WhenShown("ExportChoiceDlg", [&](QWidget* w) {
        auto* tree = w->findChild<QTreeWidget*>("sessions");
        for (int c = 0; c < tree->topLevelItemCount(); ++c)
            tree->topLevelItem(c)->setCheckState(0, Qt::Checked);
        WhenShown("ExportFileDlg", [&](QWidget* f) {
            WhenShown("ExportDataMessage", [](QWidget* m) { static_cast<QMessageBox*>(m)->accept(); });
            auto* picker = static_cast<QFileDialog*>(f);
            TypeFileName(*picker, book);

            static_cast<QDialog*>(picker)->accept();
        });
        w->findChild<QPushButton*>("ok")->click();
    });
    menu(ID_SESSION_EXPORT_DATA);
    EXPECT_EQ(XlsxSheetNames(book), (std::vector<std::string> { "Client 1", "Client 2" }));
    EXPECT_EQ(XlsxCells(book, 1).at("B1"), "Ann");
    const auto anns = XlsxCells(book, 1);
    EXPECT_EQ(anns.count("E17") ? anns.at("E17") : "", "0") << "Ann's two sessions: four trials";
    EXPECT_EQ(anns.count("F17"), 0u);
    EXPECT_EQ(XlsxCells(book, 2).at("B1"), "Bob");

    // Mode > Edit HR Data: the first trial, Edit; a beat clicked; Back to Main Mode, Yes.
    app.prompt.ExpectDialog(IDD_EDIT_HR_DATA, EditFirstTrial);
    menu(ID_MODE_EDIT_HR_DATA);
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kHeartRateEditMode);
    auto* wnd = qobject_cast<CECGCheckWnd*>(theApp.pView->ScreenWindow(ScreenModes::kHeartRateEditMode));
    ASSERT_NE(wnd, nullptr);
    QCoreApplication::processEvents();
    CECGCheck& check = *AppState::EcgCheck();
    const QImage& picture = wnd->Picture().Image();
    QPoint dot(-1, -1);
    int clicked = -1;
    for (size_t i = 0; i < check.GetBeats().size() && dot.x() < 0; ++i) {
        const BeatRecord& b = check.GetBeats()[i];
        if (b.nSample <= check.nFirstSample || b.nSample >= check.nLastSample)
            continue;
        const QPoint at(b.x - check.ScrollOffset(), b.y);
        if ((picture.pixel(at) & 0xFFFFFF) == 0x0000FF) {
            dot = at;
            clicked = static_cast<int>(i);
        }
    }
    ASSERT_GE(dot.x(), 0) << "no blue dot";
    QTest::mouseMove(wnd, dot);
    QTest::mouseClick(wnd, Qt::LeftButton, {}, dot);
    ASSERT_TRUE(check.IsModified());
    app.prompt.ExpectDialog(IDD_SAVE_EDITED, [](void* d) {
        Click(AsDialog(d), "yes");
        return ResultOf(AsDialog(d));
    });
    menu(ID_HREDIT_BACK);
    EXPECT_EQ(theApp.GetViewMode(), ScreenModes::kListMode);
    EcgSampleArray samples;
    Ecg().GetECG(ids[0], samples);
    int artifacts = 0;
    for (const EcgSample& s : samples)
        artifacts += s.beat != 0.0f && s.state == 0;
    EXPECT_EQ(artifacts, 1) << "beat " << clicked << " stored as an artifact";

    // Mode > Session Summary of Ann's first session; Command > Edit Trial Notes; a note.
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* sessions = Control<QListWidget>(d, "sessions");
        for (int i = 0; i < sessions->count(); ++i)
            if (sessions->item(i)->data(Qt::UserRole).toInt() == s1)
                sessions->setCurrentRow(i);
        Click(d, "ok");
        return ResultOf(d);
    });
    menu(ID_MODE_SESSION_SUMMARY);
    ASSERT_EQ(theApp.GetViewMode(), ScreenModes::kSummaryMode);
    app.prompt.ExpectDialog(IDD_TRIAL_NOTE, [](void* p) {
        QDialog* d = AsDialog(p);
        d->show();
        auto* note = Control<QPlainTextEdit>(d, "note");
        note->setFocus();
        QTest::keyClicks(note, "slept badly");
        Click(d, "ok");
        return ResultOf(d);
    });
    menu(ID_COMMAND_EDIT_TRIAL_NOTES);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_TRUE(ReportTexts().count("slept badly"));
    EXPECT_EQ(StoredNotes(ann, base, s1), (std::map<int, std::string> { { 0, "slept badly" } }));
    SaveScreenshot(app.Frame().grab().toImage(), "summary_with_note");
    AppServices::SetLibraryFolder({});
}
