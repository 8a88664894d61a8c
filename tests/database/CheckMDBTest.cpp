// The database check before the main database opens, and the upgrade of a file of an
// older layout: which files pass, what the upgrade keeps, what it refuses, and that a
// failed upgrade leaves the file as it was.
#include "database/CheckMDB.h"

#include "CheckFixtures.h"
#include "database/FFDbase.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "support/RecordingProgress.h"
#include "support/SqlFaults.h"
#include "support/TestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace CheckFixtures;

namespace {

constexpr const char* kQuestion = "An older version of the database is detected.";

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != ".." && n != "Debug.log" && n != "DebugText.log")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}

} // namespace

class CheckTest : public ::testing::Test {
protected:
    CheckTest() { db.SetPath(dir.File("zel.mdb")); }

    BOOL Check(RecordingProgress* progress = nullptr)
    {
        CCheckMDB check(db, progress);
        return check.Verify();
    }

    TempFolder dir;
    ScriptedPrompt prompt;
    CFFDbase db;
};

TEST_F(CheckTest, FilesOfTheCurrentLayoutPassWithoutAQuestion)
{
    // No file: nothing is opened or made; the facade makes the new database.
    EXPECT_TRUE(Check());
    EXPECT_TRUE(Names(dir.Path()).empty());

    // A current file with extra tables, TblData among them.
    MakeCurrent(dir.File("zel.mdb"));
    Exec(dir.File("zel.mdb"), "CREATE TABLE \"TblData\" (\"x\" INTEGER); CREATE TABLE \"Notes\" (\"y\" TEXT)");
    const Bytes before = FileOf(dir.File("zel.mdb"));
    EXPECT_TRUE(Check());
    EXPECT_EQ(FileOf(dir.File("zel.mdb")), before);

    // Lacking only Adjust: it gets the table with its relation to Client, and passes.
    Exec(dir.File("zel.mdb"), "DROP TABLE \"Adjust\"");
    CCheckMDB check(db);
    EXPECT_TRUE(check.Verify());
    EXPECT_EQ(check.Tables,
        (std::vector<std::string> { "Client", "Primary Data", "Session", "Protocol", "TblData", "Notes" }));
    EXPECT_EQ(ColumnCount(dir.File("zel.mdb"), "Adjust"), 8);
    EXPECT_EQ(Query(dir.File("zel.mdb"), "SELECT \"table\" FROM pragma_foreign_key_list('Adjust')"), "Client");
    EXPECT_TRUE(prompt.Done());
}

TEST_F(CheckTest, AnOlderLayoutIsAskedAboutOnceAndNoLeavesTheFileAsItWas)
{
    struct Case {
        const char* what;
        const char* change;
    };
    const Case cases[] = {
        { "a Client field under another name", "ALTER TABLE \"Client\" RENAME COLUMN \"Zip\" TO \"ZIP\"" },
        { "a 22nd Client field", "ALTER TABLE \"Client\" ADD COLUMN \"Extra\" TEXT" },
        { "two tables differing",
            "ALTER TABLE \"Client\" ADD COLUMN \"Extra\" TEXT; ALTER TABLE \"Session\" "
            "ADD COLUMN \"More\" TEXT" },
        { "a Primary Data field less", "ALTER TABLE \"Primary Data\" DROP COLUMN \"TMPUpdate\"" },
    };
    for (const Case& c : cases) {
        std::remove(dir.File("zel.mdb").c_str());
        MakeCurrent(dir.File("zel.mdb"));
        Exec(dir.File("zel.mdb"), c.change);
        const Bytes before = FileOf(dir.File("zel.mdb"));
        prompt.Expect(kQuestion, Prompt::IdNo);
        EXPECT_FALSE(Check()) << c.what;
        EXPECT_TRUE(prompt.Done()) << c.what << ": one question";
        EXPECT_EQ(FileOf(dir.File("zel.mdb")), before) << c.what;
        EXPECT_EQ(Names(dir.Path()), std::set<std::string> { "zel.mdb" }) << c.what;
    }
}

TEST_F(CheckTest, TheUpgradeKeepsEveryRowAndItsKeyAndTheOldFileUnderTheNextFreeName)
{
    MakeOld(dir.File("zel.mdb"), 3);
    ASSERT_EQ(chmod(dir.File("zel.mdb").c_str(), 0640), 0);
    const Bytes old = FileOf(dir.File("zel.mdb"));
    WriteText(dir.File("zelold.mdb"), "an older backup");
    WriteText(dir.File("zelold01.mdb"), "another");
    // The third client's block holds a marital code of 7 and texts over 19 characters.
    prompt.Expect(kQuestion, Prompt::IdYes);
    RecordingProgress progress;
    ASSERT_TRUE(Check(&progress));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(FileOf(dir.File("zelold02.mdb")), old);
    EXPECT_EQ(ReadText(dir.File("zelold.mdb")), "an older backup");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string> { "zel.mdb", "zelold.mdb", "zelold01.mdb", "zelold02.mdb" }));
    // The progress: one step per table of the old file, the copied tables named.
    EXPECT_EQ(progress.ranges, std::vector<int> { 5 });
    EXPECT_EQ(progress.positions, (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(progress.texts, (std::vector<std::string> { "Client", "Protocol", "Session", "Primary Data" }));

    const std::string path = dir.File("zel.mdb");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
    EXPECT_EQ(Query(path, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(Check()) << "the new file is of the current layout";
    EXPECT_EQ(Query(path,
                  "SELECT group_concat(\"ClientRecID\" || ':' || \"FirstName\" || ' ' || \"LastName\", ',') "
                  "FROM \"Client\""),
        "4:First1 Last1,7:First2 Last2,9:First3 Last3");
    EXPECT_EQ(Query(path,
                  "SELECT \"City\" || '|' || \"Street\" || '|' || \"Marital\" || '|' || \"Birthday\" "
                  "FROM \"Client\" WHERE \"ClientRecID\" = 4"),
        "City1|Street1|2|1962-03-05");
    EXPECT_EQ(Query(path, "SELECT \"ParentsName\" || '|' || \"Marital\" FROM \"Client\" WHERE \"ClientRecID\" = 9"),
        "Parents with a long|0");
    EXPECT_EQ(Query(path, "SELECT \"ClientId\" FROM \"Client\" WHERE \"ClientRecID\" = 7"), "alias2");
    // Sessions keep their client and protocol, trial rows their session.
    EXPECT_EQ(Query(path,
                  "SELECT group_concat(\"SessionRecID\" || '>' || \"ClientRecID\" || '/' || "
                  "\"ProtocolRecID\", ',') FROM \"Session\""),
        "11>4/21,12>7/21,13>9/21");
    EXPECT_EQ(Query(path, "SELECT count(*) FROM \"Primary Data\" JOIN \"Session\" USING (\"SessionRecID\")"), "6");
    EXPECT_EQ(Query(path, "SELECT length(\"HRT\") FROM \"Primary Data\" WHERE \"TestRecID\" = 31"), "12");
    EXPECT_EQ(Query(path, "SELECT \"Name\" FROM \"Protocol\""), "Old protocol");
    EXPECT_EQ(Query(path, "SELECT count(*) FROM \"Adjust\""), "0") << "old graph settings are not carried over";
    // New rows go on after the kept keys.
    CFFDbase reopened;
    reopened.SetPath(path);
    ASSERT_TRUE(reopened.Open());
    CClientRecord r;
    r.LastName = "New";
    EXPECT_EQ(reopened.AddClient(0, &r), 10);
}

TEST_F(CheckTest, ClientBlocksThatCannotBeReadLeaveTheirRowWithoutTheTenColumns)
{
    struct Case {
        const char* what;
        BlockKind block;
        const char* message;
    };
    const Case cases[] = {
        { "no block", BlockKind::Null, "Data not VT_ARRAY | VT_UI1" },
        { "a text in place of a block", BlockKind::Text, "Data not VT_ARRAY | VT_UI1" },
        { "a block of 1000 bytes", BlockKind::Short, "Data not SafeArrayAccessData" },
        { "a block one byte short", BlockKind::OneShort, "Data not SafeArrayAccessData" },
    };
    for (const Case& c : cases) {
        TempFolder each;
        CFFDbase facade;
        facade.SetPath(each.File("zel.mdb"));
        MakeOld(each.File("zel.mdb"), 1, c.block);
        prompt.Expect(kQuestion, Prompt::IdYes).Expect(c.message);
        CCheckMDB check(facade);
        ASSERT_TRUE(check.Verify()) << c.what;
        EXPECT_TRUE(prompt.Done()) << c.what;
        EXPECT_EQ(Query(each.File("zel.mdb"),
                      "SELECT \"FirstName\" || '|' || ifnull(\"City\", 'null') || '|' || "
                      "ifnull(\"Marital\", 'null') FROM \"Client\""),
            "First1|null|null")
            << c.what;
    }
}

TEST_F(CheckTest, AFileThatIsNotSQLiteIsNamedAndLeftAsItIs)
{
    std::string jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    WriteText(dir.File("zel.mdb"), jet);
    prompt.Expect("not a database");
    EXPECT_FALSE(Check());
    EXPECT_EQ(ReadText(dir.File("zel.mdb")), jet);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string> { "zel.mdb" });
}

TEST_F(CheckTest, AnUpgradeRefusedHalfWayLeavesTheFileAsItWasAndNothingBeside)
{
    MakeOld(dir.File("zel.mdb"), 4, BlockKind::Full, 1200);
    const Bytes before = FileOf(dir.File("zel.mdb"));
    {
        SqlFaults faults;
        faults.FailStep("INSERT INTO \"Primary Data\"", SQLITE_FULL, 1000);
        prompt.Expect(kQuestion, Prompt::IdYes).Expect("database or disk is full");
        EXPECT_FALSE(Check());
        EXPECT_TRUE(prompt.Done());
    }
    EXPECT_EQ(FileOf(dir.File("zel.mdb")), before);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string> { "zel.mdb" }) << "no new file, no backup copy";
}
