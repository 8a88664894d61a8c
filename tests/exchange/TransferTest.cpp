// Transfer between database pairs: the exchange dialogs' path rule, the other pair's ECG
// file, the edge cases of a copy as one table on two pairs, a copy refused half-way, and
// a Get that never makes a file; the sessions of an export file stored one after another,
// cancelled or refused in the middle of their transaction.
#include "../database/CheckFixtures.h"
#include "../database/DbFixture.h"
#include "ExchangeSupport.h"
#include "database/PairMark.h"
#include "database/QuestionnaireData.h"
#include "database/RowGone.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/EventTurns.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/WorkNames.h"
#include "support/DatabaseJobs.h"
#include "support/SqlFaults.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <numeric>
#include <set>
#include <sqlite3.h>
#include <vector>

TEST(ExchangePath, TheRuleReadsTheFileNameOnly)
{
    const struct {
        const char* path;
        const char* extension;
        const char* result;
    } cases[] = {
        { "visit", ".exp", "visit.exp" },
        { "/home/j.smith/data.old/v", ".exp", "/home/j.smith/data.old/v.exp" },
        { "/home/j.smith/data.old/v.exp", ".exp", "/home/j.smith/data.old/v.exp" },
        { "visit.", ".exp", "visit.exp" },
        { "visit.", "", "visit." },
        { "visit", "", "visit" },
        { "visit.txt", ".exp", "visit.txt" },
        { "visit.exp.bak", ".exp", "visit.exp" },
        { "/a.b/visit.exp.bak.old", "", "/a.b/visit.exp" },
        { "clinic", ".mdb", "clinic.mdb" },
        { "/tmp/folder/", ".exp", "/tmp/folder/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CExportFile::AddExtension(c.path, c.extension), c.result) << c.path << " + " << c.extension;
}

TEST(ExchangePath, TheOtherPairsEcgFileLiesBesideItsMainFile)
{
    const struct {
        const char* main;
        const char* ecg;
    } cases[] = {
        { "/data/clinic.mdb", "/data/clinicecg.mdb" },
        { "/data.mdb/clinic.mdb", "/data.mdb/clinicecg.mdb" },
        { "/data/clinic.mdb.bak", "/data/clinicecg.mdb" },
        { "/data/CLINIC.MDB", "/data/CLINIC.MDB" },
        { "/data.mdb/clinic", "/data.mdb/clinic" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CExportMDB::EcgPathFor(c.main), c.ecg) << c.main;
}

namespace {

constexpr const char* kCannotOpen = "Unable to open or create database!";

EcgSampleArray Samples(int n, float base)
{
    EcgSampleArray s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[static_cast<size_t>(i)].value = base + static_cast<float>(i);
        s[static_cast<size_t>(i)].beat = i % 5 == 0 ? 70.0f : 0.0f;
        s[static_cast<size_t>(i)].state = static_cast<uint8_t>(i % 2);
    }
    return s;
}

bool Exists(const std::string& path)
{
    return Files::Size(path) >= 0;
}

} // namespace

class TransferTest : public DbTest {
protected:
    TransferTest()
    {
        ecg.SetPath(dir.File("zelecg.mdb"));
        std::filesystem::create_directories(dir.File("other"));
    }

    struct Source {
        int client = 0;
        int protocol = 0;
        int session = 0;
        COleDateTime created;
    };

    // A session of the client (made when the alias is new) and protocol in the program's
    // pair (a client without an alias is always made), with `trials` trial rows, raw
    // records of the first `raw` of them, and
    // questionnaire answers.
    Source MakeSource(const std::string& alias, const std::string& last, const std::string& protocolName, int trials,
        int raw, bool keptOpen = false)
    {
        Source s;
        std::vector<IdTextItem> found;
        if (!alias.empty())
            db->FindClientsByAlias(found, alias);
        s.client = found.empty() ? NewClient(last, "Jo", alias) : found.front().id;
        CProtocolRecord p;
        s.protocol = db->FindProtocolByName(protocolName, &p) ? p.ProtocolRecID : NewProtocol(protocolName, 2);
        s.created = COleDateTime(2025, 3, 4, 9, 0, ++nMinute);
        theApp.Questionnaire->InitialAnswers[0] = 7;
        s.session = NewSession(s.client, s.protocol, s.created, keptOpen);
        theApp.Questionnaire->Reset();
        for (int t = 0; t < trials; ++t) {
            CTrialData trial;
            trial.nTrial = t;
            trial.fDuration = 120.0f;
            trial.Start = s.created;
            for (int i = 0; i < 5; ++i)
                trial.Ibi.Add(800.0f + static_cast<float>(10 * t + i));
            trial.Gsr.Add(2.5f);
            EXPECT_TRUE(db->AddPrimaryData(s.client, s.session, s.protocol, &trial, FALSE, theApp.GetRowState()));
            if (t < raw) {
                EXPECT_GT(ecg.SaveECG(s.client, s.session, s.protocol, t, Samples(50 + t, 10.0f * t)), 0);
            }
        }
        return s;
    }

    std::unique_ptr<CExportMDB> Opened(const std::string& file, BOOL create = TRUE)
    {
        auto transfer = std::make_unique<CExportMDB>(*db, &ecg, dir.File("other/" + file));
        EXPECT_TRUE(transfer->OpenTarget(create));
        return transfer;
    }

    // Straight SQL on a file of the other pair.
    static int64_t CountIn(const std::string& path, const std::string& table, const std::string& where = "")
    {
        CSqlDatabase file;
        if (!file.Open(path, false))
            return -1;
        CSqlStatement s = file.Prepare(
            "SELECT count(*) FROM \"" + table + "\"" + (where.empty() ? std::string() : " WHERE " + where));
        return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
    }

    CECGDatabase ecg;
    int nMinute = 0;
};

// The other pair is a fresh path per case; the program's pair is shared.
TEST_F(TransferTest, TheEdgeCasesOfACopyAsATable)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<void(CExportMDB&)> before;
        std::function<Source()> source;
        int copies;
        std::function<void(CExportMDB&, const Source&)> check;
    };
    // A client of the other pair, born on the first of January of `year` (0: no birthday).
    const auto addClient = [](CExportMDB& t, const char* last, const char* first, const char* alias, int year) {
        CClientRecord c;
        c.LastName = last;
        c.FirstName = first;
        c.ClientId = alias;
        if (year)
            c.Birthday.SetDate(year, 1, 1);
        t.Database.AddClient(0, &c);
    };
    const auto sessionsOf = [](CFFDbase& target, int client, int protocol) {
        std::vector<CSessionRecord> list;
        target.GetSessionList(client, protocol, list);
        return list;
    };
    // The number of sessions of each client of the other pair, in the engine's order.
    const auto sessionsPerClient = [&](CExportMDB& t) {
        std::vector<IdTextItem> clients;
        t.Database.GetClientList(clients, false);
        std::vector<size_t> counts;
        for (const IdTextItem& c : clients)
            counts.push_back(sessionsOf(t.Database, c.id, 0).size());
        return counts;
    };
    using Counts = std::vector<size_t>;
    const Case cases[] = {
        { "a client of the same alias takes the session whatever its names, the first of two", "alias.mdb",
            [&](CExportMDB& t) {
                addClient(t, "Other", "Person", "A1", 1950);
                addClient(t, "Second", "Person", "A1", 1950);
            },
            [&] { return MakeSource("A1", "Smith", "Rest", 2, 0); }, 2,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(sessionsPerClient(t), (Counts { 1, 0 }));
            } },
        { "the same alias and names are the person (regardless of case), the first of two, a birthday on one side "
          "only",
            "person.mdb",
            [&](CExportMDB& t) {
                addClient(t, "SMITH", "jo", "k2", 1950);
                addClient(t, "Smith", "jo", "k2", 1950);
            },
            [&] { return MakeSource("K2", "Smith", "Rest", 1, 0); }, 1,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(sessionsPerClient(t), (Counts { 1, 0 }));
            } },
        { "a client of the same alias takes the session whatever its birthday", "born.mdb",
            [&](CExportMDB& t) { addClient(t, "Lane", "Jo", "L3", 1950); },
            [&] {
                const Source s = MakeSource("L3", "Lane", "Rest", 1, 0);
                CClientRecord c;
                EXPECT_TRUE(db->GetClient(s.client, &c));
                c.Birthday.SetDate(1950, 1, 2);
                EXPECT_TRUE(db->UpdateClient(s.client, &c));
                return s;
            },
            1,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(sessionsPerClient(t), (Counts { 1 }));
                std::vector<IdTextItem> clients;
                t.Database.GetClientList(clients, false);
                CClientRecord kept;
                ASSERT_TRUE(t.Database.GetClient(clients.at(0).id, &kept));
                EXPECT_EQ(kept.Birthday.GetDay(), 1) << "the record stays as it was";
            } },
        { "without an alias the same names and no birthday on either side are the client, and the same session "
          "twice goes in once",
            "empty.mdb", [&](CExportMDB& t) { addClient(t, "Blank", "Jo", "", 0); },
            [&] { return MakeSource("", "Blank", "Rest", 1, 0); }, 2,
            [&](CExportMDB& t, const Source&) { EXPECT_EQ(sessionsPerClient(t), (Counts { 1 })); } },
        { "without an alias the same names with a birthday on one side only are another person", "other.mdb",
            [&](CExportMDB& t) { addClient(t, "Bland", "Jo", "", 1950); },
            [&] { return MakeSource("", "Bland", "Rest", 1, 0); }, 2,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(sessionsPerClient(t), (Counts { 0, 1 }));
            } },
        { "an alias of spaces is none: a client of such an alias and other names is another person", "blank.mdb",
            [&](CExportMDB& t) { addClient(t, "Stone", "Ann", " ", 1950); },
            [&] { return MakeSource(" ", "Brown", "Rest", 1, 0); }, 1,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(sessionsPerClient(t), (Counts { 0, 1 }));
            } },
        { "a protocol of the same name keeps its own trials", "protocol.mdb",
            [](CExportMDB& t) {
                CProtocolRecord p;
                p.Name = "Rest";
                p.Trials.resize(3);
                t.Database.AddProtocol(&p);
            },
            [&] { return MakeSource("B2", "Brown", "Rest", 2, 0); }, 1,
            [&](CExportMDB& t, const Source&) {
                std::vector<ProtocolListItem> protocols;
                t.Database.GetProtocolList(protocols);
                ASSERT_EQ(protocols.size(), 1u);
                CProtocolRecord p;
                ASSERT_TRUE(t.Database.GetProtocol(protocols[0].ProtocolRecID, &p));
                EXPECT_EQ(p.Trials.size(), 3u);
                EXPECT_EQ(sessionsOf(t.Database, 0, p.ProtocolRecID).size(), 1u);
                EXPECT_EQ(t.Database.GetTrialCount(0, sessionsOf(t.Database, 0, p.ProtocolRecID)[0].SessionRecID), 2);
            } },
        { "the same session twice is refused the second time", "twice.mdb", {},
            [&] { return MakeSource("C3", "Clark", "Rest", 2, 1); }, 2,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(sessionsOf(t.Database, 0, 0).size(), 1u);
                EXPECT_EQ(CountIn(t.GetPath(), "Primary Data"), 2);
                EXPECT_EQ(CountIn(dir.File("other/twiceecg.mdb"), "ECG"), 1);
                std::vector<IdTextItem> clients;
                t.Database.GetClientList(clients, theApp.nListClientsBy == 1);
                EXPECT_EQ(clients.size(), 1u);
            } },
        { "a session kept open arrives completed, with its answers", "open.mdb", {},
            [&] { return MakeSource("D4", "Dunn", "Rest", 1, 0, true); }, 1,
            [&](CExportMDB& t, const Source& s) {
                EXPECT_EQ(CountIn(t.GetPath(), "Session", "\"Date Updated\" = \"Date Created\""), 1);
                std::vector<CSessionRecord> list = sessionsOf(t.Database, 0, 0);
                ASSERT_EQ(list.size(), 1u);
                EXPECT_EQ(list[0].DateCreated, s.created);
                CSessionRecord got;
                ASSERT_TRUE(t.Database.GetSession(0, 0, list[0].SessionRecID, &got, theApp.Questionnaire.get()));
                EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 7) << "the source's answers travelled";
                theApp.Questionnaire->Reset();
            } },
        { "a new path makes the main database, the ECG file at the first raw row", "new/fresh.mdb",
            [&](CExportMDB& t) {
                EXPECT_EQ(CountIn(t.GetPath(), "Client"), 0);
                EXPECT_FALSE(Exists(dir.File("other/new/freshecg.mdb")));
            },
            [&] { return MakeSource("E5", "Evans", "Rest", 3, 2); }, 1,
            [&](CExportMDB&, const Source&) { EXPECT_EQ(CountIn(dir.File("other/new/freshecg.mdb"), "ECG"), 2); } },
        { "without \".mdb\" table ECG lives in the main file", "inside.MDB", {},
            [&] { return MakeSource("F6", "Ford", "Rest", 2, 2); }, 1,
            [&](CExportMDB& t, const Source&) {
                EXPECT_EQ(CountIn(t.GetPath(), "ECG"), 2);
                EXPECT_FALSE(Exists(dir.File("other/insideecg.mdb")));
                EXPECT_FALSE(Exists(dir.File("other/inside.MDBecg.mdb")));
            } },
        { "no raw rows make no ECG file", "plain.mdb", {}, [&] { return MakeSource("G7", "Gray", "Rest", 2, 0); }, 1,
            [&](CExportMDB& t, const Source&) {
                EXPECT_FALSE(Exists(dir.File("other/plainecg.mdb")));
                EXPECT_EQ(CountIn(t.GetPath(), "Primary Data"), 2);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.file).find('/') != std::string::npos)
            std::filesystem::create_directories(dir.File("other/" + Files::FolderOf(c.file)));
        std::unique_ptr<CExportMDB> opened = Opened(c.file);
        CExportMDB& target = *opened;
        if (c.before)
            c.before(target);
        const Source s = c.source();
        const std::vector<int32_t> sessions { s.session };
        for (int i = 0; i < c.copies; ++i) {
            EXPECT_TRUE(target.Export(Putting(*db), s.client, s.protocol, sessions)) << target.Error();
            EXPECT_EQ(target.Copied(), i == 0 ? 1 : 0);
            EXPECT_EQ(target.Duplicates(), i == 0 ? 0 : 1);
        }
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], -1) << "the block in hand is back";
        c.check(target, s);
    }
}

// Each session travels with its own answers: one whose row holds none (a row of another
// program) arrives with none, not with those of the session copied before it or of the
// block in hand, which stays as it is.
TEST_F(TransferTest, ASessionWithoutAnswersArrivesWithoutAnswers)
{
    const Source answered = MakeSource("Q1", "Quinn", "Rest", 1, 0);
    const Source bare = MakeSource("Q1", "Quinn", "Rest", 1, 0);
    ASSERT_TRUE(db->dbDVX->Exec("UPDATE \"Session\" SET \"PreTestData\" = NULL, \"PostTestData\" = NULL WHERE "
                                "\"SessionRecID\" = "
        + std::to_string(bare.session)));
    theApp.Questionnaire->InitialAnswers[0] = 9; // another session's, in hand
    std::unique_ptr<CExportMDB> opened = Opened("answers.mdb");
    CExportMDB& target = *opened;
    ASSERT_TRUE(target.Export(Putting(*db), answered.client, answered.protocol, { answered.session, bare.session }))
        << target.Error();
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 9) << "the block in hand stays as it is";
    std::vector<CSessionRecord> list;
    target.Database.GetSessionList(0, 0, list);
    ASSERT_EQ(list.size(), 2u);
    for (const CSessionRecord& got : list) {
        SCOPED_TRACE(got.DateCreated.FormatLocale());
        QuestionnaireData answers;
        answers.Reset();
        CSessionRecord read;
        ASSERT_TRUE(target.Database.GetSession(0, 0, got.SessionRecID, &read, &answers));
        EXPECT_EQ(answers.InitialAnswers[0], got.DateCreated == answered.created ? 7 : -1);
    }
    theApp.Questionnaire->Reset();
}

TEST_F(TransferTest, TheSessionsRawRecordsAndSeriesArriveAsTheyWere)
{
    const Source s = MakeSource("H8", "Hill", "Rest", 2, 2);
    std::unique_ptr<CExportMDB> opened = Opened("clinic.mdb");
    CExportMDB& target = *opened;
    ASSERT_TRUE(target.Export(Putting(*db), s.client, s.protocol, { s.session })) << target.Error();
    std::vector<CSessionRecord> list;
    target.Database.GetSessionList(0, 0, list);
    ASSERT_EQ(list.size(), 1u);
    const CSessionRecord& got = list[0];
    EXPECT_EQ(got.DateCreated, s.created);
    std::vector<CTrialData> before, after;
    TrialRowState read;
    db->LoadExportTrials(s.client, s.session, before, read);
    target.Database.LoadExportTrials(got.ClientRecID, got.SessionRecID, after, read);
    ASSERT_EQ(after.size(), before.size());
    for (size_t t = 0; t < after.size(); ++t) {
        EXPECT_EQ(std::vector<float>(after[t].Ibi.begin(), after[t].Ibi.end()),
            std::vector<float>(before[t].Ibi.begin(), before[t].Ibi.end()));
        EXPECT_EQ(after[t].Gsr.GetSize(), 1);
        EXPECT_EQ(after[t].nTrial, before[t].nTrial);
    }
    std::vector<EcgTrialRef> refs;
    target.EcgDatabase.GetSessionECGs(got.ClientRecID, got.ProtocolRecID, got.SessionRecID, refs);
    ASSERT_EQ(refs.size(), 2u);
    for (const EcgTrialRef& r : refs) {
        EcgSampleArray copied, original;
        target.EcgDatabase.GetECG(r.ECGID, copied);
        ecg.GetECG(ecg.FindECG(s.client, s.protocol, s.session, r.TrialNmb), original);
        ASSERT_EQ(copied.size(), original.size());
        EXPECT_TRUE(SameSamples(copied, original)) << r.TrialNmb;
    }

    // And back into a program's pair that has no such client: Import with the other ids.
    std::unique_ptr<CExportMDB> back = Opened("clinic.mdb", FALSE);
    ASSERT_TRUE(db->DeleteSession(s.client, s.protocol, s.session, FALSE));
    ecg.DeleteSessionECG(s.session);
    ASSERT_TRUE(back->Import(GettingFromDatabase(*db), got.ClientRecID, got.ProtocolRecID, { got.SessionRecID })) << back->Error();
    EXPECT_EQ(Count("Session", "\"ClientRecID\" = " + std::to_string(s.client)), 1) << "found again by alias";
    EXPECT_EQ(Count("Client"), 1);
    EXPECT_EQ(ecg.GetECGCount(), 2);
}

TEST_F(TransferTest, ACopyRefusedHalfWayLeavesNothingOfItAndTheRetryGoesIn)
{
    const Source s = MakeSource("J1", "Jones", "Rest", 4, 3);
    std::unique_ptr<CExportMDB> opened = Opened("refusing.mdb");
    CExportMDB& target = *opened;
    ASSERT_TRUE(target.Database.dbDVX->Exec(
        "CREATE TEMP TRIGGER third BEFORE INSERT ON \"Primary Data\" WHEN (SELECT count(*) FROM \"Primary Data\") >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    EXPECT_FALSE(target.Export(Putting(*db), s.client, s.protocol, { s.session }));
    EXPECT_NE(target.Error().find("refused by test"), std::string::npos) << target.Error();
    for (const char* table : { "Client", "Protocol", "Session", "Primary Data" })
        EXPECT_EQ(CountIn(target.GetPath(), table), 0) << table;
    EXPECT_LE(CountIn(dir.File("other/refusingecg.mdb"), "ECG"), 0);
    EXPECT_TRUE(prompt.Done()) << "nothing shown: the caller says it";

    ASSERT_TRUE(target.Database.dbDVX->Exec("DROP TRIGGER third"));
    EXPECT_TRUE(target.Export(Putting(*db), s.client, s.protocol, { s.session })) << target.Error();
    EXPECT_EQ(CountIn(target.GetPath(), "Session"), 1);
    EXPECT_EQ(CountIn(target.GetPath(), "Primary Data"), 4);
    EXPECT_EQ(CountIn(dir.File("other/refusingecg.mdb"), "ECG"), 3);
}

// A session gone since it was listed (another instance removed it, or gave it to another
// client) is not passed over in silence: a Put or a Get between databases names it with
// those not stored and says why, and copies the others; an export file leaves it out and
// says which sessions it holds.
TEST_F(TransferTest, ASessionGoneSinceItWasListedIsNamedWithThoseNotStored)
{
    std::vector<Source> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(MakeSource("G1", "Gone", "Rest", 2, 1));
    std::vector<int32_t> ids;
    for (const Source& s : made)
        ids.push_back(s.session);
    // Removed and moved by another connection, as another instance does.
    const int other = NewClient("Else", "Al", "E1");
    sqlite3* instance = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db->GetPath().c_str(), &instance, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string sql = "DELETE FROM \"Primary Data\" WHERE SessionRecID = " + std::to_string(ids[1])
        + "; DELETE FROM \"Session\" WHERE SessionRecID = " + std::to_string(ids[1])
        + "; UPDATE \"Session\" SET ClientRecID = " + std::to_string(other)
        + " WHERE SessionRecID = " + std::to_string(ids[3]);
    EXPECT_EQ(sqlite3_exec(instance, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(instance);

    std::unique_ptr<CExportMDB> put = Opened("gone.mdb");
    EXPECT_FALSE(put->Export(Putting(*db), made[0].client, made[0].protocol, ids));
    EXPECT_EQ(put->Copied(), 2);
    EXPECT_EQ(put->NotStored(), (std::vector<int32_t> { ids[1], ids[3] }));
    EXPECT_TRUE(put->NotCopied().empty()) << "not read, so not among those that could not be stored";
    EXPECT_EQ(put->Error(), RowGone::kSession);
    EXPECT_EQ(CountIn(put->GetPath(), "Session"), 2);

    // Back from there: a session of the other database gone meanwhile.
    std::vector<IdTextItem> there;
    ASSERT_TRUE(put->Database.FindClientsByAlias(there, "G1"));
    std::vector<CSessionRecord> arrived;
    put->Database.GetSessionList(there.at(0).id, 0, arrived);
    ASSERT_EQ(arrived.size(), 2u);
    ASSERT_TRUE(put->Database.dbDVX->Exec(
        "DELETE FROM \"Session\" WHERE SessionRecID = " + std::to_string(arrived[0].SessionRecID)));
    CExportMDB get(*db, &ecg, put->GetPath());
    ASSERT_TRUE(get.OpenTarget(FALSE)) << get.Error();
    EXPECT_FALSE(
        get.Import(GettingFromDatabase(*db), there[0].id, arrived[0].ProtocolRecID, { arrived[0].SessionRecID, arrived[1].SessionRecID }));
    EXPECT_EQ(get.NotStored(), (std::vector<int32_t> { arrived[0].SessionRecID }));
    EXPECT_EQ(get.Error(), RowGone::kSession);
    EXPECT_EQ(get.Duplicates(), 1) << "the other one came from here";

    CExportFile file(db, &ecg);
    ASSERT_TRUE(file.Write(made[0].client, made[0].protocol, ids, dir.File("gone.exp"))) << file.Error();
    EXPECT_EQ(file.WrittenSessions(), (std::vector<int32_t> { ids[0], ids[2] }));
    EXPECT_TRUE(prompt.Done()) << "nothing shown: the caller says it";
}

// A session that the receiving database refuses is left out whole and the copy goes on
// with the next: the sessions before and after it arrive, and the one left out is named.
TEST_F(TransferTest, ASessionRefusedInTheMiddleIsLeftOutAndTheCopyGoesOn)
{
    std::vector<Source> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(MakeSource("M1", "Moss", "Rest", 2, 1));
    std::unique_ptr<CExportMDB> opened = Opened("middle.mdb");
    CExportMDB& target = *opened;
    {
        CClientRecord c;
        c.LastName = "Held";
        c.ClientId = "H0";
        ASSERT_GT(target.Database.AddClient(0, &c), 0);
        CProtocolRecord p;
        p.Name = "Other";
        ASSERT_TRUE(target.Database.AddProtocol(&p));
        CSessionRecord r;
        ASSERT_TRUE(target.Database.AddSession(c.ClientRecID, p.ProtocolRecID, &r, made[1].created, FALSE, nullptr));
    }
    ASSERT_TRUE(
        target.Database.dbDVX->Exec("CREATE UNIQUE INDEX \"one a moment\" ON \"Session\" (\"Date Created\")"));
    EXPECT_FALSE(target.Export(Putting(*db), made[0].client, made[0].protocol, { made[0].session, made[1].session, made[2].session }));
    EXPECT_EQ(target.Copied(), 2);
    EXPECT_EQ(target.NotCopied(), (std::vector<COleDateTime> { made[1].created }));
    EXPECT_NE(target.Error().find("UNIQUE"), std::string::npos) << target.Error();
    EXPECT_FALSE(target.Cancelled());
    std::vector<IdTextItem> moss;
    ASSERT_TRUE(target.Database.FindClientsByAlias(moss, "M1"));
    std::vector<CSessionRecord> arrived;
    target.Database.GetSessionList(moss.at(0).id, 0, arrived);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].DateCreated, made[0].created);
    EXPECT_EQ(arrived[1].DateCreated, made[2].created);
    EXPECT_EQ(CountIn(target.GetPath(), "Primary Data"), 4);
    EXPECT_EQ(CountIn(dir.File("other/middleecg.mdb"), "ECG"), 2);
    EXPECT_TRUE(prompt.Done()) << "nothing shown: the caller says it";
}

namespace {

// A job's window as the transfers see it: what it runs apart it runs here, noting for each
// run whether the receiving database was inside a transaction before it and after it, and
// the sizes of the files named before it and after it (a new database's first commit is
// what gives its file its bytes).
class ApartRuns final : public IProgress {
public:
    explicit ApartRuns(CSqlDatabase*& target, std::vector<std::string> sizedFiles = {})
        : db(target)
        , files(std::move(sizedFiles))
    {
    }
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return false; }
    void RunApart(const std::function<void(IProgress&)>& work) override
    {
        Run run { db && db->InTransaction(), false, {}, {} };
        for (const std::string& f : files)
            run.sizesBefore.push_back(Files::Size(f));
        work(*this);
        run.inAfter = db && db->InTransaction();
        for (const std::string& f : files)
            run.sizesAfter.push_back(Files::Size(f));
        runs.push_back(run);
    }
    struct Run {
        bool inBefore;
        bool inAfter;
        std::vector<int64_t> sizesBefore, sizesAfter; // of the files named, in their order
    };
    std::vector<Run> runs;

private:
    CSqlDatabase*& db;
    std::vector<std::string> files;
    int nPos = 0;
};

} // namespace

// Each session a transfer copies is committed apart, the window's event loop going on while
// the commit waits for the disk: the run apart ends the receiving database's transaction.
TEST_F(TransferTest, EachSessionCopiedIsCommittedApart)
{
    std::vector<int32_t> sessions;
    Source s;
    for (int i = 0; i < 3; ++i) {
        s = MakeSource("A1", "Apart", "Rest", 2, 1);
        sessions.push_back(s.session);
    }
    for (const bool put : { true, false }) {
        SCOPED_TRACE(put ? "Put to Other Database" : "Get from Other Database");
        std::unique_ptr<CExportMDB> opened = Opened("apart.mdb", TRUE);
        CExportMDB& transfer = *opened;
        CSqlDatabase* receiving = put ? transfer.Database.dbDVX.get() : db->dbDVX.get();
        ApartRuns window(receiving);
        transfer.SetProgress(&window);
        std::vector<int32_t> ids = sessions;
        BOOL copied = FALSE;
        if (put) {
            copied = transfer.Export(Putting(*db), s.client, s.protocol, ids);
        } else {
            // Back from the other pair into a client of its own here.
            ASSERT_TRUE(db->DeleteClient(s.client));
            ecg.DeleteClientECG(s.client);
            std::vector<IdTextItem> there;
            ASSERT_TRUE(transfer.Database.FindClientsByAlias(there, "A1"));
            std::vector<CSessionRecord> list;
            transfer.Database.GetSessionList(there.at(0).id, 0, list);
            ids.clear();
            for (const CSessionRecord& r : list)
                ids.push_back(r.SessionRecID);
            copied = transfer.Import(GettingFromDatabase(*db), there.at(0).id, list.at(0).ProtocolRecID, ids);
        }
        EXPECT_TRUE(copied) << transfer.Error();
        EXPECT_EQ(transfer.Copied(), 3);
        // The Put makes the other pair's ECG file first, outside the sessions' transactions.
        const size_t made = put ? 1 : 0;
        ASSERT_EQ(window.runs.size(), made + 3) << "one run apart a session";
        if (put) {
            EXPECT_FALSE(window.runs[0].inBefore);
        }
        for (size_t i = made; i < window.runs.size(); ++i) {
            EXPECT_TRUE(window.runs[i].inBefore);
            EXPECT_FALSE(window.runs[i].inAfter);
        }
        transfer.SetProgress(nullptr);
    }
    EXPECT_EQ(Count("Session"), 3);
    EXPECT_EQ(ecg.GetECGCount(), 3);
}

// Put into a database that is not there yet: the commits that make its main file and its
// ECG file wait for the disk apart, as each session's commit does, and the two files carry
// one pair mark.
TEST_F(TransferTest, ANewTargetIsMadeApart)
{
    const Source s = MakeSource("N1", "New", "Rest", 2, 2);
    const std::string mainFile = dir.File("other/new.mdb"), ecgFile = dir.File("other/newecg.mdb");
    CExportMDB transfer(*db, &ecg, mainFile);
    CSqlDatabase* none = nullptr;
    ApartRuns window(none, { mainFile, ecgFile });
    transfer.SetProgress(&window);
    ASSERT_TRUE(transfer.OpenTarget(TRUE)) << transfer.Error();
    ASSERT_EQ(window.runs.size(), 1u) << "the main file's making";
    EXPECT_LE(window.runs[0].sizesBefore[0], 0);
    EXPECT_GT(window.runs[0].sizesAfter[0], 0);
    EXPECT_TRUE(transfer.Export(Putting(*db), s.client, s.protocol, { s.session })) << transfer.Error();
    transfer.SetProgress(nullptr);
    ASSERT_EQ(window.runs.size(), 3u) << "then the ECG file's making and the session's commit";
    EXPECT_LE(window.runs[1].sizesBefore[1], 0);
    EXPECT_GT(window.runs[1].sizesAfter[1], 0);
    EXPECT_EQ(CountIn(ecgFile, "ECG"), 2);
    int32_t mainMark = 0, ecgMark = 0;
    ASSERT_TRUE(PairMark::InFile(mainFile, mainMark));
    ASSERT_TRUE(PairMark::InFile(ecgFile, ecgMark));
    EXPECT_NE(mainMark, 0);
    EXPECT_EQ(ecgMark, mainMark);
}

TEST_F(TransferTest, AGetNeverMakesAFile)
{
    // A mistyped path: the message, and nothing made.
    CExportMDB missing(*db, &ecg, dir.File("other/typo.mdb"));
    EXPECT_FALSE(missing.OpenTarget(FALSE));
    EXPECT_EQ(missing.OpenFailureText().rfind(kCannotOpen, 0), 0u) << missing.OpenFailureText();
    EXPECT_NE(missing.OpenFailureText().find("typo.mdb does not exist"), std::string::npos)
        << missing.OpenFailureText();
    EXPECT_FALSE(Exists(dir.File("other/typo.mdb")));
    // A file of another kind is named, and left as it is.
    WriteText(dir.File("other/text.mdb"), "not a database");
    CExportMDB text(*db, &ecg, dir.File("other/text.mdb"));
    EXPECT_FALSE(text.OpenTarget(FALSE));
    EXPECT_EQ(text.OpenFailureText().rfind(kCannotOpen, 0), 0u) << text.OpenFailureText();
    EXPECT_EQ(ReadText(dir.File("other/text.mdb")), "not a database");
    EXPECT_TRUE(prompt.Done()) << "nothing shown: the caller says it";

    // A pair whose ECG file is missing gives its sessions without raw records and makes
    // none; one without ".mdb" whose main file has no table ECG gets none either.
    for (const char* file : { "source.mdb", "source" }) {
        SCOPED_TRACE(file);
        {
            CFFDbase other;
            other.SetPath(dir.File(std::string("other/") + file));
            ASSERT_TRUE(other.Open());
            CClientRecord c;
            c.LastName = "Far";
            c.ClientId = std::string("far-") + file;
            other.AddClient(0, &c);
            CProtocolRecord p;
            p.Name = "Away";
            other.AddProtocol(&p);
            CSessionRecord session;
            ASSERT_TRUE(other.AddSession(c.ClientRecID, p.ProtocolRecID, &session, COleDateTime(2020, 1, 1, 8, 0, 0),
                FALSE, theApp.Questionnaire.get()));
        }
        std::unique_ptr<CExportMDB> source = Opened(file, FALSE);
        std::vector<CSessionRecord> list;
        source->Database.GetSessionList(0, 0, list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(source->Import(GettingFromDatabase(*db), list[0].ClientRecID, list[0].ProtocolRecID, { list[0].SessionRecID }))
            << source->Error();
        EXPECT_EQ(source->Copied(), 1);
        EXPECT_FALSE(Exists(dir.File("other/sourceecg.mdb")));
        CSqlDatabase main;
        ASSERT_TRUE(main.Open(dir.File(std::string("other/") + file), false));
        EXPECT_FALSE(main.HasTable("ECG"));
    }
}

// Triggers in the pair that sessions are got from or put into never run: a Put of two
// sessions keeps both, with their trial rows and the raw records that were there, and the
// Get back takes them; the triggers stay in the files. Tables, views and indexes of the
// user's own are left alone: the pair opens beside them.
TEST_F(TransferTest, APutOrGetTakesAPairHoldingTriggersWithoutThemAndOneWithTheUsersOwnTables)
{
    const std::string main = dir.File("other/clinic.mdb");
    const std::string ecgFile = dir.File("other/clinicecg.mdb");
    {
        CFFDbase other;
        other.SetPath(main);
        ASSERT_TRUE(other.Open());
        CClientRecord c;
        c.LastName = "Far";
        other.AddClient(0, &c);
        // The pair's ECG file, made with its main database's mark.
        CECGDatabase otherEcg;
        otherEcg.SetPath(ecgFile);
        otherEcg.RestorePairMark(PairMark::Of(*other.dbDVX), FALSE);
        ASSERT_GT(otherEcg.SaveECG(c.ClientRecID, 1, 1, 0, Samples(10, 1.0f)), 0);
    }
    CheckFixtures::Exec(main,
        "CREATE TRIGGER wipe AFTER INSERT ON \"Primary Data\" BEGIN DELETE FROM \"Session\" WHERE "
        "SessionRecID<>NEW.SessionRecID; END; CREATE TRIGGER no AFTER INSERT ON \"Session\" BEGIN "
        "SELECT RAISE(ABORT, 'refused by the file'); END");
    CheckFixtures::Exec(ecgFile, "CREATE TRIGGER t AFTER INSERT ON \"ECG\" BEGIN DELETE FROM \"ECG\" WHERE "
                                 "ECGID<>NEW.ECGID; END");
    const Source first = MakeSource("J1", "Jones", "Rest", 3, 2);
    const Source second = MakeSource("J1", "Jones", "Rest", 3, 2);
    {
        std::unique_ptr<CExportMDB> put = Opened("clinic.mdb");
        EXPECT_TRUE(put->Export(Putting(*db), first.client, first.protocol, { first.session, second.session })) << put->Error();
    }
    EXPECT_EQ(CountIn(main, "Session"), 2);
    EXPECT_EQ(CountIn(main, "Primary Data"), 6);
    EXPECT_EQ(CountIn(ecgFile, "ECG"), 5) << "the raw record that was there and those of both sessions";

    ASSERT_TRUE(db->DeleteSession(first.client, first.protocol, first.session, FALSE));
    ecg.DeleteSessionECG(first.session);
    std::unique_ptr<CExportMDB> get = Opened("clinic.mdb", FALSE);
    std::vector<CSessionRecord> there;
    get->Database.GetSessionList(0, 0, there);
    ASSERT_EQ(there.size(), 2u);
    EXPECT_TRUE(get->Import(GettingFromDatabase(*db), there[0].ClientRecID, there[0].ProtocolRecID, { there[0].SessionRecID })) << get->Error();
    EXPECT_EQ(Count("Session"), 2);
    EXPECT_EQ(ecg.GetECGCount(), 4);
    get.reset();
    EXPECT_EQ(CountIn(main, "sqlite_master", "type = 'trigger'"), 2);
    EXPECT_EQ(CountIn(ecgFile, "sqlite_master", "type = 'trigger'"), 1);
    EXPECT_TRUE(prompt.Done());

    CheckFixtures::Exec(main,
        "CREATE VIEW \"Sessions\" AS SELECT * FROM \"Session\"; CREATE TABLE \"Payments\" (\"x\"); "
        "CREATE INDEX \"By city\" ON \"Client\" (\"City\")");
    CheckFixtures::Exec(ecgFile, "CREATE INDEX \"mine\" ON \"ECG\" (\"TrialNmb\"); CREATE TABLE \"Notes\" (\"y\")");
    for (const BOOL put : { FALSE, TRUE }) {
        CExportMDB other(*db, &ecg, main);
        EXPECT_TRUE(other.OpenTarget(put)) << other.Error();
        EXPECT_TRUE(other.Database.IsOpen());
    }
}

namespace {

// Asks to stop once the database holds `rows` session rows of the client, the one being
// stored among them; keeps every position it was told.
class StopWhileStoring final : public IProgress {
public:
    StopWhileStoring(CFFDbase& database, int client, int rows)
        : db(database)
        , nClient(client)
        , nRows(rows)
    {
    }
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override
    {
        nPos = pos;
        told.push_back(pos);
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override
    {
        if (!bStop && nRows >= 0) {
            CSqlStatement s = db.dbDVX->Prepare("SELECT count(*) FROM \"Session\" WHERE \"ClientRecID\" = ?");
            s.BindInt(1, nClient);
            bStop = s && s.Step() == CSqlStatement::Row && s.Int(0) >= nRows;
        }
        return bStop;
    }

    std::vector<int> told;

private:
    CFFDbase& db;
    int nClient;
    int nRows;
    int nPos = 0;
    mutable bool bStop = false;
};

} // namespace

class FileSessionsTest : public TransferTest {
protected:
    static constexpr int kSessions = 4;

    // An export file of kSessions sessions of two trials, each trial with a raw record,
    // read back; the client they are got for.
    FileSessionsTest()
    {
        std::vector<int32_t> ids;
        Source s;
        for (int i = 0; i < kSessions; ++i) {
            s = MakeSource("FF", "Far", "Walk", 2, 2);
            ids.push_back(s.session);
        }
        protocol = s.protocol;
        CExportFile out(db, &ecg);
        path = dir.File("far.exp");
        EXPECT_TRUE(out.Write(s.client, s.protocol, ids, path)) << out.Error();
        EXPECT_TRUE(file.Read(path)) << file.Error();
        EXPECT_EQ(file.Sessions.size(), static_cast<size_t>(kSessions));
        for (size_t i = 0; i < file.Sessions.size(); ++i)
            positions.push_back(i);
        client = NewClient("Got", "Jo", "GG");
    }

    // The file read again as an older writer's whose companion holds the raw records by
    // trial (every session's first, then every session's second: among each other's).
    void ReadByTrial()
    {
        ExchangeTest::OlderWritersByTrial(dir.File("far.exp"), dir.File("bytrial.exp"));
        path = dir.File("bytrial.exp");
        ASSERT_TRUE(file.Read(path)) << file.Error();
        ASSERT_EQ(file.EcgRecordCount(), 2u * kSessions);
    }
    // None of the program's temporaries is left in the working folder, nor held open.
    void ExpectNoTemporary()
    {
        for (const std::string& name : ExchangeTest::Entries(dir.Path()))
            EXPECT_FALSE(WorkNames::IsWorkName(name)) << name;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            EXPECT_EQ(target.find(WorkNames::kMark), std::string::npos) << target;
        }
    }

    BOOL Store(IProgress& progress, FileSessionsStored& outcome)
    {
        std::vector<CSessionRecord> there;
        return StoreFileSessions(
            Getting(*db), &ecg, file, positions, client, protocol, theApp.GetRowState(), there, progress, {}, outcome);
    }

    // The client holds the file's sessions `which`, each with both trial rows and both raw
    // records, and nothing of the others.
    void ExpectSessionsWhole(const std::vector<size_t>& which)
    {
        std::vector<CSessionRecord> list;
        db->GetSessionList(client, protocol, list);
        ASSERT_EQ(list.size(), which.size());
        std::set<double> dates;
        for (const CSessionRecord& r : list) {
            dates.insert(r.DateCreated.m_dt);
            const std::string of = "SessionRecID = " + std::to_string(r.SessionRecID);
            EXPECT_EQ(Count("Primary Data", of), 2) << of;
            EXPECT_EQ(CountIn(ecg.GetPath(), "ECG", of), 2) << of;
        }
        for (const size_t i : which)
            EXPECT_EQ(dates.count(file.Sessions[i].Record.DateCreated.m_dt), 1u) << i;
        const auto n = static_cast<int64_t>(which.size());
        EXPECT_EQ(Count("Primary Data", "ClientRecID = " + std::to_string(client)), 2 * n);
        EXPECT_EQ(CountIn(ecg.GetPath(), "ECG", "ClientRecID = " + std::to_string(client)), 2 * n);
    }
    void ExpectFirstSessionsWhole(int n)
    {
        std::vector<size_t> first;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            first.push_back(i);
        ExpectSessionsWhole(first);
    }
    // The client's sessions go with their trial rows and raw records (the connection runs
    // no foreign key: each table is named).
    void RemoveGot()
    {
        const std::string of = " WHERE ClientRecID = " + std::to_string(client);
        ASSERT_TRUE(db->dbDVX->Exec("DELETE FROM \"Primary Data\"" + of + "; DELETE FROM \"Session\"" + of));
        ecg.DeleteClientECG(client);
    }

    std::string path; // the file read
    CExportFile file;
    std::vector<size_t> positions;
    int client = 0;
    int protocol = 0;
};

// The sessions stored one after another share a transaction: a Cancel while one of them is
// written keeps every one before it whole, takes nothing of it and nothing after it, and
// what was told as done is what is stored; so also when the sessions' raw records lie among
// each other's in the companion (a Cancel at the first question stops while they are
// gathered), and no temporary is left.
TEST_F(FileSessionsTest, ACancelWhileASessionIsWrittenKeepsEveryOneBeforeItWhole)
{
    for (const bool byTrial : { false, true }) {
        SCOPED_TRACE(byTrial ? "by trial" : "as written");
        if (byTrial)
            ReadByTrial();
        for (int stopAt = -1; stopAt < kSessions; ++stopAt) {
            SCOPED_TRACE(stopAt);
            RemoveGot();
            // At the first question (-1), or once that many sessions are stored.
            StopWhileStoring progress(*db, client, stopAt + 1);
            const int kept = std::max(stopAt, 0);
            FileSessionsStored outcome;
            EXPECT_FALSE(Store(progress, outcome));
            EXPECT_TRUE(outcome.cancelled);
            EXPECT_TRUE(outcome.reason.empty()) << outcome.reason;
            EXPECT_EQ(outcome.stored, kept);
            ASSERT_FALSE(progress.told.empty());
            EXPECT_EQ(progress.told.back(), kept);
            EXPECT_FALSE(db->dbDVX->InTransaction());
            ExpectFirstSessionsWhole(kept);
            ExpectNoTemporary();
        }
        StopWhileStoring never(*db, client, -1);
        RemoveGot();
        FileSessionsStored outcome;
        EXPECT_TRUE(Store(never, outcome)) << outcome.reason;
        EXPECT_EQ(outcome.stored, kSessions);
        EXPECT_EQ(never.told.back(), kSessions);
        ExpectFirstSessionsWhole(kSessions);
        ExpectNoTemporary();
    }
}

namespace {

// Asks whether to stop as a job's window does, letting the events turn; while the job's
// transaction is open, the events run `handler` once (a timer's handler reaching the
// database).
class EventsDuringTheJob final : public IProgress {
public:
    EventsDuringTheJob(CSqlDatabase& database, std::function<void()> handler)
        : db(database)
        , onEvents(std::move(handler))
    {
    }
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override
    {
        if (onEvents && db.InTransaction()) {
            const EventTurns::Turn turn;
            std::exchange(onEvents, {})();
        }
        return false;
    }

private:
    CSqlDatabase& db;
    mutable std::function<void()> onEvents;
    int nPos = 0;
};

std::vector<std::string> g_strayCalls;

} // namespace

// A handler that the Get's progress lets run while its transaction is open, and that
// reaches the program's database (a new client, a client read), is refused and told why:
// its write is not nested in the Get's transaction, and the Get stores every session. The
// refusal is told once the transaction has ended: while it is on the screen another
// instance writes to the file without waiting.
TEST_F(FileSessionsTest, ACallFromAHandlerWhileTheGetHoldsTheDatabaseIsRefusedAndToldWhy)
{
    g_strayCalls.clear();
    const ScopedStrayHook hook([](const std::string& what) { g_strayCalls.push_back(what); });
    const int64_t clients = Count("Client");
    const std::string said = "The database " + db->GetPath() + " is in use by the Get from File. Try again once it has finished.";
    bool inTransaction = true;
    int otherWrite = -1;
    prompt.Expect(said, Prompt::IdOk, [&] {
        inTransaction = db->dbDVX->InTransaction();
        // Another instance, which does not wait for a lock.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db->GetPath().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        otherWrite = sqlite3_exec(other, "INSERT INTO Client (LastName) VALUES ('Other')", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    bool ran = false;
    EventsDuringTheJob progress(*db->dbDVX, [&] {
        ran = true;
        CClientRecord stray;
        stray.LastName = "Stray";
        EXPECT_EQ(db->AddClient(0, &stray), 0);
        CClientRecord read;
        EXPECT_FALSE(db->GetClient(client, &read));
    });
    FileSessionsStored outcome;
    EXPECT_TRUE(Store(progress, outcome)) << outcome.reason;
    EXPECT_TRUE(ran);
    EXPECT_TRUE(prompt.Done());
    EXPECT_GE(g_strayCalls.size(), 2u);
    EXPECT_FALSE(inTransaction) << "told while the Get's transaction held the files";
    EXPECT_EQ(otherWrite, SQLITE_OK) << "the other instance's write";
    EXPECT_EQ(outcome.stored, kSessions);
    ExpectFirstSessionsWhole(kSessions);
    EXPECT_EQ(Count("Client", "LastName = 'Stray'"), 0)
        << "the handler's client is not written with the Get's sessions";
    EXPECT_EQ(Count("Client"), clients + 1) << "the other instance's client";
}

// A session the engine refuses half-way is not kept, and the Get goes on with the next;
// those before it in its transaction are kept, whole, and the failure names the sessions
// refused (here every one from that session on) with the first reason.
TEST_F(FileSessionsTest, ASessionRefusedHalfWayLeavesNothingOfItAndKeepsThoseBeforeIt)
{
    for (int refused = 0; refused < kSessions; ++refused) {
        SCOPED_TRACE(refused);
        RemoveGot();
        // The second trial row of that session is refused.
        ASSERT_TRUE(db->dbDVX->Exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"Primary Data\" WHEN NEW.ClientRecID = "
            + std::to_string(client) + " AND (SELECT count(*) FROM \"Primary Data\" WHERE ClientRecID = "
            + std::to_string(client) + ") >= " + std::to_string(2 * refused + 1)
            + " BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        StopWhileStoring never(*db, client, -1);
        FileSessionsStored outcome;
        EXPECT_FALSE(Store(never, outcome));
        ASSERT_TRUE(db->dbDVX->Exec("DROP TRIGGER refuse"));
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_NE(outcome.reason.find("refused by test"), std::string::npos) << outcome.reason;
        std::vector<size_t> from;
        for (size_t i = static_cast<size_t>(refused); i < kSessions; ++i)
            from.push_back(i);
        EXPECT_EQ(outcome.failed, from);
        EXPECT_EQ(outcome.stored, refused);
        EXPECT_EQ(never.told.back(), kSessions) << "every session dealt with";
        EXPECT_FALSE(db->dbDVX->InTransaction());
        ExpectFirstSessionsWhole(refused);
    }
}

// A session that the database refuses (here a unique index of the user's own on the start
// of sessions, which another client's session holds) is left out whole, and the Get goes
// on: the sessions before and after it are stored, whole, and told.
TEST_F(FileSessionsTest, ASessionRefusedInTheMiddleIsLeftOutAndTheOthersAreStored)
{
    // The file's sessions came from here: those rows go, another client's takes one start.
    ASSERT_TRUE(db->dbDVX->Exec("DELETE FROM \"Session\" WHERE ClientRecID != " + std::to_string(client)));
    const int other = NewClient("Else", "Al", "EE");
    NewSession(other, protocol, file.Sessions[1].Record.DateCreated);
    ASSERT_TRUE(db->dbDVX->Exec("CREATE UNIQUE INDEX \"one a moment\" ON \"Session\" (\"Date Created\")"));
    StopWhileStoring never(*db, client, -1);
    FileSessionsStored outcome;
    EXPECT_FALSE(Store(never, outcome));
    EXPECT_EQ(outcome.failed, (std::vector<size_t> { 1 }));
    EXPECT_NE(outcome.reason.find("UNIQUE"), std::string::npos) << outcome.reason;
    EXPECT_EQ(outcome.stored, kSessions - 1);
    EXPECT_FALSE(outcome.cancelled);
    ASSERT_FALSE(never.told.empty());
    EXPECT_EQ(never.told.back(), kSessions) << "every session dealt with";
    EXPECT_FALSE(db->dbDVX->InTransaction());
    ExpectSessionsWhole({ 0, 2, 3 });
}

namespace {

// The commits of whole transactions fail, as on a disk that is full, at the times named
// (1: the first; none: every one); the sessions of a transaction have savepoints of their
// own inside it, whose releases go on.
class FailingCommits final : public SqlFaults {
public:
    explicit FailingCommits(std::set<int> failing)
        : times(std::move(failing))
    {
    }
    int StepFault(const std::string& sql) override
    {
        const bool begin = sql.rfind("BEGIN", 0) == 0;
        if ((begin || sql.rfind("SAVEPOINT ", 0) == 0) && outer.empty())
            outer = begin ? "COMMIT" : "RELEASE " + sql.substr(10);
        else if (sql == "ROLLBACK")
            outer.clear();
        else if (!outer.empty() && (sql == outer || (outer == "COMMIT" && sql.rfind("END", 0) == 0))) {
            ++commits;
            if (times.empty() || times.count(commits))
                return SQLITE_FULL;
            outer.clear();
        }
        return 0;
    }
    int commits = 0;

private:
    std::set<int> times;
    std::string outer; // what commits the transaction open
};

} // namespace

// When the commit of a transaction of several sessions fails, they are taken again one to
// a transaction: only a session whose own commit fails is left out, and what is told as
// stored is on the disk; so also when the sessions' raw records lie among each other's in
// the companion (those taken again are read once more from where they were gathered).
TEST_F(FileSessionsTest, ATransactionWhoseCommitFailsIsTakenAgainSessionBySession)
{
  for (const bool byTrial : { false, true }) {
    SCOPED_TRACE(byTrial ? "by trial" : "as written");
    if (byTrial)
        ReadByTrial();
    const struct {
        const char* what;
        std::set<int> failing;
        std::vector<size_t> left;
    } cases[] = {
        { "the first commit only", { 1 }, {} },
        { "the first and then the first session's alone", { 1, 2 }, { 0 } },
        { "every commit", {}, { 0, 1, 2, 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveGot();
        StopWhileStoring never(*db, client, -1);
        FileSessionsStored outcome;
        BOOL all = FALSE;
        {
            FailingCommits faults(c.failing);
            all = Store(never, outcome);
            EXPECT_GT(faults.commits, 1) << "taken again";
        }
        EXPECT_EQ(all, c.left.empty());
        EXPECT_EQ(outcome.failed, c.left);
        EXPECT_EQ(outcome.reason.empty(), c.left.empty()) << outcome.reason;
        EXPECT_EQ(outcome.stored, kSessions - static_cast<int>(c.left.size()));
        ASSERT_FALSE(never.told.empty());
        EXPECT_EQ(never.told.back(), kSessions);
        EXPECT_FALSE(db->dbDVX->InTransaction());
        std::vector<size_t> stored;
        for (size_t i = 0; i < kSessions; ++i)
            if (std::find(c.left.begin(), c.left.end(), i) == c.left.end())
                stored.push_back(i);
        ExpectSessionsWhole(stored);
        ExpectNoTemporary();
    }
  }
}

// The other database of a Put or a Get is held as its own installation's program holds it:
// while the transfer has it open, that program's compaction is refused; once it is closed,
// the compaction runs.
TEST_F(TransferTest, TheOtherPairCannotBeCompactedUnderATransfer)
{
    const Source source = MakeSource("J1", "Jones", "Rest", 2, 1);
    const std::string other = dir.File("other/clinic.mdb");
    std::unique_ptr<CExportMDB> put = Opened("clinic.mdb");
    ASSERT_TRUE(put->Export(Putting(*db), source.client, source.protocol, { source.session })) << put->Error();
    CFFDbase installation;
    installation.SetPath(other);
    ASSERT_TRUE(installation.Open());
    std::string why;
    EXPECT_EQ(installation.Compact(Compaction(installation), &why), CFFDbase::CompactFailed);
    EXPECT_EQ(why, "The database " + other + " is open in another instance of the program; close it first.");
    put.reset();
    EXPECT_EQ(installation.Compact(Compaction(installation), &why), CFFDbase::Compacted) << why;
    EXPECT_EQ(CountIn(other, "Session"), 1);
}

// The raw records are read again from the companion as each session is stored: a companion
// that changed since the read (another export's in its place, one of its records altered,
// or removed) stores nothing of the sessions whose records are no longer those read, and
// says why; the others go in whole. A copy of the same companion in its place changes
// nothing.
TEST_F(FileSessionsTest, ACompanionChangedSinceTheReadStoresNothingOfTheSessionsItNoLongerHolds)
{
    // Another export of the same sessions, with other samples in every raw record.
    std::vector<int32_t> ids;
    for (const ExportSessionEntry& e : file.Sessions) {
        ids.push_back(e.Record.SessionRecID);
        for (int t = 0; t < 2; ++t)
            ASSERT_TRUE(ecg.UpdateECG(ecg.FindECG(file.Client.ClientRecID, file.Protocol.ProtocolRecID,
                                          e.Record.SessionRecID, t),
                Samples(50 + t, 99.0f)));
    }
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(file.Client.ClientRecID, file.Protocol.ProtocolRecID, ids, dir.File("other/next.exp")))
        << out.Error();
    const Bytes another = ExchangeTest::FileOf(dir.File("other/nextecg.ex_"));
  // The file as written, and one whose companion holds the sessions' records among each
  // other's.
  for (const bool byTrial : { false, true }) {
    SCOPED_TRACE(byTrial ? "by trial" : "as written");
    if (byTrial)
        ReadByTrial();
    const std::string companion = CExportFile::CompanionPath(path);
    const Bytes original = ExchangeTest::FileOf(companion);
    // The last sample of the last record other.
    CZelZip zip;
    ASSERT_EQ(zip.Unpack(companion, dir.File("unpacked")), 0) << zip.Error();
    Bytes image = ExchangeTest::FileOf(dir.File("unpacked"));
    image[image.size() - 12] ^= 0x40;
    ExchangeTest::WriteBytes(dir.File("unpacked"), image);
    ASSERT_EQ(zip.Pack(dir.File("unpacked"), dir.File("altered")), 0) << zip.Error();
    const Bytes altered = ExchangeTest::FileOf(dir.File("altered"));

    const std::string changed = companion + " has changed since it was read.";
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<size_t> stored;
        std::string reason; // how it begins
    } cases[] = {
        { "a copy of the same companion", [&] { ExchangeTest::WriteBytes(companion, original); }, { 0, 1, 2, 3 }, "" },
        { "another export's companion", [&] { ExchangeTest::WriteBytes(companion, another); }, {}, changed },
        { "its last raw record altered", [&] { ExchangeTest::WriteBytes(companion, altered); }, { 0, 1, 2 }, changed },
        { "the companion removed", [&] { std::remove(companion.c_str()); }, {}, "Cannot read " + companion + " again: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveGot();
        c.change();
        StopWhileStoring never(*db, client, -1);
        FileSessionsStored outcome;
        EXPECT_EQ(Store(never, outcome), c.stored.size() == kSessions ? TRUE : FALSE);
        std::vector<size_t> left;
        for (size_t i = 0; i < kSessions; ++i)
            if (std::find(c.stored.begin(), c.stored.end(), i) == c.stored.end())
                left.push_back(i);
        EXPECT_EQ(outcome.failed, left);
        EXPECT_EQ(outcome.reason.rfind(c.reason, 0), 0u) << outcome.reason;
        EXPECT_EQ(outcome.stored, static_cast<int>(c.stored.size()));
        EXPECT_FALSE(db->dbDVX->InTransaction());
        ExpectSessionsWhole(c.stored);
        ExpectNoTemporary();
        ExchangeTest::WriteBytes(companion, original);
    }
  }
}

// The raw records of an older writer's companion may lie in any order: each session
// stored takes its own, whichever of them are chosen, however the companion orders them.
TEST_F(FileSessionsTest, EachSessionTakesItsOwnRawRecordsInWhateverOrderTheCompanionHoldsThem)
{
    CZelZip zip;
    ASSERT_EQ(zip.Unpack(dir.File("far.exp"), dir.File("unpacked")), 0) << zip.Error();
    Bytes image = ExchangeTest::FileOf(dir.File("unpacked"));
    std::fill(image.begin() + 292, image.begin() + 292 + 8 + 4 + 4 + 32, 0);
    ExchangeTest::WriteBytes(dir.File("unpacked"), image);
    ASSERT_EQ(zip.Pack(dir.File("unpacked"), dir.File("old.exp")), 0) << zip.Error();
    // The sessions' records backwards, the trials of each apart: every record's samples
    // tell its session and trial.
    const auto value = [](size_t session, int trial, int i) { return static_cast<float>(1000 * session + 100 * trial + i); };
    StreamWriter blocks;
    for (int t = 1; t >= 0; --t)
        for (size_t s = kSessions; s-- > 0;) {
            blocks.U32(static_cast<uint32_t>(file.Sessions[s].Record.SessionRecID));
            blocks.U32(static_cast<uint32_t>(t));
            blocks.U32(20);
            for (int i = 0; i < 20; ++i) {
                blocks.F32(value(s, t, i));
                blocks.F32(0.0f);
                blocks.U8(1);
                blocks.U8(0);
                blocks.U16(0);
            }
        }
    ExchangeTest::WriteBytes(dir.File("unpacked"), blocks.data);
    ASSERT_EQ(zip.Pack(dir.File("unpacked"), dir.File("oldecg.ex_")), 0) << zip.Error();
    ASSERT_TRUE(file.Read(dir.File("old.exp"))) << file.Error();
    ASSERT_EQ(file.EcgRecordCount(), 2u * kSessions);
    for (const std::vector<size_t>& chosen :
        { std::vector<size_t> { 0, 1, 2, 3 }, std::vector<size_t> { 2 }, std::vector<size_t> { 3, 1 } }) {
        SCOPED_TRACE(chosen.size());
        RemoveGot();
        positions = chosen;
        StopWhileStoring never(*db, client, -1);
        FileSessionsStored outcome;
        EXPECT_TRUE(Store(never, outcome)) << outcome.reason;
        std::vector<size_t> sorted = chosen;
        std::sort(sorted.begin(), sorted.end());
        ExpectSessionsWhole(sorted);
        std::vector<CSessionRecord> list;
        db->GetSessionList(client, protocol, list);
        for (const CSessionRecord& r : list) {
            size_t s = 0;
            while (s < kSessions && !(file.Sessions[s].Record.DateCreated == r.DateCreated))
                ++s;
            ASSERT_LT(s, static_cast<size_t>(kSessions));
            for (int t = 0; t < 2; ++t) {
                EcgSampleArray samples;
                ecg.GetECG(ecg.FindECG(client, protocol, r.SessionRecID, t), samples);
                ASSERT_EQ(samples.size(), 20u) << s << " " << t;
                EXPECT_EQ(samples[7].value, value(s, t, 7)) << s << " " << t;
            }
        }
    }
}

namespace {

// The bytes this process has read from files so far, by all its threads (the kernel's
// count).
uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// Samples that hardly pack: their packed companion is about as large as they are.
EcgSampleArray Noise(int n, uint32_t seed)
{
    EcgSampleArray s(static_cast<size_t>(n));
    uint32_t x = seed * 2654435761u + 1;
    for (EcgSample& sample : s) {
        x = x * 1103515245u + 12345u;
        sample.value = static_cast<float>(static_cast<int32_t>(x)) / 65536.0f;
        sample.beat = (x >> 28) == 0 ? 70.0f : 0.0f;
        sample.state = 1;
    }
    return s;
}

} // namespace

// A companion that holds the raw records in another order than the file's sessions (last
// to first, as an older writer's or another installation's file may, or every session's
// first trial, then every session's second: the sessions' records among each other's) is
// read once by the Add, as one in the file's order is, and each session stored takes its
// own raw records, byte for byte, under its own trial. Where the sessions' records lie
// among each other's, they are gathered from the companion into a temporary, read back
// once, which is gone after the Add.
TEST_F(TransferTest, AGetReadsItsCompanionOnceWhateverOrderItHoldsTheRawRecordsIn)
{
    constexpr int kSessions = 6;
    std::vector<int32_t> ids;
    Source s;
    for (int i = 0; i < kSessions; ++i) {
        s = MakeSource("R1", "Rowe", "Rest", 2, 0);
        ids.push_back(s.session);
        for (int t = 0; t < 2; ++t)
            ASSERT_GT(ecg.SaveECG(s.client, s.session, s.protocol, t, Noise(20000, static_cast<uint32_t>(2 * i + t))), 0);
    }
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(s.client, s.protocol, ids, dir.File("order.exp"))) << out.Error();
    ExchangeTest::OlderWritersBackwards(dir.File("order.exp"), dir.File("back.exp"));
    ExchangeTest::OlderWritersByTrial(dir.File("order.exp"), dir.File("bytrial.exp"));

    const struct {
        const char* name;
        bool gathered; // its records read back from a temporary once
    } cases[] = { { "order.exp", false }, { "back.exp", false }, { "bytrial.exp", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExportFile in;
        ASSERT_TRUE(in.Read(dir.File(c.name))) << in.Error();
        ASSERT_EQ(in.EcgRecordCount(), 2u * kSessions);
        uint64_t unpacked = 0;
        for (const auto& [session, of] : in.EcgOf)
            unpacked += 12 * (uint64_t { of.nRecords } + of.nSamples);
        const std::set<std::string> before = ExchangeTest::Entries(dir.Path());
        const int got = NewClient(std::string("Got ") + c.name, "Jo", "");
        std::vector<size_t> positions(kSessions);
        std::iota(positions.begin(), positions.end(), size_t { 0 });
        std::vector<CSessionRecord> there;
        CNoProgress none;
        FileSessionsStored outcome;
        const uint64_t readBefore = BytesRead();
        EXPECT_TRUE(StoreFileSessions(Getting(*db), &ecg, in, positions, got, s.protocol, theApp.GetRowState(), there, none,
            {}, outcome))
            << outcome.reason;
        const uint64_t read = BytesRead() - readBefore;
        const auto companion = static_cast<uint64_t>(Files::Size(CExportFile::CompanionPath(dir.File(c.name))));
        const uint64_t readBack = c.gathered ? unpacked : 0;
        EXPECT_LT(read, companion + companion / 2 + readBack)
            << "the companion of " << companion << " bytes read once, and " << readBack << " bytes gathered";
        EXPECT_EQ(ExchangeTest::Entries(dir.Path()), before) << "no temporary left";
        EXPECT_EQ(outcome.stored, kSessions);
        std::vector<CSessionRecord> stored;
        db->GetSessionList(got, s.protocol, stored);
        ASSERT_EQ(stored.size(), static_cast<size_t>(kSessions));
        for (const CSessionRecord& r : stored) {
            size_t i = 0;
            while (i < kSessions && !(in.Sessions[i].Record.DateCreated == r.DateCreated))
                ++i;
            ASSERT_LT(i, static_cast<size_t>(kSessions));
            for (int t = 0; t < 2; ++t) {
                const int mine = ecg.FindECG(got, s.protocol, r.SessionRecID, t);
                const int theirs = ecg.FindECG(s.client, s.protocol, ids[i], t);
                ASSERT_GT(mine, 0) << i << " " << t;
                EXPECT_EQ(CheckFixtures::Query(ecg.GetPath(),
                              "SELECT a.ECG = b.ECG AND length(a.ECG) = 240000 FROM ECG a, ECG b WHERE a.ECGID = "
                                  + std::to_string(mine) + " AND b.ECGID = " + std::to_string(theirs)),
                    "1")
                    << i << " " << t << ": the same bytes";
            }
        }
    }
}

// When the disk has no room for the temporary that raw records lying among each other's are
// gathered in (here no file may grow beyond 1 MB, and they take 1.4 MB), they are read from
// the companion as they are asked for, each session's whole and its own, in any order.
TEST_F(TransferTest, RawRecordsTheDiskHasNoRoomToGatherAreReadFromTheCompanionAsTheyAreAskedFor)
{
    std::vector<int32_t> ids;
    Source s;
    for (int i = 0; i < 4; ++i) {
        s = MakeSource("D1", "Dunn", "Rest", 2, 0);
        ids.push_back(s.session);
        for (int t = 0; t < 2 && i != 1; ++t)
            ASSERT_GT(ecg.SaveECG(s.client, s.session, s.protocol, t, Noise(20000, static_cast<uint32_t>(2 * i + t))), 0);
    }
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(s.client, s.protocol, ids, dir.File("full.exp"))) << out.Error();
    ExchangeTest::OlderWritersByTrial(dir.File("full.exp"), dir.File("bytrial.exp"));
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("bytrial.exp"))) << in.Error();
    ASSERT_EQ(in.EcgRecordCount(), 6u);
    uint64_t unpacked = 0;
    for (const auto& [session, of] : in.EcgOf)
        unpacked += 12 * (uint64_t { of.nRecords } + of.nSamples);
    ASSERT_GT(unpacked, uint64_t { 1 } << 20);
    std::map<std::pair<int32_t, int32_t>, EcgSampleArray> theirs;
    for (const int32_t session : ids)
        for (int t = 0; t < 2; ++t)
            if (const int id = ecg.FindECG(s.client, s.protocol, session, t); id > 0)
                ecg.GetECG(id, theirs[{ session, t }]);
    ASSERT_EQ(theirs.size(), 6u);
    const std::set<std::string> before = ExchangeTest::Entries(dir.Path());
    const int result = ExchangeTest::WithFileSizeLimit(1 << 20, [&] {
        CExportEcgRecords again(in);
        if (!again.Gather({ ids.begin(), ids.end() }))
            return 2;
        // Last to first, each record against the session's own.
        for (int i = 3; i >= 0; --i) {
            int trial = 0;
            const int32_t session = ids[static_cast<size_t>(i)];
            const BOOL whole = again.ReadSession(session, [&](int32_t t, const EcgSampleArray& got) {
                return t == trial++ && SameSamples(got, theirs.at({ session, t })) ? TRUE : FALSE;
            });
            if (!whole || trial != (i == 1 ? 0 : 2))
                return 3;
        }
        return 1;
    });
    EXPECT_EQ(result, 1) << "2: the gathering failed, 3: a session's records not its own or not whole";
    EXPECT_EQ(ExchangeTest::Entries(dir.Path()), before) << "no temporary left";
}

// Of the sessions of one start in a file, the one chosen first is stored and the other is a
// duplicate of it, said, whatever order the companion holds their raw records in.
TEST_F(TransferTest, OfSessionsOfOneStartTheOneChosenFirstIsStoredWhateverTheCompanionsOrder)
{
    const Source first = MakeSource("S1", "Same", "Rest", 2, 0);
    const int second = NewSession(first.client, first.protocol, first.created);
    for (int t = 0; t < 2; ++t) {
        CTrialData trial;
        trial.nTrial = t;
        trial.fDuration = 60.0f;
        trial.Start = first.created;
        trial.Ibi.Add(900.0f);
        ASSERT_TRUE(db->AddPrimaryData(first.client, second, first.protocol, &trial, FALSE, theApp.GetRowState()));
        for (const int session : { first.session, second })
            ASSERT_GT(ecg.SaveECG(first.client, session, first.protocol, t, Noise(100, static_cast<uint32_t>(session))), 0);
    }
    CExportFile out(db, &ecg);
    ASSERT_TRUE(out.Write(first.client, first.protocol, { first.session, second }, dir.File("same.exp")))
        << out.Error();
    ExchangeTest::OlderWritersBackwards(dir.File("same.exp"), dir.File("back.exp"));
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("back.exp"))) << in.Error();
    const int got = NewClient("Got", "Jo", "");
    std::vector<CSessionRecord> there;
    CNoProgress none;
    FileSessionsStored outcome;
    int said = 0;
    EXPECT_TRUE(StoreFileSessions(Getting(*db), &ecg, in, { 0, 1 }, got, first.protocol, theApp.GetRowState(), there, none,
        [&] { ++said; }, outcome))
        << outcome.reason;
    EXPECT_EQ(outcome.stored, 1);
    EXPECT_EQ(outcome.duplicates, 1);
    EXPECT_EQ(said, 1);
    std::vector<CSessionRecord> stored;
    db->GetSessionList(got, first.protocol, stored);
    ASSERT_EQ(stored.size(), 1u);
    for (int t = 0; t < 2; ++t) {
        EcgSampleArray mine;
        ecg.GetECG(ecg.FindECG(got, first.protocol, stored[0].SessionRecID, t), mine);
        EXPECT_TRUE(SameSamples(mine, Noise(100, static_cast<uint32_t>(first.session)))) << t;
    }
}

namespace {

// Memory runs out (std::bad_alloc) at the first question whether to stop once the database
// holds `rows` session rows of the client, the one being stored among them.
class MemoryRunsOut final : public IProgress {
public:
    MemoryRunsOut(CFFDbase& database, int client, int rows)
        : db(database)
        , nClient(client)
        , nRows(rows)
    {
    }
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override
    {
        if (bDone || nRows < 0)
            return false;
        CSqlStatement s = db.dbDVX->Prepare("SELECT count(*) FROM \"Session\" WHERE \"ClientRecID\" = ?");
        s.BindInt(1, nClient);
        if (s && s.Step() == CSqlStatement::Row && s.Int(0) >= nRows) {
            bDone = true;
            throw std::bad_alloc();
        }
        return false;
    }

private:
    CFFDbase& db;
    int nClient;
    int nRows;
    int nPos = 0;
    mutable bool bDone = false;
};

} // namespace

// Memory that runs out while a session is stored leaves that session out, whole, with the
// reason; the Get goes on with the others and tells what it could not store.
TEST_F(FileSessionsTest, MemoryThatRunsOutWhileASessionIsStoredLeavesItOutWhole)
{
    for (int short_ = 0; short_ < kSessions; ++short_) {
        SCOPED_TRACE(short_);
        RemoveGot();
        MemoryRunsOut progress(*db, client, short_ + 1);
        FileSessionsStored outcome;
        EXPECT_FALSE(Store(progress, outcome));
        EXPECT_EQ(outcome.failed, (std::vector<size_t> { static_cast<size_t>(short_) }));
        EXPECT_EQ(outcome.reason, "Unable to allocate memory!");
        EXPECT_EQ(outcome.stored, kSessions - 1);
        EXPECT_FALSE(db->dbDVX->InTransaction());
        std::vector<size_t> stored;
        for (size_t i = 0; i < kSessions; ++i)
            if (i != static_cast<size_t>(short_))
                stored.push_back(i);
        ExpectSessionsWhole(stored);
    }
}

// A raw record is refused at the read when a row of the database the Get stores into
// cannot hold it (its engine's largest row, here lowered to 100,000 bytes, less the row's
// other columns), and the user is told; the largest record that fits is stored.
TEST_F(TransferTest, ARawRecordTheDatabaseCannotHoldIsToldAtTheReadAndTheLargestThatFitsIsStored)
{
    constexpr int kLargestRow = 100000;
    const size_t fits = CExportFile::LargestRecordBytes(kLargestRow) / EcgSample::kSize;
    sqlite3* handle = db->dbDVX->Handle();
    const int engine = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1);
    for (const size_t samples : { fits, fits + 1 }) {
        SCOPED_TRACE(samples);
        const Source s = MakeSource("", "Large", "Rest", 1, 0);
        ASSERT_GT(ecg.SaveECG(s.client, s.session, s.protocol, 0, Samples(static_cast<int>(samples), 1.0f)), 0);
        const std::string path = dir.File("large.exp");
        CExportFile out(db, &ecg);
        ASSERT_TRUE(out.Write(s.client, s.protocol, { s.session }, path)) << out.Error();
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kLargestRow);
        CExportFile in;
        in.nLargestRecordBytes = CExportFile::LargestRecordBytes(db->dbDVX->MaxBlobBytes());
        ASSERT_TRUE(in.Read(path)) << in.Error();
        if (samples == fits) {
            EXPECT_EQ(in.EcgNotice(), "");
            EXPECT_EQ(in.EcgRecordCount(), 1u);
        } else {
            EXPECT_EQ(in.EcgNotice(),
                CExportFile::CompanionPath(path) + " claims a raw record of " + std::to_string(samples)
                    + " samples, more than a raw record can hold; the sessions are read without raw records.");
            EXPECT_TRUE(in.EcgOf.empty());
        }
        const int got = NewClient("Got" + std::to_string(samples), "Jo", "");
        std::vector<CSessionRecord> there;
        CNoProgress none;
        FileSessionsStored outcome;
        EXPECT_TRUE(StoreFileSessions(Getting(*db), &ecg, in, { 0 }, got, s.protocol, theApp.GetRowState(), there, none, {},
            outcome))
            << outcome.reason;
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, engine);
        EXPECT_EQ(Count("Session", "ClientRecID = " + std::to_string(got)), 1);
        std::vector<EcgTrialRef> raw;
        ecg.GetECGIds(got, s.protocol, raw);
        EXPECT_EQ(raw.size(), samples == fits ? 1u : 0u);
    }
}
