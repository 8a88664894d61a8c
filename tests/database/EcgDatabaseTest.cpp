// The ECG database: its file and table made on first use, the 12-byte samples, one row
// per trial, the finds and lists by the main database's keys, and a file that is not a
// database.
#include "database/ECGDatabase.h"

#include "DbFixture.h"
#include "context/ZelApp.h"
#include "database/ECGSet.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/PairMark.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/SqlFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

EcgSampleArray Samples(std::initializer_list<EcgSample> list)
{
    return EcgSampleArray(list);
}

class EcgDatabaseTest : public ::testing::Test {
protected:
    EcgDatabaseTest() { ecg.SetPath(dir.File("zelecg.mdb")); }

    // Straight SQL on the file, for the checks.
    CSqlStatement Sql(const std::string& sql)
    {
        if (!raw.IsOpen()) {
            EXPECT_TRUE(raw.Open(dir.File("zelecg.mdb"), false)) << raw.LastError();
        }
        CSqlStatement s = raw.Prepare(sql);
        EXPECT_TRUE(static_cast<bool>(s)) << raw.LastError();
        return s;
    }

    TempFolder dir;
    ScriptedPrompt prompt;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    CECGDatabase ecg;
    CSqlDatabase raw;
};

} // namespace

TEST(EcgFileName, FollowsTheMainDatabasesName)
{
    EXPECT_EQ(CECGDatabase::FileNameFor("zel.mdb"), "zelecg.mdb");
    EXPECT_EQ(CECGDatabase::FileNameFor("ZEL.MDB"), "ZELecg.mdb");
    EXPECT_EQ(CECGDatabase::FileNameFor("clinic"), "clinicecg.mdb");
}

TEST_F(EcgDatabaseTest, TheFirstCallMakesTheFileAndSamplesRoundTripIn12Bytes)
{
    EXPECT_FALSE(ecg.Exists());
    EXPECT_EQ(ecg.GetECGCount(), 0);
    EXPECT_TRUE(ecg.Exists());
    const EcgSampleArray samples = Samples({ { 1.5f, 0.0f, 1 }, { -2000.0f, 72.0f, 0 }, { 1023.0f, 0.0f, 1 } });
    const int id = ecg.SaveECG(3, 7, 5, 2, samples);
    ASSERT_NE(id, 0);

    EcgSampleArray back = Samples({ { 9.0f, 9.0f, 9 } });
    ecg.GetECG(id, back);
    EXPECT_TRUE(SameSamples(back, samples));

    CSqlStatement s = Sql("SELECT ECG, \"Free\", ClientRecID, SessionRecID, ProtocolRecID, TrialNmb FROM ECG");
    ASSERT_EQ(s.Step(), CSqlStatement::Row);
    const Bytes blob = s.Blob(0);
    ASSERT_EQ(blob.size(), 36u);
    // Sample 1: -2000.0f, 72.0f, state 0, three reserved bytes 0.
    EXPECT_EQ(Bytes(blob.begin() + 12, blob.begin() + 24),
        (Bytes { 0x00, 0x00, 0xFA, 0xC4, 0x00, 0x00, 0x90, 0x42, 0x00, 0x00, 0x00, 0x00 }));
    EXPECT_TRUE(s.IsNull(1)) << "Free is never written";
    EXPECT_EQ(s.Int(2), 3);
    EXPECT_EQ(s.Int(3), 7);
    EXPECT_EQ(s.Int(4), 5);
    EXPECT_EQ(s.Int(5), 2);

    EcgInfo info;
    ecg.GetECGInfo(id, info);
    EXPECT_EQ(info.ClientRecID, 3);
    EXPECT_EQ(info.ProtocolRecID, 5);
    EXPECT_EQ(info.SessionRecID, 7);
    EXPECT_EQ(info.TrialNmb, 2);
    EXPECT_EQ(theApp.nDebugCode, 180006);
}

TEST_F(EcgDatabaseTest, SavingATrialAgainKeepsOneRow)
{
    const int id = ecg.SaveECG(1, 2, 3, 0, Samples({ { 1.0f, 0.0f, 1 } }));
    clock.SetWall(1.7e9 + 86400.0);
    const EcgSampleArray second = Samples({ { 4.0f, 60.0f, 1 }, { 5.0f, 0.0f, 1 } });
    EXPECT_EQ(ecg.SaveECG(1, 2, 3, 0, second), id);
    EXPECT_EQ(ecg.GetECGCount(), 1);
    EcgSampleArray back;
    ecg.GetECG(id, back);
    EXPECT_TRUE(SameSamples(back, second));
    {
        CSqlStatement s = Sql("SELECT \"Date Created\", \"Date Updated\" FROM ECG");
        ASSERT_EQ(s.Step(), CSqlStatement::Row);
        EXPECT_DOUBLE_EQ(s.Double(1) - s.Double(0), 1.0) << "created kept, updated a day later";
    }

    // UpdateECG rewrites an existing row only.
    EXPECT_TRUE(ecg.UpdateECG(id, Samples({ { 7.0f, 0.0f, 0 } })));
    ecg.GetECG(id, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].state, 0);
}

TEST_F(EcgDatabaseTest, UnknownIdsGiveEmptyResultsAndChangeNothing)
{
    const int id = ecg.SaveECG(1, 2, 3, 0, Samples({ { 1.0f, 0.0f, 1 } }));
    EcgSampleArray back = Samples({ { 9.0f, 9.0f, 9 } });
    ecg.GetECG(id + 1, back);
    EXPECT_TRUE(back.empty());
    EcgInfo info { 4, 4, 4, 4 };
    ecg.GetECGInfo(id + 1, info);
    EXPECT_EQ(info.ClientRecID + info.ProtocolRecID + info.SessionRecID + info.TrialNmb, 0);
    EXPECT_FALSE(ecg.UpdateECG(id + 1, Samples({ { 2.0f, 0.0f, 1 } })));
    EXPECT_EQ(ecg.DeleteECG(id + 1), 0);
    EXPECT_EQ(ecg.FindECG(1, 3, 2, 1), 0);
    EXPECT_EQ(ecg.GetECGCount(), 1);
    ecg.GetECG(id, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].value, 1.0f);
}

TEST_F(EcgDatabaseTest, ABlobOf25BytesHoldsTwoSamples)
{
    const int id = ecg.SaveECG(1, 2, 3, 0, {});
    Bytes blob(25, 0);
    blob[8] = 1;
    blob[12 + 8] = 1;
    blob[24] = 0x55;
    CSqlStatement s = Sql("UPDATE ECG SET ECG = ?");
    s.BindBlob(1, blob);
    ASSERT_TRUE(s.Run());
    EcgSampleArray back;
    ecg.GetECG(id, back);
    EXPECT_EQ(back.size(), 2u);
}

TEST_F(EcgDatabaseTest, FindTakesProtocolBeforeSessionAndSaveTheOtherWay)
{
    // SaveECG(client, session, protocol, trial); FindECG(client, protocol, session, trial).
    const int id = ecg.SaveECG(1, 20, 30, 4, {});
    EXPECT_EQ(ecg.FindECG(1, 30, 20, 4), id);
    EXPECT_EQ(ecg.FindECG(1, 20, 30, 4), 0) << "a swapped call names another row";
    EXPECT_NE(ecg.SaveECG(1, 30, 20, 4, {}), id);
    EXPECT_EQ(ecg.GetECGCount(), 2);
}

TEST_F(EcgDatabaseTest, ListsAndDeletionsGoByTheirKeys)
{
    const int a0 = ecg.SaveECG(1, 10, 5, 0, {});
    const int b0 = ecg.SaveECG(1, 11, 5, 0, {});
    const int a1 = ecg.SaveECG(1, 10, 5, 1, {});
    const int otherProtocol = ecg.SaveECG(1, 12, 6, 0, {});
    const int otherClient = ecg.SaveECG(2, 13, 5, 0, {});

    std::vector<EcgTrialRef> list(3);
    ecg.GetECGIds(1, 5, list);
    ASSERT_EQ(list.size(), 3u) << "emptied first";
    EXPECT_EQ(list[0].ECGID, a0);
    EXPECT_EQ(list[1].ECGID, b0);
    EXPECT_EQ(list[2].ECGID, a1);
    EXPECT_EQ(list[2].SessionRecID, 10);
    EXPECT_EQ(list[2].TrialNmb, 1);
    ecg.GetSessionECGs(1, 5, 10, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].ECGID, a1);
    EXPECT_TRUE(ecg.HasSessionECG(11));
    EXPECT_FALSE(ecg.HasSessionECG(99));

    std::vector<int> ids;
    ecg.GetAllECGIds(ids);
    EXPECT_EQ(ids, (std::vector<int> { a0, b0, a1, otherProtocol, otherClient }));

    EXPECT_EQ(ecg.DeleteSessionECG(10), 2);
    EXPECT_EQ(ecg.DeleteClientECG(1), 2) << "the other client's row with the same protocol stays";
    EXPECT_NE(ecg.FindECG(2, 5, 13, 0), 0);
    EXPECT_EQ(ecg.DeleteProtocolECG(5), 1);
    EXPECT_EQ(ecg.DeleteClientECG(0), 0) << "0 names no row";
    EXPECT_EQ(ecg.GetECGCount(), 0);
}

TEST_F(EcgDatabaseTest, DistinctIdsInTheOrderOfTheirFirstRow)
{
    ecg.SaveECG(2, 20, 7, 0, {});
    ecg.SaveECG(1, 21, 7, 0, {});
    ecg.SaveECG(2, 20, 8, 1, {});
    CSqlDatabase db;
    ASSERT_TRUE(db.Open(ecg.GetPath(), false));
    std::vector<int> clients, protocols, sessions;
    CECGSet(&db).GetDistinctIds(clients, protocols, sessions);
    EXPECT_EQ(clients, (std::vector<int> { 2, 1 }));
    EXPECT_EQ(protocols, (std::vector<int> { 7, 8 }));
    EXPECT_EQ(sessions, (std::vector<int> { 20, 21 }));
}

// A raw record whose key or reference another program left beyond the program's 32-bit
// numbers, or not a whole number, is never read cut, as the record of row 1 or of session,
// trial, client or protocol 1: the lists leave it out, a read of its keys fails and says
// which row and column, and a save of its trial rewrites no other record.
TEST_F(EcgDatabaseTest, ARawRecordWhoseKeysLieBeyondTheProgramsNumbersIsNeverTakenForAnothers)
{
    const EcgSampleArray real = Samples({ { 1.0f, 0.0f, 1 } }), foreign = Samples({ { 9.0f, 9.0f, 0 } });
    const int64_t beyond = 4294967297; // read cut, 1
    const auto samplesOf = [this](int64_t id) {
        CSqlStatement s = Sql("SELECT \"ECG\" FROM \"ECG\" WHERE \"ECGID\" = " + std::to_string(id));
        EcgSampleArray out;
        if (s.Step() == CSqlStatement::Row) {
            BinaryField column;
            column.Loaded(s.Blob(0), false);
            CECGSet::GetSamples(out, column);
        }
        return out;
    };
    // Each read cut as 1: the value as SQL gives it, and as the message shows it.
    const std::pair<std::string, std::string> values[]
        = { { std::to_string(beyond), std::to_string(beyond) }, { "1.5", "1.5" }, { "'1x'", "1x" }, { "x'31'", "1" } };
    for (const char* column : { "ClientRecID", "ProtocolRecID", "SessionRecID", "TrialNmb" })
        for (const auto& [value, shown] : values) {
            SCOPED_TRACE(std::string(column) + " " + value);
            if (raw.IsOpen()) {
                ASSERT_TRUE(Sql("DELETE FROM \"ECG\"").Run());
                ASSERT_TRUE(Sql("DELETE FROM sqlite_sequence").Run());
            }
            ASSERT_EQ(ecg.SaveECG(1, 1, 1, 0, real), 1);
            // Row 2: trial 0 of session 1 of client 1, protocol 1, but for its one column.
            BinaryField blob;
            CECGSet::SetSamples(foreign, blob);
            CSqlStatement add = Sql(std::string("INSERT INTO \"ECG\" (\"ECGID\", \"ClientRecID\", \"ProtocolRecID\", ")
                + "\"SessionRecID\", \"TrialNmb\", \"ECG\") VALUES (2, 1, 1, 1, 0, ?1)");
            add.BindBlob(1, blob.Get());
            ASSERT_TRUE(add.Run());
            ASSERT_TRUE(
                Sql(std::string("UPDATE \"ECG\" SET \"") + column + "\" = " + value + " WHERE \"ECGID\" = 2").Run());

            const auto listed = [](const std::vector<EcgTrialRef>& list) {
                std::string out;
                for (const EcgTrialRef& r : list)
                    out += std::to_string(r.ECGID) + ":" + std::to_string(r.SessionRecID) + "/"
                        + std::to_string(r.TrialNmb) + " ";
                return out;
            };
            std::vector<EcgTrialRef> list;
            ecg.GetECGIds(1, 1, list);
            EXPECT_EQ(listed(list), "1:1/0 ");
            ecg.GetSessionECGs(1, 1, 1, list);
            EXPECT_EQ(listed(list), "1:1/0 ");
            EXPECT_EQ(ecg.FindECG(1, 1, 1, 0), 1);
            EXPECT_EQ(ecg.FindECG(1, 1, 1, 1), 0);

            prompt.Expect("The row 2 of the table ECG holds " + shown + " in its column " + column
                + ", which does not fit this program's 32-bit numbers.");
            EcgInfo info { 7, 7, 7, 7 };
            ecg.GetECGInfo(2, info);
            EXPECT_EQ(info.ClientRecID + info.ProtocolRecID + info.SessionRecID + info.TrialNmb, 0);
            EXPECT_TRUE(prompt.Done());
            prompt.DropMessages();

            EXPECT_TRUE(SameSamples(samplesOf(1), real));
            EXPECT_TRUE(SameSamples(samplesOf(2), foreign));
            CSqlStatement kept
                = Sql(std::string("SELECT \"") + column + "\" = " + value + " FROM \"ECG\" WHERE \"ECGID\" = 2");
            ASSERT_EQ(kept.Step(), CSqlStatement::Row);
            EXPECT_EQ(kept.Int(0), 1) << "the row keeps its value";
        }

    // A row key moved there by another program while the file is open: the list of keys
    // leaves it out, and its trial's save fails rather than rewrite row 1 (another trial's).
    ASSERT_TRUE(Sql("DELETE FROM \"ECG\" WHERE \"ECGID\" = 2").Run());
    CSqlDatabase open;
    ASSERT_TRUE(open.Open(ecg.GetPath(), false));
    CECGSet set(&open);
    CSqlStatement add = Sql("INSERT INTO \"ECG\" (\"ECGID\", \"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\", "
                            "\"TrialNmb\") VALUES ("
        + std::to_string(beyond) + ", 1, 1, 1, 5)");
    ASSERT_TRUE(add.Run());
    std::vector<int> ids;
    set.GetAllIds(ids);
    EXPECT_EQ(ids, std::vector<int> { 1 });
    const std::string said = "The row " + std::to_string(beyond) + " of the table ECG holds " + std::to_string(beyond)
        + " in its column ECGID, which does not fit this program's 32-bit numbers.";
    prompt.Expect(said);
    EXPECT_EQ(set.FindTrialECG(1, 1, 1, 5), 0);
    prompt.Expect(said);
    EXPECT_EQ(set.SaveTrialECG(1, 1, 1, 5, foreign), 0);
    EXPECT_TRUE(prompt.Done());
    EXPECT_TRUE(SameSamples(samplesOf(1), real));
    CSqlStatement rows = Sql("SELECT count(*) FROM \"ECG\" WHERE \"TrialNmb\" = 5");
    ASSERT_EQ(rows.Step(), CSqlStatement::Row);
    EXPECT_EQ(rows.Int(0), 1) << "no second record of the trial";
}

// The owners the compaction looks for: a value beyond the program's numbers is taken for
// none of theirs.
TEST_F(EcgDatabaseTest, DistinctIdsTakeNoValueBeyondTheProgramsNumbers)
{
    ecg.SaveECG(2, 3, 4, 0, {});
    ASSERT_TRUE(Sql("INSERT INTO \"ECG\" (\"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\", \"TrialNmb\") "
                    "VALUES (4294967297, 4, 4294967297, 0), (2, 4294967297, 3, 0)")
                    .Run());
    CSqlDatabase db;
    ASSERT_TRUE(db.Open(ecg.GetPath(), false));
    std::vector<int> clients, protocols, sessions;
    CECGSet(&db).GetDistinctIds(clients, protocols, sessions);
    EXPECT_EQ(clients, (std::vector<int> { 2 }));
    EXPECT_EQ(protocols, (std::vector<int> { 4 }));
    EXPECT_EQ(sessions, (std::vector<int> { 3 }));
}

TEST_F(EcgDatabaseTest, AFileThatIsNoDatabaseIsLeftAsItIs)
{
    WriteText(ecg.GetPath(), "these are not raw records, but they are somebody's bytes");
    const std::string before = ReadText(ecg.GetPath());
    prompt.Expect("Cannot open the ECG database");
    EXPECT_EQ(ecg.SaveECG(1, 2, 3, 0, Samples({ { 1.0f, 0.0f, 1 } })), 0);
    prompt.Expect("Cannot open the ECG database");
    EXPECT_EQ(ecg.GetECGCount(), 0);
    prompt.Expect("a file of that name exists");
    EXPECT_FALSE(ecg.CreateEcgTable());
    EXPECT_EQ(ReadText(ecg.GetPath()), before);
    EXPECT_TRUE(prompt.Done());
}

// A trigger in the file (one that wipes every raw record at the next write) never runs:
// the file is used as any other and the trigger stays in it. Tables, views and indexes of
// the user's own are left alone and the file is used beside them.
TEST_F(EcgDatabaseTest, AFileHoldingATriggerIsUsedWithoutItAndOtherObjectsAreLeftAlone)
{
    const char* const cases[] = {
        "CREATE TRIGGER wipe AFTER INSERT ON \"ECG\" BEGIN DELETE FROM \"ECG\" WHERE ECGID<>NEW.ECGID; END",
        "CREATE VIEW \"Everything\" AS SELECT * FROM \"ECG\"; CREATE TRIGGER \"t\" "
        "INSTEAD OF INSERT ON \"Everything\" BEGIN SELECT 1; END; CREATE TRIGGER \"u\" BEFORE UPDATE ON \"ECG\" "
        "BEGIN SELECT RAISE(ABORT, 'refused by the file'); END",
    };
    // A file of one raw record, then `sql` run on it.
    const auto fileWith = [&](const char* sql) {
        raw.Close();
        ecg.CloseDb();
        std::remove(ecg.GetPath().c_str());
        ASSERT_NE(ecg.SaveECG(1, 2, 3, 0, Samples({ { 1.0f, 0.0f, 1 } })), 0);
        ecg.CloseDb();
        ASSERT_TRUE(raw.Open(ecg.GetPath(), false));
        ASSERT_TRUE(raw.Exec(sql)) << raw.LastError();
        raw.Close();
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        fileWith(sql);
        const int second = ecg.SaveECG(1, 3, 3, 0, Samples({ { 2.0f, 0.0f, 1 } }));
        EXPECT_NE(second, 0);
        EXPECT_TRUE(ecg.UpdateECG(second, Samples({ { 3.0f, 0.0f, 1 } })));
        EXPECT_EQ(ecg.GetECGCount(), 2);
        EXPECT_TRUE(prompt.Done());
        ecg.CloseDb();
        ASSERT_TRUE(raw.Open(ecg.GetPath(), false));
        CSqlStatement triggers = raw.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'");
        ASSERT_TRUE(triggers && triggers.Step() == CSqlStatement::Row);
        EXPECT_GE(triggers.Int(0), 1) << "the file's trigger stays";
        triggers = CSqlStatement();
        raw.Close();
    }

    fileWith("CREATE VIEW \"Everything\" AS SELECT * FROM \"ECG\"; CREATE TABLE \"Mine\" (\"x\"); "
             "INSERT INTO \"Mine\" VALUES (7); CREATE INDEX \"By trial\" ON \"ECG\" (\"TrialNmb\"); "
             "DROP INDEX \"ECG Session\"; CREATE TABLE \"ecg session\" (\"y\")");
    EXPECT_NE(ecg.SaveECG(1, 3, 3, 0, Samples({ { 2.0f, 0.0f, 1 } })), 0);
    EXPECT_EQ(ecg.GetECGCount(), 2);
    EXPECT_TRUE(prompt.Done());
    ecg.CloseDb();
    ASSERT_TRUE(raw.Open(ecg.GetPath(), false));
    {
        CSqlStatement kept = raw.Prepare("SELECT (SELECT \"x\" FROM \"Mine\"), (SELECT count(*) FROM \"Everything\"), "
                                         "(SELECT count(*) FROM sqlite_master WHERE \"name\" IN ('By trial', 'ECG Trial'))");
        ASSERT_EQ(kept.Step(), CSqlStatement::Row);
        EXPECT_EQ(kept.Int(0), 7);
        EXPECT_EQ(kept.Int(1), 2);
        EXPECT_EQ(kept.Int(2), 2) << "the user's index and the program's other one";
    }
    raw.Close();
}

TEST_F(EcgDatabaseTest, ATableCheckTheEngineCannotAnswerLeavesTheStoredRecordsAlone)
{
    // Opening asks whether table ECG is there; an engine that cannot tell (here: busy) must
    // not be taken for a missing table, which would be made anew over the records.
    const int id = ecg.SaveECG(1, 2, 3, 0, Samples({ { 1.0f, 0.0f, 1 } }));
    ASSERT_NE(id, 0);
    ecg.CloseDb();
    {
        SqlFaults faults;
        faults.FailStep("WHERE \"type\" = 'table' AND", SQLITE_BUSY);
        prompt.Expect("Cannot open the ECG database");
        EXPECT_EQ(ecg.GetECGCount(), 0);
        EXPECT_TRUE(prompt.Done());
    }
    EXPECT_EQ(ecg.GetECGCount(), 1);
    EcgSampleArray back;
    ecg.GetECG(id, back);
    EXPECT_EQ(back.size(), 1u);
}

TEST_F(EcgDatabaseTest, AnEmptyFileGetsItsTableAndTheObjectLeavesItsTrace)
{
    WriteText(ecg.GetPath(), "");
    {
        CECGDatabase other;
        other.SetPath(ecg.GetPath());
        EXPECT_NE(other.SaveECG(1, 2, 3, 0, {}), 0);
    }
    EXPECT_EQ(ecg.GetECGCount(), 1);
    const std::string log = ReadText("DebugText.log");
    EXPECT_NE(log.find("     CECGSet::~CECGSet()\n"), std::string::npos);
    EXPECT_NE(log.find("\t\tCECGDatabase::~CECGDatabase()\nEND\t\tCECGDatabase::~CECGDatabase()\n"), std::string::npos);
}

// An ECG file made before the index of the raw records by session gets it when it is next
// opened, its rows as they were; whether a session has raw records is then found through it.
TEST_F(EcgDatabaseTest, AFileWithoutTheSessionIndexGetsItAndKeepsItsRows)
{
    ASSERT_NE(ecg.SaveECG(1, 11, 21, 0, Samples({ { 1.0f, 0.0f, 1 }, { 2.0f, 75.0f, 0 } })), 0);
    ASSERT_NE(ecg.SaveECG(1, 12, 21, 0, Samples({ { 3.0f, 0.0f, 1 } })), 0);
    auto rows = [this] {
        std::string out;
        CSqlStatement s = Sql("SELECT \"ECGID\", \"SessionRecID\", hex(\"ECG\") FROM \"ECG\" ORDER BY 1");
        while (s.Step() == CSqlStatement::Row)
            out += s.Text(0) + " " + s.Text(1) + " " + s.Text(2) + "\n";
        return out;
    };
    auto indexed = [this] {
        CSqlStatement s
            = Sql("SELECT count(*) FROM sqlite_master WHERE \"type\" = 'index' AND \"name\" = 'ECG Session'");
        return s.Step() == CSqlStatement::Row && s.Int(0) == 1;
    };
    ASSERT_TRUE(indexed()) << "a new file has it";
    Sql("DROP INDEX \"ECG Session\"").Run();
    const std::string before = rows();
    raw.Close();

    CECGDatabase reopened;
    reopened.SetPath(dir.File("zelecg.mdb"));
    EXPECT_TRUE(reopened.HasSessionECG(12));
    EXPECT_TRUE(indexed());
    EXPECT_EQ(rows(), before);
    std::string plan;
    CSqlStatement s = Sql("EXPLAIN QUERY PLAN SELECT 1 FROM \"ECG\" WHERE \"SessionRecID\" = 12 LIMIT 1");
    while (s.Step() == CSqlStatement::Row)
        plan += s.Text(3);
    EXPECT_NE(plan.find("USING COVERING INDEX ECG Session"), std::string::npos) << plan;
    EXPECT_TRUE(prompt.Done());
}

// The ECG file of another pair put in place of the one open here (by hand, or by another
// program), which holds other raw records under the same keys: neither read nor written
// with the main database this instance has open, until that one is the pair's too, and the
// refusal names what can have happened.
TEST_F(EcgDatabaseTest, AnEcgFileOfAnotherPairPutInPlaceIsNeitherReadNorWritten)
{
    CFFDbase main;
    main.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(main.Open());
    ecg.MatchMain(main, TRUE, COleDateTime::GetCurrentTime());
    const EcgSampleArray mine = Samples({ { 1.0f, 0.0f, 1 }, { 2.0f, 75.0f, 1 } });
    const EcgSampleArray theirs = Samples({ { 9.0f, 0.0f, 1 }, { 8.0f, 95.0f, 1 }, { 7.0f, 0.0f, 1 } });
    const int id = ecg.SaveECG(4, 5, 2, 0, mine);
    ASSERT_NE(id, 0);
    {
        // The other pair's file, under another mark, with another record of the same keys.
        CECGDatabase other;
        other.SetPath(dir.File("restored.mdb"));
        other.SetPairMark(PairMark::Of(*main.dbDVX) + 77);
        ASSERT_EQ(other.SaveECG(4, 5, 2, 0, theirs), id);
        ASSERT_TRUE(Files::Rename(dir.File("restored.mdb"), dir.File("zelecg.mdb")));
    }
    std::string said;
    std::optional<CMessageSink<CECGDatabase>> sink(std::in_place, &ecg, said);
    EcgSampleArray read;
    ecg.GetECG(id, read);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(ecg.FindECG(4, 2, 5, 0), 0);
    std::vector<EcgTrialRef> rows;
    ecg.GetSessionECGs(4, 2, 5, rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(ecg.UpdateECG(id, mine));
    EXPECT_EQ(ecg.SaveECG(4, 5, 2, 1, mine), 0);
    EXPECT_EQ(ecg.DeleteECG(id), 0);
    sink.reset();
    EXPECT_NE(said.find("belongs to other databases than the one this program has open (it was put in place by "
                        "hand, or by another program)"),
        std::string::npos)
        << said;
    {
        // Nor does a save attach it to the main database.
        CSessionSaveTransaction save(main, &ecg);
        EXPECT_FALSE(save.Started());
        EXPECT_NE(save.Error().find("belongs to other databases"), std::string::npos) << save.Error();
    }
    CSqlStatement count = Sql("SELECT count(*), length(ECG) FROM ECG");
    ASSERT_EQ(count.Step(), CSqlStatement::Row);
    EXPECT_EQ(count.Int(0), 1) << "the other pair's record as it was";
    EXPECT_EQ(count.Int(1), 36);
    EXPECT_TRUE(prompt.Done());

    // Once the main database is the pair's too, its records are read.
    ASSERT_TRUE(PairMark::Set(*main.dbDVX, PairMark::Of(*main.dbDVX) + 77));
    ecg.MatchMain(main, FALSE, COleDateTime::GetCurrentTime());
    ecg.GetECG(id, read);
    EXPECT_TRUE(SameSamples(read, theirs));
}

// The main database renamed over by another instance: the facade tells, and a save neither
// starts on the file it replaced nor is taken for done.
TEST_F(EcgDatabaseTest, AMainFileReplacedSinceItWasOpenedTakesNoSave)
{
    CFFDbase main;
    main.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(main.Open());
    EXPECT_FALSE(main.FileReplaced());
    {
        CFFDbase other;
        other.SetPath(dir.File("other.mdb"));
        ASSERT_TRUE(other.Open());
        other.Close();
        ASSERT_TRUE(Files::Rename(dir.File("other.mdb"), dir.File("zel.mdb")));
    }
    EXPECT_TRUE(main.FileReplaced());
    CSessionSaveTransaction save(main, nullptr);
    EXPECT_FALSE(save.Started());
    EXPECT_NE(save.Error().find("has been replaced since it was opened"), std::string::npos) << save.Error();
    // A write outside a save is refused by the engine and says why.
    std::string said;
    {
        const CMessageSink<CSqlDatabase> sink(main.dbDVX.get(), said);
        CClientRecord client;
        client.LastName = "Lost";
        EXPECT_EQ(main.AddClient(0, &client), 0);
    }
    EXPECT_NE(said.find("has been replaced since it was opened"), std::string::npos) << said;
    EXPECT_TRUE(prompt.Done());
}

// A write under way when another instance renames its file over the one open: its commit
// would go to the file replaced, where nothing reads it again. It is not taken for done.
TEST_F(EcgDatabaseTest, AWriteUnderWayWhenItsFileIsReplacedIsNotCommittedAsDone)
{
    CSqlDatabase db;
    ASSERT_TRUE(db.Open(dir.File("zel.mdb"), true));
    ASSERT_TRUE(db.Exec("CREATE TABLE t (x)"));
    {
        CSqlSavepoint transaction(db);
        ASSERT_TRUE(transaction.Started());
        ASSERT_TRUE(db.Exec("INSERT INTO t VALUES (1)"));
        {
            CSqlDatabase other;
            ASSERT_TRUE(other.Open(dir.File("other.mdb"), true));
            ASSERT_TRUE(other.Exec("CREATE TABLE t (x)"));
        }
        ASSERT_TRUE(Files::Rename(dir.File("other.mdb"), dir.File("zel.mdb")));
        EXPECT_FALSE(transaction.Commit());
        EXPECT_NE(db.LastError().find("has been replaced since it was opened"), std::string::npos) << db.LastError();
    }
    EXPECT_FALSE(db.InTransaction()) << "rolled back";
}

// A save over both files whose attached ECG file another program renamed a copy over before
// the commit: the commit would put the raw record into the file replaced while the main
// row is kept. It is rolled back instead, naming the file, and neither file keeps anything.
TEST_F(EcgDatabaseTest, ASaveWhoseAttachedEcgFileIsReplacedBeforeItsCommitIsRolledBackAndSaid)
{
    CFFDbase main;
    main.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(main.Open());
    ecg.MatchMain(main, TRUE, COleDateTime::GetCurrentTime());
    ASSERT_GT(ecg.SaveECG(1, 1, 1, 0, Samples({ { 1.0f, 0.0f, 1 } })), 0);
    {
        CSessionSaveTransaction save(main, &ecg);
        ASSERT_TRUE(save.CoversEcg());
        CClientRecord client;
        client.LastName = "Kept";
        ASSERT_GT(main.AddClient(0, &client), 0);
        ASSERT_GT(ecg.SaveECG(client.ClientRecID, 2, 1, 0, Samples({ { 2.0f, 75.0f, 1 } })), 0);
        ASSERT_TRUE(Files::Copy(dir.File("zelecg.mdb"), dir.File("copy.mdb")));
        ASSERT_TRUE(Files::Rename(dir.File("copy.mdb"), dir.File("zelecg.mdb")));
        EXPECT_FALSE(save.Commit());
        EXPECT_EQ(save.Error(),
            "The database " + dir.File("zelecg.mdb")
                + " has been replaced since it was opened (a file was put in its place by hand or by another "
                  "program): nothing is written to the file it replaced.");
    }
    EXPECT_FALSE(main.dbDVX->InTransaction());
    CSqlStatement clients = main.dbDVX->Prepare("SELECT count(*) FROM \"Client\"");
    ASSERT_EQ(clients.Step(), CSqlStatement::Row);
    EXPECT_EQ(clients.Int(0), 0) << "the main row went with the raw record";
    CSqlStatement rows = Sql("SELECT count(*) FROM ECG");
    ASSERT_EQ(rows.Step(), CSqlStatement::Row);
    EXPECT_EQ(rows.Int(0), 1);
    EXPECT_TRUE(prompt.Done());
}

// Every pair the program makes carries a mark of its own from the start: an ECG database
// of another folder's pair put beside the main database (a user copying one file between
// installations) is refused at the next start instead of being taken for its own.
TEST_F(EcgDatabaseTest, APairMadeHereIsMarkedAndAnotherFoldersEcgFileBesideItIsRefused)
{
    const auto makePair = [](const std::string& folder, float value) {
        CFFDbase main;
        main.SetPath(folder + "/zel.mdb");
        EXPECT_TRUE(main.Open());
        CECGDatabase raw;
        raw.SetPath(folder + "/zelecg.mdb");
        const EcgBesideMain match = raw.MatchMain(main, TRUE, COleDateTime::GetCurrentTime());
        EXPECT_TRUE(match.makeNew && raw.Open());
        raw.CloseDb();
        EXPECT_GT(raw.SaveECG(1, 1, 1, 0, Samples({ { value, 0.0f, 1 } })), 0);
        const int32_t mark = PairMark::Of(*main.dbDVX);
        int32_t ecgMark = -1;
        EXPECT_NE(mark, 0);
        EXPECT_TRUE(PairMark::InFile(folder + "/zelecg.mdb", ecgMark));
        EXPECT_EQ(ecgMark, mark) << "the new ECG database takes the new main database's mark";
        return mark;
    };
    ASSERT_EQ(mkdir(dir.File("here").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("there").c_str(), 0700), 0);
    const int32_t here = makePair(dir.File("here"), 1.0f);
    const int32_t there = makePair(dir.File("there"), 9.0f);
    EXPECT_NE(here, there);
    ASSERT_TRUE(Files::Copy(dir.File("there/zelecg.mdb"), dir.File("here/zelecg.mdb")));

    CFFDbase main;
    main.SetPath(dir.File("here/zel.mdb"));
    ASSERT_TRUE(main.Open());
    CECGDatabase beside;
    beside.SetPath(dir.File("here/zelecg.mdb"));
    const EcgBesideMain match = beside.MatchMain(main, FALSE, COleDateTime::GetCurrentTime());
    EXPECT_EQ(match.refusal, EcgBesideMain::OtherPair);
    EXPECT_NE(match.notice.find("do not belong together"), std::string::npos) << match.notice;
    EXPECT_TRUE(prompt.Done());
}

// A pair of an earlier version carries no mark, and so cannot be told from another: at
// its next start both files get one, in one transaction, and the raw records stay its own;
// while another instance has the pair open (its ECG database would refuse them under the
// new mark) nothing is marked or said; a mark the ECG file cannot take leaves both as they
// were. From then on another folder's unmarked ECG file beside it is refused.
TEST_F(EcgDatabaseTest, AnUnmarkedPairIsMarkedInBothFilesAtAStartWhenNoOtherInstanceHasItOpen)
{
    const auto unmarked = [this](const std::string& folder) {
        CFFDbase main;
        main.SetPath(folder + "/zel.mdb");
        EXPECT_TRUE(main.Open());
        EXPECT_TRUE(PairMark::Set(*main.dbDVX, 0));
        CECGDatabase raw;
        raw.SetPath(folder + "/zelecg.mdb");
        EXPECT_GT(raw.SaveECG(1, 1, 1, 0, Samples({ { 3.0f, 0.0f, 1 } })), 0);
        CSqlDatabase file;
        EXPECT_TRUE(file.Open(folder + "/zelecg.mdb", false) && PairMark::Set(file, 0));
    };
    const auto marks = [this] {
        int32_t main = -1, raw = -1;
        EXPECT_TRUE(PairMark::InFile(dir.File("zel.mdb"), main));
        EXPECT_TRUE(PairMark::InFile(dir.File("zelecg.mdb"), raw));
        return std::make_pair(main, raw);
    };
    unmarked(dir.Path());
    CFFDbase main;
    main.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(main.Open());
    {
        CFFDbase other;
        other.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(other.Open());
        const EcgBesideMain match = ecg.MatchMain(main, FALSE, COleDateTime::GetCurrentTime());
        EXPECT_TRUE(match.notice.empty()) << match.notice;
        EXPECT_EQ(marks(), std::make_pair(0, 0)) << "left for a later start";
    }
    {
        SqlFaults faults;
        faults.FailStep("zelecg.user_version", SQLITE_IOERR);
        EXPECT_TRUE(ecg.MatchMain(main, FALSE, COleDateTime::GetCurrentTime()).notice.empty());
        EXPECT_EQ(marks(), std::make_pair(0, 0)) << "both or neither";
    }
    const EcgBesideMain match = ecg.MatchMain(main, FALSE, COleDateTime::GetCurrentTime());
    EXPECT_TRUE(match.notice.empty()) << match.notice;
    const auto [mainMark, ecgMark] = marks();
    EXPECT_NE(mainMark, 0);
    EXPECT_EQ(ecgMark, mainMark);
    EXPECT_EQ(ecg.GetPairMark(), mainMark);
    EcgSampleArray read;
    ecg.GetECG(ecg.FindECG(1, 1, 1, 0), read);
    EXPECT_TRUE(SameSamples(read, Samples({ { 3.0f, 0.0f, 1 } }))) << "its raw records are still its own";

    ASSERT_EQ(mkdir(dir.File("old").c_str(), 0700), 0);
    unmarked(dir.File("old"));
    ASSERT_TRUE(Files::Copy(dir.File("old/zelecg.mdb"), dir.File("zelecg.mdb")));
    EXPECT_EQ(ecg.MatchMain(main, FALSE, COleDateTime::GetCurrentTime()).refusal, EcgBesideMain::OtherPair);
    EXPECT_TRUE(prompt.Done());
}

// A main database made anew beside raw records of an earlier one: the ECG file is kept
// aside under a dated name, but not while another instance has the pair open (it would
// go on with the file renamed under it): it stays, and the start says why and what to do.
TEST_F(EcgDatabaseTest, TheRawRecordsOfAnEarlierMainDatabaseAreKeptAsideOnlyWhenNoOtherInstanceHasThePairOpen)
{
    ASSERT_GT(ecg.SaveECG(1, 1, 1, 0, Samples({ { 5.0f, 0.0f, 1 } })), 0);
    CFFDbase main;
    main.SetPath(dir.File("zel.mdb"));
    ASSERT_TRUE(main.Open());
    const COleDateTime now(2024, 6, 1, 9, 30, 0);
    {
        CFFDbase other;
        other.SetPath(dir.File("zel.mdb"));
        ASSERT_TRUE(other.Open());
        const EcgBesideMain match = ecg.MatchMain(main, TRUE, now);
        EXPECT_FALSE(match.makeNew);
        EXPECT_NE(match.notice.find("could not be kept aside: The database " + dir.File("zel.mdb")
                      + " is open in another instance of the program; close it first."),
            std::string::npos)
            << match.notice;
        EXPECT_GT(Files::Size(dir.File("zelecg.mdb")), 0);
        EXPECT_EQ(Files::Size(dir.File("zelecg-20240601-093000.mdb")), -1);
    }
    const EcgBesideMain match = ecg.MatchMain(main, TRUE, now);
    EXPECT_TRUE(match.makeNew);
    EXPECT_GT(Files::Size(dir.File("zelecg-20240601-093000.mdb")), 0);
    EXPECT_TRUE(prompt.Done());
}
