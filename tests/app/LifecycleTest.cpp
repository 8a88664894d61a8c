// Starts the real program as a user does, headless and under an X server, in an empty
// folder and in one with a stored protocol, and ends it the way the desktop does at the
// end of a session (SIGTERM).
#include "OneProtocol.h"
#include "database/FFDbase.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// An X server of the test's own (Xvfb) on the first free display, as a desktop gives the
// program a real window system: windows that take the focus, a window manager's absence.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[]
            = { "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1920x1080x24", nullptr };
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid = 0;
        close(fds[1]);
        // The server writes its display number once it listens.
        std::string number;
        char c = 0;
        while (pid != 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            name = ":" + number;
    }
    ~XServer() { Stop(); }
    // Ends the server, as a crash of the desktop or a logout that kills it does.
    void Stop()
    {
        if (pid != 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = 0;
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when no server could be started.
    const std::string& Name() const { return name; }

private:
    pid_t pid = 0;
    std::string name;
};

// Where the program shows its windows: the platform plugin and, for X, the display.
struct Display {
    std::string platform;
    std::string display;
};
const Display kHeadless { "offscreen", "" };

// Starts the program as a user does (no switch; in the sanitizer build the leak check on at
// its end) on `where`, its standard error into `errFile` when one is given, and waits until
// 10 s after its start, as long as a new user takes to read the first messages. Answers its
// process id, 0 when it could not be started.
pid_t StartAndWait(const Display& where, const char* errFile = nullptr)
{
    const std::string program = BinPath("zel");
    char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0
            && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            vars.emplace_back(*e);
    vars.push_back("QT_QPA_PLATFORM=" + where.platform);
    if (!where.display.empty())
        vars.push_back("DISPLAY=" + where.display);
    std::vector<char*> env;
    for (std::string& v : vars)
        env.push_back(v.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errFile)
        posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 0;
    // The program is up once its static objects have written ZelDebug.txt; from there
    // past the splash's 3.75 s, whose end runs the login (also while a start-up message
    // is up), and at least 10 s from the start.
    const auto up = start + std::chrono::seconds(30);
    while (!Files::Exists("ZelDebug.txt") && std::chrono::steady_clock::now() < up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_until(
        std::max(start + std::chrono::seconds(10), std::chrono::steady_clock::now() + std::chrono::milliseconds(5500)));
    return pid;
}

// The exit status once the program has ended, -2 (and the program killed) when it is still
// running a minute later.
int WaitForEnd(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs the program as StartAndWait does, then ends it with SIGTERM, as the desktop does at
// the end of a session. Answers the exit status, that of its own end when it ended (or
// crashed) by itself before.
int RunAndTerminate(const Display& where = kHeadless)
{
    const pid_t pid = StartAndWait(where);
    if (pid == 0)
        return -1;
    int early = 0;
    if (waitpid(pid, &early, WNOHANG) == pid)
        return early; // ended (or crashed) by itself
    kill(pid, SIGTERM);
    return WaitForEnd(pid);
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

TEST(Lifecycle, AFirstStartInAnEmptyFolderRunsOnWithItsMessageUpAndEndsAtTheEndOfSession)
{
    // An empty folder: start-up creates the database and stops at the real message that
    // asks for a first protocol, while the splash's time runs out behind it. The program
    // runs on; the signal closes the box and the program exits normally. The same for the
    // second start in the folder the first left, headless and under an X server.
    XServer x;
    ASSERT_FALSE(x.Name().empty()) << "Xvfb could not be started (scripts/install-deps.sh installs it)";
    for (const Display& where : { kHeadless, Display { "xcb", x.Name() } }) {
        TempFolder dir;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(where.platform + " start " + std::to_string(run));
            const int status = RunAndTerminate(where);
            ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(Files::Size("ZEL.CFG"), 716);
            EXPECT_TRUE(Files::Exists("vsr.dat"));
            EXPECT_TRUE(Files::Exists("zel.mdb"));
            EXPECT_NE(ReadText("DebugText.log").find("OnAppExit() End\n"), std::string::npos);
        }
    }
}

TEST(Lifecycle, WhenItsXServerGoesAwayTheProgramSavesItsSettingsAndEndsWithStatusOne)
{
    // The window system's code ends the process with exit(1) when the X connection breaks,
    // here while the first start's message is up and, in the second start, while the
    // program waits behind it with its database open. No crash or sanitizer report on the
    // way out, and the settings are on disk.
    TempFolder dir;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        XServer x;
        ASSERT_FALSE(x.Name().empty()) << "Xvfb could not be started (scripts/install-deps.sh installs it)";
        const std::string errFile = dir.File("stderr.txt");
        const pid_t pid = StartAndWait(Display { "xcb", x.Name() }, errFile.c_str());
        ASSERT_NE(pid, 0);
        x.Stop();
        const int status = WaitForEnd(pid);
        const std::string err = ReadText(errFile);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(err.find("The X11 connection broke"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(Files::Size("ZEL.CFG"), 716);
        EXPECT_EQ(Files::Size("ZEL.ADJ"), 6680);
        EXPECT_TRUE(Files::Exists("vsr.dat"));
        EXPECT_TRUE(Files::Exists("zel.mdb"));
    }
}
