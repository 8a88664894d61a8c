/*
 * Raises real signals and checks what they leave behind. Crashes happen in forked children, since
 * the signal ends the process that takes it; the parent waits for the child, then reads its status
 * and the files. The termination signal is raised in the test process itself, once the pipe is
 * installed.
 */
#include "platform/System.h"
#include "support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(System, CrashHandlerAppendsTheLastCheckpointAndTheProcessEnds)
{
    TempFolder dir;
    // The bare name and dir.File("Debug.log") have to be one file, so the folder must be the
    // current directory.
    WriteText("Debug.log", "01/01/2026 00:00:00\nCode 10012\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        System::InstallCrashHandler(dir.File("Debug.log"));
        System::SetCrashCheckpoint(10013);
        raise(SIGSEGV);
        // Reached only if raise returns; the normal exit then fails WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(ReadText("Debug.log"), "01/01/2026 00:00:00\nCode 10012\nFatal Error encountered! Code = 10013\n");

    // A link planted at the log, symbolic or hard, is not written through: the other
    // file keeps what it held.
    WriteText("precious", "the user's own file\n");
    for (const auto plant : { symlink, link }) {
        // Both calls fail on a name that exists.
        ASSERT_EQ(unlink("Debug.log"), 0);
        ASSERT_EQ(plant(dir.File("precious").c_str(), "Debug.log"), 0);
        const pid_t again = fork();
        ASSERT_GE(again, 0);
        if (again == 0) {
            System::InstallCrashHandler(dir.File("Debug.log"));
            raise(SIGSEGV);
            _exit(0);
        }
        ASSERT_EQ(waitpid(again, &status, 0), again);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(ReadText("precious"), "the user's own file\n");
    }
}

TEST(System, TerminationSignalsArriveOnThePipe)
{
    const int fd = System::InstallTerminationPipe();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(System::TakeTerminationSignal(), 0);
    raise(SIGTERM);
    EXPECT_EQ(System::TakeTerminationSignal(), SIGTERM);
    EXPECT_EQ(System::TakeTerminationSignal(), 0);
}
