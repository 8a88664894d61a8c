// Database > Compact and Restore in the started program: refused with their cause while
// another instance has the pair open; their long steps on the files run apart, the
// window's event loop going on under their progress window, which stays up and modal until
// the job has stopped.
#include "StartedApp.h"
#include "app/dialogs/ProgressDlg.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* kCompactQuestion = "Are you sure you want to compact database?";
constexpr const char* kCompactError = "Database compacting error!";
constexpr const char* kRestoreQuestion = "Are you sure you want to restore database from backup file?";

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

    int client = 0, protocol = 0;
    StartedApp app;
};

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
