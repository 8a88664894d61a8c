// The program started in-process the way a user starts it: no command-line switch, the
// splash, the start-up reminders and the login as they come, answered through the prompt
// seam; then closed from its window. In an empty folder (twice), on damaged settings
// files and in a folder that cannot be written.
#include "LoginSupport.h"
#include "OneProtocol.h"
#include "app/AppState.h"
#include "context/Config.h"
#include "app/MainFrame.h"
#include "app/dialogs/Password.h"
#include "context/SettingsArchive.h"
#include "app/SplashWnd.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/GraphAdjust.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kNoProtocol = "Please create at least one protocol to run session.";
constexpr const char* kDamagedConfig = "The settings file ZEL.CFG was damaged.";

Bytes Noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes b(size);
    for (uint8_t& byte : b)
        byte = static_cast<uint8_t>(random());
    return b;
}

// One run of the program in the working folder.
class UserRun {
public:
    UserRun()
    {
        StartedAppState();
        CreateAppObjects();
        theApp.Password->nIterations = kTestIterations;
    }
    ~UserRun()
    {
        if (!bClosed) {
            theApp.ExitInstance();
            DestroyAppObjects();
        }
        StartedAppState();
    }
    UserRun(const UserRun&) = delete;
    UserRun& operator=(const UserRun&) = delete;

    // InitInstance with the command line a user has: the program's name only.
    bool Start()
    {
        static char name[] = "zel";
        char* argv[] = { name, nullptr };
        return theApp.InitInstance(1, argv) != FALSE;
    }
    // The splash gone (by its time, or by the click of an impatient user), the login
    // through, the main window up.
    static bool Ready()
    {
        return QTest::qWaitFor(
                   [] { return !CSplashWnd::c_pSplashWnd && theApp.nAccessLevel != 0; }, CSplashWnd::kShowMs + 3000)
            && theApp.m_pMainWnd && theApp.m_pMainWnd->isVisible();
    }
    // The user closes the main window; the program runs to its end.
    void Close()
    {
        theApp.m_pMainWnd->close();
        QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
        QApplication::exec();
        theApp.ExitInstance();
        DestroyAppObjects();
        bClosed = true;
    }

private:
    static void StartedAppState()
    {
        theApp.nAccessLevel = 0;
        theApp.bExiting = 0;
        theApp.bAskPassword = 0;
        theApp.nToolbarId = 0;
        theApp.bClientSelected = theApp.bProtocolSelected = 0;
        theApp.nClientRecID = theApp.nProtocolRecID = 0;
        theApp.bClientReadTried = theApp.bProtocolReadTried = 0;
        theApp.curClient = {};
        theApp.curProtocol = {};
    }
    bool bClosed = false;
};

// The working folder cannot be written while this lives, for root too: the folder and its
// files are the user's own (readable by their owner only) in a folder the user may not
// write.
class ReadOnlyFolder {
public:
    ReadOnlyFolder() { EXPECT_EQ(chmod(Files::WorkingFolder().c_str(), 0555), 0); }
    ~ReadOnlyFolder() { chmod(Files::WorkingFolder().c_str(), 0700); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    AsNobody nobody { Files::WorkingFolder() };
};

} // namespace

TEST(FirstStart, AnEmptyFolderTwiceWithTheReminderUpWhileTheSplashRunsOut)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    for (int run = 1; run <= 2; ++run) {
        UserRun program;
        // The user reads the reminder while the splash's time runs out behind it.
        prompt.Expect(kNoProtocol, Prompt::IdOk, [] { QTest::qWait(CSplashWnd::kShowMs + 250); });
        ASSERT_TRUE(program.Start()) << run;
        EXPECT_TRUE(prompt.Done()) << run;
        ASSERT_TRUE(UserRun::Ready()) << run;
        EXPECT_EQ(theApp.nAccessLevel, 1);
        EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);
        program.Close();
        EXPECT_EQ(Files::Size("ZEL.CFG"), 716) << run;
        EXPECT_EQ(Files::Size("ZEL.ADJ"), 6680) << run;
        EXPECT_EQ(Files::Size("ZEL.ADP"), 376) << run;
        EXPECT_TRUE(Files::Exists("vsr.dat")) << run;
        EXPECT_FALSE(Files::Exists("ZEL.CFG.bad")) << run;
    }
}

TEST(FirstStart, DamagedSettingsFilesNeverStopTheStartNorAskForAPasswordNobodySet)
{
    Bytes asking = CConfig().Block(); // a sound block that asks for the password
    BlockWriter(asking).PutI32(704, 1);
    Bytes flagOfTwo = CConfig().Block();
    BlockWriter(flagOfTwo).PutI32(704, 2);
    Bytes unterminated = CConfig().Block();
    std::fill(unterminated.begin() + 120, unterminated.begin() + 380, 'n');
    Bytes cutShort = asking;
    cutShort.resize(715);

    struct Case {
        const char* what;
        const char* file;
        Bytes data;
        const char* notice; // the one message start-up shows, if any
        bool keptAside;     // as ZEL.CFG.bad
        bool asksPassword;  // a sound ZEL.CFG asks for it
    };
    const Case cases[] = {
        { "ZEL.CFG of random bytes", "ZEL.CFG", Noise(716, 1), kDamagedConfig, true, false },
        { "ZEL.CFG with a flag of 2", "ZEL.CFG", flagOfTwo, kDamagedConfig, true, false },
        { "ZEL.CFG with a file name without its NUL", "ZEL.CFG", unterminated, kDamagedConfig, true, false },
        { "ZEL.CFG cut short", "ZEL.CFG", cutShort, nullptr, false, false },
        { "vsr.dat of random bytes", "vsr.dat", Noise(64, 2), "Unexpected file format.", false, false },
        { "ZEL.ADJ of random bytes", "ZEL.ADJ", Noise(6680, 3), nullptr, false, false },
        { "ZEL.ADJ cut short", "ZEL.ADJ", Noise(5207, 4), nullptr, false, false },
        { "ZEL.ADP of random bytes", "ZEL.ADP", Noise(376, 5), nullptr, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        ScriptedPrompt prompt;
        StoreOneProtocol();
        if (c.asksPassword) {
            ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", asking));
        }
        ASSERT_TRUE(Files::WriteAtomic(c.file, c.data));
        UserRun program;
        if (c.notice)
            prompt.Expect(c.notice);
        ASSERT_TRUE(program.Start());
        EXPECT_TRUE(prompt.Done());
        if (c.asksPassword) {
            // No password can be read from the store: the login asks for a new one, twice.
            prompt.ExpectDialog(197, Answer("Fresh start", "Fresh start"));
            prompt.Expect("User's access granted.");
        }
        QTest::mouseClick(theApp.m_pMainWnd, Qt::LeftButton); // closes the splash
        ASSERT_TRUE(UserRun::Ready());
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(theApp.nAccessLevel, 1);
        EXPECT_EQ(theApp.bAskPassword, c.asksPassword ? 1 : 0);
        program.Close();

        Bytes kept;
        EXPECT_EQ(Files::Read("ZEL.CFG.bad", kept) && kept == c.data, c.keptAside);
        Bytes cfg;
        ASSERT_TRUE(Files::Read("ZEL.CFG", cfg));
        ASSERT_EQ(cfg.size(), 716u);
        EXPECT_EQ(BlockReader(cfg).I32(704), c.asksPassword ? 1 : 0) << "the block written at the exit";
    }
}

TEST(FirstStart, AFifoOrLinksAtTheFixedNamesNeitherHoldTheStartNorRedirectAWrite)
{
    TempFolder dir;
    StoreOneProtocol();
    // ZEL.CFG a FIFO, every other file of a fixed name a link to a file of the user's.
    const char* const linked[] = { "ZEL.ADJ", "ZEL.ADP", "ZEL.ART", "vsr.dat", "Debug.log", "DebugText.log" };
    for (const char* name : linked) {
        WriteText(dir.File(std::string("own ") + name), "the user's own file\n");
        std::remove(name); // the logs of the protocol's storing
        ASSERT_EQ(symlink(dir.File(std::string("own ") + name).c_str(), name), 0);
    }
    {
        UnblockingFifo fifo(dir.File("ZEL.CFG"));
        ScriptedPrompt prompt;
        UserRun program;
        prompt.Expect(std::string(kDamagedConfig, std::strlen(kDamagedConfig) - 1) + ": it is a FIFO (named pipe)");
        prompt.Expect("Unexpected file format.");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(program.Start());
        EXPECT_FALSE(fifo.Blocked());
        ASSERT_TRUE(UserRun::Ready());
        EXPECT_TRUE(prompt.Done());
        program.Close();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("zel: Debug.log is not written: it is a symbolic link"), std::string::npos) << said;
        EXPECT_EQ(Files::KindOf("ZEL.CFG.bad"), Files::Kind::Fifo) << "kept aside";
    }
    for (const char* name : linked)
        EXPECT_EQ(ReadText(dir.File(std::string("own ") + name)), "the user's own file\n") << name;
    // The settings written at the end are files in the links' place; the logs stay refused.
    for (const char* name : { "ZEL.CFG", "ZEL.ADJ", "ZEL.ADP", "vsr.dat" })
        EXPECT_EQ(Files::KindOf(name), Files::Kind::Regular) << name;
    for (const char* name : { "Debug.log", "DebugText.log" })
        EXPECT_EQ(Files::KindOf(name), Files::Kind::Link) << name;
    struct stat st { };
    for (const char* name : { "ZEL.ADP", "zel.mdb" }) {
        ASSERT_EQ(stat(name, &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST(FirstStart, AFolderThatCannotBeWrittenLosesChangesOnlyWithAWord)
{
    TempFolder dir;
    StoreOneProtocol();
    {
        ScriptedPrompt prompt;
        UserRun program;
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(UserRun::Ready());
        program.Close();
    }
    ReadOnlyFolder readOnly;
    // Said at the start, before anything is typed.
    const std::string notice = "Nothing can be saved in the working folder " + dir.Path() + ": it cannot be written.";
    {
        // Nothing changed: nothing is lost, nothing more is said.
        ScriptedPrompt prompt;
        prompt.Expect(notice, Prompt::IdOk, Prompt::Exclamation);
        UserRun program;
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(UserRun::Ready());
        program.Close();
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(prompt.Shown().size(), 1u);
    }
    {
        // The user changes a colour, the Ln display, a default scale and the password.
        ScriptedPrompt prompt;
        prompt.Expect(notice, Prompt::IdOk, Prompt::Exclamation);
        UserRun program;
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(UserRun::Ready());
        theApp.clrPlot = 0x00336699;
        theApp.bShowLn = 0;
        theApp.GraphAdjust->Saved.aRecords[GraphHrTrend].nXSpan = 240;
        ASSERT_TRUE(theApp.Password->SetPassword("Willow"));
        prompt.Expect("could not be saved in the folder " + dir.Path());
        program.Close();
        EXPECT_TRUE(prompt.Done());
        ASSERT_EQ(prompt.Shown().size(), 2u) << "said once";
        const std::string& text = prompt.Shown().back();
        for (const char* file : { "ZEL.CFG: ", "vsr.dat: ", "ZEL.ADJ: ", "ZEL.ADP: " })
            EXPECT_NE(text.find(file), std::string::npos) << file << " in: " << text;
        EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
    }
    Bytes cfg;
    ASSERT_TRUE(Files::Read("ZEL.CFG", cfg));
    EXPECT_EQ(BlockReader(cfg).U32(0), 0xFFFFFFu) << "the old file stays";
}
