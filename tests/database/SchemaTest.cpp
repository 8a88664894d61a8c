// The file the facade creates, and how it opens files that are there already.
#include "CheckFixtures.h"
#include "DbFixture.h"

#include "database/ECGDatabase.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "support/DatabaseJobs.h"
#include "support/RecordingProgress.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Column {
    const char* name;
    const char* type;
};

// The first entry of columns must be the key column, because the test takes columns[0] as the
// primary key. keyIndex is the name given to the key's constraint in the CREATE TABLE text, not
// the name of a separate index.
struct ExpectedTable {
    const char* name;
    const char* keyIndex;
    std::vector<Column> columns;
};

// Columns stand in the order the table declares them, since the test compares by position. Names
// are compared letter for letter, unusual spellings and blanks included, so changing one here
// means changing the schema and every file already created with it.
const std::vector<ExpectedTable> kExpected = {
    {"Client",
     "Client Index",
     {{"ClientRecID", "INTEGER"}, {"ClientId", "TEXT"},     {"FirstName", "TEXT"},   {"LastName", "TEXT"},
      {"Birthday", "TEXT"},       {"City", "TEXT"},         {"HomePhone", "TEXT"},   {"NoCnildren", "TEXT"},
      {"ParentsName", "TEXT"},    {"ReferredBy", "TEXT"},   {"SpouseName", "TEXT"},  {"State", "TEXT"},
      {"Street", "TEXT"},         {"WorkPhone", "TEXT"},    {"Zip", "TEXT"},         {"Marital", "INTEGER"},
      {"Sex", "INTEGER"},         {"DOB", "TEXT"},          {"Settings", "BLOB"},    {"Date Created", "REAL"},
      {"Date Updated", "REAL"}}},
    {"Primary Data",
     "Test Index",
     {{"TestRecID", "INTEGER"}, {"ClientRecID", "INTEGER"}, {"SessionRecID", "INTEGER"}, {"ProtocolRecID", "INTEGER"},
      {"TrialNmb", "INTEGER"},  {"HRT", "BLOB"},            {"GSR", "BLOB"},             {"TMP", "BLOB"},
      {"ZEL", "BLOB"},          {"Time", "REAL"},           {"HRTUpdate", "REAL"},       {"GSRUpdate", "REAL"},
      {"TMPUpdate", "REAL"},    {"Date Created", "REAL"},   {"Date Updated", "REAL"}}},
    {"Session",
     "Session Index",
     {{"SessionRecID", "INTEGER"}, {"ClientRecID", "INTEGER"}, {"ProtocolRecID", "INTEGER"}, {"Date Created", "REAL"},
      {"Date Updated", "REAL"},    {"PreTestData", "BLOB"},    {"PostTestData", "BLOB"},     {"Ans1", "TEXT"},
      {"Ans2", "TEXT"},            {"Ans3", "TEXT"},           {"Ans4", "TEXT"},             {"Ans5", "TEXT"},
      {"Step1", "TEXT"},           {"Step2", "TEXT"},          {"Step3", "TEXT"},            {"Step4", "TEXT"},
      {"Step5", "TEXT"}}},
    {"Protocol",
     "Protocol Index",
     {{"ProtocolRecID", "INTEGER"}, {"Name", "TEXT"}, {"Descriptor", "TEXT"}, {"Trial", "BLOB"},
      {"Questionary", "INTEGER"}, {"Free", "BLOB"}, {"Date Created", "REAL"}, {"Date Updated", "REAL"}}},
    {"Adjust",
     "Adjust Index",
     {{"AdjustRecID", "INTEGER"}, {"ClientRecID", "INTEGER"}, {"Graph", "INTEGER"}, {"FreeMemo", "TEXT"},
      {"Data1", "BLOB"}, {"Data2", "BLOB"}, {"Date Created", "REAL"}, {"Date Updated", "REAL"}}},
};

// One column name serves for both ends: the child's column refers to the column of the same name
// in the parent.
struct Relation {
    const char* child;
    const char* parent;
    const char* column;
};
// Deletions run down these relations: a client takes its sessions and adjust rows along, a
// protocol its sessions, and a session its rows in Primary Data. The test looks for these four and
// would not notice an additional foreign key.
const Relation kRelations[] = {{"Session", "Protocol", "ProtocolRecID"},
                               {"Session", "Client", "ClientRecID"},
                               {"Primary Data", "Session", "SessionRecID"},
                               {"Adjust", "Client", "ClientRecID"}};

} // namespace

using SchemaTest = DbTest;

TEST_F(SchemaTest, ANewFileHoldsTheFiveTablesWithTheirFieldsKeysAndRelations)
{
    // SQLite adds sqlite_sequence by itself as soon as a table uses AUTOINCREMENT, so it is left
    // out of the count.
    EXPECT_EQ(Count("sqlite_master", "type = 'table' AND name <> 'sqlite_sequence'"), 5);
    for (const ExpectedTable& t : kExpected) {
        SCOPED_TRACE(t.name);
        CSqlStatement info = Sql(std::string("PRAGMA table_info(\"") + t.name + "\")");
        size_t i = 0;
        // table_info answers one row per column in declared order. Field 1 is the name, field 2
        // the type, and field 5 the column's place in the primary key, counted from 1, with 0 for
        // a column outside it.
        while (info.Step() == CSqlStatement::Row) {
            // Stops the test before an unexpected extra column reads past the end of the expected
            // list. A missing column passes here and is caught by the comparison of i after the
            // loop.
            ASSERT_LT(i, t.columns.size());
            EXPECT_EQ(info.Text(1), t.columns[i].name);
            EXPECT_EQ(info.Text(2), t.columns[i].type);
            EXPECT_EQ(info.Int(5), i == 0 ? 1 : 0) << "key column";
            ++i;
        }
        EXPECT_EQ(i, t.columns.size());
        CSqlStatement sql = Sql(std::string("SELECT sql FROM sqlite_master WHERE name = '") + t.name + "'");
        ASSERT_EQ(sql.Step(), CSqlStatement::Row);
        const std::string ddl = sql.Text(0);
        EXPECT_NE(ddl.find(std::string("\"") + t.columns[0].name + "\" INTEGER CONSTRAINT \"" + t.keyIndex +
                           "\" PRIMARY KEY AUTOINCREMENT"),
                  std::string::npos)
            << ddl;
    }
    for (const Relation& r : kRelations) {
        SCOPED_TRACE(std::string(r.child) + " -> " + r.parent);
        CSqlStatement fk = Sql(std::string("PRAGMA foreign_key_list(\"") + r.child + "\")");
        bool found = false;
        // A child can have several parents, as Session has, so all rows are read and the one for
        // this parent is picked out. Field 2 is the parent table, 3 the child's column, 4 the
        // parent's column, 5 the action on update and 6 the action on delete.
        while (fk.Step() == CSqlStatement::Row)
            if (fk.Text(2) == r.parent) {
                found = true;
                EXPECT_EQ(fk.Text(3), r.column);
                EXPECT_EQ(fk.Text(4), r.column);
                EXPECT_EQ(fk.Text(6), "CASCADE");
                EXPECT_EQ(fk.Text(5), "NO ACTION") << "updates do not cascade";
            }
        // Without this check a relation that is absent altogether would pass, because the
        // comparisons in the loop run just for a matching row.
        EXPECT_TRUE(found);
    }
    // The lists by client, protocol and session use indexes.
    for (const char* q : {"SELECT * FROM \"Session\" WHERE \"ClientRecID\" = 1 AND \"ProtocolRecID\" = 2",
                          "SELECT * FROM \"Session\" WHERE \"ProtocolRecID\" = 2",
                          "SELECT * FROM \"Primary Data\" WHERE \"SessionRecID\" = 3",
                          "SELECT * FROM \"Adjust\" WHERE \"ClientRecID\" = 1 AND \"Graph\" = 0"}) {
        // Field 3 of a plan row is its description. A full table scan has no "USING INDEX" in it,
        // so the check fails if an index is dropped or no longer fits the query's columns. Each
        // query reads a single table, so the first row is enough.
        CSqlStatement plan = Sql(std::string("EXPLAIN QUERY PLAN ") + q);
        ASSERT_EQ(plan.Step(), CSqlStatement::Row);
        EXPECT_NE(plan.Text(3).find("USING INDEX"), std::string::npos) << q << ": " << plan.Text(3);
    }
}

TEST_F(SchemaTest, CreateTableReplacesATableOfThatNameAndItsRows)
{
    NewClient("Old");
    ASSERT_EQ(Count("Client"), 1);
    // The call works on the open connection and drops what is there, so it must not be used to
    // make sure that a table exists. The count going from 1 to 0 shows the replacement.
    EXPECT_TRUE(CFFDbase::CreateTable(db->dbDVX.get(), *Schema::FindTable("Client")));
    EXPECT_EQ(Count("Client"), 0);
    // A row can be added straight away, so the new table is complete and the connection still
    // usable.
    EXPECT_GT(NewClient("New"), 0);
}

TEST_F(SchemaTest, KeysAreNeverReusedAndZeroNamesNoRow)
{
    const int first = NewClient("A");
    const int second = NewClient("B");
    EXPECT_GT(first, 0);
    // Deleting the highest key is the telling case. With keys 1 and 2, a plain SQLite integer key
    // would give 2 out again after the deletion; AUTOINCREMENT remembers it and goes on with 3. A
    // reused key would tie leftover references to the wrong client.
    ASSERT_TRUE(db->DeleteClient(second));
    EXPECT_GT(NewClient("C"), second);
}

TEST_F(SchemaTest, ARowNeedsItsParentRow)
{
    const int protocol = NewProtocol("P");
    // The protocol is a real row and 4711 is no client's key, so the refusal can come from the
    // client relation alone.
    prompt.Expect("FOREIGN KEY constraint failed");
    CSessionRecord s;
    EXPECT_FALSE(
        db->AddSession(4711, protocol, &s, COleDateTime(2024, 5, 1, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
    EXPECT_EQ(s.SessionRecID, 0) << "no key for a refused row";
    EXPECT_EQ(Count("Session"), 0);
    EXPECT_EQ(prompt.Shown().size(), 1u) << "the engine's message once";
}

TEST_F(SchemaTest, AnExistingFileOpensWithItsRowsAndTheDestructorLogsItsSteps)
{
    NewClient("Kept");
    // Destroying the facade closes the file and writes the log lines, so this must come before the
    // log is read. From here until the new facade is created, db points to an object that is gone.
    theApp.Database.reset();
    const std::string log = ReadText("DebugText.log");
    EXPECT_NE(log.find("CFFDbase::~CFFDbase()\n    CPrimDataSet::~CPrimDataSet()\ndelete pPrimDataSet\n"
                       "delete pClientSet\ndelete pProtocolSet\ndelete pSessionSet\ndelete pAdjSet\ndelete dbDVX\n"),
              std::string::npos)
        << log;

    // The fixture's db pointer is set again here because the other helpers and the rest of the
    // test work through it.
    db = &theApp.Database.Create();
    db->SetPath(dir.File("zel.mdb"));
    EXPECT_TRUE(db->Open());
    std::vector<IdTextItem> list;
    db->GetClientList(list, theApp.nListClientsBy == 1);
    ASSERT_EQ(list.size(), 1u);
    // The comma and the blank stay even when nothing follows them.
    EXPECT_EQ(list[0].text, "Kept, ");

    // Closed, every operation fails with a message instead of touching the file.
    db->Close();
    EXPECT_FALSE(db->IsOpen());
    // ClientExists also answers false for a client that is not there, so the message is what tells
    // a closed database from a missing row. After the reopening the same key is found again.
    prompt.Expect("not open", Prompt::IdOk, Prompt::NoIcon);
    EXPECT_FALSE(db->ClientExists(list[0].id));
    // The path outlives Close, so Open needs no second SetPath.
    EXPECT_TRUE(db->Open());
    EXPECT_TRUE(db->ClientExists(list[0].id));
}

TEST(DatabaseFile, AFileThatIsNotADatabaseIsKeptAndTheOpenFails)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    std::string jet(4096, '\0');
    // The replacement is as long as the 15 characters it covers, so the file keeps its 4096 bytes.
    // It is not empty and does not start with SQLite's own header, which makes it a foreign file
    // and not one to be filled with a new database.
    jet.replace(4, 15, "Standard Jet DB");
    WriteText("zel.mdb", jet);

    prompt.Expect("not a database", Prompt::IdOk, Prompt::NoIcon);
    CFFDbase db;
    db.SetPath(dir.File("zel.mdb"));
    EXPECT_FALSE(db.Open());
    EXPECT_FALSE(db.IsOpen());
    // The whole content is compared, so even a changed header byte would show.
    EXPECT_EQ(ReadText("zel.mdb"), jet);

    // Creating a database is refused as well, with a different message: an existing file is not
    // overwritten, whatever it holds.
    prompt.Expect("a file of that name exists", Prompt::IdOk, Prompt::NoIcon);
    EXPECT_FALSE(db.CreateDatabase());
    EXPECT_EQ(ReadText("zel.mdb"), jet);
}

TEST(DatabaseFile, AnEmptyOrMissingFileGetsANewDatabase)
{
    for (bool emptyFile : {false, true}) {
        // A folder of its own for each pass; otherwise the second pass would find the database
        // made by the first.
        TempFolder dir;
        ScriptedPrompt prompt;
        if (emptyFile)
            WriteText("zel.mdb", "");
        CFFDbase db;
        db.SetPath(dir.File("zel.mdb"));
        // A file of zero bytes counts as not existing, like a missing one. That is why Open may
        // create the tables in it, whereas the foreign file in the test before is refused.
        EXPECT_FALSE(db.FileExists());
        EXPECT_TRUE(db.Open()) << "empty file " << emptyFile;
        EXPECT_TRUE(db.FileExists());
        EXPECT_FALSE(db.HasProtocols());
    }
}

TEST(DatabaseFile, AFolderThatCannotTakeTheFileLeavesTheFacadeClosed)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    prompt.Expect("unable to open");
    CFFDbase db;
    // SQLite creates a missing file but not a missing folder, and the last check makes sure that
    // Open does not create the folder either.
    db.SetPath(dir.File("no such folder/zel.mdb"));
    EXPECT_FALSE(db.Open());
    EXPECT_FALSE(Files::Exists("no such folder"));
}

// A database the program may only read refuses a write with the engine's message, shown
// as an error. (The tests may run as root, whom file modes do not stop: the connection
// itself is made read-only.)
TEST(DatabaseFile, AWriteToAReadOnlyDatabaseIsShownAsAnError)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    CFFDbase db;
    db.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(db.Open());
    // The setting belongs to this one connection, so it has to follow Open. The tables exist by
    // then, and the insert is the first write to be refused.
    ASSERT_TRUE(db.dbDVX->Exec("PRAGMA query_only = ON"));
    prompt.Expect("readonly", Prompt::IdOk, Prompt::NoIcon);
    CClientRecord client;
    client.LastName = "Adams";
    // 0 is the answer for a client that was not added, as no row has that key.
    EXPECT_EQ(db.AddClient(0, &client), 0);
    EXPECT_TRUE(prompt.Done());
}

// A compacted copy takes the place of its database: it keeps the database's permissions,
// but no set-id bit and no write for group or others.
TEST(DatabaseFile, ACompactedCopyKeepsThePermissionsWithoutSetIdBitsOrWriteForOthers)
{
    TempFolder dir;
    {
        // The inner block ends the facade, and with it the connection, before the file's mode is
        // changed and the copy is made by path.
        CFFDbase db;
        db.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(db.Open());
    }
    // 06662 sets both set-id bits, read and write for owner and group, and write for others.
    // Without the set-id bits that is 0662, and without write for group and others 0640, the mode
    // expected of the copy.
    ASSERT_EQ(chmod(dir.File("zel.mdb").c_str(), 06662), 0);
    std::string why;
    ASSERT_TRUE(CSqlDatabase::VacuumInto(dir.File("zel.mdb"), dir.File("cmpct.mdb"), &why)) << why;
    struct stat st;
    ASSERT_EQ(stat(dir.File("cmpct.mdb").c_str(), &st), 0);
    // The mask 07777 removes the file type but keeps the set-id bits, so one left on the copy
    // would fail the comparison. Masking with 0777 would hide it.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Through a link the databases are compacted in the folder their files lie in. A file that
// carries the compaction's name there is not one the program left in its own folder: it is
// neither removed nor written, the compaction fails with the reason, and both databases
// stay as they were.
TEST(DatabaseFile, ACompactionThroughALinkLeavesAFileOfTheCompactedNameInTheOtherFolder)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    ASSERT_EQ(mkdir(dir.File("data").c_str(), 0700), 0);
    // A relative link target is resolved from the folder the link lies in. The targets do not
    // exist yet, and opening through the links creates them inside data.
    ASSERT_EQ(symlink("data/clinic.mdb", dir.File("zel.mdb").c_str()), 0);
    ASSERT_EQ(symlink("data/raw.mdb", dir.File("zelecg.mdb").c_str()), 0);
    CFFDbase db;
    db.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(db.Open());
    CClientRecord client;
    client.LastName = "Adams";
    // Client and protocol come before the session because its row needs both parents, and the raw
    // record is then saved under all three keys.
    ASSERT_NE(db.AddClient(0, &client), 0);
    CProtocolRecord protocol;
    protocol.Name = "Rest";
    ASSERT_TRUE(db.AddProtocol(&protocol));
    CSessionRecord session;
    ASSERT_TRUE(db.AddSession(
        client.ClientRecID, protocol.ProtocolRecID, &session, COleDateTime(2024, 5, 1, 9, 0, 0), FALSE, nullptr));
    CECGDatabase ecg;
    ecg.SetPath(dir.File("zelecg.mdb"));
    ASSERT_NE(ecg.SaveECG(client.ClientRecID, session.SessionRecID, protocol.ProtocolRecID, 0,
                  EcgSampleArray({ { 1.0f, 0.0f, 1 } })),
        0);
    ecg.CloseDb();
    // These two files occupy the names that the compactions of the main and the raw database want
    // to use in data.
    WriteText(dir.File("data/cmpct.mdb"), "the user's own file");
    WriteText(dir.File("data/cmpctecg.mdb"), "the user's other file");
    using CheckFixtures::FileOf;
    // Taken after the last write, so any later difference comes from the compactions.
    const Bytes main = FileOf(dir.File("data/clinic.mdb"));
    const Bytes raw = FileOf(dir.File("data/raw.mdb"));

    std::string why;
    // The two databases report differently: this one returns a result and fills why, while the raw
    // one answers FALSE and shows the reason in a prompt.
    EXPECT_EQ(db.Compact(Compaction(db), &why), CFFDbase::CompactFailed);
    // The full path in the reason shows that the folder was found by following the link, not taken
    // from the link's own place.
    EXPECT_NE(why.find(dir.File("data/cmpct.mdb")), std::string::npos) << why;
    EXPECT_TRUE(db.IsOpen());
    prompt.Expect(dir.File("data/cmpctecg.mdb"));
    RecordingProgress steps;
    EXPECT_FALSE(ecg.Compact(Compaction(db), steps));
    EXPECT_TRUE(prompt.Done());

    EXPECT_EQ(ReadText(dir.File("data/cmpct.mdb")), "the user's own file");
    EXPECT_EQ(ReadText(dir.File("data/cmpctecg.mdb")), "the user's other file");
    EXPECT_EQ(FileOf(dir.File("data/clinic.mdb")), main);
    EXPECT_EQ(FileOf(dir.File("data/raw.mdb")), raw);
    // Renaming a compacted file onto the link's path would replace the link with a plain file and
    // leave the real database behind in data.
    EXPECT_EQ(Files::KindOf(dir.File("zel.mdb")), Files::Kind::Link);
    EXPECT_EQ(Files::KindOf(dir.File("zelecg.mdb")), Files::Kind::Link);
}
