// The splash window at start-up and the login that follows it, in the started program.
#include "app/AppState.h"
#include "app/MainFrame.h"
#include "app/SplashWnd.h"
#include "context/Config.h"
#include "context/SettingsArchive.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/Becomes.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Counts the key and mouse presses that reach an object.
class PressCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Qt sends a ShortcutOverride ahead of a key press, so one key may count twice. The tests
        // therefore compare the count with zero only.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress
            || e->type() == QEvent::ShortcutOverride)
            ++presses;
        // False lets the event go on to the watched object; the counter only looks.
        return false;
    }
    int presses = 0;
};

// Prepares a folder with a database and a configuration file and creates the application objects,
// but leaves the start to each test, so that a test can add files or expected prompts first.
// theApp is global and outlives a test, which is why the same members are reset on both sides.
class Splash : public ::testing::Test {
protected:
    explicit Splash(bool askPassword = false)
    {
        theApp.nAccessLevel = 0;
        theApp.bExiting = 0;
        theApp.bAskPassword = 0;
        {
            // The block closes this connection before the program is started. The one protocol
            // keeps start-up from asking for one, a message that no test here expects.
            CFFDbase db;
            db.SetPath(dir.File("zel.mdb"));
            EXPECT_TRUE(db.Open());
            CProtocolRecord p;
            p.Name = "Baseline";
            EXPECT_TRUE(db.AddProtocol(&p));
        }
        Bytes cfg = CConfig().Block();
        // The password switch is the 32-bit integer at offset 704 of the block, changed in place
        // before the block is written out.
        BlockWriter(cfg).PutI32(704, askPassword ? 1 : 0);
        EXPECT_TRUE(Files::WriteAtomic("ZEL.CFG", cfg));
        CreateAppObjects();
    }
    ~Splash() override
    {
        // The exit runs while the application objects still exist. After a test that has already
        // made both calls itself, they run here a second time.
        theApp.ExitInstance();
        DestroyAppObjects();
        theApp.nAccessLevel = 0;
        theApp.bExiting = 0;
        theApp.bAskPassword = 0;
    }
    bool Start(bool splash = true)
    {
        // The array always holds the switch; the count passed to InitInstance decides whether it
        // is seen: 1 covers the name alone, 2 the switch as well.
        static char name[] = "zel";
        static char off[] = "--no-splash";
        char* argv[] = { name, off, nullptr };
        return theApp.InitInstance(splash ? 1 : 2, argv) != FALSE;
    }

    // Members are destroyed after the destructor's body, so the folder and the scripted prompt are
    // still there during the program's exit.
    TempFolder dir;
    ScriptedPrompt prompt;
};

class SplashWithPassword : public Splash {
protected:
    // The choice has to go through the base constructor, which writes the configuration file
    // before this body runs.
    SplashWithPassword()
        : Splash(true)
    {
    }
};

} // namespace

TEST_F(SplashWithPassword, AKeyPressClosesTheSplashUnseenThenARefusedLoginEndsTheProgramNormally)
{
    ASSERT_TRUE(Start());
    CSplashWnd* splash = CSplashWnd::c_pSplashWnd;
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(600, 352));
    EXPECT_EQ(theApp.nAccessLevel, 0) << "nobody is admitted before the login";

    // The counter sits on the main window, the target of both keys, so it sees just what the
    // splash lets through.
    PressCounter seen;
    theApp.m_pMainWnd->installEventFilter(&seen);
    QTest::keyClick(theApp.m_pMainWnd, Qt::Key_Tab);
    EXPECT_EQ(seen.presses, 0) << "the key that closes the splash reaches no window";
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    QTest::keyClick(theApp.m_pMainWnd, Qt::Key_A);
    EXPECT_GT(seen.presses, 0) << "later keys are the program's again";
    theApp.m_pMainWnd->removeEventFilter(&seen);

    // The login runs from the event loop: Escape, no password, refused, exit.
    prompt.ExpectDialog(197, [](void* d) {
        QTest::keyClick(static_cast<QDialog*>(d), Qt::Key_Escape);
        return 0;
    });
    prompt.Expect("Invalid user's password.");
    // A way out of exec() after 20 seconds: if the refused login does not end the program, the
    // checks below fail instead of the test hanging.
    QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(theApp.nAccessLevel, 0);
    EXPECT_EQ(theApp.bExiting, 1) << "ended through the program's exit";

    // The exit is run here, ahead of the destructor, because the checks that follow read the files
    // as they stand after it.
    theApp.ExitInstance();
    DestroyAppObjects();
    Bytes cfg;
    ASSERT_TRUE(Files::Read("ZEL.CFG", cfg));
    EXPECT_EQ(cfg.size(), 716u);
    // The password switch set by the fixture has survived the exit.
    EXPECT_EQ(BlockReader(cfg).I32(704), 1);
    EXPECT_TRUE(Files::Exists("ZEL.ADP"));
    EXPECT_NE(ReadText("DebugText.log").find("OnAppExit() End\n"), std::string::npos);
}

TEST_F(Splash, AMouseButtonClosesItTooAndTheLoginFollows)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CSplashWnd::c_pSplashWnd);
    PressCounter seen;
    theApp.m_pMainWnd->installEventFilter(&seen);
    QTest::mouseClick(theApp.m_pMainWnd, Qt::RightButton);
    EXPECT_EQ(seen.presses, 0);
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    theApp.m_pMainWnd->removeEventFilter(&seen);
    // Still 0 right after the click: the login does not run inside the click but follows later,
    // which the next line waits for.
    EXPECT_EQ(theApp.nAccessLevel, 0);
    EXPECT_TRUE(Becomes([] { return theApp.nAccessLevel; }, 1)) << "admitted by the login";
}

TEST_F(Splash, ItClosesByItselfAfterItsTime)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CSplashWnd::c_pSplashWnd);
    // Looks 750 ms before the end, a margin for a wait that overruns a little.
    QTest::qWait(CSplashWnd::kShowMs - 750);
    EXPECT_TRUE(CSplashWnd::c_pSplashWnd) << "still up before its time";
    // The 5 seconds allow for a late timer on a busy machine; a splash that never closes still
    // fails.
    ASSERT_TRUE(QTest::qWaitFor([] { return CSplashWnd::c_pSplashWnd == nullptr; }, 5000)) << "closed by its timer";
    EXPECT_TRUE(Becomes([] { return theApp.nAccessLevel; }, 1)) << "admitted by the login";
}

TEST_F(Splash, ItsTimeRunsOutUnderAStartUpMessageWhichKeepsItAndTheLoginUntilTheMessageCloses)
{
    // The backup reminder is up while the splash's timer fires (the user reads it).
    SettingsArchive settings;
    // 11 is the lowest count that brings up the backup question, and the file must be in place
    // before Start.
    settings.nBackupCount = 11;
    ASSERT_TRUE(Files::WriteAtomic("vsr.dat", WriteSettingsArchive(settings)));
    // A QPointer becomes null when its object is deleted, so it tells a deleted splash from one
    // that is merely closed, for which c_pSplashWnd is already null.
    QPointer<CSplashWnd> kept;
    prompt.Expect("Would you like to make a backup copy of the ZEL database?", Prompt::IdNo, [&] {
        kept = CSplashWnd::c_pSplashWnd;
        ASSERT_TRUE(kept);
        QTest::qWait(CSplashWnd::kShowMs + 500); // also runs deferred deletions
        EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr) << "closed by its timer";
        ASSERT_TRUE(kept) << "not deleted under the message";
        EXPECT_FALSE(kept->isVisible());
        EXPECT_EQ(theApp.nAccessLevel, 0) << "no login under the message";
    });
    // The message comes up inside this call, so the whole wait in the callback is over when Start
    // returns.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(prompt.Done());
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept.isNull(); })) << "deleted once the message closed";
    EXPECT_TRUE(Becomes([] { return theApp.nAccessLevel; }, 1)) << "admitted by the login";
}

TEST_F(Splash, TheCommandLineSwitchTurnsItOffAndTheLoginStillRuns)
{
    ASSERT_TRUE(Start(false));
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    EXPECT_EQ(theApp.nAccessLevel, 0);
    EXPECT_TRUE(Becomes([] { return theApp.nAccessLevel; }, 1)) << "admitted by the login";
}

TEST_F(Splash, TheRegionalEditionShowsTheOtherPicture)
{
    const QImage worldwide = CSplashWnd::LoadBitmap(IDB_SPLASH);
    const QImage regional = CSplashWnd::LoadBitmap(IDB_SPLASH_REGIONAL);
    EXPECT_EQ(worldwide.size(), QSize(600, 352));
    EXPECT_EQ(regional.size(), QSize(600, 352));
    EXPECT_NE(worldwide, regional);
    // An id that has no splash picture gives a null image.
    EXPECT_TRUE(CSplashWnd::LoadBitmap(128).isNull());

    // The file has to exist before Start, as the picture is checked on the splash that Start puts
    // up.
    WriteText("japan.ver", "");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CSplashWnd::c_pSplashWnd);
    EXPECT_EQ(CSplashWnd::c_pSplashWnd->Bitmap(), regional);
}

TEST_F(Splash, StartUpOffersABackupAfterTheEleventhSessionAndWarnsOfTooMuchEcgData)
{
    struct Row {
        DWORD sessions;
        int answer;
        uintmax_t ecgBytes;
        bool warned;
    };
    // The rows lie on both sides of two limits: 11 sessions bring the backup question and 10 do
    // not; 500000001 bytes bring the warning and 500000000 do not.
    const Row rows[] = {
        { 11, Prompt::IdNo, 500000001, true },
        { 11, Prompt::IdYes, 500000000, false },
        { 10, Prompt::IdNo, 0, false },
    };
    for (const Row& r : rows) {
        SettingsArchive settings;
        settings.nBackupCount = r.sessions;
        ASSERT_TRUE(Files::WriteAtomic("vsr.dat", WriteSettingsArchive(settings)));
        // remove() does not throw when the file is missing, so the first row needs no special
        // case.
        std::filesystem::remove("zelecg.mdb");
        if (r.ecgBytes) {
            WriteText("zelecg.mdb", "");
            // Sets the length without writing any data, so half a gigabyte costs little time.
            std::filesystem::resize_file("zelecg.mdb", r.ecgBytes);
        }
        if (r.sessions > 10) {
            prompt.Expect("Would you like to make a backup copy of the ZEL database?", r.answer);
            // Yes leads on to a second question, answered No, so the row goes no further into the
            // backup.
            if (r.answer == Prompt::IdYes)
                prompt.Expect("Are you sure you want to backup database?", Prompt::IdNo); // the backup command
        }
        if (r.warned)
            prompt.Expect("Too much ECG/PPG data collected in the database.");
        ASSERT_TRUE(Start(false));
        EXPECT_TRUE(prompt.Done()) << r.sessions << " " << r.ecgBytes;
        // A count of 11 goes back to 0 after either answer, while 10 stays 10.
        EXPECT_EQ(theApp.nBackupCount, r.sessions > 10 ? 0u : r.sessions) << "No resets the count all the same";
        EXPECT_EQ(theApp.dwDbSize, static_cast<DWORD>(Files::Size("zel.mdb")));
        // Each row is a full start and exit. The objects are made anew for the next row, and after
        // the last one for the fixture's destructor.
        theApp.ExitInstance();
        DestroyAppObjects();
        CreateAppObjects();
    }
    std::filesystem::remove("zelecg.mdb");
}
