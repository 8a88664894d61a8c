// The move of a session to another client and protocol across both files, all or
// nothing, and an ECG database that is only read.
#include "DbFixture.h"
#include "database/ECGDatabase.h"
#include "database/SessionSave.h"
#include "platform/Files.h"
#include "support/SqlFaults.h"

#include <sqlite3.h>

namespace {

class MoveSessionTest : public DbTest {
protected:
    MoveSessionTest()
    {
        ecg.SetPath(dir.File("zelecg.mdb"));
        from = NewClient("From");
        to = NewClient("To");
        protocol = NewProtocol("P", 2);
        other = NewProtocol("Q", 2);
        moved = NewSession(from, protocol, COleDateTime(2024, 1, 2, 3, 4, 5));
        kept = NewSession(from, protocol, COleDateTime(2024, 1, 3, 3, 4, 5));
        for (const int session : { moved, kept }) {
            for (int t = 0; t < 2; ++t) {
                NewTrialRow(from, protocol, session, t, -60.0f);
                EXPECT_GT(ecg.SaveECG(from, session, protocol, t, EcgSampleArray(20)), 0);
            }
        }
    }

    // The keys of every row of the three tables, as one picture.
    std::vector<int64_t> Rows()
    {
        std::vector<int64_t> keys;
        for (const char* sql : { "SELECT SessionRecID, ClientRecID, ProtocolRecID FROM Session ORDER BY 1",
                 "SELECT TestRecID, ClientRecID, ProtocolRecID FROM \"Primary Data\" ORDER BY 1" }) {
            CSqlStatement s = Sql(sql);
            while (s && s.Step() == CSqlStatement::Row)
                for (int c = 0; c < 3; ++c)
                    keys.push_back(s.Int(c));
        }
        CSqlDatabase file;
        EXPECT_TRUE(file.Open(ecg.GetPath(), false));
        CSqlStatement s = file.Prepare("SELECT ECGID, ClientRecID, ProtocolRecID, SessionRecID FROM ECG ORDER BY 1");
        while (s && s.Step() == CSqlStatement::Row)
            for (int c = 0; c < 4; ++c)
                keys.push_back(s.Int(c));
        return keys;
    }

    CSessionRecord Moved()
    {
        CSessionRecord r;
        EXPECT_TRUE(db->GetSession(from, protocol, moved, &r, theApp.Questionnaire.get()));
        return r;
    }

    CECGDatabase ecg;
    int from = 0, to = 0, protocol = 0, other = 0, moved = 0, kept = 0;
};

} // namespace

TEST_F(MoveSessionTest, TheSessionGoesWithItsTrialRowsAndRawRecords)
{
    std::string why;
    ASSERT_TRUE(MoveSessionRows(*db, &ecg, Moved(), to, other, why)) << why;
    const std::string movedRow = "SessionRecID = " + std::to_string(moved);
    EXPECT_EQ(Count("Session", movedRow + " AND ClientRecID = " + std::to_string(to)), 1);
    EXPECT_EQ(
        Count("Primary Data",
            movedRow + " AND ClientRecID = " + std::to_string(to) + " AND ProtocolRecID = " + std::to_string(other)),
        2);
    std::vector<EcgTrialRef> refs;
    ecg.GetSessionECGs(to, other, moved, refs);
    EXPECT_EQ(refs.size(), 2u) << "the edit screen finds them under the new keys";
    ecg.GetSessionECGs(from, protocol, kept, refs);
    EXPECT_EQ(refs.size(), 2u) << "another session's stay";
    // Deleting the old client now deletes nothing of the moved session.
    EXPECT_EQ(ecg.DeleteClientECG(from), 2);
    EXPECT_EQ(ecg.GetECGCount(), 2);
}

TEST_F(MoveSessionTest, AMoveRefusedAnywhereLeavesAllThreeTablesAsTheyWere)
{
    const std::vector<int64_t> before = Rows();
    std::string why;
    {
        // The raw records' move refused by the engine (a trigger in the ECG file would be
        // refused before anything is done: the file holds what the schema does not define).
        SqlFaults faults;
        faults.FailStep("SET \"ClientRecID\" = ?, \"ProtocolRecID\" = ?", SQLITE_CONSTRAINT);
        EXPECT_FALSE(MoveSessionRows(*db, &ecg, Moved(), to, other, why));
    }
    EXPECT_NE(why.find("constraint failed"), std::string::npos) << why;
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(prompt.Done()) << "nothing shown: the caller says it";

    Refuse("Primary Data", "UPDATE");
    EXPECT_FALSE(MoveSessionRows(*db, &ecg, Moved(), to, other, why));
    EXPECT_EQ(Rows(), before);
}

TEST_F(MoveSessionTest, WithoutAnEcgFileTheRowsMoveAndNoneIsMade)
{
    ASSERT_EQ(std::remove(ecg.GetPath().c_str()), 0);
    std::string why;
    ASSERT_TRUE(MoveSessionRows(*db, &ecg, Moved(), to, protocol, why)) << why;
    EXPECT_EQ(Count("Session", "ClientRecID = " + std::to_string(to)), 1);
    EXPECT_EQ(Files::Size(ecg.GetPath()), -1);
}

TEST(ReadOnlyEcgDatabase, AMissingFileOrTableIsNoRowAndNothingIsMade)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    CECGDatabase ecg;
    ecg.SetReadOnly(TRUE);
    ecg.SetPath(dir.File("none.mdb"));
    std::vector<EcgTrialRef> refs;
    ecg.GetECGIds(1, 1, refs);
    EXPECT_TRUE(refs.empty());
    EXPECT_EQ(Files::Size(dir.File("none.mdb")), -1);
    {
        CSqlDatabase file;
        // A database without tables (one with a table of another name is refused as
        // holding what the schema does not define).
        ASSERT_TRUE(file.Open(dir.File("tableless.mdb"), true));
        ASSERT_TRUE(file.Exec("PRAGMA user_version = 7"));
    }
    ecg.SetPath(dir.File("tableless.mdb"));
    ecg.GetECGIds(1, 1, refs);
    EXPECT_TRUE(refs.empty());
    CSqlDatabase file;
    ASSERT_TRUE(file.Open(dir.File("tableless.mdb"), false));
    EXPECT_FALSE(file.HasTable("ECG"));
    EXPECT_TRUE(prompt.Done());
}
