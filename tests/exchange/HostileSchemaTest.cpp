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
#include "database/HeldMessages.h"
#include "database/Schema.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/AsciiImport.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/Clock.h"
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
            false },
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
// changes just before it does.
struct WriteCase {
    const char* what;
    std::map<std::string, int> added; // the rows each table gains when it is done
    bool removesClientA = false;      // instead: client AA goes with all that is its
    std::function<Told(const std::string& folder, const std::function<void(const Paths&)>& observe)> run;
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
    Told Import(const Paths& p)
    {
        Opened pair(p);
        CHeldMessages<CSqlDatabase> held(pair.db.dbDVX.get());
        Pairs::QuietRecheck recheck(pair.ecg);
        AsciiImportSession inHand;
        inHand.rows = theApp.GetRowState();
        CAsciiImport import(pair.db, recheck, inHand);
        std::istringstream in(Intervals());
        const AsciiImportTarget target { fixture.clientA, fixture.protocol, fixture.sessionA, 1 };
        const BOOL done = import.ImportIntervals(in, "beats.txt", target);
        return { done == TRUE, import.Error() + held.Text() };
    }

    // A Put to Other Database of a session of the source pair into the pair.
    Told Put(const Paths& p, const Keys& session)
    {
        Opened source(Pairs::In(Made("s")));
        CExportMDB transfer(source.db, &source.ecg, p.main);
        if (!transfer.OpenTarget(TRUE))
            return { false, transfer.Error() };
        const BOOL done = transfer.Export(session.client, session.protocol, { session.session });
        return { done && transfer.Copied() == 1, transfer.Error() };
    }

    std::vector<WriteCase> Writes()
    {
        return {
            { "Get from an export file", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    const Paths p = Pairs::In(folder);
                    observe(p);
                    Opened pair(p);
                    CHeldMessages<CSqlDatabase> held(pair.db.dbDVX.get());
                    std::vector<CSessionRecord> there;
                    pair.db.GetSessionList(fixture.clientA, fixture.protocol, there);
                    RecordingProgress progress;
                    FileSessionsStored outcome;
                    const BOOL all = StoreFileSessions(pair.db, &pair.ecg, file, { 0 }, fixture.clientA,
                        fixture.protocol, theApp.GetRowState(), there, progress, {}, outcome);
                    return Told { all && outcome.stored == 1, outcome.reason + held.Text() };
                } },
            { "ASCII import", { { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    observe(Pairs::In(folder));
                    return Import(Pairs::In(folder));
                } },
            { "session save", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    const Paths p = Pairs::In(folder);
                    observe(p);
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
                    CSessionRecord saved;
                    std::string reason;
                    const BOOL done = SaveSessionRows(pair.db, &pair.ecg, run, save, saved, reason);
                    return Told { done == TRUE, reason };
                } },
            { "Client > Delete", {}, true,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    const Paths p = Pairs::In(folder);
                    observe(p);
                    Opened pair(p);
                    std::string reason;
                    const BOOL done = RemoveClientRows(pair.db, &pair.ecg, fixture.clientA, reason);
                    return Told { done == TRUE, reason };
                } },
            { "Put to Other Database, the client there", { { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } },
                false,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    observe(Pairs::In(folder));
                    return Put(Pairs::In(folder), fromA);
                } },
            { "Put to Other Database, a new client and protocol",
                { { "Client", 1 }, { "Protocol", 1 }, { "Session", 1 }, { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    observe(Pairs::In(folder));
                    return Put(Pairs::In(folder), fromC);
                } },
            { "restore of its backup, then an ASCII import", { { "Primary Data", 1 }, { "ECG", 1 } }, false,
                [this](const std::string& folder, const std::function<void(const Paths&)>& observe) {
                    const std::string backup = folder + "/kept.zel";
                    {
                        Opened pair(Pairs::In(folder));
                        CDbBackup job(pair.db, pair.ecg);
                        RecordingProgress progress;
                        EXPECT_EQ(job.MakeArchiveFolder(), CDbBackup::Outcome::Done) << job.Message();
                        EXPECT_EQ(job.Backup(backup, progress), CDbBackup::Outcome::Done) << job.Message();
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
                        restored = job.Restore(backup, progress);
                        told = job.Message();
                    }
                    observe(u);
                    if (restored != CDbBackup::Outcome::Done) {
                        EXPECT_EQ(Pairs::Take(u), before) << "a restore refused leaves the pair in use";
                        return Told { false, told.empty() ? std::string("an upgrade asked") : told };
                    }
                    EXPECT_EQ(Pairs::Take(u), backedUp) << "the restored pair is the backup's";
                    return Import(u);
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
// the files whose keys are not row keys.
TEST_F(HostileSchema, NoWriteIsBentByTheFilesOwnSchema)
{
    const std::vector<WriteCase> writes = Writes();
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
            const Rows before = Pairs::Take(Pairs::In(up));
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
                EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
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
