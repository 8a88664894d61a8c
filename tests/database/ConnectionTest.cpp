// The program's connection and what reaches it from outside the program: the file's own
// schema (triggers, views), another instance writing the same file.
#include "CheckFixtures.h"
#include "DbFixture.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "database/EcgStore.h"
#include "database/ECGDatabase.h"
#include "database/SessionSave.h"
#include "platform/Files.h"
#include "support/OtherInstance.h"

#include <chrono>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <string>
#include <thread>

using ConnectionTest = DbTest;

namespace {

// Milliseconds since it was made or restarted.
class SteadyTimer {
public:
    void Restart() { start = std::chrono::steady_clock::now(); }
    long long Ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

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

// Another instance holds a write for a second: a transaction of the program that reads
// first and then writes (the Get's client lookup and its new client, the graph settings'
// save) waits for it and goes in, where it was refused at its first write.
TEST_F(ConnectionTest, AWriteThatReadsFirstWaitsForAnotherInstancesWrite)
{
    const int adams = NewClient("Adams");
    OtherInstance other(dir.File("zel.mdb"));
    using std::chrono::milliseconds;
    ASSERT_TRUE(other.HoldWrite(milliseconds(1000))) << other.Error();
    SteadyTimer waited;
    {
        CSessionSaveTransaction transaction(*db, nullptr);
        ASSERT_TRUE(transaction.Started()) << transaction.Error();
        CClientRecord baker;
        baker.LastName = "Baker";
        std::vector<IdTextItem> same;
        EXPECT_FALSE(db->FindSameClients(same, baker, {}));
        EXPECT_NE(db->AddClient(0, &baker), 0);
        EXPECT_TRUE(transaction.Commit()) << transaction.Error();
    }
    EXPECT_GE(waited.Ms(), 800) << "it waited for the other's write";
    other.Stop();
    EXPECT_EQ(Count("Client"), 2);

    ASSERT_TRUE(other.HoldWrite(milliseconds(1000))) << other.Error();
    waited.Restart();
    {
        CSqlSavepoint transaction(*db->dbDVX);
        ASSERT_TRUE(transaction.Started()) << db->dbDVX->LastError();
        AdjustBlock block {};
        EXPECT_FALSE(db->GetAdjust(adams, 0, block));
        EXPECT_TRUE(db->AddAdjust(adams, 0, block));
        EXPECT_TRUE(transaction.Commit()) << db->dbDVX->LastError();
    }
    EXPECT_GE(waited.Ms(), 800);
    other.Stop();
    EXPECT_EQ(other.Error(), "");
    EXPECT_EQ(Count("Adjust"), 1);
    EXPECT_TRUE(prompt.Done());
}

// A write that cannot have the lock within the wait (the other holds it longer) fails
// then, and says why; nothing of it is written.
TEST_F(ConnectionTest, AWriteThatCannotHaveTheLockWithinTheWaitFailsAndSaysWhy)
{
    OtherInstance other(dir.File("zel.mdb"));
    ASSERT_TRUE(other.HoldWrite(std::chrono::milliseconds(6500))) << other.Error();
    SteadyTimer waited;
    CSessionSaveTransaction transaction(*db, nullptr);
    EXPECT_FALSE(transaction.Started());
    EXPECT_GE(waited.Ms(), 4900) << "it waited";
    EXPECT_NE(transaction.Error().find("database is locked"), std::string::npos) << transaction.Error();
    other.Stop();
    EXPECT_EQ(Count("Client"), 0);
    EXPECT_TRUE(prompt.Done());
}

// Another instance writes one transaction after another, each holding the lock a tenth of
// a second (a long Get): the program's writes in the meantime, a single row and a
// transaction, go in between them, not after the wait has run out.
TEST_F(ConnectionTest, AnInstanceWritingOneTransactionAfterAnotherLetsTheOtherWriteBetween)
{
    OtherInstance other(dir.File("zel.mdb"));
    ASSERT_TRUE(other.WriteOneAfterAnother(std::chrono::milliseconds(100))) << other.Error();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        SteadyTimer waited;
        EXPECT_NE(NewClient("Client" + std::to_string(i)), 0);
        {
            CSessionSaveTransaction transaction(*db, nullptr);
            CProtocolRecord p;
            p.Name = "P" + std::to_string(i);
            EXPECT_TRUE(transaction.Started() && db->AddProtocol(&p) && transaction.Commit()) << transaction.Error();
        }
        EXPECT_LT(waited.Ms(), 2000);
    }
    // The other goes on writing (ours left it its turns); our writes may have been quicker
    // than its three first transactions.
    const int before = other.Transactions();
    SteadyTimer more;
    while (other.Transactions() <= before && other.Error().empty() && more.Ms() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    other.Stop();
    EXPECT_EQ(other.Error(), "");
    EXPECT_GT(other.Transactions(), before) << "it wrote all along";
    EXPECT_GE(before, 1) << "it wrote while ours went in";
    EXPECT_EQ(Count("Client"), 5);
    EXPECT_EQ(Count("Protocol"), 5);
    EXPECT_TRUE(prompt.Done());
}

// Copies of two files of one connection are of one moment while another connection writes
// both in one transaction: a writer that holds the second file's lock (its cache spilled
// there) while it waits for the first is let through at once, never kept waiting until
// one of them gives up, and the copies hold its rows in both files. A file that keeps
// committed pages in a write-ahead log is copied with them.
TEST_F(ConnectionTest, CopiesOfTwoFilesAreOfOneMomentAndLetAWriterHoldingTheSecondThrough)
{
    const std::string first = dir.File("first.mdb"), second = dir.File("second.mdb");
    for (const std::string& file : { first, second })
        CheckFixtures::Exec(file, "CREATE TABLE \"T\" (\"n\" INTEGER, \"b\" BLOB)");
    const auto attached = [](CSqlDatabase& db, const std::string& main, const std::string& other) {
        if (!db.Open(main, false))
            return false;
        CSqlStatement attach = db.Prepare("ATTACH DATABASE ?1 AS \"second\"");
        if (!attach)
            return false;
        attach.BindText(1, other);
        return attach.Run();
    };
    // Opened before the writer begins, as a backup's connection that has read both schemas.
    CSqlDatabase source;
    ASSERT_TRUE(attached(source, first, second)) << source.LastError();
    std::promise<void> holding;
    bool committed = false;
    std::thread writer([&] {
        CSqlDatabase w;
        const bool began = attached(w, first, second) && w.Exec("PRAGMA \"second\".cache_size = 10")
            && w.Exec("BEGIN IMMEDIATE") && w.Exec("INSERT INTO main.\"T\" VALUES (1, NULL)")
            && w.Exec("INSERT INTO \"second\".\"T\" VALUES (1, zeroblob(4000000))");
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        committed = began && w.Exec("COMMIT");
    });
    holding.get_future().wait();
    {
        // The writer holds the second file alone: no read of it goes through.
        CSqlDatabase look;
        ASSERT_TRUE(look.Open(first, false));
        sqlite3_busy_timeout(look.Handle(), 0);
        CSqlStatement attach = look.Prepare("ATTACH DATABASE ?1 AS \"second\"");
        attach.BindText(1, second);
        EXPECT_FALSE(attach.Run() && look.Exec("SELECT count(*) FROM \"second\".\"T\""));
    }
    SteadyTimer waited;
    std::string why;
    const bool copied = CSqlDatabase::CopyAsOneMoment(
        source, { { "main", dir.File("first copy"), "" }, { "second", dir.File("second copy"), "" } }, nullptr, &why);
    writer.join();
    EXPECT_TRUE(copied) << why;
    EXPECT_LT(waited.Ms(), 4000) << "the writer went first";
    EXPECT_TRUE(committed);
    EXPECT_EQ(CheckFixtures::Query(dir.File("first copy"), "SELECT count(*) FROM \"T\""), "1");
    EXPECT_EQ(CheckFixtures::Query(dir.File("second copy"), "SELECT count(*) FROM \"T\""), "1");
    EXPECT_EQ(CheckFixtures::Query(dir.File("second copy"), "PRAGMA integrity_check"), "ok");

    const std::string logged = dir.File("logged.mdb");
    CSqlDatabase keeper;
    ASSERT_TRUE(keeper.Open(logged, true));
    ASSERT_TRUE(keeper.Exec("PRAGMA journal_mode = WAL") && keeper.Exec("PRAGMA wal_autocheckpoint = 0")
        && keeper.Exec("CREATE TABLE \"T\" (\"n\" INTEGER)") && keeper.Exec("INSERT INTO \"T\" VALUES (7)"));
    ASSERT_GT(Files::Size(logged + "-wal"), 0) << "the row is in the log";
    CSqlDatabase walSource;
    ASSERT_TRUE(walSource.Open(logged, false));
    EXPECT_TRUE(CSqlDatabase::CopyAsOneMoment(walSource, { { "main", dir.File("logged copy"), "" } }, nullptr, &why))
        << why;
    EXPECT_EQ(CheckFixtures::Query(dir.File("logged copy"), "SELECT group_concat(\"n\") FROM \"T\""), "7");
    EXPECT_TRUE(prompt.Done());
}

namespace {

// The heart-rate edit screen as the save meets it: each trial's raw record.
struct RawRecordOf final : IEcgStore {
    RawRecordOf(CECGDatabase& database, size_t samples)
        : ecg(database)
        , record(samples, EcgSample { 1.0f, 0.0f, 1 })
    {
    }
    BOOL SaveEcgData(int client, int session, int protocol, int trial) override
    {
        return ecg.SaveECG(client, session, protocol, trial, record) != 0;
    }
    CECGDatabase& ecg;
    EcgSampleArray record;
};

} // namespace

// A value the engine does not bind (longer than the connection stores: its limit lowered
// here) is never written as NULL in its place: the statement fails with the engine's
// reason and writes nothing, a text, a block and another row's value alike, and the
// statement takes the next values. So a session save whose raw record is too long for the
// connection fails with that reason and stores none of its rows.
TEST_F(ConnectionTest, AValueTheEngineDoesNotBindFailsItsStatementWithTheReason)
{
    CSqlDatabase& conn = *db->dbDVX;
    ASSERT_TRUE(conn.Exec("CREATE TEMP TABLE \"Kept\" (\"v\")"));
    CSqlStatement row = conn.Prepare("SELECT ?1");
    row.BindBlob(1, Bytes(5000, 7));
    ASSERT_EQ(row.Step(), CSqlStatement::Row);
    sqlite3_limit(conn.Handle(), SQLITE_LIMIT_LENGTH, 4000);
    const struct {
        const char* what;
        std::function<void(CSqlStatement&)> bind;
    } cases[] = {
        { "a text", [](CSqlStatement& s) { s.BindText(1, std::string(5000, 'x')); } },
        { "a block", [](CSqlStatement& s) { s.BindBlob(1, Bytes(5000, 1)); } },
        { "another row's value", [&row](CSqlStatement& s) { s.BindColumn(1, row, 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSqlStatement insert = conn.Prepare("INSERT INTO temp.\"Kept\" VALUES (?1)");
        c.bind(insert);
        EXPECT_EQ(insert.Step(), CSqlStatement::Error);
        EXPECT_EQ(conn.LastError(), "string or blob too big");
        EXPECT_EQ(Count("Kept"), 0) << "nothing in its place";
        insert.Reset();
        insert.BindInt(1, 12);
        EXPECT_TRUE(insert.Run()) << conn.LastError();
        EXPECT_TRUE(conn.Exec("DELETE FROM temp.\"Kept\""));
    }
    row = CSqlStatement();

    const int client = NewClient("Adams");
    const int protocol = NewProtocol("P", 1);
    CECGDatabase ecg;
    ecg.SetPath(dir.File("zelecg.mdb"));
    RawRecordOf raw(ecg, 500);
    db->SetEcgStore(&raw);
    CSessionData run;
    run.Links.pRows = db;
    CTrialData trial;
    trial.Start = COleDateTime(2025, 2, 1, 9, 0, 0);
    trial.fDuration = 60.0f;
    for (int i = 0; i < 80; ++i)
        trial.Ibi.Add(800.0f);
    run.AddTrialFromRecord(trial, 0, RowLoad::Append);
    RunToSave save;
    save.client = client;
    save.protocol = protocol;
    save.start = trial.Start;
    CSessionRecord saved;
    std::string reason;
    EXPECT_FALSE(SaveSessionRows(*db, &ecg, run, save, saved, reason));
    EXPECT_NE(reason.find("string or blob too big"), std::string::npos) << reason;
    EXPECT_EQ(saved.SessionRecID, 0);
    EXPECT_EQ(Count("Session"), 0);
    EXPECT_EQ(Count("Primary Data"), 0);
    EXPECT_EQ(ecg.GetECGCount(), 0);
    db->SetEcgStore(nullptr);
}

// A file that does not open is told with the engine's reason; a reason that ends in a full
// stop of its own (a refusal of the program's, in sentences) gets no second one.
TEST(CannotOpenText, EndsInOneFullStop)
{
    const std::string refusal = "The database /x/zel.mdb is in use by the compaction. Try again once it has finished.";
    CSqlDatabase db;
    db.SetError(SQLITE_CANTOPEN, "unable to open database file");
    EXPECT_EQ(CFFDbase::CannotOpenText("/x/zel.mdb", db),
        "Cannot open the database /x/zel.mdb: unable to open database file.");
    db.SetError(SQLITE_MISUSE, refusal);
    EXPECT_EQ(CFFDbase::CannotOpenText("/x/zel.mdb", db), "Cannot open the database /x/zel.mdb: " + refusal);
}
