#include "database/ECGDatabase.h"

#include "context/Records.h"
#include "database/CheckMDB.h"
#include "database/DatabaseJob.h"
#include "database/ECGSet.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/NoMemory.h"
#include "database/PairFiles.h"
#include "database/PairMark.h"
#include "database/Schema.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Trace.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <optional>
#include <unistd.h>
#include <unordered_set>

namespace {

// The checkpoint code of a failed allocation: the number of its text.
constexpr int kAllocationFailedCode = IDS_NO_MEMORY;

// The job that matches the pair at the start, as another job's refusal names it.
constexpr const char* kStartCheck = "the check of the databases";

// Table ECG, and the pair's mark when there is one, in one transaction (its commit's wait
// for the disk through `apart` when there is one); a failure has been shown.
bool CreateTableIn(CSqlDatabase& db, int32_t pairMark, IProgress* apart = nullptr)
{
    CSqlSavepoint transaction(db);
    if (!transaction.Started()) {
        db.ReportLastError();
        return false;
    }
    // The failure reported is told once the rollback has ended the transaction.
    const auto failed = [&] {
        transaction.RollBack();
        return false;
    };
    if (!CFFDbase::CreateTable(&db, Schema::kEcgTable))
        return failed();
    if (pairMark != 0 && !PairMark::Set(db, pairMark)) {
        db.ReportLastError();
        return failed();
    }
    if (!transaction.Commit(apart)) {
        db.ReportLastError();
        return failed();
    }
    return true;
}

} // namespace

std::string EcgLayoutMismatch(CSqlDatabase& db, const std::string& schema)
{
    if (const std::string how = CCheckMDB::LayoutMismatch(db, Schema::kEcgTable, schema); !how.empty())
        return "its table ECG " + how + ", which is not this program's layout. The file has been left as it is.";
    const std::string keys = CCheckMDB::KeysBeyondRange(db, Schema::kEcgTable, schema);
    return keys.empty() ? keys : "its table ECG " + keys + ". The file has been left as it is.";
}

namespace {

// "1 session", "5 sessions".
std::string Counted(int64_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// What an operation says of an ECG database of another pair put in place of the one open.
std::string OtherPairText(const std::string& path)
{
    return "The ECG database " + path + " belongs to other databases than the one this program has open "
        "(it was put in place by hand, or by another program): its raw records are not used until the "
        "databases are opened again.";
}

} // namespace

CECGDatabase::CECGDatabase()
{
    try {
        db = std::make_unique<CSqlDatabase>();
    } catch (const std::bad_alloc&) {
        Trace::SetCode(kAllocationFailedCode);
        // Inside a job's step the failure is the job's, told with its cause.
        if (NoMemory::InJob())
            throw;
    }
}

CECGDatabase::~CECGDatabase()
{
    Trace::QuietText("\t\tCECGDatabase::~CECGDatabase()\n");
    db.reset();
    Trace::QuietText("END\t\tCECGDatabase::~CECGDatabase()\n");
}

std::string CECGDatabase::FileNameFor(const std::string& databaseName)
{
    std::string stem = databaseName;
    if (stem.size() >= 4) {
        std::string tail = stem.substr(stem.size() - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        if (tail == ".mdb")
            stem.resize(stem.size() - 4);
    }
    return stem + "ecg.mdb";
}

BOOL CECGDatabase::Exists() const
{
    return !strPath.empty() && Files::Size(strPath) >= 0;
}

BOOL CECGDatabase::Open(std::string* reason, IProgress* apart)
{
    if (!db || strPath.empty())
        return FALSE;
    if (db->IsOpen())
        return TRUE;
    // With a reason the messages go there; else wherever they go now.
    std::optional<CMessageSink<CSqlDatabase>> sink;
    if (reason)
        sink.emplace(db.get(), *reason);
    BOOL opened = FALSE;
    if (!Exists()) {
        opened = bReadOnly ? FALSE : CreateEcgTable(apart);
    } else if (!db->Open(strPath, false)) {
        // Never created over: the file may hold the only copy of the raw records.
        db->Report("Cannot open the ECG database " + strPath + ": " + db->LastError() + ".");
    } else if (const CSqlStatement::StepResult table = db->FindTable("ECG"); table == CSqlStatement::Error) {
        // Not known to be missing: making the table would drop one the engine could not read.
        db->Report("Cannot open the ECG database " + strPath + ": " + db->LastError() + ".");
        db->Close();
    } else if (table == CSqlStatement::Done && (bReadOnly || !CreateTableIn(*db, nPairMark, apart))) {
        db->Close();
    } else if (const std::string layout = table == CSqlStatement::Row ? EcgLayoutMismatch(*db) : std::string();
               !layout.empty()) {
        // A table whose key or columns are not the program's would take the writes other
        // than as they are meant: it is not used.
        db->Report("Cannot open the ECG database " + strPath + ": " + layout);
        db->Close();
    } else if (!BelongsToPair(PairMark::Of(*db))) {
        db->Report(OtherPairText(strPath));
        db->Close();
    } else {
        opened = TRUE;
        if (!bReadOnly)
            AddMissingIndexes();
    }
    return opened;
}

void CECGDatabase::AddMissingIndexes()
{
    // Looked for once a file: the file is opened again for each operation.
    if (strIndexedPath == strPath)
        return;
    std::string why;
    if (CFFDbase::AddMissingIndexes(*db, { &Schema::kEcgTable }, why)) {
        strIndexedPath = strPath;
        return;
    }
    // A file that cannot take them now is read without them.
    Trace::Text("The indexes of " + strPath + " could not be added now: " + why + "\n");
}

BOOL CECGDatabase::CreateEcgTable(IProgress* apart)
{
    if (!db || strPath.empty())
        return FALSE;
    if (Exists()) {
        db->Report("Cannot create the ECG database " + strPath + ": a file of that name exists.");
        return FALSE;
    }
    db->Close();
    if (!db->Open(strPath, true)) {
        db->Report("Cannot create the ECG database " + strPath + ": " + db->LastError() + ".");
        return FALSE;
    }
    if (!CreateTableIn(*db, nPairMark, apart)) {
        db->Close();
        unlink(strPath.c_str());
        return FALSE;
    }
    return TRUE;
}

void CECGDatabase::CloseDb()
{
    if (db)
        db->Close();
}

std::string* CECGDatabase::SetMessageSink(std::string* sink) noexcept
{
    return db ? db->SetMessageSink(sink) : nullptr;
}

void CECGDatabase::UseConnection(CSqlDatabase* connection, const std::string& schema)
{
    CloseDb();
    strSchema = connection ? schema : std::string();
    pAttached = connection;
}

template <typename F> BOOL CECGDatabase::Run(F&& operation)
{
    if (pAttached) {
        CECGSet set(pAttached, strSchema);
        operation(set);
        return TRUE;
    }
    if (!db || (!db->IsOpen() && !Open()))
        return FALSE;
    {
        CECGSet set(db.get());
        operation(set);
    }
    CloseDb();
    return TRUE;
}

void CECGDatabase::GetECG(int id, EcgSampleArray& samples)
{
    samples.clear();
    Run([&](CECGSet& set) { set.GetSamplesById(id, samples); });
}

int CECGDatabase::FindECG(int client, int protocol, int session, int trial)
{
    int id = 0;
    Run([&](CECGSet& set) { id = set.FindTrialECG(client, protocol, session, trial); });
    return id;
}

int CECGDatabase::SaveECG(int client, int session, int protocol, int trial, const EcgSampleArray& samples)
{
    int id = 0;
    Run([&](CECGSet& set) { id = set.SaveTrialECG(client, protocol, session, trial, samples); });
    return id;
}

void CECGDatabase::GetECGIds(int client, int protocol, std::vector<EcgTrialRef>& list)
{
    list.clear();
    list.reserve(10);
    Run([&](CECGSet& set) { set.GetTrialIds(client, protocol, list); });
}

void CECGDatabase::GetSessionECGs(int client, int protocol, int session, std::vector<EcgTrialRef>& list)
{
    GetECGIds(client, protocol, list);
    std::erase_if(list, [session](const EcgTrialRef& r) { return r.SessionRecID != session; });
}

void CECGDatabase::GetAllECGIds(std::vector<int>& ids)
{
    ids.clear();
    Run([&](CECGSet& set) { set.GetAllIds(ids); });
}

int CECGDatabase::DeleteSessionECG(int session)
{
    int n = 0;
    Run([&](CECGSet& set) { n = set.DeleteBySession(session); });
    return n;
}

int CECGDatabase::DeleteProtocolECG(int protocol)
{
    int n = 0;
    Run([&](CECGSet& set) { n = set.DeleteByProtocol(protocol); });
    return n;
}

int CECGDatabase::DeleteClientECG(int client)
{
    int n = 0;
    Run([&](CECGSet& set) { n = set.DeleteByClient(client); });
    return n;
}

int CECGDatabase::DeleteECG(int id)
{
    int n = 0;
    Run([&](CECGSet& set) { n = set.DeleteById(id); });
    return n;
}

void CECGDatabase::GetECGInfo(int id, EcgInfo& info)
{
    info = {};
    Trace::Checkpoint(180003);
    Run([&](CECGSet& set) {
        Trace::Checkpoint(180004);
        Trace::Checkpoint(180005);
        set.GetInfo(id, info);
        Trace::Checkpoint(180006);
    });
}

BOOL CECGDatabase::DeleteReplacedECG(const CSessionRecord& old, const CSessionRecord& replacement)
{
    int n = -1;
    const BOOL ran = Run([&](CECGSet& set) { n = set.DeleteReplaced(old, replacement); });
    return ran && n >= 0;
}

BOOL CECGDatabase::MoveToReplacementECG(const CSessionRecord& old, const CSessionRecord& replacement)
{
    int n = -1;
    const BOOL ran = Run([&](CECGSet& set) { n = set.MoveToReplacement(old, replacement); });
    return ran && n >= 0;
}

BOOL CECGDatabase::UpdateECG(int id, const EcgSampleArray& samples)
{
    BOOL done = FALSE;
    Run([&](CECGSet& set) { done = set.UpdateSamplesById(id, samples); });
    return done;
}

BOOL CECGDatabase::HasSessionECG(int session)
{
    BOOL found = FALSE;
    Run([&](CECGSet& set) { found = set.HasSession(session); });
    return found;
}

BOOL CECGDatabase::MoveSessionECG(int client, int session, int newClient, int newProtocol)
{
    int n = -1;
    const BOOL ran = Run([&](CECGSet& set) { n = set.MoveSession(client, session, newClient, newProtocol); });
    return ran && n >= 0;
}

int CECGDatabase::GetECGCount()
{
    int n = 0;
    Run([&](CECGSet& set) { n = set.GetRowCount(); });
    return n;
}

BOOL CECGDatabase::Compact(const CDatabaseJob& job, IProgress& progress)
{
    if (!db)
        return FALSE;
    std::string noMemory;
    const BOOL compacted = NoMemory::Run([&] { return CompactWithin(job, progress); }, FALSE, noMemory);
    if (!noMemory.empty()) {
        CloseDb();
        db->Report(noMemory);
    }
    return compacted;
}

BOOL CECGDatabase::CompactWithin(const CDatabaseJob& job, IProgress& progress)
{
    progress.SetText("Compact....");
    progress.SetRange(11);
    progress.Step();
    if (pAttached)
        return FALSE;
    // Nothing is deleted or replaced while another instance has the pair open (a session it
    // saves would lose its raw records, a commit would go to the file replaced), nor while
    // another job is in hand.
    CFFDbase& database = job.Database();
    std::string refusal;
    const CPairAlone* alone = job.PairAloneOf(database, refusal);
    if (!alone) {
        db->Report(refusal);
        return FALSE;
    }
    return CompactFile(*alone, database, progress);
}

BOOL CECGDatabase::CompactFile(const CPairAlone& alone, CFFDbase& database, IProgress& progress)
{
    // The owners of the rows. A list that could not be read would look empty and make
    // every row an orphan, so nothing is deleted then.
    std::vector<IdTextItem> clients;
    std::vector<ProtocolListItem> protocols;
    std::vector<int> sessions;
    bool listed = database.IsOpen() && database.dbDVX;
    if (listed) {
        const CMessageSink<CSqlDatabase> unread(database.dbDVX.get());
        database.GetClientList(clients, false);
        progress.Step();
        database.GetProtocolList(protocols);
        progress.Step();
        database.GetSessionIds(sessions);
        progress.Step();
        listed = unread.Text().empty();
    }
    BOOL cleaned = FALSE;
    bool cancelled = false;
    // The rows without owner go on a connection of the job's own, apart; the file is the
    // pair's (Open looks), and no one else has it open meanwhile.
    if (listed && (db->IsOpen() || Open())) {
        CloseDb();
        std::unordered_set<int> clientIds, protocolIds, sessionIds(sessions.begin(), sessions.end());
        for (const IdTextItem& c : clients)
            clientIds.insert(c.id);
        for (const ProtocolListItem& p : protocols)
            protocolIds.insert(p.ProtocolRecID);
        CSqlDatabase own;
        // Made and gone on this thread (its destructor traces); used apart only.
        std::optional<CECGSet> set(std::in_place, &own);
        progress.RunApart([&](IProgress& apart) {
            if (!own.Open(strPath, false))
                return;
            {
                const CMessageSink<CSqlDatabase> reported(&own);
                CSqlSavepoint transaction(own);
                std::vector<int> rowClients, rowProtocols, rowSessions;
                if (transaction.Started())
                    set->GetDistinctIds(rowClients, rowProtocols, rowSessions);
                apart.Step();
                const auto goOn = [&] { return reported.Text().empty() && !(cancelled = apart.Cancelled()); };
                for (const int id : rowClients)
                    if (goOn() && !clientIds.count(id))
                        set->DeleteByClient(id);
                apart.Step();
                for (const int id : rowProtocols)
                    if (goOn() && !protocolIds.count(id))
                        set->DeleteByProtocol(id);
                apart.Step();
                for (const int id : rowSessions)
                    if (goOn() && !sessionIds.count(id))
                        set->DeleteBySession(id);
                // A failure keeps everything (its message is not shown: the compaction's
                // outcome says it).
                cleaned = transaction.Started() && goOn() && transaction.Commit() ? TRUE : FALSE;
            }
            own.Close();
        });
        set.reset();
    }
    if (cancelled)
        return FALSE;
    CloseDb();
    progress.Step();
    std::string why;
    PairFiles::Rewritten rewritten = PairFiles::Rewritten::Failed;
    progress.RunApart([&](IProgress& apart) {
        rewritten = PairFiles::Compact(alone, strPath, PairFiles::kCompactedEcg, apart, why, true);
    });
    // The engine's description is told; a copy back that fails is the error alone.
    if (rewritten == PairFiles::Rewritten::Failed)
        db->Report(why);
    progress.Step();
    return rewritten == PairFiles::Rewritten::Done && cleaned ? TRUE : FALSE;
}

EcgBesideMain CECGDatabase::MatchMain(CFFDbase& main, BOOL mainMadeNew, const COleDateTime& now)
{
    EcgBesideMain out;
    if (!db || strPath.empty() || pAttached || bReadOnly || !main.IsOpen() || !main.dbDVX)
        return out;
    // A file made from now on belongs to this main database, and once it is matched only a
    // file of its mark is used.
    nPairMark = PairMark::Of(*main.dbDVX);
    bPaired = FALSE;
    out = MatchFile(main, mainMadeNew, now);
    if (out.refusal == EcgBesideMain::None && nPairMark == 0)
        MarkPair(main);
    bPaired = TRUE;
    return out;
}

void CECGDatabase::MarkPair(CFFDbase& main)
{
    // Only with the pair alone: an instance that has it open would refuse its own raw
    // records under the new mark. Without, the pair stays as it is until a later start.
    CPairAlone alone(main, kStartCheck);
    if (!alone)
        return;
    const int32_t mark = PairMark::New();
    CSqlDatabase& connection = *main.dbDVX;
    bool marked = false;
    if (Files::Size(strPath) > 0) {
        // Both files in one transaction: after a kill both carry the mark or neither does.
        const bool inMain = Files::LinkTarget(strPath) == Files::LinkTarget(main.GetPath());
        CSessionSaveTransaction both(main, this);
        marked = both.CoversEcg() && PairMark::Set(connection, mark)
            && (inMain || PairMark::Set(connection, mark, CSessionSaveTransaction::kEcgSchema)) && both.Commit();
    } else {
        // The ECG database made from now on takes the mark.
        marked = PairMark::Set(connection, mark);
    }
    if (marked)
        nPairMark = mark;
}

EcgBesideMain CECGDatabase::MatchFile(CFFDbase& main, BOOL mainMadeNew, const COleDateTime& now)
{
    EcgBesideMain out;
    const std::string mainName = Files::FileNameOf(main.GetPath());
    if (Files::Size(strPath) <= 0) {
        // A new main database gets its ECG database at once, so that a missing one later
        // means one that went.
        const int sessions = mainMadeNew ? 0 : main.CountRecordedSessions();
        if (sessions > 0)
            out.notice = "The ECG database " + strPath + " is missing or empty: the raw records of the "
                + Counted(sessions, "session") + " in " + mainName
                + " cannot be found. The sessions open without them. A new, empty ECG database is made.";
        out.makeNew = mainMadeNew || sessions > 0;
        return out;
    }
    // A file that cannot be read says so when it is used, as before.
    std::string unread;
    int64_t rows = 0;
    {
        const CMessageSink<CSqlDatabase> sink(db.get(), unread);
        rows = GetECGCount();
    }
    int32_t mark = 0;
    if (!unread.empty() || !PairMark::InFile(strPath, mark))
        return out;
    if (rows <= 0) {
        // No raw record to be taken for another's: the file joins the main database's pair.
        if (mark != nPairMark && Open()) {
            PairMark::Set(*db, nPairMark);
            CloseDb();
        }
        return out;
    }
    if (!mainMadeNew) {
        if (mark != nPairMark) {
            out.notice = "The databases " + main.GetPath() + " and " + strPath
                + " do not belong together: they carry the marks of different backups or restores (a restore "
                  "cut off half-way can leave them so), and the raw records would be taken for those of other "
                  "sessions. Neither is used, and both are left as they are.\nTo go on, move "
                + strPath + " out of this folder, start the program again and restore a backup (Database, Restore).";
            out.refusal = EcgBesideMain::OtherPair;
        }
        return out;
    }
    const std::string held = Counted(rows, "raw record") + " of sessions of an earlier " + mainName;
    const std::string aside = KeptAsideName(strPath, now);
    std::string why;
    CloseDb();
    // Renamed only while no other instance has the pair open (it would go on with it).
    CPairAlone alone(main, kStartCheck);
    if (!PairFiles::Rename(alone, strPath, aside, &why)) {
        out.notice = mainName + " was made anew, but " + strPath + " holds " + held
            + ", and it could not be kept aside: " + why
            + "\nMove that file away before recording, so that no new session takes those records.";
        return out;
    }
    out.notice = mainName + " was made anew, but " + strPath + " held " + held + ". So that no new session "
        + "takes them, they are kept in " + aside + "; a new, empty ECG database is made.";
    out.makeNew = TRUE;
    return out;
}

std::string CECGDatabase::KeptAsideName(const std::string& path, const COleDateTime& now)
{
    std::string stem = path;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".mdb") == 0)
        stem.resize(stem.size() - 4);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
        now.GetHour(), now.GetMinute(), now.GetSecond());
    std::string name = stem + stamp + ".mdb";
    for (int i = 2; Files::Size(name) >= 0; ++i)
        name = stem + stamp + "-" + std::to_string(i) + ".mdb";
    return name;
}
