// Database > Compact and Restore in the started program: refused with their cause while
// another instance has the pair open; their long steps on the files run apart, the
// window's event loop going on under their progress window, which stays up and modal until
// the job has stopped. At every statement the engine runs for the compaction, the restore
// and a Get from File (on the window's thread, or apart), and at every turn of the window's
// event loop, a probe presses Escape and the close box of the job's window, closes the main
// window as the window manager does (Alt+F4) and sends the commands of other jobs, a record
// dialog's and a click of the list: a window without Cancel runs its job to its end, one
// with Cancel stops its job as Cancel does, nothing asked meanwhile runs, and it is refused
// once, after the job.
#include "StartedApp.h"
#include "StoredRecords.h"
#include "app/ClientTreeWnd.h"
#include "app/MyListView.h"
#include "app/RunCommands.h"
#include "app/ScreenModes.h"
#include "app/dialogs/ProgressDlg.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/JobInHand.h"
#include "platform/WorkNames.h"
#include "res/ResourceIds.h"
#include "support/Becomes.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

constexpr const char* kCompactQuestion = "Are you sure you want to compact database?";
constexpr const char* kCompactError = "Database compacting error!";
constexpr const char* kRestoreQuestion = "Are you sure you want to restore database from backup file?";
constexpr const char* kCompactDone = "Database compacting complete.";
constexpr const char* kRestoreDone = "Database restore complete.";

// The commands a user could give from the main window while a job runs.
constexpr UINT kNested[] = { ID_DATABASE_COMPACT, ID_COMPACT_ECG_DATABASE, ID_DATABASE_BACKUP, ID_DATABASE_RESTORE,
    ID_SESSION_PUT_FILE, ID_SESSION_GET_FILE, ID_SESSION_PUT_DATABASE, ID_SESSION_GET_DATABASE, ID_SESSION_EXPORT_DATA,
    ID_SESSION_IMPORT_ASCII, ID_SESSION_IMPORT_COMPLEX, ID_SESSION_MOVE, ID_CLIENT_NEW, ID_CLIENT_EDIT,
    ID_CLIENT_DELETE, ID_PROTOCOL_NEW, ID_MODE_CLIENT };

// Holds the `nth` statement containing `part` (1: the first) until the window's thread lets
// it go (Release), for at most five seconds, then a little longer, so that a Cancel pressed
// meanwhile reaches the job before the statement runs.
class HeldStatement final : public CSqlDatabase::IFaults {
public:
    HeldStatement(std::string part, int nth)
        : strPart(std::move(part))
        , nNth(nth)
    {
        CSqlDatabase::SetFaults(this);
    }
    ~HeldStatement() override { CSqlDatabase::SetFaults(nullptr); }
    HeldStatement(const HeldStatement&) = delete;
    HeldStatement& operator=(const HeldStatement&) = delete;

    int OpenFault(const std::string&) override { return 0; }
    int StepFault(const std::string& sql) override
    {
        if (sql.find(strPart) == std::string::npos || ++nSeen != nNth)
            return 0;
        bHolding = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!bReleased && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bLetGo = bReleased.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bHolding = false;
        return 0;
    }
    void Release() { bReleased = true; }
    // The statement is held now.
    bool Holding() const { return bHolding; }
    // The window's thread let it go while it was held: its event loop went on.
    bool LetGoFromTheWindow() const { return bLetGo; }

private:
    std::string strPart;
    int nNth;
    std::atomic<int> nSeen { 0 };
    std::atomic<bool> bHolding { false };
    std::atomic<bool> bReleased { false };
    std::atomic<bool> bLetGo { false };
};

// The progress window shown, if any.
CProgressDlg* ShownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CProgressDlg*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// What the engine's check says of the file.
std::string Integrity(const std::string& path)
{
    CSqlDatabase db;
    if (!db.Open(path, false))
        return db.LastError();
    CSqlStatement check = db.Prepare("PRAGMA integrity_check");
    return check && check.Step() == CSqlStatement::Row ? check.Text(0) : db.LastError();
}

// The close the window manager delivers (the close box, Alt+F4).
void CloseAsTheWindowManager(QWidget& w)
{
    if (!w.windowHandle())
        return;
    QCloseEvent close;
    QCoreApplication::sendEvent(w.windowHandle(), &close);
}

// While it lives, at every statement the engine runs while a job is in hand (one on the
// window's thread at once; one apart waits until the window's thread has probed) and at
// every turn of the window's event loop, the probe runs: Escape and the close box on the
// job's window (at every probe, or only at the probe of the job's `pressAt`-th statement,
// counted from 1), then Alt+F4 on the main window, the commands of kNested and a click of
// the list. It notes each probe that did not find the job's window up and modal before, or
// after, what it did.
class JobProbe final : public CSqlDatabase::IFaults {
public:
    static constexpr int kEveryProbe = 0;
    static constexpr int kNever = -1;

    JobProbe(CMainFrame& frame, int pressAt)
        : main(frame)
        , nPressAt(pressAt)
    {
        CSqlDatabase::SetFaults(this);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const bool asked = wanted;
            Probe(asked);
            if (asked) {
                wanted = false;
                probed = true;
            }
        });
        timer.start(1);
    }
    ~JobProbe() override { CSqlDatabase::SetFaults(nullptr); }
    JobProbe(const JobProbe&) = delete;
    JobProbe& operator=(const JobProbe&) = delete;

    int OpenFault(const std::string&) override { return 0; }
    int StepFault(const std::string&) override
    {
        if (QThread::currentThread() == main.thread()) {
            Probe(true);
            return 0;
        }
        // Apart: the window's thread probes while this statement waits.
        probed = false;
        wanted = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!probed && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++apartStatements;
        return 0;
    }

    // Run once, at the first probe (a user's step inside the job).
    std::function<void()> atFirst;
    int probes = 0;     // while a job was in hand
    int statements = 0; // of those, at a statement
    int pressed = 0;    // of those, with Escape and the close box on the job's window
    std::atomic<int> apartStatements { 0 };
    std::vector<std::string> faults; // what the probes found, the first ten

private:
    void Probe(bool atStatement)
    {
        if (inProbe || !CJobInHand::Any())
            return;
        inProbe = true;
        const int n = ++probes;
        if (atStatement)
            ++statements;
        const auto note = [&](const std::string& what) {
            if (faults.size() < 10)
                faults.push_back("probe " + std::to_string(n) + ": " + what);
        };
        CProgressDlg* shown = ShownProgress();
        if (!shown || QApplication::activeModalWidget() != shown) {
            note("no job window up and modal");
        } else {
            if (atFirst)
                std::exchange(atFirst, {})();
            if (nPressAt == kEveryProbe || (atStatement && statements == nPressAt)) {
                ++pressed;
                QTest::keyClick(shown, Qt::Key_Escape);
                CloseAsTheWindowManager(*shown);
                shown->close();
            }
            CloseAsTheWindowManager(main);
            for (const UINT id : kNested)
                main.SendCommand(id);
            if (theApp.pClientTree) {
                emit theApp.pClientTree->List().Clicked();
                emit theApp.pClientTree->List().DoubleClicked();
            }
            if (ShownProgress() != shown || QApplication::activeModalWidget() != shown)
                note("the job window went");
            if (!main.isVisible())
                note("the main window went");
        }
        inProbe = false;
    }

    CMainFrame& main;
    int nPressAt;
    QTimer timer;
    bool inProbe = false;
    std::atomic<bool> wanted { false };
    std::atomic<bool> probed { false };
};

std::string Faults(const JobProbe& probe)
{
    std::string all;
    for (const std::string& f : probe.faults)
        all += f + "\n";
    return all;
}

// While it lives, a timer of the window's thread looks at the held statement: once it is
// held it notes the window shown, then presses its Cancel when `cancel` (if it has one), and lets the
// statement go; it notes again whether the window is still up and modal while the job
// has not stopped.
class WindowWatch {
public:
    WindowWatch(HeldStatement& held, bool cancel)
    {
        QObject::connect(&timer, &QTimer::timeout, [&held, cancel, this] {
            if (!held.Holding())
                return;
            CProgressDlg* shown = ShownProgress();
            if (!released) {
                titleWhileHeld = shown ? shown->windowTitle().toStdString() : std::string("(none)");
                modalWhileHeld = shown && QApplication::activeModalWidget() == shown;
                if (cancel && shown)
                    cancelled = shown->PressCancel();
                held.Release();
                released = true;
            } else {
                stillModal = stillModal && shown && QApplication::activeModalWidget() == shown;
            }
        });
        timer.start(5);
    }

    std::string titleWhileHeld;
    bool modalWhileHeld = false;
    bool cancelled = false; // a Cancel was there to press
    bool stillModal = true;
    bool released = false;

private:
    QTimer timer;
};

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

Bytes Contents(const std::string& path)
{
    Bytes data;
    EXPECT_TRUE(Files::Read(path, data)) << path;
    return data;
}

// The program with a client of a session under "Rest", a raw record of a session that is
// not there, and a backup of both databases in Archive/pair.
class MaintenanceJobs : public ::testing::Test {
protected:
    MaintenanceJobs()
        : app([this](CFFDbase& db) {
            CClientRecord c;
            c.LastName = "Adams";
            client = db.AddClient(0, &c);
            CProtocolRecord p;
            p.Name = "Rest";
            p.Trials.resize(1);
            db.AddProtocol(&p);
            protocol = p.ProtocolRecID;
            Stored::Trial(db, client, protocol,
                Stored::Session(db, client, protocol, COleDateTime(2024, 3, 1, 9, 0, 0)), 0, 50, 800.0f);
        })
    {
        // The raw record of a session that is not there: the ECG compaction removes it.
        EXPECT_GT(AppState::EcgDatabase()->SaveECG(client, 77, protocol, 0, EcgSampleArray(2000)), 0);
        app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
            .ExpectFile(app.dir.File("Archive/pair"))
            .Expect("Database backup complete.");
        app.Frame().SendCommand(ID_DATABASE_BACKUP);
        EXPECT_TRUE(app.prompt.Done());
    }

    // What the commands asked during the job are told, once it has ended.
    std::string Refusal(const char* job) const
    {
        return "The database " + app.dir.File("zel.mdb") + " is in use by " + job + ". Try again once it has finished.";
    }

    // The messages shown from the `from`-th on.
    std::vector<std::string> ShownFrom(size_t from) const
    {
        const auto& shown = app.prompt.Shown();
        return std::vector<std::string>(shown.begin() + static_cast<long>(std::min(from, shown.size())), shown.end());
    }

    void ExpectBothFilesWhole()
    {
        EXPECT_EQ(Integrity(app.dir.File("zel.mdb")), "ok");
        EXPECT_EQ(Integrity(app.dir.File("zelecg.mdb")), "ok");
        EXPECT_TRUE(theApp.Database->IsOpen());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_FALSE(CJobInHand::Any());
        EXPECT_TRUE(app.Frame().isVisible());
        EXPECT_EQ(theApp.bExiting, 0);
    }

    int client = 0, protocol = 0;
    StartedApp app;
};

// The messages said are one, which begins with `done`.
bool SaidDone(const std::vector<std::string>& said, const std::string& done)
{
    return said.size() == 1 && said.front().rfind(done, 0) == 0;
}

// A job run once without a press, to count its statements (it says `done` alone, perhaps
// with more after it in the same message), then once for each of them with Escape and the
// close box pressed there: what each of those runs said.
template <typename Run> std::vector<std::vector<std::string>> PressedAtEachStatement(Run&& run, const std::string& done)
{
    int statements = 0;
    const std::vector<std::string> unpressed = run(JobProbe::kNever, statements);
    EXPECT_TRUE(SaidDone(unpressed, done)) << (unpressed.empty() ? std::string("nothing said") : unpressed.front());
    EXPECT_GT(statements, 5);
    std::vector<std::vector<std::string>> said;
    for (int k = 1, all = statements; k <= all; ++k) {
        SCOPED_TRACE("Escape and the close box at statement " + std::to_string(k));
        said.push_back(run(k, statements));
    }
    return said;
}

} // namespace

// Another instance has the pair open: Compact says why (with the stop icon) before each
// "Database compacting error!", the command without a menu item says why, Restore says why
// before "Database restore error!"; both files stay as they were. Once it has closed them, Compact runs.
TEST_F(MaintenanceJobs, CompactAndRestoreAreRefusedWithTheirCauseWhileAnotherInstanceHasThePairOpen)
{
    const std::string mainFile = app.dir.File("zel.mdb"), ecgFile = app.dir.File("zelecg.mdb");
    const std::string cause = "The database " + mainFile + " is open in another instance of the program; close it first.";
    const Bytes main = Contents(mainFile), raw = Contents(ecgFile);
    {
        CFFDbase other;
        other.SetPath(mainFile);
        ASSERT_TRUE(other.Open());
        app.prompt.Expect(kCompactQuestion, Prompt::IdYes)
            .Expect(cause, Prompt::IdOk, Prompt::Stop)
            .Expect(kCompactError, Prompt::IdOk, Prompt::NoIcon)
            .Expect(cause, Prompt::IdOk, Prompt::Stop)
            .Expect(kCompactError, Prompt::IdOk, Prompt::NoIcon);
        ChooseMenu(app.Frame(), ID_DATABASE_COMPACT);
        EXPECT_TRUE(app.prompt.Done());
        app.prompt.Expect(cause, Prompt::IdOk, Prompt::Stop);
        EXPECT_TRUE(app.Frame().SendCommand(ID_COMPACT_ECG_DATABASE));
        EXPECT_TRUE(app.prompt.Done());
        app.prompt.Expect(kRestoreQuestion, Prompt::IdYes)
            .ExpectFile(app.dir.File("Archive/pair.zel"))
            .Expect(cause + "\n\nDatabase restore error!", Prompt::IdOk, Prompt::Stop);
        ChooseMenu(app.Frame(), ID_DATABASE_RESTORE);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_EQ(Contents(mainFile), main);
        EXPECT_EQ(Contents(ecgFile), raw);
        EXPECT_TRUE(theApp.Database->IsOpen());
    }
    app.prompt.Expect(kCompactQuestion, Prompt::IdYes).Expect("Database compacting complete.");
    ChooseMenu(app.Frame(), ID_DATABASE_COMPACT);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(AppState::EcgDatabase()->GetECGCount(), 0) << "the raw record without its session went";
}

// The rewrite of each file runs apart under its window "Compact....", which is up and
// modal meanwhile and has no Cancel: the command runs to its end, each file compacted in
// its place and nothing compacted left behind.
TEST_F(MaintenanceJobs, TheWindowGoesOnWhileAFileIsRewrittenAndTheCompactionRunsToItsEnd)
{
    const std::string mainFile = app.dir.File("zel.mdb"), ecgFile = app.dir.File("zelecg.mdb");
    struct Case {
        const char* what;
        int nth; // of the rewrites: 1 the main file's, 2 the ECG file's
    };
    const Case cases[] = { { "the main file's", 1 }, { "the ECG file's", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ino_t mainInode = InodeOf(mainFile), ecgInode = InodeOf(ecgFile);
        HeldStatement held("VACUUM INTO", c.nth);
        WindowWatch watch(held, true);
        app.prompt.Expect(kCompactQuestion, Prompt::IdYes).Expect("Database compacting complete.");
        ChooseMenu(app.Frame(), ID_DATABASE_COMPACT);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_TRUE(held.LetGoFromTheWindow()) << "the window's event loop went on";
        EXPECT_EQ(watch.titleWhileHeld, "Compact....");
        EXPECT_TRUE(watch.modalWhileHeld);
        EXPECT_FALSE(watch.cancelled) << "the window has no Cancel";
        EXPECT_TRUE(watch.stillModal) << "up and modal until the job ended";
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Files::Size(app.dir.File("cmpct.mdb")), -1);
        EXPECT_EQ(Files::Size(app.dir.File("cmpctecg.mdb")), -1);
        EXPECT_NE(InodeOf(mainFile), mainInode) << "compacted in its place";
        EXPECT_NE(InodeOf(ecgFile), ecgInode) << "compacted in its place";
        EXPECT_TRUE(theApp.Database->IsOpen());
    }
}

// The engine's check of the unpacked backup runs apart under the restore's window, the
// window's event loop going on; the restore then completes.
TEST_F(MaintenanceJobs, TheWindowGoesOnWhileTheRestoredFileIsChecked)
{
    HeldStatement held("integrity_check", 1);
    WindowWatch watch(held, false);
    app.prompt.Expect(kRestoreQuestion, Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/pair.zel"))
        .Expect("Database restore complete.");
    ChooseMenu(app.Frame(), ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(held.LetGoFromTheWindow()) << "the window's event loop went on";
    EXPECT_EQ(watch.titleWhileHeld, "Unpacking the database");
    EXPECT_TRUE(watch.modalWhileHeld);
    EXPECT_EQ(ShownProgress(), nullptr);
}

// The compaction's windows have no Cancel: Escape and the close box change nothing, at any
// step of either file, on the window's thread or apart; the compaction runs to its end, and
// nothing asked meanwhile ran.
TEST_F(MaintenanceJobs, TheCompactionsWindowStaysAtEveryStepAndNothingElseRuns)
{
    const size_t before = app.prompt.Shown().size();
    JobProbe probe(app.Frame(), JobProbe::kEveryProbe);
    app.prompt.Expect(kCompactQuestion, Prompt::IdYes).Expect(kCompactDone).Expect(Refusal("the compaction"));
    ChooseMenu(app.Frame(), ID_DATABASE_COMPACT);
    EXPECT_TRUE(Becomes([&] { return app.prompt.Done(); }, true)) << "the refusal said once, after the job";
    EXPECT_EQ(Faults(probe), "");
    EXPECT_GT(probe.apartStatements, 0) << "probed while a part ran apart";
    EXPECT_GT(probe.pressed, 10);
    EXPECT_EQ(ShownFrom(before).size(), 3u);
    EXPECT_EQ(AppState::EcgDatabase()->GetECGCount(), 0) << "the raw record without its session went";
    EXPECT_EQ(Files::Size(app.dir.File("cmpct.mdb")), -1);
    EXPECT_EQ(Files::Size(app.dir.File("cmpctecg.mdb")), -1);
    ExpectBothFilesWhole();
}

// A message from outside to the main window (the check-list form's) waits while a job is in
// hand, as its command would, and is acted on once the job has ended.
TEST_F(MaintenanceJobs, AMessageFromOutsideWaitsForTheJob)
{
    const int mode = theApp.GetViewMode();
    JobProbe probe(app.Frame(), JobProbe::kNever);
    probe.atFirst = [&] { app.Frame().PostFrameMessage(RunCommands::kCheckListMessage); };
    app.prompt.Expect(kCompactQuestion, Prompt::IdYes)
        .Expect(kCompactDone, Prompt::IdOk, [&] { EXPECT_EQ(theApp.GetViewMode(), mode) << "not inside the job"; })
        .Expect(Refusal("the compaction"));
    ChooseMenu(app.Frame(), ID_DATABASE_COMPACT);
    EXPECT_TRUE(Becomes([&] { return app.prompt.Done(); }, true));
    EXPECT_FALSE(probe.atFirst) << "posted inside the job";
    EXPECT_TRUE(Becomes([] { return theApp.GetViewMode(); }, ScreenModes::kCheckListMode)) << "acted on after it";
    ExpectBothFilesWhole();
}

// A record dialog that a step inside a job opens (as Client > New did once the
// compaction's window had gone) saves nothing and says why: the job named.
TEST_F(MaintenanceJobs, ARecordDialogInsideAJobSaysWhyItsRecordIsNotSaved)
{
    const auto clients = [] {
        std::vector<IdTextItem> list;
        theApp.Database->GetClientList(list, false);
        return list.size();
    };
    const size_t before = clients();
    JobProbe probe(app.Frame(), JobProbe::kNever);
    probe.atFirst = [] { theApp.NewClient(); };
    app.prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "alias")->setText("NEW");
        Control<QLineEdit>(d, "lastName")->setText("Baker");
        Click(d, "ok");
        EXPECT_EQ(ResultOf(d), 0) << "the dialog stays with what was typed";
        Click(d, "cancel");
        return ResultOf(d);
    });
    app.prompt.Expect(kCompactQuestion, Prompt::IdYes)
        .Expect("The client record could not be saved.\n\n" + Refusal("the compaction"), Prompt::IdOk, Prompt::Stop)
        .Expect(kCompactDone)
        .Expect(Refusal("the compaction"));
    ChooseMenu(app.Frame(), ID_DATABASE_COMPACT);
    EXPECT_TRUE(Becomes([&] { return app.prompt.Done(); }, true));
    EXPECT_FALSE(probe.atFirst) << "the dialog came inside the job";
    EXPECT_EQ(clients(), before);
    ExpectBothFilesWhole();
}

// The restore's window has Cancel: Escape and the close box at its k-th statement ask it to
// stop, as Cancel does, and the window stays until it has stopped. Before its point of no
// return it then puts nothing in place and says nothing; past it, it completes. Nothing asked
// meanwhile ran; for every statement of the restore.
TEST_F(MaintenanceJobs, TheRestoresWindowStaysUntilItHasStoppedWhereverItIsCancelled)
{
    // Escape and the close box at the `pressAt`-th statement: the messages said between the
    // question and the refusal.
    const auto restore = [&](int pressAt, int& statements) {
        const size_t before = app.prompt.Shown().size();
        JobProbe probe(app.Frame(), pressAt);
        app.prompt.Expect(kRestoreQuestion, Prompt::IdYes).ExpectFile(app.dir.File("Archive/pair.zel"));
        app.prompt.Expect("").Expect("");
        ChooseMenu(app.Frame(), ID_DATABASE_RESTORE);
        const std::string refusal = Refusal("the restore");
        EXPECT_TRUE(Becomes([&] { return ShownFrom(before).size() > 1 && ShownFrom(before).back() == refusal; }, true))
            << "the refusal said once, after the job";
        app.prompt.DropMessages();
        EXPECT_EQ(Faults(probe), "");
        EXPECT_EQ(probe.pressed, pressAt > 0 ? 1 : 0);
        statements = probe.statements;
        ExpectBothFilesWhole();
        for (const auto& e : std::filesystem::directory_iterator(app.dir.Path()))
            EXPECT_FALSE(WorkNames::IsWorkName(e.path().filename().string())) << e.path();
        std::vector<std::string> said = ShownFrom(before + 1);
        if (!said.empty())
            said.pop_back();
        return said;
    };
    int completed = 0;
    const std::vector<std::vector<std::string>> runs = PressedAtEachStatement(restore, kRestoreDone);
    for (const std::vector<std::string>& said : runs) {
        EXPECT_TRUE(said.empty() || SaidDone(said, kRestoreDone)) << said.front();
        completed += said.empty() ? 0 : 1;
    }
    EXPECT_LT(completed, static_cast<int>(runs.size())) << "a Cancel stops the restore before its point of no return";
}

// A Get from File's window has Cancel: Escape and the close box at the k-th statement of its
// Add stop it as Cancel does, the window staying until it has: the sessions added are whole,
// the others are not there. Nothing asked meanwhile ran; for every statement of the Add.
TEST(JobWindowOfAGet, StaysUntilItHasStoppedWhereverItIsCancelled)
{
    constexpr int kSessions = 2;
    constexpr const char* kAdded = "Adding session complete.";
    // A program of its own for each Get: Escape and the close box at its `pressAt`-th
    // statement; the messages said in the dialog after the Retrieve.
    const auto get = [&](int pressAt, int& statements) {
        StartedApp app([](CFFDbase& db) { Stored::Protocol(db, "Rest", 2); });
        const std::string file = Stored::ForeignExport(app.dir.File("far"), kSessions);
        const std::string refusal = "The database " + app.dir.File("zel.mdb")
            + " is in use by the Get from File. Try again once it has finished.";
        std::vector<std::string> said;
        {
            JobProbe probe(app.Frame(), pressAt);
            app.prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
                QDialog* d = AsDialog(p);
                Control<QLineEdit>(d, "path")->setText(QString::fromStdString(file));
                EXPECT_TRUE(Click(d, "retrieve"));
                // Every session of the file.
                Control<QListWidget>(d, "sessions")->selectAll();
                EXPECT_EQ(Control<QListWidget>(d, "sessions")->selectedItems().size(), kSessions);
                const size_t before = app.prompt.Shown().size();
                app.prompt.Expect("").Expect(refusal);
                EXPECT_TRUE(Click(d, "add"));
                said.assign(app.prompt.Shown().begin() + static_cast<long>(before), app.prompt.Shown().end());
                if (ResultOf(d) == 0)
                    Click(d, "close");
                return ResultOf(d);
            });
            app.Frame().SendCommand(ID_SESSION_GET_FILE);
            EXPECT_TRUE(Becomes([&] { return app.prompt.Done(); }, true)) << "the refusal said once, after the job";
            EXPECT_EQ(Faults(probe), "");
            EXPECT_EQ(probe.pressed, pressAt > 0 ? 1 : 0);
            statements = probe.statements;
        }
        EXPECT_EQ(Integrity(app.dir.File("zel.mdb")), "ok");
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_FALSE(CJobInHand::Any());
        EXPECT_TRUE(app.Frame().isVisible());
        // Each session added is whole: its two trials.
        CSqlStatement rows = theApp.Database->dbDVX->Prepare(
            "SELECT count(*), count(DISTINCT \"SessionRecID\") FROM \"Primary Data\"");
        EXPECT_TRUE(rows && rows.Step() == CSqlStatement::Row);
        EXPECT_EQ(rows.Int(0), 2 * rows.Int(1));
        return said;
    };
    int cancelled = 0;
    for (const std::vector<std::string>& said : PressedAtEachStatement(get, kAdded)) {
        ASSERT_EQ(said.size(), 1u);
        if (said.front().rfind("Cancelled: ", 0) == 0)
            ++cancelled;
        else
            EXPECT_TRUE(SaidDone(said, kAdded)) << said.front();
    }
    EXPECT_GT(cancelled, 0) << "a Cancel stops the Get";
}
