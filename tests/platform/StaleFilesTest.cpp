// Temporaries left by a run cut off: which names count, and that only plain files of ours,
// quiet for a while and open in no process, go.
#include "platform/StaleFiles.h"

#include "support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A process of its own that holds `path` open until the object goes.
class Holder {
public:
    explicit Holder(const std::string& path)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid = fork();
        if (pid == 0) {
            const int fd = open(path.c_str(), O_RDONLY);
            const char ready = fd >= 0 ? 'y' : 'n';
            (void)!write(fds[1], &ready, 1);
            pause();
            _exit(0);
        }
        close(fds[1]);
        char ready = 0;
        EXPECT_EQ(read(fds[0], &ready, 1), 1);
        EXPECT_EQ(ready, 'y');
        close(fds[0]);
    }
    ~Holder()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    pid_t pid = 0;
};

} // namespace

TEST(StaleFiles, AUniqueNameIsAStemAndSixLettersOrDigits)
{
    struct Case {
        const char* name;
        bool unique;
        const char* stem;
    };
    const Case cases[] = {
        { "zel-export-aB3xYz", true, "zel-export-" },
        { "visit.exp.tmp-000000", true, "visit.exp.tmp-" },
        { "zelarc-123456", true, "zelarc-" },
        { "zel-export-aB3xY", false, "" }, // five after the dash
        { "zel-export-aB3-Yz", false, "" },
        { "abcdef", false, "" },
        { "exp.$$$.Q1w2E3", true, "exp.$$$." },
    };
    for (const Case& c : cases) {
        std::string stem;
        EXPECT_EQ(StaleFiles::SplitUniqueName(c.name, stem), c.unique) << c.name;
        if (c.unique) {
            EXPECT_EQ(stem, c.stem) << c.name;
        }
    }
}

TEST(StaleFiles, OnlyQuietPlainFilesOfOursThatNoProcessHoldsGo)
{
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0700), 0);
    const auto ours = [](const std::string& name) {
        std::string stem;
        return StaleFiles::SplitUniqueName(name, stem) && (stem == "zel-export-" || stem == "visit.exp.tmp-");
    };
    struct Case {
        const char* name;
        bool goes;
    };
    const Case cases[] = {
        { "zel-export-aaaaaa", true }, { "visit.exp.tmp-bbbbbb", true },
        { "zel-export-fresh1", false },   // changed just now: still in use
        { "zel-export-held01", false },   // open in this process
        { "zel-export-held02", false },   // open in another process
        { "zel-export-link01", false },   // a link, whatever it points to
        { "zel-export-dir001", false },   // a folder
        { "zel-import-cccccc", false },   // a stem that is not ours
        { "zel-export-ddddd", false },    // five letters
        { "notes.txt.tmp-eeeeee", false } // another program's temporary
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        const std::string name = c.name;
        if (name == "zel-export-link01") {
            WriteText(dir.File("elsewhere/target"), "kept");
            ASSERT_EQ(symlink(dir.File("elsewhere/target").c_str(), path.c_str()), 0);
            MakeOlder(dir.File("elsewhere/target"));
        } else if (name == "zel-export-dir001") {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        } else {
            WriteText(path, "work");
        }
        if (name != "zel-export-fresh1")
            MakeOlder(path);
    }
    const int heldHere = open(dir.File("zel-export-held01").c_str(), O_RDONLY);
    ASSERT_GE(heldHere, 0);
    EXPECT_TRUE(StaleFiles::HeldOpen(dir.File("zel-export-held01")));
    EXPECT_FALSE(StaleFiles::HeldOpen(dir.File("zel-export-aaaaaa")));
    std::vector<std::string> removed;
    {
        Holder other(dir.File("zel-export-held02"));
        EXPECT_TRUE(StaleFiles::HeldOpen(dir.File("zel-export-held02")));
        removed = StaleFiles::Remove(dir.Path(), ours);
    }
    close(heldHere);
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
        (std::set<std::string> { "zel-export-aaaaaa", "visit.exp.tmp-bbbbbb" }));
    for (const Case& c : cases)
        EXPECT_EQ(Exists(dir.File(c.name)), !c.goes) << c.name;
    EXPECT_TRUE(Exists(dir.File("elsewhere/target")));

    // Let go of, the held ones go at the next start.
    removed = StaleFiles::Remove(dir.Path(), ours);
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
        (std::set<std::string> { "zel-export-held01", "zel-export-held02" }));
}
