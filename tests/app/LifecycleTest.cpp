// Starts the real program headless in an empty folder and ends it the way the desktop
// does at the end of a session (SIGTERM).
#include "OneProtocol.h"
#include "database/FFDbase.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Runs the program until it is ready, ends it with SIGTERM; returns the exit status.
int RunAndTerminate()
{
    const std::string program = BinPath("zel");
    char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    // The program is up once its main window has been shown; give it time to get
    // there (the static objects create ZelDebug.txt first), and past the splash's
    // 3.75 s, whose end runs the login (also while a start-up message is up).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Files::Exists("ZelDebug.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    int early = 0;
    if (waitpid(pid, &early, WNOHANG) == pid)
        return early; // ended (or crashed) by itself
    kill(pid, SIGTERM);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(30)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

} // namespace

TEST(Lifecycle, StartsWithOneStoredProtocolAndLeavesItsFilesAtTheNormalExit)
{
    TempFolder dir;
    StoreOneProtocol();
    const int status = RunAndTerminate();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Bytes cfg;
    ASSERT_TRUE(Files::Read("ZEL.CFG", cfg));
    ASSERT_EQ(cfg.size(), 716u);
    EXPECT_EQ(BlockReader(cfg).Text(120, 260), "nf");
    EXPECT_EQ(BlockReader(cfg).Text(424, 260), "KLF.PPG");
    EXPECT_EQ(BlockReader(cfg).U32(0), 0xFFFFFFu);
    EXPECT_TRUE(Files::Exists("vsr.dat"));
    EXPECT_EQ(Files::Size("ZEL.ADJ"), 6680);
    const std::string debugText = ReadText("DebugText.log");
    EXPECT_NE(debugText.find("CZELApp::OnAppExit()\n"), std::string::npos) << debugText;
    EXPECT_NE(debugText.find("OnAppExit() End\n"), std::string::npos) << debugText;
    EXPECT_NE(debugText.find("CFFDbase::~CFFDbase()\n"), std::string::npos) << debugText;
    EXPECT_NE(debugText.find("delete dbDVX\n"), std::string::npos) << debugText;
    const std::string zelDebug = ReadText("ZelDebug.txt");
    ASSERT_GE(zelDebug.size(), 9u);
    EXPECT_EQ(zelDebug[2], ':');
    EXPECT_EQ(zelDebug[8], '\n');

    // A changed colour and option survive the next run.
    BlockWriter(cfg).PutU32(0, 0x00336699);
    BlockWriter(cfg).PutI32(20, 0);
    ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", cfg));
    const int second = RunAndTerminate();
    ASSERT_TRUE(WIFEXITED(second)) << "status " << second;
    Bytes again;
    ASSERT_TRUE(Files::Read("ZEL.CFG", again));
    EXPECT_EQ(BlockReader(again).U32(0), 0x00336699u);
    EXPECT_EQ(BlockReader(again).I32(20), 0);

    CFFDbase db;
    db.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(db.Open());
    CProtocolRecord stored;
    EXPECT_TRUE(db.FindProtocolByName("Baseline", &stored));
}

TEST(Lifecycle, EndOfSessionWhileStartUpWaitsInAMessageBox)
{
    // An empty folder: start-up creates the database and stops at the message that asks
    // for a first protocol. The signal closes the box and the program exits normally.
    TempFolder dir;
    const int status = RunAndTerminate();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Files::Size("ZEL.CFG"), 716);
    EXPECT_TRUE(Files::Exists("vsr.dat"));
    EXPECT_TRUE(Files::Exists("zel.mdb"));
    EXPECT_NE(ReadText("DebugText.log").find("OnAppExit() End\n"), std::string::npos);
}
