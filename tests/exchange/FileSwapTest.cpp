// Files put in place together: a swap or its undoing cut off before any of its file
// steps is carried through from its plan (old files all back, or new files all in); a
// plan another run still holds is left to it, and one that names files a swap would not
// make is not carried out.
#include "exchange/FileSwap.h"

#include "ExchangeSupport.h"
#include "platform/Files.h"
#include "platform/WorkNames.h"
#include "support/KillRuns.h"
#include "support/SwapPlans.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
        bool oneNameOnly; // a file system without hard links: old files kept aside as copies
    };
    for (const Job job : { Job { "putting in", false, false }, Job { "taking back", true, false },
             Job { "putting in where files take one name", false, true },
             Job { "taking back where files take one name", true, true } }) {
        SCOPED_TRACE(job.what);
        int cut = 0;
        for (int step = 1; step < 60; ++step) {
            Fill();
            const bool killed = CutOff(step, [&] {
                std::unique_ptr<KillRuns::ScopedNoHardLinks> noLinks;
                if (job.oneNameOnly)
                    noLinks = std::make_unique<KillRuns::ScopedNoHardLinks>();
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
                        && r == CFileSwap::Recovered::None)
                    // the temporary of a copy kept aside, cut off before the plan
                    || (job.oneNameOnly && WorkNames::IsWorkName(name) && r == CFileSwap::Recovered::None);
                EXPECT_TRUE(name == "a" || name == "b" || (replacement && both == "old" && !planned) || swept)
                    << step << ": " << name;
            }
        }
        EXPECT_GT(cut, 4) << "every step was tried";
    }
}

// A FAT or exFAT stick gives a file one name only: the old files are kept aside as copies
// (with their permissions), and a file new in its folder goes without a second name.
TEST_F(FileSwapTest, WhereAFileTakesOneNameOnlyTheSwapAndItsUndoingGoThroughAllTheSame)
{
    KillRuns::ScopedNoHardLinks noLinks;
    for (const bool undo : { false, true }) {
        SCOPED_TRACE(undo ? "taken back" : "put in");
        Fill();
        chmod(dir.File("a").c_str(), 0644);
        WriteText(dir.File("c.new-000000"), "new c");
        CFileSwap swap(plan);
        AddBoth(swap);
        swap.Add(dir.File("c"), dir.File("c.new-000000"));
        std::string why;
        ASSERT_TRUE(swap.Put(why)) << why;
        if (undo)
            swap.Undo();
        else
            swap.Finish();
        EXPECT_EQ(Both(), undo ? "old" : "new");
        EXPECT_EQ(Files::Size(dir.File("c")) >= 0, !undo);
        struct stat st {};
        ASSERT_EQ(stat(dir.File("a").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        // Nothing beside them: no copy kept aside, no replacement, no plan.
        for (const std::string& name : Entries(dir.Path()))
            EXPECT_TRUE(name == "a" || name == "b" || name == "c") << name;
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

    // Plans a swap would not write (as anyone who may write the plan's folder can plant
    // them): nothing is renamed or removed, the plan stays to be seen, and what it names is
    // said.
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    const std::string a = dir.File("a"), b = dir.File("b");
    const std::string victim = dir.File("sub/victim"), kept = dir.File("sub/kept");
    WriteText(victim, "the user's own file");
    WriteText(kept, "another of the user's files");
    WriteText(dir.File("sub/victim.new-000000"), "the planter's file");
    WriteText(dir.File("sub/.zel~victim.tmp-AbCdEf"), "the planter's file");
    // The victim kept aside as a swap keeps it before it writes its plan.
    ASSERT_EQ(link(victim.c_str(), dir.File("sub/.zel~victim.old-123456").c_str()), 0);
    // New files that are another file of the user's.
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(symlink(kept.c_str(), dir.File("sub/.zel~victim.tmp-LiNkEd").c_str()), 0);
    ASSERT_EQ(link(kept.c_str(), dir.File("sub/.zel~victim.tmp-HaRdLk").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("sub/.zel~kept.old-FiFoFo").c_str(), 0600), 0);
    const auto planOf = SwapPlans::Unrecorded;
    struct Case {
        const char* what;
        std::string fields;
        std::string said;
    };
    const Case cases[] = {
        { "not a plan", "hello", "is not a plan of this program" },
        { "a relative target", planOf('B', { { "a", "", "a.old-123456", "1" } }), "is not a plan of this program" },
        { "a replacement in another folder",
            planOf('F', { { a, dir.File("sub/.zel~a.tmp-AbCdEf"), dir.File(".zel~a.old-123456"), "1" } }),
            "names " + dir.File("sub/.zel~a.tmp-AbCdEf") + " to go in place of " + a },
        { "an aside of another name", planOf('F', { { a, dir.File("a.new-000000"), b, "1" } }),
            "names " + b + " as the place of the old " + a },
        { "the earlier versions' names in another folder",
            planOf('F', { { victim, dir.File("sub/victim.new-000000"), victim + ".old-123456", "1" } }),
            "names " + dir.File("sub/victim.new-000000") + " to go in place of " + victim },
        { "a removal in another folder that no swap of this program began",
            planOf('F', { { kept, "", dir.File("sub/.zel~kept.old-123456"), "1" } }),
            "names " + kept + " to be removed, but nothing beside it shows that this program put it there" },
        { "an undoing that would remove a file it did not put there",
            planOf('B', { { kept, dir.File("sub/.zel~kept.tmp-gone00"), dir.File("sub/.zel~kept.old-123456"), "0" } }),
            "names " + kept + " to be removed" },
        { "a replacement of a file that is not the one kept aside",
            planOf('F', { { victim, dir.File("sub/.zel~victim.tmp-AbCdEf"), dir.File("sub/.zel~victim.old-999999"), "1" } }),
            "names " + victim + " to be replaced, but it is not the file this program kept aside" },
        { "a replacement that is a link to a file elsewhere",
            planOf('F', { { victim, dir.File("sub/.zel~victim.tmp-LiNkEd"), dir.File("sub/.zel~victim.old-123456"), "1" } }),
            "names " + dir.File("sub/.zel~victim.tmp-LiNkEd") + ", which is a symbolic link, not a file" },
        { "a replacement that is a second name of a file elsewhere",
            planOf('F', { { victim, dir.File("sub/.zel~victim.tmp-HaRdLk"), dir.File("sub/.zel~victim.old-123456"), "1" } }),
            "names " + dir.File("sub/.zel~victim.tmp-HaRdLk") + " to go in place of " + victim
                + ", but it is not the file this program made beside it" },
        { "an aside that is a FIFO",
            planOf('F', { { kept, dir.File("sub/.zel~kept.tmp-AbCdEf"), dir.File("sub/.zel~kept.old-FiFoFo"), "1" } }),
            "names " + dir.File("sub/.zel~kept.old-FiFoFo") + ", which is a FIFO (named pipe), not a file" },
        { "a sound step beside a refused one",
            planOf('F', { { victim, dir.File("sub/.zel~victim.tmp-AbCdEf"), dir.File("sub/.zel~victim.old-123456"), "1" },
                { kept, "", dir.File("sub/.zel~kept.old-654321"), "1" } }),
            "names " + kept + " to be removed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(plan, c.fields);
        std::string why;
        EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Failed);
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        if (c.said.rfind("names ", 0) == 0) {
            EXPECT_NE(why.find("Nothing has been renamed or removed."), std::string::npos) << why;
        }
        EXPECT_EQ(Both(), "old");
        EXPECT_EQ(ReadText(victim), "the user's own file");
        EXPECT_EQ(ReadText(kept), "another of the user's files");
        struct stat st { };
        ASSERT_EQ(lstat(kept.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(ReadText(plan), c.fields);
    }

    // What its owner does not allow is refused as well, with its words.
    WriteText(plan, planOf('F', { { victim, dir.File("sub/.zel~victim.tmp-AbCdEf"), dir.File("sub/.zel~victim.old-123456"), "1" } }));
    std::string why;
    const auto onlyHere = [&](const std::vector<CFileSwap::Entry>& entries, bool) {
        for (const CFileSwap::Entry& e : entries)
            if (Files::FolderOf(e.target) != dir.Path())
                return "names " + e.target + ", which is not one of the files here";
        return std::string();
    };
    EXPECT_EQ(CFileSwap::Recover(plan, why, onlyHere), CFileSwap::Recovered::Failed);
    EXPECT_NE(why.find("names " + victim + ", which is not one of the files here"), std::string::npos) << why;
    EXPECT_EQ(ReadText(victim), "the user's own file");
    // Allowed, the same plan is carried out: its shapes are the ones Put writes, and the
    // file it replaces is the one kept aside.
    EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Finished) << why;
    EXPECT_EQ(ReadText(victim), "the planter's file");
    EXPECT_EQ(Files::Size(plan), -1);
}

// A plan is carried out only where no one but this user can have written it: the plan and
// its folder belong to this user and neither may be written by group or others. On FAT,
// which records no owner (every file shows those the mount gives), they count as the
// user's own.
TEST_F(FileSwapTest, APlanIsTakenOnlyWhenItAndItsFolderAreThisUsersAlone)
{
    const std::string a = dir.File("a"), newA = dir.File("a.new-000000"), aside = dir.File(".zel~a.old-AbCdEf");
    auto plantSound = [&] {
        Fill();
        ASSERT_EQ(link(a.c_str(), aside.c_str()), 0);
        SwapPlans::Plant(plan,
            SwapPlans::Recorded(
                'F', { { a, newA, aside, "1", SwapPlans::Record(a), SwapPlans::Record(aside), SwapPlans::Record(newA) } }));
    };
    struct Case {
        const char* what;
        const char* path; // what is changed: the plan or its folder
        uid_t owner;
        mode_t mode;
        std::string said;
    };
    const Case cases[] = {
        { "a plan of another user", "plan", 1234, 0600, plan + " belongs to another user" },
        { "a plan that others may write", "plan", 0, 0620, plan + " can be written by other users" },
        { "in a folder of another user", "folder", 1234, 0700,
            plan + " lies in " + dir.Path() + ", which belongs to another user" },
        { "in a folder that others may write", "folder", 0, 0703,
            plan + " lies in " + dir.Path() + ", which can be written by other users" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plantSound();
        const std::string path = std::string(c.path) == "plan" ? plan : dir.Path();
        ASSERT_EQ(chown(path.c_str(), getuid() + c.owner, getgid()), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string why;
        EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Failed);
        EXPECT_EQ(why, c.said + ", so it may not be this program's. Nothing has been renamed or removed.");
        ASSERT_EQ(chown(dir.Path().c_str(), getuid(), getgid()), 0);
        ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
        EXPECT_EQ(Both(), "old");
        EXPECT_EQ(ReadText(newA), "new a");
    }

    // FAT: the owner and the mode of every file are the mount's.
    KillRuns::ScopedNoOwners fat;
    plantSound();
    ASSERT_EQ(chown(plan.c_str(), getuid() + 1234, getgid()), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    std::string why;
    EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Finished) << why;
    EXPECT_EQ(ReadText(a), "new a");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
}

// The new file takes the permissions of the one it replaces, in a swap and in one carried
// on at the next start, but never a set-id bit, nor write for group or others beyond what
// the new file itself and the umask give.
TEST_F(FileSwapTest, TheNewFileTakesTheOldPermissionsWithoutSetIdBitsOrWriteForOthers)
{
    const mode_t mask = umask(022);
    const std::string a = dir.File("a"), newA = dir.File("a.new-000000"), aside = dir.File(".zel~a.old-AbCdEf");
    auto modeOf = [](const std::string& path) {
        struct stat st { };
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    struct Case {
        const char* what;
        mode_t umask, old, fresh, after;
        bool recovered;
    };
    const Case cases[] = {
        { "set-id bits and write for all", 022, 06777, 0600, 0755, false },
        { "the same, carried on at the next start", 022, 06777, 0600, 0755, true },
        { "a mode the user gave", 022, 0640, 0600, 0640, false },
        { "group write where the umask and the new file give it", 002, 0666, 0664, 0664, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        umask(c.umask);
        Fill();
        ASSERT_EQ(chmod(a.c_str(), c.old), 0);
        ASSERT_EQ(chmod(newA.c_str(), c.fresh), 0);
        std::string why;
        if (c.recovered) {
            ASSERT_EQ(link(a.c_str(), aside.c_str()), 0);
            SwapPlans::Plant(plan,
                SwapPlans::Recorded('F',
                    { { a, newA, aside, "1", SwapPlans::Record(a), SwapPlans::Record(aside), SwapPlans::Record(newA) } }));
            EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Finished) << why;
        } else {
            CFileSwap swap(plan);
            swap.Add(a, newA);
            ASSERT_TRUE(swap.Put(why)) << why;
            swap.Finish();
        }
        EXPECT_EQ(ReadText(a), "new a");
        EXPECT_EQ(modeOf(a), c.after) << std::oct << modeOf(a);
    }
    umask(mask);
}

// A plan of the versions before the record is carried out as far as what lies beside its
// targets proves it: a target is replaced while its aside is a second name of it, an
// aside goes only where it was one, and an undoing renames an aside back only over the
// file it was a second name of (or where there is none).
TEST_F(FileSwapTest, APlanWithoutItsRecordTouchesOnlyWhatItsAsidesProve)
{
    const std::string a = dir.File("a"), newA = dir.File("a.new-000000"), aside = dir.File(".zel~a.old-AbCdEf");
    const std::string unrecorded = SwapPlans::Unrecorded('F', { { a, newA, aside, "1" } });
    // Sound: the old file under both names, the new one beside it.
    Fill();
    ASSERT_EQ(link(a.c_str(), aside.c_str()), 0);
    SwapPlans::Plant(plan, unrecorded);
    std::string why;
    EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Finished) << why;
    EXPECT_EQ(ReadText(a), "new a");
    EXPECT_FALSE(Files::Exists(aside));

    // The new file in already: nothing shows the aside is the old file, and it stays.
    Fill();
    ASSERT_EQ(std::rename(newA.c_str(), a.c_str()), 0);
    WriteText(aside, "another file");
    SwapPlans::Plant(plan, unrecorded);
    EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Finished) << why;
    EXPECT_EQ(ReadText(a), "new a");
    EXPECT_EQ(ReadText(aside), "another file");

    // Undone over a file the aside is no name of: refused, as the carrying on would be.
    SwapPlans::Plant(plan, SwapPlans::Unrecorded('B', { { a, newA, aside, "1" } }));
    EXPECT_EQ(CFileSwap::Recover(plan, why), CFileSwap::Recovered::Failed);
    EXPECT_NE(why.find("names " + a + " to be replaced, but it is not the file this program kept aside"), std::string::npos)
        << why;
    EXPECT_EQ(ReadText(a), "new a");
    EXPECT_EQ(ReadText(aside), "another file");
}
