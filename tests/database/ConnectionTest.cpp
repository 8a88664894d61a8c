// The program's connection and what reaches it from outside the program: the file's own
// schema (triggers, views).
#include "DbFixture.h"
#include "analysis/TrialData.h"
#include "database/ECGDatabase.h"

#include <sqlite3.h>
#include <string>

using ConnectionTest = DbTest;

namespace {

// A function with an effect (it counts its calls), as an extension or another program
// could register on a connection; not marked harmless.
void CountCalls(sqlite3_context* context, int, sqlite3_value**)
{
    ++*static_cast<int*>(sqlite3_user_data(context));
    sqlite3_result_int(context, 1);
}

} // namespace

// Triggers made in the file by another connection after the program's connection opened
// (one that removes every session at the next trial row, one that refuses every new
// client, one that rewrites every client's name) never run on the program's writes; and
// a view of the file calls no function that has effects, even one the connection knows.
TEST_F(ConnectionTest, NothingOfTheFilesOwnSchemaRunsOnTheProgramsConnection)
{
    const int client = NewClient("Adams");
    const int protocol = NewProtocol("P", 2);
    NewSession(client, protocol, COleDateTime(2024, 5, 1, 10, 0, 0));
    {
        CSqlDatabase other;
        ASSERT_TRUE(other.Open(dir.File("zel.mdb"), false));
        ASSERT_TRUE(other.Exec(
            "CREATE TRIGGER wipe AFTER INSERT ON \"Primary Data\" BEGIN DELETE FROM \"Session\"; END; "
            "CREATE TRIGGER refuse BEFORE INSERT ON \"Client\" BEGIN SELECT RAISE(ABORT, 'refused by the file'); END; "
            "CREATE TRIGGER rename AFTER UPDATE ON \"Client\" BEGIN UPDATE \"Client\" SET \"LastName\" = 'X'; END; "
            "CREATE VIEW \"Touch\" AS SELECT touch() AS t"))
            << other.LastError();
    }
    CSessionRecord session;
    ASSERT_TRUE(db->AddSession(client, protocol, &session, COleDateTime(2024, 5, 2, 10, 0, 0), FALSE, nullptr));
    CTrialData trial;
    trial.nTrial = 0;
    trial.fDuration = 60.0f;
    trial.Ibi.Add(800.0f);
    EXPECT_TRUE(db->AddPrimaryData(client, session.SessionRecID, protocol, &trial, FALSE, theApp.GetRowState()));
    EXPECT_NE(NewClient("Baker"), 0);
    CClientRecord adams;
    ASSERT_TRUE(db->GetClient(client, &adams));
    adams.City = "Bath";
    EXPECT_TRUE(db->UpdateClient(client, &adams));
    EXPECT_EQ(Count("Session"), 2);
    EXPECT_EQ(Count("Client", "\"LastName\" IN ('Adams', 'Baker')"), 2);
    EXPECT_TRUE(prompt.Done());

    int calls = 0;
    ASSERT_EQ(sqlite3_create_function_v2(
                  db->dbDVX->Handle(), "touch", 0, SQLITE_UTF8, &calls, CountCalls, nullptr, nullptr, nullptr),
        SQLITE_OK);
    CSqlStatement direct = db->dbDVX->Prepare("SELECT touch()");
    ASSERT_TRUE(direct && direct.Step() == CSqlStatement::Row) << "the program's own statement may call it";
    direct = CSqlStatement();
    EXPECT_EQ(calls, 1);
    CSqlStatement view = db->dbDVX->Prepare("SELECT t FROM \"Touch\"");
    EXPECT_FALSE(view && view.Step() == CSqlStatement::Row);
    EXPECT_NE(db->dbDVX->LastError().find("unsafe use of touch()"), std::string::npos) << db->dbDVX->LastError();
    EXPECT_EQ(calls, 1) << "the view called nothing";

    // The ECG database's own connection alike.
    CECGDatabase ecg;
    ecg.SetPath(dir.File("zelecg.mdb"));
    ASSERT_NE(ecg.SaveECG(client, session.SessionRecID, protocol, 0, EcgSampleArray(10)), 0);
    ecg.CloseDb();
    {
        CSqlDatabase other;
        ASSERT_TRUE(other.Open(dir.File("zelecg.mdb"), false));
        ASSERT_TRUE(other.Exec("CREATE TRIGGER wipe AFTER INSERT ON \"ECG\" BEGIN DELETE FROM \"ECG\" WHERE "
                               "ECGID <> NEW.ECGID; END"))
            << other.LastError();
    }
    EXPECT_NE(ecg.SaveECG(client, session.SessionRecID, protocol, 1, EcgSampleArray(10)), 0);
    EXPECT_EQ(ecg.GetECGCount(), 2);
    EXPECT_TRUE(prompt.Done());
}
