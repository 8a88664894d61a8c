// Files put in place together: a swap or its undoing cut off before any of its file
// steps is carried through from its plan (old files all back, or new files all in); a
// plan another run still holds is left to it, and one that names files a swap would not
// make is not carried out.
#include "exchange/FileSwap.h"

#include "ExchangeSupport.h"
#include "platform/Files.h"
#include "platform/WorkNames.h"
#include "support/KillRuns.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ExchangeTest;

namespace {

class FileSwapTest : public ::testing::Test {
protected:
    // Two old files and their replacements.
    void Fill()
    {
        for (const std::string& name : Entries(dir.Path()))
            std::remove(dir.File(name).c_str());
        for (const char* f : { "a", "b" }) {
            WriteText(dir.File(f), std::string("old ") + f);
            WriteText(dir.File(std::string(f) + ".new-000000"), std::string("new ") + f);
        }
    }
    void AddBoth(CFileSwap& swap)
    {
        swap.Add(dir.File("a"), dir.File("a.new-000000"));
        swap.Add(dir.File("b"), dir.File("b.new-000000"));
    }
    // "old" or "new" when both files are, else what they are.
    std::string Both()
    {
        const std::string a = ReadText(dir.File("a")), b = ReadText(dir.File("b"));
        if (a == "old a" && b == "old b")
            return "old";
        if (a == "new a" && b == "new b")
            return "new";
        return a + " / " + b;
    }

    TempFolder dir;
    const std::string plan = dir.File("test.plan");
};

// Runs `work` in a child killed before its `step`-th file step; false when it got through.
bool CutOff(int step, const std::function<void()>& work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        KillRuns::KillBeforeStep(step);
        work();
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFSIGNALED(status);
}

} // namespace

TEST_F(FileSwapTest, ASwapOrItsUndoingCutOffAnywhereIsCarriedThroughFromItsPlan)
{
    struct Job {
        const char* what;
        bool undo;
    };
    for (const Job job : { Job { "putting in", false }, Job { "taking back", true } }) {
        SCOPED_TRACE(job.what);
        int cut = 0;
        for (int step = 1; step < 50; ++step) {
            Fill();
            const bool killed = CutOff(step, [&] {
                CFileSwap swap(plan);
                AddBoth(swap);
                std::string why;
                if (!swap.Put(why))
                    _exit(2);
                if (job.undo)
                    swap.Undo();
                else
                    swap.Finish();
            });
            if (!killed)
                break;
            ++cut;
            const bool planned = Files::Size(plan) >= 0;
            std::string why;
            const CFileSwap::Recovered r = CFileSwap::Recover(plan, why);
            EXPECT_EQ(r == CFileSwap::Recovered::None, !planned) << step;
            const std::string both = Both();
            EXPECT_TRUE(both == "old" || both == "new") << step << ": " << both;
            if (r == CFileSwap::Recovered::Undone) {
                EXPECT_EQ(both, "old") << step;
            }
            if (r == CFileSwap::Recovered::Finished) {
                EXPECT_EQ(both, "new") << step;
            }
            // Left beside them: the replacements when nothing began, else at most what the
            // program's start sweeps (the plan's temporary, old files once the plan went).
            for (const std::string& name : Entries(dir.Path())) {
                const bool replacement = name.find(".new-") != std::string::npos;
                const bool swept = WorkNames::IsBeside(name, "test.plan", "tmp")
                    || ((WorkNames::IsBeside(name, "a", "old") || WorkNames::IsBeside(name, "b", "old"))
                        && r == CFileSwap::Recovered::None);
                EXPECT_TRUE(name == "a" || name == "b" || (replacement && both == "old" && !planned) || swept)
                    << step << ": " << name;
            }
        }
        EXPECT_GT(cut, 4) << "every step was tried";
    }
}

TEST_F(FileSwapTest, APlanHeldByARunAtWorkOrNamingOtherFilesIsLeftAlone)
{
    Fill();
    {
        CFileSwap swap(plan);
        AddBoth(swap);
        std::string why;
        ASSERT_TRUE(swap.Put(why)) << why;
        EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Busy);
        EXPECT_EQ(Both(), "new");
        swap.Undo();
    }
    EXPECT_EQ(Both(), "old");
    EXPECT_EQ(Files::Size(plan), -1);

    // Plans a swap would not write: nothing is renamed, and the plan stays to be seen.
    const std::string a = dir.File("a"), b = dir.File("b");
    const std::string elsewhere = dir.File("sub/a.new-000000");
    struct Case {
        const char* what;
        std::string fields;
    };
    const Case cases[] = {
        { "not a plan", "hello" },
        { "a replacement in another folder",
            std::string("ZELSWAP\0F\0", 10) + a + '\0' + elsewhere + '\0' + a + ".old-123456" + '\0' + "1" + '\0' },
        { "an aside of another name",
            std::string("ZELSWAP\0F\0", 10) + a + '\0' + a + ".new-000000" + '\0' + b + '\0' + "1" + '\0' },
        { "a relative target",
            std::string("ZELSWAP\0B\0", 10) + "a" + '\0' + "" + '\0' + "a.old-123456" + '\0' + "1" + '\0' },
    };
    for (const Case& c : cases) {
        WriteText(plan, c.fields);
        std::string why;
        EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Failed) << c.what;
        EXPECT_NE(why.find("is not a plan of this program"), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(Both(), "old") << c.what;
        EXPECT_EQ(ReadText(plan), c.fields) << c.what;
    }
}
