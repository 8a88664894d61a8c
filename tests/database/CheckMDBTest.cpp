// The database check before the main database opens, and the upgrade of a file of an
// older layout: which files pass, what the upgrade keeps, what it refuses, and that a
// failed upgrade leaves the file as it was.
#include "database/CheckMDB.h"

#include "CheckFixtures.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/Schema.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "support/RecordingProgress.h"
#include "support/SqlFaults.h"
#include "support/TestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CheckFixtures;

namespace {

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

    BOOL Check(RecordingProgress* progress = nullptr, CCheckMDB::Older older = CCheckMDB::Older::Leave)
    {
        CCheckMDB check(db, progress);
        const BOOL passed = check.Verify(older);
        bNeedsUpgrade = check.NeedsUpgrade();
        return passed;
    }
    BOOL Upgrade(RecordingProgress* progress = nullptr) { return Check(progress, CCheckMDB::Older::Upgrade); }

    BOOL bNeedsUpgrade = FALSE;

    TempFolder dir;
    ScriptedPrompt prompt;
    CFFDbase db;
};

TEST_F(CheckTest, FilesOfTheCurrentLayoutPassWithoutAQuestion)
{
    // No file: nothing is opened or made; the facade makes the new database.
    EXPECT_TRUE(Check());
    EXPECT_TRUE(Names(dir.Path()).empty());

    // A current file with rows, whose counters and statistics the engine keeps in tables
    // of its own.
    MakeCurrent(dir.File("zel.mdb"));
    Exec(dir.File("zel.mdb"), "INSERT INTO \"Client\" (\"LastName\") VALUES ('Row'); ANALYZE");
    ASSERT_EQ(Query(dir.File("zel.mdb"), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'sqlite_stat%'"), "1");
    const Bytes before = FileOf(dir.File("zel.mdb"));
    EXPECT_TRUE(Check());
    EXPECT_EQ(FileOf(dir.File("zel.mdb")), before);

    // Lacking only Adjust: it gets the table with its relation to Client, and passes.
    Exec(dir.File("zel.mdb"), "DROP TABLE \"Adjust\"");
    CCheckMDB check(db);
    EXPECT_TRUE(check.Verify());
    EXPECT_EQ(check.Tables, (std::vector<std::string> { "Client", "Primary Data", "Session", "Protocol" }));
    EXPECT_EQ(ColumnCount(dir.File("zel.mdb"), "Adjust"), 8);
    EXPECT_EQ(Query(dir.File("zel.mdb"), "SELECT \"table\" FROM pragma_foreign_key_list('Adjust')"), "Client");
    EXPECT_TRUE(prompt.Done());
}

// Triggers never run on the program's connections: a file of the current layout holding
// one is taken as any other (its table Adjust added as usual) and the trigger stays in it;
// an older file is upgraded into a new one that holds none.
TEST_F(CheckTest, AFileHoldingATriggerIsTakenAndTheTriggerLeftInIt)
{
    const char* const cases[] = {
        "CREATE TRIGGER wipe AFTER INSERT ON \"Session\" BEGIN DELETE FROM \"Session\" WHERE "
        "SessionRecID<>NEW.SessionRecID; END",
        "CREATE TABLE \"Notes\" (\"y\" TEXT); CREATE VIEW \"Everyone\" AS SELECT * FROM \"Client\"; "
        "CREATE TRIGGER \"keep\" INSTEAD OF DELETE ON \"Everyone\" BEGIN SELECT 1; END",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        std::remove(dir.File("zel.mdb").c_str());
        MakeCurrent(dir.File("zel.mdb"));
        Exec(dir.File("zel.mdb"), std::string("DROP TABLE \"Adjust\"; ") + sql);
        CCheckMDB check(db);
        EXPECT_TRUE(check.Verify());
        EXPECT_FALSE(check.NeedsUpgrade());
        EXPECT_EQ(Query(dir.File("zel.mdb"), "SELECT count(*) FROM sqlite_master WHERE name = 'Adjust'"), "1");
        EXPECT_EQ(Query(dir.File("zel.mdb"), "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "1");
        EXPECT_TRUE(prompt.Done()) << "nothing is asked or shown";
    }

    std::remove(dir.File("zel.mdb").c_str());
    MakeOld(dir.File("zel.mdb"), 2);
    Exec(dir.File("zel.mdb"),
        "CREATE TABLE \"TblData\" (\"x\" INTEGER); CREATE TRIGGER wipe AFTER INSERT ON \"Session\" BEGIN "
        "DELETE FROM \"Session\"; END");
    EXPECT_TRUE(Upgrade());
    EXPECT_EQ(Query(dir.File("zel.mdb"),
                  "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view') OR "
                  "name = 'TblData'"),
        "0");
    EXPECT_TRUE(Check()) << "the upgraded file holds only the schema's own objects";
}

// The check asks nothing: it tells the caller that the file needs an upgrade, and leaves it.
TEST_F(CheckTest, AnOlderLayoutIsToldAsNeedingAnUpgradeAndLeftAsItWas)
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
        EXPECT_FALSE(Check()) << c.what;
        EXPECT_TRUE(bNeedsUpgrade) << c.what;
        EXPECT_TRUE(prompt.Done()) << c.what << ": nothing asked or shown";
        EXPECT_EQ(FileOf(dir.File("zel.mdb")), before) << c.what;
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string> { "zel.mdb", "zel.mdb.lock" })) << c.what;
    }
}

TEST_F(CheckTest, TheUpgradeKeepsEveryRowAndItsKeyAndTheOldFileUnderTheNextFreeName)
{
    MakeOld(dir.File("zel.mdb"), 3);
    ASSERT_EQ(chmod(dir.File("zel.mdb").c_str(), 06662), 0);
    const Bytes old = FileOf(dir.File("zel.mdb"));
    WriteText(dir.File("zelold.mdb"), "an older backup");
    WriteText(dir.File("zelold01.mdb"), "another");
    // The third client's block holds a marital code of 7 and texts over 19 characters.
    RecordingProgress progress;
    ASSERT_TRUE(Upgrade(&progress));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(FileOf(dir.File("zelold02.mdb")), old);
    EXPECT_EQ(ReadText(dir.File("zelold.mdb")), "an older backup");
    EXPECT_EQ(Names(dir.Path()),
        (std::set<std::string> { "zel.mdb", "zel.mdb.lock", "zelold.mdb", "zelold01.mdb", "zelold02.mdb" }));
    // The progress: one step per table of the old file, the copied tables named.
    EXPECT_EQ(progress.ranges, std::vector<int> { 5 });
    EXPECT_EQ(progress.positions, (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(progress.texts, (std::vector<std::string> { "Client", "Protocol", "Session", "Primary Data" }));

    const std::string path = dir.File("zel.mdb");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old one's permissions without set-id bits or write for others";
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

// A database reached through a link is upgraded in its own file: the link stays.
TEST_F(CheckTest, ADatabaseReachedThroughALinkIsUpgradedInItsOwnFile)
{
    ASSERT_EQ(mkdir(dir.File("data").c_str(), 0700), 0);
    MakeOld(dir.File("data/clinic.mdb"), 2);
    const Bytes old = FileOf(dir.File("data/clinic.mdb"));
    ASSERT_EQ(symlink("data/clinic.mdb", dir.File("zel.mdb").c_str()), 0);
    ASSERT_TRUE(Upgrade());
    EXPECT_EQ(Files::KindOf(dir.File("zel.mdb")), Files::Kind::Link);
    EXPECT_EQ(ColumnCount(dir.File("data/clinic.mdb"), "Client"), Schema::FindTable("Client")->nFields);
    EXPECT_TRUE(Check()) << "the file the link leads to is of the current layout";
    EXPECT_EQ(FileOf(dir.File("zelold.mdb")), old) << "the older file kept beside the link, as before";
    // The pair's lock file lies where the file is, as its compacted and upgraded copies do.
    EXPECT_EQ(Names(dir.File("data")), (std::set<std::string> { "clinic.mdb", "clinic.mdb.lock" }));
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
        prompt.Expect(c.message);
        CCheckMDB check(facade);
        ASSERT_TRUE(check.Verify(CCheckMDB::Older::Upgrade)) << c.what;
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
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string> { "zel.mdb", "zel.mdb.lock" }));
}

TEST_F(CheckTest, AnUpgradeRefusedHalfWayLeavesTheFileAsItWasAndNothingBeside)
{
    MakeOld(dir.File("zel.mdb"), 4, BlockKind::Full, 1200);
    const Bytes before = FileOf(dir.File("zel.mdb"));
    {
        SqlFaults faults;
        faults.FailStep("INSERT OR ABORT INTO \"Primary Data\"", SQLITE_FULL, 1000);
        prompt.Expect("database or disk is full");
        EXPECT_FALSE(Upgrade());
        EXPECT_TRUE(prompt.Done());
    }
    EXPECT_EQ(FileOf(dir.File("zel.mdb")), before);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string> { "zel.mdb", "zel.mdb.lock" })) << "no new file, no backup copy";
}

// While another instance has the pair open, an upgrade would put the new file in place of
// the one it uses: it is refused, saying why, and the file stays as it was, with nothing
// beside it; the opening then ends as for any failed upgrade. Once the other has closed the
// pair, it runs.
TEST_F(CheckTest, AnUpgradeWhileAnotherInstanceHasThePairOpenIsRefusedAndTheFileLeft)
{
    MakeOld(dir.File("zel.mdb"), 2);
    const Bytes before = FileOf(dir.File("zel.mdb"));
    {
        CFFDbase instance;
        instance.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(instance.Open());
        prompt.Expect("The database " + dir.File("zel.mdb")
            + " is open in another instance of the program; close it first.");
        EXPECT_FALSE(Upgrade());
        EXPECT_TRUE(prompt.Done());
    }
    EXPECT_EQ(FileOf(dir.File("zel.mdb")), before);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string> { "zel.mdb", "zel.mdb.lock" }));
    EXPECT_TRUE(Upgrade());
    EXPECT_EQ(ColumnCount(dir.File("zel.mdb"), "Client"), Schema::FindTable("Client")->nFields);
}

namespace {

// Every table's definition and every row of it, column by column, as the engine holds it.
std::string TablesAndRows(const std::string& path)
{
    CSqlDatabase db;
    EXPECT_TRUE(db.Open(path, false)) << db.LastError();
    std::string out;
    std::vector<std::string> names;
    {
        CSqlStatement tables
            = db.Prepare("SELECT \"name\", \"sql\" FROM sqlite_master WHERE \"type\" = 'table' ORDER BY 1");
        while (tables.Step() == CSqlStatement::Row) {
            names.push_back(tables.Text(0));
            out += tables.Text(1) + "\n";
        }
    }
    for (const std::string& name : names) {
        const int columns = ColumnCount(path, name);
        CSqlStatement rows = db.Prepare("SELECT * FROM " + Schema::Quote(name.c_str()) + " ORDER BY rowid");
        while (rows.Step() == CSqlStatement::Row) {
            out += name + ":";
            for (int c = 0; c < columns; ++c) {
                out += " " + std::to_string(rows.Kind(c)) + "=" + rows.Text(c);
                if (rows.Kind(c) == CSqlStatement::KindBlob)
                    for (uint8_t b : rows.Blob(c))
                        out += "." + std::to_string(b);
            }
            out += "\n";
        }
    }
    return out;
}

// The engine's plan of a statement, its steps one a line.
std::string PlanOf(const std::string& path, const std::string& sql)
{
    CSqlDatabase db;
    EXPECT_TRUE(db.Open(path, false)) << db.LastError();
    std::string plan;
    CSqlStatement s = db.Prepare("EXPLAIN QUERY PLAN " + sql);
    while (s && s.Step() == CSqlStatement::Row)
        plan += s.Text(3) + "\n";
    return plan;
}

std::set<std::string> IndexNames(const std::string& path)
{
    std::set<std::string> names;
    std::string list = Query(path,
        "SELECT group_concat(\"name\", '|') FROM sqlite_master WHERE \"type\" = 'index' "
        "AND \"name\" NOT LIKE 'sqlite_%'");
    for (size_t at = 0; !list.empty();) {
        const size_t bar = list.find('|', at);
        names.insert(list.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    return names;
}

} // namespace

// A file of the current layout made before the index of the trial rows by client and
// protocol gets it, and the session lists' first index it lacks as well, at the check, in
// one transaction: its tables and rows stay as they were, a second check changes nothing,
// and a check that cannot make them (a full disk) makes none and lets the file open.
TEST_F(CheckTest, AFileWithoutTheNewIndexesGetsThemOnceAndKeepsItsTablesAndRows)
{
    const std::string path = dir.File("zel.mdb");
    {
        CFFDbase earlier;
        earlier.SetPath(path);
        ASSERT_TRUE(earlier.Open());
        CClientRecord c;
        c.LastName = "Adams";
        const int client = earlier.AddClient(0, &c);
        CProtocolRecord p;
        p.Name = "Base";
        p.Trials.resize(2);
        earlier.AddProtocol(&p);
        for (int s = 0; s < 3; ++s) {
            CSessionRecord session;
            ASSERT_TRUE(earlier.AddSession(
                client, p.ProtocolRecID, &session, COleDateTime(45000.0 + s), FALSE, theApp.Questionnaire.get()));
            for (int t = 0; t < 2; ++t) {
                CTrialData trial;
                trial.nTrial = t;
                trial.fDuration = 300.0f;
                trial.Start = session.DateCreated;
                for (int i = 0; i < 10; ++i)
                    trial.Ibi.Add(800.0f + static_cast<float>(i + s + t));
                ASSERT_TRUE(earlier.AddPrimaryData(
                    client, session.SessionRecID, p.ProtocolRecID, &trial, FALSE, theApp.GetRowState()));
            }
        }
    }
    const std::set<std::string> all = IndexNames(path);
    ASSERT_TRUE(all.count("Primary Data Client") && all.count("Session Client"));
    Exec(path, "DROP INDEX \"Primary Data Client\"; DROP INDEX \"Session Client\"; VACUUM");
    const std::string tablesAndRows = TablesAndRows(path);
    const std::set<std::string> without = IndexNames(path);

    // Refused at the second index: neither is made, the file is as it was, and it opens.
    {
        SqlFaults faults;
        faults.FailStep("CREATE INDEX \"Primary Data Client\"", SQLITE_FULL);
        EXPECT_TRUE(Check());
    }
    EXPECT_EQ(IndexNames(path), without);
    EXPECT_EQ(TablesAndRows(path), tablesAndRows);
    EXPECT_NE(ReadText(dir.File("DebugText.log")).find("The indexes of " + path + " could not be added now"),
        std::string::npos);

    EXPECT_TRUE(Check());
    EXPECT_EQ(IndexNames(path), all);
    EXPECT_EQ(TablesAndRows(path), tablesAndRows);
    EXPECT_EQ(Query(path, "PRAGMA integrity_check"), "ok");
    // The progress summary's rows are found through it.
    const std::string plan = PlanOf(path,
        "SELECT * FROM \"Primary Data\" WHERE \"ClientRecID\" = 1 AND \"ProtocolRecID\" = 1 ORDER BY \"Date Created\"");
    EXPECT_NE(plan.find("USING INDEX Primary Data Client"), std::string::npos) << plan;

    const Bytes indexed = FileOf(path);
    EXPECT_TRUE(Check());
    EXPECT_EQ(FileOf(path), indexed) << "a second check changes nothing";
    EXPECT_TRUE(prompt.Done());
}

// Tables, views and indexes of the user's own act on nothing the program writes: a file
// holding them passes the check as any other (the missing Adjust is made), keeps them,
// and takes the program's writes beside them. An index that refuses a write (a unique
// one of the user's) fails that write as the engine says, and what was stored stays.
TEST_F(CheckTest, TablesViewsAndIndexesOfTheUsersOwnAreLeftAlone)
{
    const std::string path = dir.File("zel.mdb");
    MakeCurrent(path);
    const std::string own = "CREATE TABLE \"Notes\" (\"y\" TEXT); INSERT INTO \"Notes\" VALUES ('kept'); "
                            "CREATE TABLE \"TblData\" (\"x\" INTEGER); "
                            "CREATE VIEW \"Everyone\" AS SELECT * FROM \"Client\"; "
                            "CREATE INDEX \"Names\" ON \"Client\" (\"LastName\"); "
                            "CREATE UNIQUE INDEX \"One a day\" ON \"Session\" (\"ClientRecID\", \"Date Created\"); "
                            "CREATE INDEX \"Notes y\" ON \"Notes\" (\"y\"); "
                            // The program's index name taken: by an index on another table,
                            // and by a table of the user's.
                            "DROP INDEX \"Session Client\"; CREATE INDEX \"Session Client\" ON \"Client\" (\"City\"); "
                            "DROP INDEX \"Session Protocol\"; CREATE TABLE \"session protocol\" (\"z\"); "
                            "CREATE VIRTUAL TABLE \"Finder\" USING rtree(\"id\", \"x0\", \"x1\"); "
                            "DROP INDEX \"Primary Data Client\"; DROP TABLE \"Adjust\"";
    Exec(path, own);
    const auto objects = [&] {
        return Query(path,
            "SELECT group_concat(\"type\" || ' ' || \"name\" || ' ' || \"tbl_name\", '; ') FROM (SELECT * FROM "
            "sqlite_master WHERE \"name\" IN ('Notes', 'TblData', 'Everyone', 'Names', 'One a day', 'Notes y', "
            "'Session Client', 'session protocol', 'Finder') ORDER BY \"name\")");
    };
    const std::string before = objects();
    CCheckMDB check(db);
    EXPECT_TRUE(check.Verify());
    EXPECT_EQ(ColumnCount(path, "Adjust"), 8) << "the one change the check makes";
    EXPECT_EQ(objects(), before);
    const std::set<std::string> indexes = IndexNames(path);
    EXPECT_TRUE(indexes.count("Primary Data Client")) << "the program's other indexes are made";
    EXPECT_TRUE(prompt.Done());

    // The program's writes beside them.
    ASSERT_TRUE(db.Open());
    CClientRecord c;
    c.LastName = "Adams";
    const int client = db.AddClient(0, &c);
    ASSERT_NE(client, 0);
    CProtocolRecord p;
    p.Name = "Base";
    p.Trials.resize(1);
    ASSERT_TRUE(db.AddProtocol(&p));
    CSessionRecord first;
    ASSERT_TRUE(db.AddSession(client, p.ProtocolRecID, &first, COleDateTime(45000.0), FALSE, nullptr));
    CTrialData trial;
    trial.fDuration = 300.0f;
    trial.Start = first.DateCreated;
    trial.Ibi.Add(800.0f);
    ASSERT_TRUE(db.AddPrimaryData(client, first.SessionRecID, p.ProtocolRecID, &trial, FALSE, theApp.GetRowState()));

    // The user's unique index refuses a second session of the same moment: the engine's
    // words, and the first session is there as it was.
    prompt.Expect("UNIQUE constraint failed", Prompt::IdOk, Prompt::NoIcon);
    CSessionRecord second;
    EXPECT_FALSE(db.AddSession(client, p.ProtocolRecID, &second, COleDateTime(45000.0), FALSE, nullptr));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(Query(path, "SELECT count(*) FROM \"Session\""), "1");
    EXPECT_EQ(Query(path, "SELECT count(*) FROM \"Primary Data\""), "1");

    std::string why;
    EXPECT_TRUE(RemoveClientRows(db, nullptr, client, why)) << why;
    db.Close();
    EXPECT_EQ(Query(path, "SELECT count(*) FROM \"Session\""), "0");
    EXPECT_EQ(Query(path, "SELECT \"y\" FROM \"Notes\""), "kept");
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(Query(path, "PRAGMA integrity_check"), "ok");
}
