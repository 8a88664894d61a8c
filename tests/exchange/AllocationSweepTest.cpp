// Each allocation of a job failing in turn, one run for each (support/AllocationSweep): the
// program never ends, the job is told failed with its memory cause (never as a damaged
// file), and afterwards nothing of the job is held (no message sink, no claim of the
// connection, no attached file, no transaction open, the pair not held alone), a failing
// write is told, the next job runs to the state of a job in which nothing failed, no file
// of the job is left, and every file passes the engine's check.
#include "PairSupport.h"
#include "analysis/SessionData.h"
#include "context/AskUser.h"
#include "context/ZelApp.h"
#include "database/PairLock.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "app/PromptTeller.h"
#include "support/AllocationSweep.h"
#include "support/DatabaseJobs.h"
#include "support/FailingAllocations.h"
#include "support/RecordingProgress.h"
#include "support/SqlFaults.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <sstream>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using AllocationSweep::Findings;

constexpr const char* kNoMemory = "Unable to allocate memory!";
// How the read of an export file's raw records tells it.
constexpr const char* kNotEnoughMemory = "There is not enough memory to read";
// What a memory that ran out must never be told as.
constexpr const char* kFalseCauses[] = { "cannot be used by this program", "is damaged", "does not open",
    "could not be put right", "Fatal Error", "not a database", "could not be stored.", "no database this program" };

// The sessions and files every run starts from.
constexpr int kRawSamples = 120;
const COleDateTime kNow(2025, 3, 1, 10, 0, 0);

// Every message the run shows, answered OK (Yes to a question).
class Told final : public Prompt::Handler {
public:
    Told()
        : previous(Prompt::SetHandler(this))
        , previousTeller(AskUser::SetTeller(&CPromptTeller::Instance()))
    {
    }
    ~Told() override
    {
        AskUser::SetTeller(previousTeller);
        Prompt::SetHandler(previous);
    }
    Told(const Told&) = delete;
    Told& operator=(const Told&) = delete;

    int Message(const Prompt::Request& r) override
    {
        shown.push_back(r.text);
        return r.buttons == Prompt::Ok ? Prompt::IdOk : Prompt::IdYes;
    }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest&) override { return 0; }

    std::vector<std::string> shown;

private:
    Prompt::Handler* previous;
    AskUser::ITeller* previousTeller;
};

// The calls refused as stray in the run.
std::vector<std::string> g_strays;

// The allocation of the run that fails (0: none), and whether it came.
size_t g_failAt = 0;
bool g_reached = false;

// The job's own call (not what sets it up) with the run's failing allocation.
template <typename Call> auto Armed(Call&& call)
{
    FailingAllocation failing(g_failAt);
    struct Seen {
        FailingAllocation& failing;
        ~Seen() { g_reached = g_reached || (g_failAt > 0 && failing.Failed()); }
    } seen { failing };
    return call();
}

// What one run of a job came to.
struct Result {
    bool done = false;
    std::string told; // what the user is told of it
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Query(const std::string& file, const std::string& sql)
{
    CSqlDatabase db;
    if (!db.Open(file, false))
        return "(" + db.LastError() + ")";
    CSqlStatement s = db.Prepare(sql);
    return s && s.Step() == CSqlStatement::Row ? s.Text(0) : "(" + db.LastError() + ")";
}

// The names below a folder, the trace logs left out.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() != ".log")
            names.insert(fs::relative(e.path(), folder).string());
    return names;
}

std::string Listed(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The rows of a pair as the user has them, whatever keys they got: per table, each row's
// values but its own key, a session named by its start, sorted.
using Canonical = std::map<std::string, std::vector<std::string>>;

Canonical RowsOf(const Pairs::Paths& p)
{
    Canonical rows;
    CSqlDatabase db;
    if (!db.Open(p.main, false) || !db.Exec("ATTACH DATABASE '" + p.ecg + "' AS ecg"))
        return { { "(unread)", { db.LastError() } } };
    for (const char* table : { "main.Client", "main.Protocol", "main.Session", "main.Primary Data", "main.Adjust", "ecg.ECG" }) {
        const std::string schema(table, std::strchr(table, '.'));
        const std::string name(std::strchr(table, '.') + 1);
        CSqlStatement columns = db.Prepare("SELECT \"name\", \"pk\" FROM pragma_table_info(?1, ?2)");
        columns.BindText(1, name);
        columns.BindText(2, schema);
        std::string select;
        while (columns.Step() == CSqlStatement::Row) {
            if (columns.Int(1) != 0)
                continue;
            const std::string column = "\"" + columns.Text(0) + "\"";
            const std::string value = columns.Text(0) == "SessionRecID"
                ? "(SELECT quote(s.\"Date Created\") FROM main.\"Session\" s WHERE s.\"SessionRecID\" = t." + column + ")"
                : "quote(t." + column + ")";
            select += (select.empty() ? "" : " || '|' || ") + value;
        }
        CSqlStatement all = db.Prepare("SELECT " + select + " FROM " + schema + ".\"" + name + "\" t");
        std::vector<std::string>& values = rows[table];
        while (all && all.Step() == CSqlStatement::Row)
            values.push_back(all.Text(0));
        std::sort(values.begin(), values.end());
    }
    return rows;
}

// Where two pairs' rows first differ.
std::string FirstDifference(const Canonical& rows, const Canonical& expected)
{
    for (const auto& [table, values] : expected) {
        const auto found = rows.find(table);
        if (found == rows.end())
            return "no table " + table;
        if (found->second.size() != values.size())
            return table + " has " + std::to_string(found->second.size()) + " rows, not "
                + std::to_string(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            if (found->second[i] != values[i])
                return table + ": " + found->second[i].substr(0, 80) + ", not " + values[i].substr(0, 80);
    }
    return "another table";
}

// Two sessions of client AA with a raw record each, a third client's orphan raw rows (for
// the ECG compaction), the other pair of a transfer, an export file of two sessions with
// raw records and a backup of another pair whose raw row without trial the restore keeps
// aside.
void Prepare(const std::string& folder)
{
    const std::string back = Files::WorkingFolder();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    {
        Pairs::Opened pair(Pairs::In(folder));
        Pairs::AddSessionOf(pair, "AA", 0, "Rest", 1, kRawSamples);
        Pairs::AddSessionOf(pair, "AA", 0, "Rest", 2, kRawSamples);
        EXPECT_NE(pair.ecg.SaveECG(77, 1, 1, 0, Pairs::Samples(kRawSamples, 9.0f)), 0) << "a raw row without owner";
    }
    // Another installation's pair: the target of the Put, the source of the export file and
    // of the backup.
    const std::string other = folder + "/other";
    fs::create_directories(other);
    {
        Pairs::Opened pair(Pairs::In(other));
        const Pairs::Keys a = Pairs::AddSessionOf(pair, "BB", 1, "Walk", 3, kRawSamples);
        const Pairs::Keys b = Pairs::AddSessionOf(pair, "BB", 1, "Walk", 4, kRawSamples);
        // Kept aside by the restore of the backup, under a dated name.
        EXPECT_NE(pair.ecg.SaveECG(88, 1, 1, 0, Pairs::Samples(kRawSamples, 7.0f)), 0) << "a raw row without trial";
        CExportFile out(&pair.db, &pair.ecg);
        EXPECT_TRUE(out.Write(a.client, a.protocol, { a.session, b.session }, folder + "/in.exp")) << out.Error();
        fs::create_directories(folder + "/Archive");
        CDbBackup backup(pair.db, pair.ecg);
        RecordingProgress progress;
        EXPECT_EQ(backup.Backup(BackingUp(pair.db), folder + "/Archive/kept.zel", progress), CDbBackup::Outcome::Done) << backup.Message();
    }
    theApp.Questionnaire.reset();
    ASSERT_EQ(chdir(back.c_str()), 0);
}

// Client AA and its protocol "Rest", whose sessions the jobs take.
Pairs::Keys ClientAa(Pairs::Opened& pair)
{
    Pairs::Keys keys;
    std::vector<IdTextItem> clients;
    if (pair.db.FindClientsByAlias(clients, "AA"))
        keys.client = clients.front().id;
    CProtocolRecord protocol;
    if (pair.db.FindProtocolByName("Rest", &protocol))
        keys.protocol = protocol.ProtocolRecID;
    return keys;
}

// What a job left of itself in the child.
Findings Held(Pairs::Opened& pair)
{
    Findings f;
    CSqlDatabase* main = pair.db.dbDVX.get();
    if (!pair.db.IsOpen())
        f.push_back("the database is closed");
    if (main->HasMessageSink())
        f.push_back("the connection's messages are still kept from the user");
    if (main->Claimed())
        f.push_back("the connection is still claimed by a job");
    if (main->InTransaction())
        f.push_back("a transaction is still open");
    if (pair.ecg.IsAttached())
        f.push_back("the ECG database is still in use by a save");
    if (main->IsOpen()) {
        CSqlStatement s = main->Prepare("SELECT count(*) FROM pragma_database_list WHERE \"name\" NOT IN ('main', 'temp')");
        if (s && s.Step() == CSqlStatement::Row && s.Int(0) != 0)
            f.push_back("a file is still attached to the connection");
    }
    // Held alone, the pair refuses another instance's hold at once.
    CPairLock::SetShareWait(std::chrono::milliseconds(0));
    CPairLock another(pair.db.GetPath());
    std::string why;
    if (!another.Share(&why))
        f.push_back("the pair is still held alone: " + why);
    another.Release();
    CPairLock::SetShareWait(std::chrono::milliseconds(5000));
    return f;
}

// A write that fails is told to the user.
Findings FailingWriteTold(Pairs::Opened& pair, Told& told)
{
    const size_t before = told.shown.size();
    {
        SqlFaults faults;
        faults.FailStep("INSERT", SQLITE_IOERR);
        CClientRecord c;
        c.ClientId = "ZZ";
        c.LastName = "Failing";
        pair.db.AddClient(0, &c);
    }
    if (told.shown.size() == before)
        return { "a failing write was not told" };
    return {};
}

// The run of a job in a child: the job with its k-th allocation failing, what it left,
// then the job again (unless the first was done), which must be done.
Findings Sweep(size_t k, bool& reached, const std::function<Result(Pairs::Opened&)>& job)
{
    Told told;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    g_strays.clear();
    ScopedStrayHook strayHook([](const std::string& what) { g_strays.push_back(what); });
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    Findings f;
    {
        Pairs::Opened pair(Pairs::In(Files::WorkingFolder()));
        g_failAt = k;
        g_reached = false;
        const Result first = job(pair);
        reached = g_reached;
        g_failAt = 0;
        std::string said = first.told;
        for (const std::string& s : told.shown)
            said += "\n" + s;
        if (k == 0 && !first.done)
            f.push_back("the job failed with nothing failing: " + said);
        if (reached && !first.done && !Has(said, kNoMemory) && !Has(said, kNotEnoughMemory))
            f.push_back("told without the memory cause: " + said);
        for (const char* cause : kFalseCauses)
            if (reached && Has(said, cause))
                f.push_back("told a false cause: " + said);
        for (const std::string& s : Held(pair))
            f.push_back(s);
        for (const std::string& s : FailingWriteTold(pair, told))
            f.push_back(s);
        if (!first.done) {
            const size_t before = told.shown.size();
            const Result again = job(pair);
            if (!again.done) {
                std::string text = again.told;
                for (size_t i = before; i < told.shown.size(); ++i)
                    text += "\n" + told.shown[i];
                f.push_back("the next job failed: " + text);
            }
        }
        for (const std::string& s : Held(pair))
            f.push_back("after the next job: " + s);
    }
    for (const std::string& s : g_strays)
        f.push_back("a stray call: " + s);
    theApp.Questionnaire.reset();
    return f;
}

// What the run left in its folder: every database sound, the same rows as the run in which
// nothing failed, and no other file.
Findings Look(const std::string& folder, const std::string& reference)
{
    Findings f;
    for (const std::string& sub : { std::string(), std::string("/other") }) {
        const Pairs::Paths p = Pairs::In(folder + sub);
        for (const std::string& file : { p.main, p.ecg })
            if (fs::exists(file))
                if (const std::string check = Query(file, "PRAGMA integrity_check"); check != "ok")
                    f.push_back(file + " is damaged: " + check);
        static std::map<std::string, Canonical> references;
        const std::string of = reference + sub;
        if (!references.count(of))
            references[of] = RowsOf(Pairs::In(of));
        const Canonical rows = RowsOf(p), &expected = references[of];
        if (rows != expected)
            f.push_back("the rows of " + p.main + " and " + p.ecg + " are not those of a job in which nothing failed: "
                + FirstDifference(rows, expected));
    }
    const std::set<std::string> names = Names(folder), expected = Names(reference);
    if (names != expected) {
        std::set<std::string> more, fewer;
        for (const std::string& n : names)
            if (!expected.count(n))
                more.insert(n);
        for (const std::string& n : expected)
            if (!names.count(n))
                fewer.insert(n);
        f.push_back("the files differ from a job in which nothing failed: more " + Listed(more) + "; fewer " + Listed(fewer));
    }
    return f;
}

} // namespace

class AllocationSweepTest : public ::testing::Test {
protected:
    void Expect(const std::string& name, const std::function<Result(Pairs::Opened&)>& job,
        const std::function<Findings(const std::string&, const std::string&)>& look = Look)
    {
        AllocationSweep::Job sweep;
        sweep.prepare = Prepare;
        sweep.run = [&job](size_t k, bool& reached) { return Sweep(k, reached, job); };
        sweep.look = look;
        const AllocationSweep::Outcome out = AllocationSweep::Run(dir.Path(), sweep);
        std::cout << name << ": k = 1 to " << out.points << ", " << out.seconds << " s" << std::endl;
        RecordProperty("points", static_cast<int>(out.points));
        EXPECT_GT(out.points, 0u);
        std::string faults;
        for (size_t i = 0; i < out.faults.size() && i < 40; ++i)
            faults += out.faults[i] + "\n";
        EXPECT_TRUE(out.faults.empty()) << out.faults.size() << " faults, the first:\n" << faults;
    }

    TempFolder dir;
    ScriptedPrompt prompt;
};

TEST_F(AllocationSweepTest, SessionSave)
{
    Expect("session save", [](Pairs::Opened& pair) {
        Pairs::RawRecords raw(pair.ecg, kRawSamples);
        pair.db.SetEcgStore(&raw);
        const Pairs::Keys aa = ClientAa(pair);
        CSessionData run;
        run.Links.pRows = &pair.db;
        run.AddTrialFromRecord(Pairs::Trial(0, kNow), 0, RowLoad::Append);
        run.AddTrialFromRecord(Pairs::Trial(1, kNow), 0, RowLoad::Append);
        RunToSave save;
        save.client = aa.client;
        save.protocol = aa.protocol;
        save.start = kNow;
        save.rows = theApp.GetRowState();
        CSessionRecord saved;
        Result r;
        r.done = Armed([&] { return SaveSessionRows(pair.db, &pair.ecg, run, save, saved, r.told); }) == TRUE;
        pair.db.SetEcgStore(nullptr);
        return r;
    });
}

TEST_F(AllocationSweepTest, GetFromFile)
{
    Expect("Get from File", [](Pairs::Opened& pair) {
        CExportFile file;
        Result r;
        if (!file.Read(Files::WorkingFolder() + "/in.exp")) {
            r.told = file.Error();
            return r;
        }
        const Pairs::Keys aa = ClientAa(pair);
        std::vector<CSessionRecord> there;
        pair.db.GetSessionList(aa.client, aa.protocol, there);
        RecordingProgress progress;
        FileSessionsStored outcome;
        const std::vector<size_t> positions { 0, 1 };
        const std::function<void()> duplicate;
        r.done = Armed([&] {
            return StoreFileSessions(Getting(pair.db), &pair.ecg, file, positions, aa.client, aa.protocol,
                theApp.GetRowState(), there, progress, duplicate, outcome);
        }) == TRUE;
        r.told = outcome.reason;
        return r;
    });
}

TEST_F(AllocationSweepTest, Restore)
{
    Expect("restore", [](Pairs::Opened& pair) {
        CDbBackup job(pair.db, pair.ecg);
        RecordingProgress progress;
        Result r;
        const std::string chosen = CDbBackup::ArchiveFolder() + "/kept.zel";
        r.done = Armed([&] { return job.Restore(Restoring(pair.db), chosen, progress); }) == CDbBackup::Outcome::Done;
        r.told = job.Message();
        return r;
    });
}

TEST_F(AllocationSweepTest, PutToOtherDatabase)
{
    Expect("Put to Other Database", [](Pairs::Opened& pair) {
        Result r;
        const Pairs::Keys aa = ClientAa(pair);
        std::vector<CSessionRecord> sessions;
        pair.db.GetSessionList(aa.client, aa.protocol, sessions);
        std::vector<int32_t> ids;
        for (const CSessionRecord& s : sessions)
            ids.push_back(s.SessionRecID);
        CExportMDB transfer(pair.db, &pair.ecg, Files::WorkingFolder() + "/other/zel.mdb");
        r.done = Armed([&] {
            if (!transfer.OpenTarget(TRUE)) {
                r.told = transfer.OpenFailureText();
                return FALSE;
            }
            const BOOL done = transfer.Export(Putting(pair.db), aa.client, aa.protocol, ids);
            r.told = transfer.Error();
            return done;
        }) == TRUE;
        return r;
    });
}

TEST_F(AllocationSweepTest, Compact)
{
    Expect("Compact", [](Pairs::Opened& pair) {
        RecordingProgress progress;
        Result r;
        r.done = Armed([&] { return pair.db.Compact(Compaction(pair.db), &r.told, &progress); }) == CFFDbase::Compacted;
        return r;
    });
}

TEST_F(AllocationSweepTest, CompactEcg)
{
    Expect("ECG compaction", [](Pairs::Opened& pair) {
        RecordingProgress progress;
        Result r;
        r.done = Armed([&] { return pair.ecg.Compact(Compaction(pair.db), progress); }) == TRUE;
        return r;
    });
}
