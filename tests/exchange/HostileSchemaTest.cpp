// A database file's own schema never bends what the program's writes do: conflict clauses
// on its tables, actions of its foreign keys and a key that is not the row key, tried on
// every write that stores or removes sessions. Each write is done with every row it means
// and no other change, or it fails, says why and changes nothing.
#include "../database/CheckFixtures.h"
#include "PairSupport.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/CheckMDB.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/Schema.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/AsciiImport.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/Clock.h"
#include "support/DatabaseJobs.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using Pairs::AddSessionOf;
using Pairs::Keys;
using Pairs::Opened;
using Pairs::Paths;
using Pairs::Rows;
using Pairs::Trial;

namespace {

// What of the pair is not as the program's relations keep it: a key without a value, a
// session whose client or protocol is not there, a trial row that is not its session's, a
// graph-settings row without its client, a raw record without its trial row. Empty when
// all is as it should be.
std::string Strays(const Paths& p)
{
    CSqlDatabase db;
    EXPECT_TRUE(db.Open(p.main, false)) << db.LastError();
    CSqlStatement attach = db.Prepare("ATTACH DATABASE ?1 AS \"e\"");
    attach.BindText(1, p.ecg);
    EXPECT_TRUE(attach.Run()) << db.LastError();
    attach = CSqlStatement();
    const char* checks[] = {
        "SELECT 'Client ' || rowid FROM \"Client\" WHERE \"ClientRecID\" IS NULL",
        "SELECT 'Protocol ' || rowid FROM \"Protocol\" WHERE \"ProtocolRecID\" IS NULL",
        "SELECT 'Session ' || rowid FROM \"Session\" s WHERE s.\"SessionRecID\" IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM \"Client\" c WHERE c.\"ClientRecID\" = s.\"ClientRecID\") "
        "OR NOT EXISTS (SELECT 1 FROM \"Protocol\" r WHERE r.\"ProtocolRecID\" = s.\"ProtocolRecID\")",
        "SELECT 'Primary Data ' || rowid FROM \"Primary Data\" d WHERE d.\"TestRecID\" IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM \"Session\" s WHERE s.\"SessionRecID\" = d.\"SessionRecID\" "
        "AND s.\"ClientRecID\" = d.\"ClientRecID\" AND s.\"ProtocolRecID\" = d.\"ProtocolRecID\")",
        "SELECT 'Adjust ' || rowid FROM \"Adjust\" a WHERE a.\"AdjustRecID\" IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM \"Client\" c WHERE c.\"ClientRecID\" = a.\"ClientRecID\")",
        "SELECT 'ECG ' || rowid FROM \"e\".\"ECG\" g WHERE g.\"ECGID\" IS NULL "
        "OR NOT EXISTS (SELECT 1 FROM main.\"Primary Data\" d WHERE d.\"ClientRecID\" = g.\"ClientRecID\" "
        "AND d.\"ProtocolRecID\" = g.\"ProtocolRecID\" AND d.\"SessionRecID\" = g.\"SessionRecID\" "
        "AND d.\"TrialNmb\" = g.\"TrialNmb\")",
    };
    std::string strays;
    for (const char* sql : checks) {
        CSqlStatement s = db.Prepare(sql);
        EXPECT_TRUE(static_cast<bool>(s)) << db.LastError();
        while (s && s.Step() == CSqlStatement::Row)
            strays += s.Text(0) + "; ";
    }
    return strays;
}

// The table of the file rebuilt from `ddl` (its CREATE TABLE text) with its rows and the
// program's extra indexes, as another program could have left it.
void Reshape(const std::string& file, const TableDesc& table, const std::string& ddl)
{
    const std::string name = Schema::Quote(table.name);
    CheckFixtures::Exec(file,
        "PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON; BEGIN; ALTER TABLE " + name + " RENAME TO \"zel_was\"; " + ddl
            + "; INSERT INTO " + name + " SELECT * FROM \"zel_was\"; DROP TABLE \"zel_was\"; "
            + Schema::CreateIndexSql(table) + "COMMIT;");
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << " in " << text;
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// The program's CREATE TABLE of the table with a constraint of a file's own.
std::string WithConstraint(const TableDesc& table, const std::string& constraint)
{
    return Replaced(Schema::CreateTableSql(table), "\n)", ",\n  " + constraint + "\n)");
}

// The pair the writes meet: clients AA (sex 0) and BB (sex 1), both of protocol Rest (its
// only protocol), with a session each of trial 0 and its raw record and a graph-settings
// row each; so every UNIQUE constraint of a case holds for its rows.
struct Fixture {
    int clientA = 0, clientB = 0, protocol = 0, sessionA = 0;
};

// The one schema of a file's own a case tries, on the main file or the ECG file.
struct SchemaCase {
    const char* what;
    const char* table;
    std::function<std::string(const TableDesc&, const Fixture&)> ddl; // null: the program's own
    bool refusedAtOpening; // the check at the start, or the opening of the ECG file, refuses it
};

const TableDesc& TableOf(const char* name)
{
    return std::string(name) == "ECG" ? Schema::kEcgTable : *Schema::FindTable(name);
}

// The program's CREATE TABLE of the table with one part of it written otherwise.
std::function<std::string(const TableDesc&, const Fixture&)> Rewritten(std::string part, std::string with)
{
    return [part, with](const TableDesc& t, const Fixture&) { return Replaced(Schema::CreateTableSql(t), part, with); };
}

std::string Unique(const TableDesc& t, const char* column, const char* resolution)
{
    return WithConstraint(t, std::string("UNIQUE (\"") + column + "\") ON CONFLICT " + resolution);
}

const std::vector<SchemaCase>& Cases()
{
    static const std::vector<SchemaCase> cases = {
        { "the program's own layout", "Client", nullptr, false },
        { "Client: UNIQUE (Sex) ON CONFLICT IGNORE", "Client",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "Sex", "IGNORE"); }, false },
        { "Client: UNIQUE (Sex) ON CONFLICT REPLACE", "Client",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "Sex", "REPLACE"); }, false },
        { "Protocol: UNIQUE (Questionary) ON CONFLICT IGNORE", "Protocol",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "Questionary", "IGNORE"); }, false },
        { "Protocol: UNIQUE (Questionary) ON CONFLICT REPLACE", "Protocol",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "Questionary", "REPLACE"); }, false },
        { "Session: UNIQUE (ClientRecID) ON CONFLICT IGNORE", "Session",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "ClientRecID", "IGNORE"); }, false },
        { "Session: UNIQUE (ClientRecID) ON CONFLICT REPLACE", "Session",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "ClientRecID", "REPLACE"); }, false },
        { "Primary Data: UNIQUE (ClientRecID) ON CONFLICT IGNORE", "Primary Data",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "ClientRecID", "IGNORE"); }, false },
        { "Primary Data: UNIQUE (ClientRecID) ON CONFLICT REPLACE", "Primary Data",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "ClientRecID", "REPLACE"); }, false },
        { "ECG: UNIQUE (ClientRecID) ON CONFLICT IGNORE", "ECG",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "ClientRecID", "IGNORE"); }, false },
        { "ECG: UNIQUE (ClientRecID) ON CONFLICT REPLACE", "ECG",
            [](const TableDesc& t, const Fixture&) { return Unique(t, "ClientRecID", "REPLACE"); }, false },
        { "Session: the key to Client ON DELETE SET DEFAULT (another client)", "Session",
            [](const TableDesc& t, const Fixture& f) {
                const std::string ddl = Replaced(Schema::CreateTableSql(t), "\"ClientRecID\" INTEGER,",
                    "\"ClientRecID\" INTEGER DEFAULT " + std::to_string(f.clientB) + ",");
                return Replaced(ddl, "REFERENCES \"Client\" (\"ClientRecID\") ON DELETE CASCADE",
                    "REFERENCES \"Client\" (\"ClientRecID\") ON DELETE SET DEFAULT");
            },
            true },
        { "Protocol: a key to Session ON DELETE CASCADE (the protocol of the session's key goes)", "Protocol",
            [](const TableDesc& t, const Fixture&) {
                return WithConstraint(
                    t, "FOREIGN KEY (\"ProtocolRecID\") REFERENCES \"Session\" (\"SessionRecID\") ON DELETE CASCADE");
            },
            false },
        { "Session: \"SessionRecID\" INT PRIMARY KEY", "Session",
            [](const TableDesc& t, const Fixture&) {
                return Replaced(Schema::CreateTableSql(t),
                    "\"SessionRecID\" INTEGER CONSTRAINT \"Session Index\" PRIMARY KEY AUTOINCREMENT",
                    "\"SessionRecID\" INT PRIMARY KEY");
            },
            true },
        { "ECG: \"ECGID\" INT PRIMARY KEY", "ECG",
            [](const TableDesc& t, const Fixture&) {
                return Replaced(Schema::CreateTableSql(t),
                    "\"ECGID\" INTEGER CONSTRAINT \"Test Index\" PRIMARY KEY AUTOINCREMENT", "\"ECGID\" INT PRIMARY KEY");
            },
            true },
        // A column's default, or a declared type of another affinity, changes what a row
        // added stores; one of the same affinity, or a default of NULL, does not.
        { "Primary Data: GSR DEFAULT x'DEADBEEF'", "Primary Data",
            Rewritten("\"GSR\" BLOB", "\"GSR\" BLOB DEFAULT x'DEADBEEF'"), true },
        { "ECG: Free DEFAULT x'0102'", "ECG", Rewritten("\"Free\" BLOB", "\"Free\" BLOB DEFAULT x'0102'"), true },
        { "Session: Ans1 DEFAULT 'h2default'", "Session",
            Rewritten("\"Ans1\" TEXT", "\"Ans1\" TEXT DEFAULT 'h2default'"), true },
        { "Session: \"Date Created\" TEXT", "Session", Rewritten("\"Date Created\" REAL", "\"Date Created\" TEXT"),
            true },
        { "Primary Data: ClientRecID TEXT", "Primary Data",
            Rewritten("\"ClientRecID\" INTEGER", "\"ClientRecID\" TEXT"), true },
        { "ECG: SessionRecID REAL", "ECG", Rewritten("\"SessionRecID\" INTEGER", "\"SessionRecID\" REAL"), true },
        { "Client: City VARCHAR(20), Sex INT, Settings without a type, Zip DEFAULT NULL", "Client",
            [](const TableDesc& t, const Fixture&) {
                std::string ddl = Replaced(Schema::CreateTableSql(t), "\"City\" TEXT", "\"City\" VARCHAR(20)");
                ddl = Replaced(ddl, "\"Sex\" INTEGER", "\"Sex\" INT");
                ddl = Replaced(ddl, "\"Settings\" BLOB", "\"Settings\"");
                return Replaced(ddl, "\"Zip\" TEXT", "\"Zip\" TEXT DEFAULT NULL");
            },
            false },
        // A row key without AUTOINCREMENT gives the key of the last row removed again.
        { "Session: \"SessionRecID\" INTEGER PRIMARY KEY, not AUTOINCREMENT", "Session",
            [](const TableDesc& t, const Fixture&) {
                return Replaced(Schema::CreateTableSql(t), "PRIMARY KEY AUTOINCREMENT", "PRIMARY KEY");
            },
            true },
        { "ECG: \"ECGID\" INTEGER PRIMARY KEY, not AUTOINCREMENT", "ECG",
            [](const TableDesc& t, const Fixture&) {
                return Replaced(Schema::CreateTableSql(t), "PRIMARY KEY AUTOINCREMENT", "PRIMARY KEY");
            },
            true },
    };
    return cases;
}

} // namespace

namespace {

// What a write told: done, or not and why.
struct Told {
    bool done = false;
    std::string why;
};

// One write of the program, run on the pair in `folder`; `observe` is handed the pair it
// changes once the write has opened it (and the other database of a transfer), just before
// it changes it.
using Observe = std::function<void(const Paths&)>;
struct WriteCase {
    const char* what;
    std::map<std::string, int> added; // the rows each table gains when it is done
    bool removesClientA = false;      // instead: client AA goes with all that is its
    std::function<Told(const std::string& folder, const Observe& observe)> run;
};

std::string Intervals()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += i % 2 ? "790\n" : "810\n";
    return text;
}

} // namespace

class HostileSchema : public ::testing::Test {
protected:
    HostileSchema()
    {
        theApp.Questionnaire.Create();
        theApp.Questionnaire->Reset();
        for (const char* pair : { "f", "s", "p" })
            fs::create_directories(Made(pair));
        {
            Opened made(Pairs::In(Made("f")));
            const Keys a = AddSessionOf(made, "AA", 0, "Rest", 1);
            const Keys b = AddSessionOf(made, "BB", 1, "Rest", 2);
            fixture = { a.client, b.client, a.protocol, a.session };
        }
        {
            Opened source(Pairs::In(Made("s")));
            fromA = AddSessionOf(source, "AA", 0, "Rest", 20);
            fromC = AddSessionOf(source, "CC", 0, "Walk", 21);
            CExportFile out(&source.db, &source.ecg);
            EXPECT_TRUE(out.Write(fromA.client, fromA.protocol, { fromA.session }, Made("") + "far.exp"))
                << out.Error();
        }
        EXPECT_TRUE(file.Read(Made("") + "far.exp")) << file.Error();
        {
            Opened inUse(Pairs::In(Made("p")));
            AddSessionOf(inUse, "PP", 0, "Rest", 5);
        }
    }
    ~HostileSchema() override { theApp.Questionnaire.reset(); }

    std::string Made(const std::string& pair) { return dir.File("made/" + pair); }

    // The ASCII import of a list of intervals as trial 1 of client AA's session.
    Told Import(const Paths& p, const Observe& observe)
    {
        Opened pair(p);
        CMessageSink<CSqlDatabase> held(pair.db.dbDVX.get());
        Pairs::QuietRecheck recheck(pair.ecg);
        AsciiImportSession inHand;
        inHand.rows = theApp.GetRowState();
        CAsciiImport import(pair.db, recheck, inHand);
        std::istringstream in(Intervals());
        const AsciiImportTarget target { fixture.clientA, fixture.protocol, fixture.sessionA, 1 };
        observe(p);
        const BOOL done = import.ImportIntervals(in, "beats.txt", target);
        return { done == TRUE, import.Error() + held.Text() };
    }

    // A Put to Other Database of a session of the source pair into the pair.
    Told Put(const Paths& p, const Keys& session, const Observe& observe)
    {
        Opened source(Pairs::In(Made("s")));
        CExportMDB transfer(source.db, &source.ecg, p.main);
        const BOOL opened = transfer.OpenTarget(TRUE);
        observe(p);
        if (!opened)
            return { false, transfer.Error() };
        const BOOL done = transfer.Export(Putting(source.db), session.client, session.protocol, { session.session });
        return { done && transfer.Copied() == 1, transfer.Error() };
    }

    std::vector<WriteCase> Writes()
    {
        return {
            { "Get from an export file", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const Observe& observe) {
                    const Paths p = Pairs::In(folder);
                    Opened pair(p);
                    CMessageSink<CSqlDatabase> held(pair.db.dbDVX.get());
                    std::vector<CSessionRecord> there;
                    pair.db.GetSessionList(fixture.clientA, fixture.protocol, there);
                    observe(p);
                    RecordingProgress progress;
                    FileSessionsStored outcome;
                    const BOOL all = StoreFileSessions(Getting(pair.db), &pair.ecg, file, { 0 }, fixture.clientA,
                        fixture.protocol, theApp.GetRowState(), there, progress, {}, outcome);
                    return Told { all && outcome.stored == 1, outcome.reason + held.Text() };
                } },
            { "ASCII import", { { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](
                    const std::string& folder, const Observe& observe) { return Import(Pairs::In(folder), observe); } },
            { "session save", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const Observe& observe) {
                    const Paths p = Pairs::In(folder);
                    Opened pair(p);
                    Pairs::RawRecords raw(pair.ecg, 80);
                    pair.db.SetEcgStore(&raw);
                    CSessionData run;
                    run.Links.pRows = &pair.db;
                    const COleDateTime start(2025, 2, 1, 9, 0, 0);
                    run.AddTrialFromRecord(Trial(0, start), 0, RowLoad::Append);
                    RunToSave save;
                    save.client = fixture.clientA;
                    save.protocol = fixture.protocol;
                    save.start = start;
                    save.rows = theApp.GetRowState();
                    observe(p);
                    CSessionRecord saved;
                    std::string reason;
                    const BOOL done = SaveSessionRows(pair.db, &pair.ecg, run, save, saved, reason);
                    return Told { done == TRUE, reason };
                } },
            { "Client > Delete", {}, true,
                [this](const std::string& folder, const Observe& observe) {
                    const Paths p = Pairs::In(folder);
                    Opened pair(p);
                    observe(p);
                    std::string reason;
                    const BOOL done = RemoveClientRows(pair.db, &pair.ecg, fixture.clientA, reason);
                    return Told { done == TRUE, reason };
                } },
            { "Put to Other Database, the client there", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } },
                false,
                [this](const std::string& folder, const Observe& observe) {
                    return Put(Pairs::In(folder), fromA, observe);
                } },
            { "Put to Other Database, a new client and protocol",
                { { "Client", 1 }, { "Protocol", 1 }, { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const Observe& observe) {
                    return Put(Pairs::In(folder), fromC, observe);
                } },
            { "Get from Other Database", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const Observe& observe) {
                    const Paths p = Pairs::In(folder);
                    Opened pair(p);
                    CExportMDB transfer(pair.db, &pair.ecg, Pairs::In(Made("s")).main);
                    EXPECT_TRUE(transfer.OpenTarget(FALSE)) << transfer.Error();
                    observe(p);
                    const BOOL done = transfer.Import(GettingFromDatabase(pair.db), fromA.client, fromA.protocol, { fromA.session });
                    return Told { done && transfer.Copied() == 1, transfer.Error() };
                } },
            { "restore of its backup, then an ASCII import", { { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const Observe& observe) {
                    const std::string backup = folder + "/kept.zel";
                    {
                        Opened pair(Pairs::In(folder));
                        CDbBackup job(pair.db, pair.ecg);
                        RecordingProgress progress;
                        EXPECT_EQ(job.MakeArchiveFolder(), CDbBackup::Outcome::Done) << job.Message();
                        EXPECT_EQ(job.Backup(BackingUp(pair.db), backup, progress), CDbBackup::Outcome::Done) << job.Message();
                    }
                    const Rows backedUp = Pairs::Take(Pairs::In(folder));
                    const std::string use = folder + "/use";
                    Pairs::Copy(Made("p"), use);
                    const Paths u = Pairs::In(use);
                    const Rows before = Pairs::Take(u);
                    CDbBackup::Outcome restored;
                    std::string told;
                    {
                        Opened pair(u);
                        CDbBackup job(pair.db, pair.ecg);
                        RecordingProgress progress;
                        restored = job.Restore(Restoring(pair.db), backup, progress);
                        told = job.Message();
                    }
                    if (restored != CDbBackup::Outcome::Done) {
                        observe(u);
                        EXPECT_EQ(Pairs::Take(u), before) << "a restore refused leaves the pair in use";
                        return Told { false, told.empty() ? std::string("an upgrade asked") : told };
                    }
                    EXPECT_EQ(Pairs::Take(u), backedUp) << "the restored pair is the backup's";
                    return Import(u, observe);
                } },
        };
    }

    TempFolder dir;
    ScriptedPrompt prompt;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    Fixture fixture;
    Keys fromA, fromC; // the source pair's sessions
    CExportFile file;  // holding the source's session of client AA
};

// Each schema of a file's own, on the pair every write meets (the file as another program
// left it, opened without the start's check, as after a change made while the program ran):
// the write is done with every row it means and nothing else changed, or it fails, says
// why and changes nothing. The start's check, and the opening of an ECG database, refuse
// the files whose keys are not row keys, and those whose columns have defaults or types
// that store otherwise than the program's; where they are taken, each row a write adds is
// the row it adds on the program's own layout.
TEST_F(HostileSchema, NoWriteIsBentByTheFilesOwnSchema)
{
    const std::vector<WriteCase> writes = Writes();
    const Rows made = Pairs::Take(Pairs::In(Made("f")));
    std::map<std::string, Rows> addedOnOwnLayout; // by write
    int run = 0;
    for (const SchemaCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.File("case" + std::to_string(run));
        Pairs::Copy(Made("f"), folder);
        const Paths shaped = Pairs::In(folder);
        const TableDesc& table = TableOf(c.table);
        const bool inEcg = &table == &Schema::kEcgTable;
        if (c.ddl)
            Reshape(inEcg ? shaped.ecg : shaped.main, table, c.ddl(table, fixture));
        // The check at the start, and at each opening of the ECG database.
        {
            CFFDbase main;
            main.SetPath(shaped.main);
            CCheckMDB check(main);
            CECGDatabase ecg;
            ecg.SetPath(shaped.ecg);
            std::string reason;
            const bool refused = !check.Check() || !ecg.Open(&reason);
            EXPECT_EQ(refused, c.refusedAtOpening) << reason;
            EXPECT_EQ(check.NeedsUpgrade() == TRUE, c.refusedAtOpening && !inEcg);
            if (c.refusedAtOpening && inEcg) {
                EXPECT_NE(reason.find("its table ECG "), std::string::npos) << reason;
                EXPECT_NE(reason.find(", which is not this program's layout."), std::string::npos) << reason;
            }
        }
        // Taken as a file of an older layout, the upgrade gives its table the row key and
        // keeps every row of the tables it copies.
        if (c.refusedAtOpening && !inEcg) {
            const std::string up = folder + "/upgraded";
            Pairs::Copy(folder, up);
            CFFDbase main;
            main.SetPath(Pairs::In(up).main);
            CCheckMDB check(main);
            EXPECT_TRUE(check.Check(CCheckMDB::Older::Upgrade));
            EXPECT_EQ(CheckFixtures::Query(main.GetPath(),
                          "SELECT count(*) FROM pragma_index_list('" + std::string(table.name) + "') WHERE origin = 'pk'"),
                "0")
                << "its key is the row key";
            EXPECT_EQ(CheckFixtures::Query(main.GetPath(),
                          "SELECT count(*) FROM sqlite_master WHERE name = '" + std::string(table.name)
                              + "' AND sql LIKE '%PRIMARY KEY AUTOINCREMENT%'"),
                "1")
                << "its keys are never given again";
            const Rows after = Pairs::Take(Pairs::In(up));
            for (const char* kept : { "Client", "Protocol", "Session", "Primary Data", "ECG" })
                EXPECT_EQ(after.at(kept), made.at(kept)) << kept << ": every row, as the program stored it";
            CFFDbase again;
            again.SetPath(main.GetPath());
            CCheckMDB recheck(again);
            EXPECT_TRUE(recheck.Check()) << "the upgraded file has the program's layout";
        }
        for (const WriteCase& w : writes) {
            SCOPED_TRACE(w.what);
            const std::string at = folder + "/" + std::to_string(++run);
            Pairs::Copy(folder, at);
            Paths seen;
            Rows before, beforeWithoutA;
            const Told told = w.run(at, [&](const Paths& p) {
                seen = p;
                before = Pairs::Take(p);
                beforeWithoutA = Pairs::Take(p, fixture.clientA);
            });
            const Rows after = Pairs::Take(seen);
            EXPECT_EQ(Strays(seen), "") << "rows that lost their owners, or have no key";
            if (!c.ddl) {
                EXPECT_TRUE(told.done) << "the program's own layout takes every write: " << told.why;
            }
            if (!told.done) {
                EXPECT_FALSE(told.why.empty()) << "a write that fails says why";
                EXPECT_EQ(after, before) << "a write that fails changes nothing";
                continue;
            }
            if (w.removesClientA) {
                EXPECT_EQ(after, beforeWithoutA) << "the client goes with what is its, and nothing else";
                continue;
            }
            Rows added;
            for (const auto& [name, rows] : after)
                for (const auto& [rowid, row] : rows)
                    if (!before.at(name).count(rowid))
                        added[name][rowid] = row;
            if (!c.ddl)
                addedOnOwnLayout[w.what] = added;
            else if (!c.refusedAtOpening) {
                EXPECT_EQ(added, addedOnOwnLayout[w.what]) << "the rows added are those of the program's own layout";
            }
            for (const auto& [name, rows] : before) {
                SCOPED_TRACE(name);
                const auto& now = after.at(name);
                for (const auto& [rowid, row] : rows) {
                    const auto kept = now.find(rowid);
                    EXPECT_TRUE(kept != now.end() && kept->second == row)
                        << "row " << rowid << " " << row << " was deleted or changed";
                }
                const auto gains = w.added.find(name);
                EXPECT_EQ(now.size() - rows.size(), static_cast<size_t>(gains == w.added.end() ? 0 : gains->second))
                    << "the rows the write told as stored";
            }
        }
    }
}

namespace {

// The sequences of both files of the pair (sqlite_sequence), as the engine holds them.
std::string Sequences(const Paths& p)
{
    const char* sql = "SELECT group_concat(\"name\" || '=' || quote(\"seq\"), ';') FROM sqlite_sequence";
    return CheckFixtures::Query(p.main, sql) + " | " + CheckFixtures::Query(p.ecg, sql);
}

// What another instance, or another program, does to one file of a pair.
struct KeyChange {
    const char* what;
    const char* table; // whose keys it moves
    bool inEcg;
    std::string sql;
    std::string reached; // the key it leaves the table at
};

std::string SequenceAt(const char* table, const std::string& seq)
{
    return "UPDATE sqlite_sequence SET \"seq\" = " + seq + " WHERE \"name\" = '" + table + "'";
}

} // namespace

// Another instance moves a table's keys to the end of the program's 32-bit keys, or past
// it, after the write opened the pair: a write that would add a row there is refused,
// saying why, and changes nothing; with one key left the row takes it and reads back as
// its own.
TEST_F(HostileSchema, ARowWhoseKeyWouldNotFitTheProgramsKeysIsNeverAdded)
{
    const std::string far = "4294967296", largest = "2147483647";
    const std::vector<KeyChange> changes = {
        { "the Session sequence at 2^32", "Session", false, SequenceAt("Session", far), far },
        { "the Session sequence at the largest key", "Session", false, SequenceAt("Session", largest), largest },
        { "the Session sequence at 2^63 - 1", "Session", false, SequenceAt("Session", "9223372036854775807"),
            "9223372036854775807" },
        { "the Session sequence as the text '4294967296'", "Session", false, SequenceAt("Session", "'" + far + "'"),
            far },
        { "a session of the key 2^32 + 1", "Session", false,
            "INSERT INTO \"Session\" (\"SessionRecID\", \"ClientRecID\", \"ProtocolRecID\", \"Date Created\", "
            "\"Date Updated\") VALUES (4294967297, "
                + std::to_string(fixture.clientB) + ", " + std::to_string(fixture.protocol) + ", 45000.5, 45000.5)",
            "4294967297" },
        { "the Primary Data sequence at 2^32", "Primary Data", false, SequenceAt("Primary Data", far), far },
        { "the ECG sequence at 2^32", "ECG", true, SequenceAt("ECG", far), far },
        { "the Client sequence at 2^32", "Client", false, SequenceAt("Client", far), far },
        { "the Protocol sequence at 2^32", "Protocol", false, SequenceAt("Protocol", far), far },
    };
    int run = 0;
    for (const WriteCase& w : Writes()) {
        SCOPED_TRACE(w.what);
        for (const KeyChange& c : changes) {
            if (!w.added.count(c.table))
                continue;
            SCOPED_TRACE(c.what);
            const std::string folder = dir.File("keys" + std::to_string(++run));
            Pairs::Copy(Made("f"), folder);
            Paths p;
            Rows before;
            std::string sequences;
            const Told told = w.run(folder, [&](const Paths& changed) {
                p = changed;
                CheckFixtures::Exec(c.inEcg ? p.ecg : p.main, c.sql);
                before = Pairs::Take(p);
                sequences = Sequences(p);
            });
            EXPECT_FALSE(told.done);
            // The ECG database is opened for each of its writes, and its opening tells it.
            const std::string why = c.inEcg ? "Cannot open the ECG database " + p.ecg
                    + ": its table ECG has given keys up to " + c.reached + " (its sequence in sqlite_sequence)"
                                            : std::string("No row can be added to the table ") + c.table
                    + ": its keys have reached " + c.reached + ", and this program's keys go up to 2147483647.";
            EXPECT_NE(told.why.find(why), std::string::npos) << told.why;
            EXPECT_EQ(Pairs::Take(p), before) << "nothing changed";
            EXPECT_EQ(Sequences(p), sequences);
            EXPECT_EQ(Strays(p), "");
            EXPECT_EQ(CheckFixtures::Query(p.main, "PRAGMA integrity_check"), "ok");
        }
        // One key left: the new session takes it, and its trial row and raw record name it.
        if (!w.added.count("Session"))
            continue;
        const std::string folder = dir.File("keys" + std::to_string(++run));
        Pairs::Copy(Made("f"), folder);
        Paths p;
        const Told told = w.run(folder, [&](const Paths& changed) {
            p = changed;
            CheckFixtures::Exec(p.main, SequenceAt("Session", "2147483646"));
        });
        EXPECT_TRUE(told.done) << told.why;
        EXPECT_EQ(CheckFixtures::Query(p.main, "SELECT max(\"SessionRecID\") FROM \"Session\""), largest);
        EXPECT_EQ(
            CheckFixtures::Query(p.main, "SELECT count(*) FROM \"Primary Data\" WHERE \"SessionRecID\" = 2147483647"),
            "1");
        EXPECT_EQ(CheckFixtures::Query(p.ecg, "SELECT count(*) FROM \"ECG\" WHERE \"SessionRecID\" = 2147483647"), "1");
        EXPECT_EQ(Strays(p), "");
        Opened pair(p);
        CSessionRecord back;
        EXPECT_TRUE(pair.db.GetSession(0, 0, 2147483647, &back, nullptr));
        EXPECT_EQ(back.SessionRecID, 2147483647);
    }
    EXPECT_TRUE(prompt.Done());
}

// A pair whose keys, or the keys its sequences have reached, lie beyond the program's
// 32-bit keys is refused at each of its openings, saying why, and left as it is: by the
// start's check (the Open Database command's too), by the opening of its ECG database, as
// the other database of a Put or a Get, and as a backup's pair at a restore.
TEST_F(HostileSchema, APairWhoseKeysLieBeyondTheProgramsIsRefusedAtItsOpening)
{
    const std::string fits = ", which does not fit this program's 32-bit keys (";
    const std::vector<KeyChange> changes = {
        { "the Session sequence at 2^32", "Session", false, SequenceAt("Session", "4294967296"),
            "has given keys up to 4294967296 (its sequence in sqlite_sequence)" + fits + "up to 2147483647)" },
        { "the Primary Data sequence at 2^63 - 1", "Primary Data", false,
            SequenceAt("Primary Data", "9223372036854775807"),
            "has given keys up to 9223372036854775807 (its sequence in sqlite_sequence)" + fits + "up to 2147483647)" },
        { "a client of the key 2^32 + 1", "Client", false,
            "INSERT INTO \"Client\" (\"ClientRecID\", \"LastName\") VALUES (4294967297, 'Far')",
            "holds the key 4294967297" + fits + "up to 2147483647)" },
        { "a protocol of the key -2^32", "Protocol", false,
            "INSERT INTO \"Protocol\" (\"ProtocolRecID\", \"Name\") VALUES (-4294967296, 'Low')",
            "holds the key -4294967296" + fits + "down to -2147483648)" },
        { "the ECG sequence at 2^32", "ECG", true, SequenceAt("ECG", "4294967296"),
            "has given keys up to 4294967296 (its sequence in sqlite_sequence)" + fits + "up to 2147483647)" },
        { "a raw record of the key 2^32 + 5", "ECG", true,
            "INSERT INTO \"ECG\" (\"ECGID\", \"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", \"TrialNmb\") "
            "VALUES (4294967301, 1, 1, 1, 0)",
            "holds the key 4294967301" + fits + "up to 2147483647)" },
        // At the largest key the file is taken; only a row added is refused.
        { "the Session sequence at the largest key", "Session", false, SequenceAt("Session", "2147483647"), "" },
    };
    int run = 0;
    for (const KeyChange& c : changes) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.File("open" + std::to_string(++run));
        Pairs::Copy(Made("f"), folder);
        const Paths p = Pairs::In(folder);
        CheckFixtures::Exec(c.inEcg ? p.ecg : p.main, c.sql);
        const Bytes mainBytes = CheckFixtures::FileOf(p.main), ecgBytes = CheckFixtures::FileOf(p.ecg);
        const std::string how = std::string("its table ") + c.table + " " + c.reached;
        const bool refused = !c.reached.empty();
        // The start's check.
        {
            CFFDbase main;
            main.SetPath(p.main);
            CCheckMDB check(main);
            if (refused && !c.inEcg)
                prompt.Expect("Cannot open the database " + p.main + ": " + how + ". The file has been left as it is.");
            EXPECT_EQ(check.Check() == TRUE, !refused || c.inEcg);
            EXPECT_EQ(check.FileRefused() == TRUE, refused && !c.inEcg);
            EXPECT_FALSE(check.NeedsUpgrade());
            CECGDatabase ecg;
            ecg.SetPath(p.ecg);
            std::string reason;
            EXPECT_EQ(ecg.Open(&reason) == TRUE, !refused || !c.inEcg) << reason;
            if (refused && c.inEcg) {
                EXPECT_EQ(reason,
                    "Cannot open the ECG database " + p.ecg + ": " + how + ". The file has been left as it is.");
            }
        }
        // The other database of a Put (made when missing) and of a Get.
        for (const BOOL create : { TRUE, FALSE }) {
            Opened inUse(Pairs::In(Made("p")));
            CExportMDB transfer(inUse.db, &inUse.ecg, p.main);
            const BOOL opened = transfer.OpenTarget(create);
            EXPECT_EQ(opened == TRUE, !refused || c.inEcg) << transfer.Error();
            if (refused && !c.inEcg) {
                EXPECT_EQ(transfer.Error(), p.main + " cannot be used by this program: " + how + ".");
            }
            if (refused && c.inEcg && create) {
                const Keys put = AddSessionOf(inUse, "PP", 0, "Rest", 6);
                EXPECT_FALSE(transfer.Export(Putting(inUse.db), put.client, put.protocol, { put.session }));
                EXPECT_NE(transfer.Error().find("Cannot open the ECG database " + p.ecg + ": " + how + "."),
                    std::string::npos)
                    << transfer.Error();
            }
        }
        EXPECT_EQ(CheckFixtures::FileOf(p.main), mainBytes);
        EXPECT_EQ(CheckFixtures::FileOf(p.ecg), ecgBytes);
        if (!refused)
            continue;
        // A backup of the pair, restored over the pair in use.
        const std::string backup = folder + "/kept.zel";
        {
            Opened pair(p);
            CDbBackup job(pair.db, pair.ecg);
            RecordingProgress progress;
            EXPECT_EQ(job.MakeArchiveFolder(), CDbBackup::Outcome::Done) << job.Message();
            EXPECT_EQ(job.Backup(BackingUp(pair.db), backup, progress), CDbBackup::Outcome::Done) << job.Message();
        }
        const std::string use = folder + "/use";
        Pairs::Copy(Made("p"), use);
        const Rows inUse = Pairs::Take(Pairs::In(use));
        if (!c.inEcg)
            prompt.Expect(how + ". The file has been left as it is.");
        Opened pair(Pairs::In(use));
        CDbBackup job(pair.db, pair.ecg);
        RecordingProgress progress;
        EXPECT_EQ(job.Restore(Restoring(pair.db), backup, progress), CDbBackup::Outcome::Failed);
        if (c.inEcg) {
            EXPECT_NE(job.Message().find(how + ". The file has been left as it is."), std::string::npos)
                << job.Message();
        }
        EXPECT_TRUE(pair.db.IsOpen());
        EXPECT_EQ(Pairs::Take(Pairs::In(use)), inUse) << "the pair in use stays as it was";
    }
    EXPECT_TRUE(prompt.Done());
}
