/*
 * Drives the checkpoint log, the text log and the application's own debug file, and reads back
 * what lands on disk. The logs are opened by relative name, so each test relies on its TempFolder
 * being the working directory. theApp and the Trace facility share state that outlives a test, so
 * a test first sets the "new" flag of the log it uses: the next write then recreates the file with
 * a date line and clears the flag, and later writes append. A ManualClock makes that date line
 * predictable.
 */
#include "context/ZelApp.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

TEST(Trace, FirstCheckpointRecreatesDebugLogAndLaterOnesAppend)
{
    TempFolder dir;
    ManualClock clock(0.0);
    // Declared after the clock it points to, so it is destroyed first.
    ScopedClock use(&clock);
    WriteText("Debug.log", "old run\n");
    theApp.bDebugLogNew = 1;
    theApp.SetDebugCode(10001);
    theApp.DebugCode();
    theApp.nDebugCode = 180003; // above 65535: stored directly, written in full
    theApp.DebugCode();
    EXPECT_EQ(ReadText("Debug.log"), "01/01/1970 00:00:00\nCode 10001\nCode 180003\n");
    // SetDebugCode keeps the low 16 bits: 180003 - 131072 = 48931. That is why the larger code
    // above is assigned to the member directly.
    EXPECT_EQ(theApp.SetDebugCode(180003), 180003 & 0xFFFF);
}

TEST(Trace, TextLogAndTheFatalErrorBox)
{
    TempFolder dir;
    // 86400 seconds is one day after the epoch; the expected 02/01/1970 shows that the day is
    // written before the month.
    ManualClock clock(86400.0);
    ScopedClock use(&clock);
    theApp.bDebugTextNew = 1;
    theApp.strDebugText = "first\n";
    theApp.DebugText();
    theApp.strDebugText = "second\n";
    theApp.DebugText();
    EXPECT_EQ(ReadText("DebugText.log"), "02/01/1970 00:00:00\nfirst\nsecond\n");

    ScriptedPrompt prompt;
    prompt.Expect("Fatal Error encountered! Code = 10013", Prompt::IdOk, Prompt::NoIcon);
    // The box reports the last checkpoint stored, not the text of the exception, so the code must
    // be set before the guarded call. The second call throws nothing and must return true without
    // another box.
    theApp.SetDebugCode(10013);
    EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("device"); }));
    EXPECT_TRUE(RunGuarded([] {}));
}

// The application object's tracing members name the facility's state: a line written
// through either goes to the same log, after the same date line, and a checkpoint stored
// through one is the other's.
TEST(Trace, TheApplicationsTracingIsTheFacilitys)
{
    TempFolder dir;
    ManualClock clock(0.0);
    ScopedClock use(&clock);
    theApp.bDebugTextNew = 1;
    Trace::Text("facility\n");
    // The facility's write has used up the flag, so the application's line is appended without a
    // second date line.
    EXPECT_EQ(theApp.bDebugTextNew, 0);
    theApp.strDebugText = "application\n";
    theApp.DebugText();
    EXPECT_EQ(ReadText("DebugText.log"), "01/01/1970 00:00:00\nfacility\napplication\n");

    theApp.bDebugLogNew = 1;
    Trace::Checkpoint(180005);
    EXPECT_EQ(theApp.nDebugCode, 180005);
    // 59494 fits in 16 bits, so it passes through SetDebugCode whole.
    theApp.SetDebugCode(59494);
    EXPECT_EQ(Trace::Code(), 59494);
    theApp.DebugCode();
    EXPECT_EQ(ReadText("Debug.log"), "01/01/1970 00:00:00\nCode 180005\nCode 59494\n");
}

TEST(Trace, LogsAreSkippedWithoutWriteAccess)
{
    TempFolder dir;
    theApp.bDebugLogNew = 1;
    // Debug.log is a folder here, so it can be neither created nor appended.
    ASSERT_EQ(mkdir("Debug.log", 0755), 0);
    theApp.SetDebugCode(5);
    theApp.DebugCode();
    EXPECT_EQ(theApp.bDebugLogNew, 1); // the next call tries again
}

TEST(Trace, EditionFromTheMarkerFile)
{
    TempFolder dir;
    {
        // The edition is settled in the constructor, so each case needs an object of its own, and
        // the marker has to exist before the second one is made. An empty marker file is enough.
        auto app = std::make_unique<CZelApp>();
        EXPECT_EQ(app->nEdition, 0);
        EXPECT_EQ(ReadText("ZelDebug.txt").size(), 9u); // "%H:%M:%S\n"
    }
    WriteText("JAPAN.VER", "");
    auto app = std::make_unique<CZelApp>();
    EXPECT_EQ(app->nEdition, 2);
}

TEST(Trace, ALinkOrAFifoAtALogIsRefusedWithAWordAndItsTargetKept)
{
    struct Log {
        const char* name;
        std::function<void()> write;
    };
    // Each writer sets its "new" flag again, so every call takes the path that would recreate, and
    // so empty, the file. The third makes a new application object per call and still expects a
    // single message, so what has been said is remembered outside the object. It also expects
    // WriteDebugLine to return true when the file is refused.
    const Log logs[] = {
        { "Debug.log",
            [] {
                theApp.bDebugLogNew = 1;
                theApp.SetDebugCode(10001);
                theApp.DebugCode();
            } },
        { "DebugText.log",
            [] {
                theApp.bDebugTextNew = 1;
                theApp.strDebugText = "a line\n";
                theApp.DebugText();
            } },
        { "ZelDebug.txt", [] { EXPECT_TRUE(std::make_unique<CZelApp>()->WriteDebugLine("fit")); } },
    };
    // With a mask of 022 a file created as 0666 would end up 0644, so the 0600 expected below must
    // come from the program and not from a strict mask inherited from the shell.
    const mode_t mask = umask(022);
    for (const Log& log : logs) {
        SCOPED_TRACE(log.name);
        TempFolder dir;
        WriteText("precious", "the user's own file\n");
        ASSERT_EQ(symlink(dir.File("precious").c_str(), log.name), 0);
        testing::internal::CaptureStderr();
        log.write();
        // The second write is inside the same capture: a repeated message would make the text
        // differ.
        log.write();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadText("precious"), "the user's own file\n") << "neither emptied nor written";
        EXPECT_EQ(Files::KindOf(log.name), Files::Kind::Link);
        EXPECT_EQ(said, std::string("zel: ") + log.name + " is not written: it is a symbolic link, not a file.\n")
            << "said once";

        // A hard link: the other name's file is neither emptied nor written either.
        ASSERT_EQ(unlink(log.name), 0);
        // Removing the symbolic link left its target in place, so the same file can now get a
        // second name. The message is expected again although this log was refused before, as the
        // reason is a new one.
        ASSERT_EQ(link("precious", log.name), 0);
        testing::internal::CaptureStderr();
        log.write();
        log.write();
        EXPECT_EQ(ReadText("precious"), "the user's own file\n") << "not written through a hard link";
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("zel: ") + log.name + " is not written: it is a hard link (a file with more than one name), "
                                                "not a file of its own.\n")
            << "said once";

        ASSERT_EQ(unlink(log.name), 0);
        {
            // Opening a FIFO for writing normally waits for a reader, which would hang the program
            // at a log line. The inner scope ends the helper before the last write, which must
            // produce a regular file.
            UnblockingFifo fifo(dir.File(log.name));
            testing::internal::CaptureStderr();
            log.write();
            EXPECT_NE(testing::internal::GetCapturedStderr().find("it is a FIFO"), std::string::npos);
            EXPECT_FALSE(fifo.Blocked());
        }

        // In their place a log of the owner's alone.
        log.write();
        struct stat st { };
        ASSERT_EQ(stat(log.name, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(ReadText(log.name).empty());
    }
    umask(mask);
}
