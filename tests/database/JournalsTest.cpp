// What a killed write leaves beside the two databases, put right at the next start: hot
// journals rolled back, journals with nothing to roll back and orphaned super-journals
// removed; what a live connection is writing, and other programs' files, stay.
#include "database/Journals.h"

#include "CheckFixtures.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CheckFixtures;

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class JournalsTest : public ::testing::Test {
protected:
    JournalsTest()
    {
        MakeCurrent(main);
        Exec(main, "INSERT INTO \"Client\" (\"LastName\") VALUES ('Kept')");
        Exec(ecg, "CREATE TABLE \"ECG\" (\"ECGID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"x\" BLOB)");
    }

    TempFolder dir;
    const std::string main = dir.File("zel.mdb");
    const std::string ecg = dir.File("zelecg.mdb");
    const std::string super = dir.File("zel.mdb-mj0A1B2C9D3");
};

} // namespace

TEST_F(JournalsTest, JournalsLeftByAKillGoAndTheDatabasesKeepTheirCommittedRows)
{
    // Cut off in the middle of a write: a hot journal.
    const pid_t pid = fork();
    if (pid == 0) {
        CSqlDatabase db;
        if (db.Open(main, false) && db.Exec("PRAGMA cache_size = 1") && db.Exec("BEGIN")) {
            for (int i = 0; i < 2000; ++i)
                db.Exec("INSERT INTO \"Client\" (\"LastName\") VALUES ('Cut off, with a long name to fill pages')");
            raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(Exists(main + "-journal"));
    // An empty journal and one whose header never got written: nothing to roll back.
    WriteText(ecg + "-journal", "");
    const std::string orphan = dir.File("zelecg.mdb-mjFFFFFF900");
    WriteText(orphan, "zel.mdb-journal");
    WriteText(super, std::string(512, '\0'));

    Journals::Tidy({ main, ecg });
    for (const std::string& left : { main + "-journal", ecg + "-journal", super, orphan })
        EXPECT_FALSE(Exists(left)) << left;
    EXPECT_EQ(Query(main, "SELECT count(*) FROM \"Client\""), "1");
    EXPECT_EQ(Query(main, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query(ecg, "PRAGMA integrity_check"), "ok");

    const std::string zeroed = main + "-journal";
    WriteText(zeroed, std::string(1024, '\0'));
    Journals::Tidy({ main, ecg });
    EXPECT_FALSE(Exists(zeroed));
}

TEST_F(JournalsTest, AWriteInProgressAndOtherProgramsFilesAreLeftAlone)
{
    CSqlDatabase writer;
    ASSERT_TRUE(writer.Open(main, false));
    ASSERT_TRUE(writer.Exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(writer.Exec("INSERT INTO \"Client\" (\"LastName\") VALUES ('Live')"));
    WriteText(main + "-journal.bak", "another program's");
    WriteText(dir.File("zel.mdb-mjnotes.txt"), "another program's");
    WriteText(super, "zel.mdb-journal");
    ASSERT_TRUE(Exists(main + "-journal"));

    Journals::Tidy({ main, ecg });
    EXPECT_TRUE(Exists(main + "-journal")) << "the writer's journal stays";
    EXPECT_TRUE(Exists(super)) << "a super-journal stays while a file is written";
    EXPECT_TRUE(Exists(main + "-journal.bak"));
    EXPECT_TRUE(Exists(dir.File("zel.mdb-mjnotes.txt")));
    ASSERT_TRUE(writer.Exec("COMMIT"));
    writer.Close();
    EXPECT_EQ(Query(main, "SELECT count(*) FROM \"Client\""), "2");

    // Held open by some process, a super-journal stays too.
    const int fd = open(super.c_str(), O_RDONLY);
    Journals::Tidy({ main, ecg });
    EXPECT_TRUE(Exists(super));
    close(fd);
    Journals::Tidy({ main, ecg });
    EXPECT_FALSE(Exists(super));
}
