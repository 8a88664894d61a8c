#include "exchange/DbBackup.h"

#include "database/CheckMDB.h"
#include "database/DatabaseJob.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/NoMemory.h"
#include "database/PairMark.h"
#include "database/SqlDatabase.h"
#include "exchange/ExportFile.h"
#include "platform/OleDateTime.h"
#include "exchange/FileSwap.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "platform/Progress.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace {

constexpr const char* kBackupDone = "Database backup complete.";
constexpr const char* kBackupError = "Database backup error!";
constexpr const char* kRestoreDone = "Database restore complete.";
constexpr const char* kRestoreError = "Database restore error!";
constexpr const char* kRestoreFinished
    = "The database restore that was cut off last time has been completed: the databases are those of the backup.";
constexpr const char* kRestoreUndone
    = "The database restore that was cut off last time has been undone: the databases are as they were before it.";
constexpr const char* kRestoreNotRecovered
    = "A database restore was cut off last time, and what it left could not be put right.";
constexpr const char* kBackupFinished = "The database backup that was cut off last time has been completed.";
constexpr const char* kBackupUndone
    = "The database backup that was cut off last time has been undone: the older backup files are as they were.";
constexpr const char* kBackupNotRecovered
    = "A database backup was cut off last time, and what it left could not be put right.";
constexpr const char* kPutFinished = "The Put to File that was cut off last time has been completed.";
constexpr const char* kPutUndone
    = "The Put to File that was cut off last time has been undone: the older export files are as they were.";
constexpr const char* kPutNotRecovered = "A Put to File was cut off last time, and what it left could not be put right.";
constexpr const char* kJetMark = "Standard Jet DB";
constexpr size_t kJetMarkAt = 4;

std::string WithReason(const char* text, const std::string& why)
{
    return why.empty() ? std::string(text) : std::string(text) + "\n\n" + why;
}

// The outcomes' texts, made as the program starts: what is told when no other text can be
// made for want of memory.
const std::string g_bareTexts[] = { kBackupDone, kBackupError, kRestoreDone, kRestoreError };

const std::string& BareText(const char* text)
{
    for (const std::string& bare : g_bareTexts)
        if (bare == text)
            return bare;
    return g_bareTexts[3];
}

std::string FolderPart(const std::string& path)
{
    return path.substr(0, path.size() - Files::FileNameOf(path).size());
}

// A Jet database carries its engine's mark near its start.
bool IsJetFile(const std::string& path)
{
    Bytes head;
    return Files::Read(path, head, kJetMarkAt + std::strlen(kJetMark))
        && head.size() == kJetMarkAt + std::strlen(kJetMark)
        && std::memcmp(head.data() + kJetMarkAt, kJetMark, std::strlen(kJetMark)) == 0;
}

// The engine's own check of the whole file: "ok", or what it found.
std::string Integrity(CSqlDatabase& db)
{
    CSqlStatement s = db.Prepare("PRAGMA integrity_check");
    if (!s)
        return db.LastError();
    return s.Step() == CSqlStatement::Row ? s.Text(0) : db.LastError();
}

// What the check of an unpacked file says of it.
struct CopyTexts {
    const char* jet;        // a Jet file
    const char* unreadable; // before the engine's message
    const char* name;       // before " is damaged: " and " holds no table "
};
constexpr CopyTexts kMainTexts = { "The backup holds a Jet database, which this program cannot read.",
    "The backup holds no database this program can read: ", "The backup's database" };
constexpr CopyTexts kEcgTexts = { "The backup's ECG database is a Jet database, which this program cannot read.",
    "The backup's ECG database cannot be read: ", "The backup's ECG database" };

// An unpacked file is an SQLite file that passes the engine's check and holds the tables;
// else false with the reason in `why`. It uses a connection of its own (it may run apart),
// and the check stops once `stop` is cancelled.
bool CheckCopy(const std::string& candidate, const CopyTexts& texts, std::initializer_list<const char*> tables,
    std::string& why, const IProgress& stop)
{
    if (IsJetFile(candidate)) {
        why = texts.jet;
        return false;
    }
    CSqlDatabase file;
    // The engine that runs out of memory says nothing of the file: it is the job's failure.
    const auto noMemory = [&file] { return (file.LastErrorCode() & 0xFF) == SQLITE_NOMEM; };
    if (!file.Open(candidate, false)) {
        if (noMemory())
            throw std::bad_alloc();
        why = texts.unreadable + file.LastError() + ".";
        return false;
    }
    file.InterruptWhen(&stop);
    const std::string result = Integrity(file);
    if (result != "ok") {
        if (noMemory())
            throw std::bad_alloc();
        why = std::string(texts.name) + " is damaged: " + result;
        return false;
    }
    for (const char* table : tables) {
        if (!file.HasTable(table)) {
            why = std::string(texts.name) + " holds no table " + table + ".";
            return false;
        }
    }
    return true;
}

// Both files of one backup carry the same mark (database/PairMark); a restore takes two
// files only when their marks agree, so that files of two backups are never put back as
// one pair. Backups made before the mark have none in either file.
bool SetMark(const std::string& file, int32_t mark, std::string& why)
{
    CSqlDatabase db;
    if (!db.Open(file, false) || !PairMark::Set(db, mark)) {
        why = "Cannot mark " + file + ": " + db.LastError();
        return false;
    }
    return true;
}

// The mark of the database packed into the file at `path` (the start of its header
// unpacked, no more); false when it is no packed database.
bool PackedMark(const std::string& path, int32_t& mark)
{
    Bytes packed;
    constexpr size_t kHead = 64 * 1024;
    if (!Files::Read(path, packed, kHead) || packed.size() <= ZelZipHeader::kSize)
        return false;
    ZelZipHeader header;
    if (!header.Read(packed.data()))
        return false;
    uint8_t head[100];
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = packed.data() + ZelZipHeader::kSize;
    z.avail_in = static_cast<uInt>(packed.size() - ZelZipHeader::kSize);
    z.next_out = head;
    z.avail_out = sizeof head;
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const size_t got = sizeof head - z.avail_out;
    inflateEnd(&z);
    return (rc == Z_OK || rc == Z_STREAM_END) && PairMark::InHeader(head, got, mark);
}

// Why a database of `size` bytes at `path` cannot be backed up, and what can be done.
std::string TooLargeText(const std::string& path, int64_t size)
{
    char gib[32];
    std::snprintf(gib, sizeof gib, "%.1f", static_cast<double>(size) / (1u << 30));
    return path + " is too large to be backed up: it holds " + std::to_string(size) + " bytes (" + gib
        + " GiB), and a backup file holds a database of at most " + std::to_string(CZelZip::kLargestSource)
        + " bytes (4 GiB). Nothing has been written. Compact Database (Database, Compact) removes the raw "
          "records of sessions that are gone and the free space; if it is still too large, keep a copy of "
        + Files::FileNameOf(path) + " by other means.";
}

// The main database at `mainPath` and the ECG database at `ecgPath` (empty: none) copied
// into `mainCopy` and `ecgCopy` as of one moment, so that the copies hold every raw record
// with its trial and every trial with its raw records as the databases held them then.
// Through a connection of its own (it may run apart). False with `why` set (and
// `cancelled` at the progress's Cancel).
bool CopyPair(const std::string& mainPath, const std::string& ecgPath, const std::string& mainCopy,
    const std::string& ecgCopy, IProgress& progress, std::string& why, bool& cancelled)
{
    CSqlDatabase source;
    if (!source.Open(mainPath, false)) {
        why = CFFDbase::CannotOpenText(mainPath, source);
        return false;
    }
    std::vector<CSqlDatabase::FileCopy> copies { { "main", mainCopy, "Copying the database" } };
    if (!ecgPath.empty()) {
        std::error_code error;
        const bool inMain = ecgPath == mainPath || std::filesystem::equivalent(ecgPath, mainPath, error);
        if (!inMain) {
            CSqlStatement attach = source.Prepare("ATTACH DATABASE ?1 AS \"zelecg\"");
            if (attach)
                attach.BindText(1, ecgPath);
            if (!attach || !attach.Run()) {
                why = CFFDbase::CannotOpenText(ecgPath, source);
                return false;
            }
        }
        copies.push_back({ inMain ? "main" : "zelecg", ecgCopy, "Copying the ECG database" });
    }
    std::string failure;
    if (CSqlDatabase::CopyAsOneMoment(source, copies, &progress, &failure, &cancelled))
        return true;
    why = "Cannot copy " + mainPath + (ecgPath.empty() ? std::string() : " and " + ecgPath) + ": " + failure;
    return false;
}

// The mark of a file, 0 when it has none or cannot be read (its check says why).
int32_t MarkOf(const std::string& file)
{
    CSqlDatabase db;
    return db.Open(file, false) ? PairMark::Of(db) : 0;
}

// "1 raw record", "12 raw records".
std::string RawRecords(int64_t n)
{
    return std::to_string(n) + (n == 1 ? " raw record" : " raw records");
}

// A session as a database holds it: its key, client, protocol and start.
struct SessionKey {
    int64_t session = 0, client = 0, protocol = 0;
    double created = 0.0;
    bool operator==(const SessionKey&) const = default;
};

// Every session of a database, by key; false when they could not be read.
bool ReadSessions(CSqlDatabase& db, std::vector<SessionKey>& out)
{
    CSqlStatement s
        = db.Prepare("SELECT \"SessionRecID\", \"ClientRecID\", \"ProtocolRecID\", \"Date Created\" FROM \"Session\" "
                     "ORDER BY \"SessionRecID\"");
    if (!s)
        return false;
    CSqlStatement::StepResult step;
    while ((step = s.Step()) == CSqlStatement::Row)
        out.push_back({ s.Int(0), s.Int(1), s.Int(2), s.Double(3) });
    return step == CSqlStatement::Done;
}

// A trial row as a database holds it: the keys of its session, client and protocol, its
// trial number and its start.
struct TrialKey {
    int64_t client = 0, protocol = 0, session = 0, trial = 0;
    double start = 0.0;
    auto operator<=>(const TrialKey&) const = default;
};

// Every trial row of a database, in order; false when they could not be read.
bool ReadTrials(CSqlDatabase& db, std::vector<TrialKey>& out)
{
    CSqlStatement s = db.Prepare("SELECT \"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\", \"TrialNmb\", "
                                 "\"Date Created\" FROM \"Primary Data\"");
    if (!s)
        return false;
    CSqlStatement::StepResult step;
    while ((step = s.Step()) == CSqlStatement::Row)
        out.push_back({ s.Int(0), s.Int(1), s.Int(2), s.Int(3), s.Double(4) });
    std::sort(out.begin(), out.end());
    return step == CSqlStatement::Done;
}

// The trials that the restored database at `restored` holds as the database in use
// (`live`) does, of the sessions it holds as that one does, when the ECG database at
// `ecgPath` carries the pair mark of `live`: its raw records of those trials are theirs.
// None when anything cannot be read.
std::vector<TrialKey> OwnTrials(CSqlDatabase& live, const std::string& ecgPath, const std::string& restored)
{
    int32_t ecgMark = 0;
    if (!PairMark::InFile(ecgPath, ecgMark) || ecgMark != PairMark::Of(live))
        return {};
    std::vector<SessionKey> inUse, back;
    std::vector<TrialKey> trialsInUse, trialsBack;
    CSqlDatabase file;
    if (!ReadSessions(live, inUse) || !ReadTrials(live, trialsInUse) || !file.Open(restored, false)
        || !ReadSessions(file, back) || !ReadTrials(file, trialsBack))
        return {};
    std::vector<SessionKey> sessions;
    auto in = inUse.begin();
    for (const SessionKey& k : back) {
        while (in != inUse.end() && in->session < k.session)
            ++in;
        if (in != inUse.end() && *in == k)
            sessions.push_back(k);
    }
    std::vector<TrialKey> both;
    std::set_intersection(
        trialsBack.begin(), trialsBack.end(), trialsInUse.begin(), trialsInUse.end(), std::back_inserter(both));
    std::vector<TrialKey> own;
    for (const TrialKey& t : both) {
        const auto at = std::lower_bound(sessions.begin(), sessions.end(), t.session,
            [](const SessionKey& k, int64_t session) { return k.session < session; });
        if (at != sessions.end() && at->session == t.session && at->client == t.client && at->protocol == t.protocol)
            own.push_back(t);
    }
    return own;
}

// The ECG database at `from` copied whole into `to` (every table, row and column of it, and
// its mark), then without the raw records of the trials `own` (`keepOwn` false; the room
// they took is given back) or without all the others (`keepOwn` true). The raw records it
// keeps, or -1 with `why` set (and `cancelled` at the progress's Cancel). The long steps run
// apart or take the window's events.
int64_t CopyEcgKeeping(const std::string& to, const std::string& from, const std::vector<TrialKey>& own, bool keepOwn,
    IProgress& progress, std::string& why, bool& cancelled)
{
    {
        CSqlDatabase source;
        if (!source.Open(from, false)) {
            why = source.LastError();
            return -1;
        }
        if (!CSqlDatabase::BackupTo(source, to, &progress, &why, &cancelled))
            return -1;
    }
    CSqlDatabase db;
    const auto failed = [&] {
        why = db.LastError();
        return int64_t { -1 };
    };
    if (!db.Open(to, false)
        || !db.Exec("CREATE TEMP TABLE \"Own\" (\"c\" INTEGER, \"p\" INTEGER, \"s\" INTEGER, \"t\" INTEGER)"))
        return failed();
    {
        CSqlSavepoint transaction(db);
        CSqlStatement add = db.Prepare("INSERT OR ABORT INTO temp.\"Own\" VALUES (?1, ?2, ?3, ?4)");
        bool ok = transaction.Started() && add;
        for (size_t i = 0; ok && i < own.size(); ++i) {
            add.Reset();
            add.BindInt(1, own[i].client);
            add.BindInt(2, own[i].protocol);
            add.BindInt(3, own[i].session);
            add.BindInt(4, own[i].trial);
            ok = add.Run();
        }
        add = CSqlStatement();
        ok = ok && db.Exec("CREATE INDEX temp.\"OwnTrial\" ON \"Own\" (\"c\", \"p\", \"s\", \"t\")")
            && db.ExecApart(std::string("DELETE FROM main.\"ECG\" WHERE ") + (keepOwn ? "NOT " : "")
                    + "EXISTS (SELECT 1 FROM temp.\"Own\" o WHERE o.\"c\" = \"ECG\".\"ClientRecID\" "
                      "AND o.\"p\" = \"ECG\".\"ProtocolRecID\" AND o.\"s\" = \"ECG\".\"SessionRecID\" "
                      "AND o.\"t\" = \"ECG\".\"TrialNmb\")",
                progress);
        if (!ok || !transaction.Commit(&progress))
            return failed();
    }
    if (!keepOwn && !db.ExecApart("VACUUM", progress))
        return failed();
    CSqlStatement count = db.Prepare("SELECT count(*) FROM main.\"ECG\"");
    if (!count || count.Step() != CSqlStatement::Row)
        return failed();
    return count.Int(0);
}

// What a restore tells of the raw records it keeps under a dated name: `held` ("3 raw
// records") of the ECG database `of`, kept in `path`.
std::string KeptText(const std::string& held, const std::string& of, const std::string& path)
{
    return "So that the restored sessions take no raw record of another session, " + held + " of " + of
        + (held == RawRecords(1) ? " is" : " are") + " kept in " + path;
}

// The raw records of the ECG database at `ecgPath` whose trial row (of the same client,
// protocol, session and trial number) the database at `restored` does not hold, moved into
// the ECG database at `aside` with every column of their rows: a session that takes their
// key again would take them for its own. How many, or -1 with `why` set. The long steps
// run apart.
int64_t MoveWithoutTrial(const std::string& ecgPath, const std::string& restored, const std::string& aside,
    IProgress& progress, std::string& why)
{
    CSqlDatabase db;
    const auto failed = [&] {
        why = db.LastError();
        return int64_t { -1 };
    };
    const auto attach = [&](const std::string& file, const char* schema) {
        CSqlStatement s = db.Prepare(std::string("ATTACH DATABASE ?1 AS ") + schema);
        if (s)
            s.BindText(1, file);
        return s && s.Run();
    };
    if (!db.Open(ecgPath, false) || !attach(restored, "\"restored\""))
        return failed();
    // The trials by their four keys, and the raw records without one.
    if (!db.ExecApart("CREATE TEMP TABLE \"Trial\" AS SELECT DISTINCT \"ClientRecID\" AS \"c\", \"ProtocolRecID\" AS "
                      "\"p\", \"SessionRecID\" AS \"s\", \"TrialNmb\" AS \"t\" FROM \"restored\".\"Primary Data\"",
            progress)
        || !db.Exec("CREATE INDEX temp.\"TrialKeys\" ON \"Trial\" (\"c\", \"p\", \"s\", \"t\")")
        || !db.ExecApart("CREATE TEMP TABLE \"Unowned\" AS SELECT \"ECGID\" AS \"id\" FROM main.\"ECG\" e WHERE NOT "
                         "EXISTS (SELECT 1 FROM temp.\"Trial\" o WHERE o.\"c\" = e.\"ClientRecID\" AND o.\"p\" = "
                         "e.\"ProtocolRecID\" AND o.\"s\" = e.\"SessionRecID\" AND o.\"t\" = e.\"TrialNmb\")",
            progress))
        return failed();
    CSqlStatement count = db.Prepare("SELECT count(*) FROM temp.\"Unowned\"");
    if (!count || count.Step() != CSqlStatement::Row)
        return failed();
    const int64_t unowned = count.Int(0);
    count = CSqlStatement();
    if (unowned == 0)
        return 0;
    if (!attach(aside, "\"aside\""))
        return failed();
    constexpr const char* kColumns = "\"ECGID\", \"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", "
                                     "\"TrialNmb\", \"ECG\", \"Free\", \"Date Created\", \"Date Updated\"";
    constexpr const char* kUnowned = " WHERE \"ECGID\" IN (SELECT \"id\" FROM temp.\"Unowned\")";
    // Each file written by a statement of its own: both are the job's own copies, and a
    // write across the two would leave a super-journal beside them after a kill.
    const bool moved = db.ExecApart(std::string("INSERT INTO \"aside\".\"ECG\" (") + kColumns + ") SELECT "
                           + kColumns + " FROM main.\"ECG\"" + kUnowned,
                           progress)
        && db.Changes() == unowned && db.ExecApart(std::string("DELETE FROM main.\"ECG\"") + kUnowned, progress)
        && db.Changes() == unowned;
    if (!moved) {
        why = db.LastError().empty() ? std::string("the raw records changed while they were moved") : db.LastError();
        return -1;
    }
    return unowned;
}

} // namespace

CDbBackup::CDbBackup(CFFDbase& database, CECGDatabase& ecgDatabase)
    : db(database)
    , ecg(ecgDatabase)
{
}

std::string CDbBackup::ArchiveFolder()
{
    return Files::WorkingFolder() + "/Archive";
}

CDbBackup::Pair CDbBackup::BackupPair(const std::string& chosen)
{
    const std::string folder = FolderPart(chosen);
    const std::string name = Files::FileNameOf(chosen);
    const size_t zel = name.find(".zel");
    if (zel != std::string::npos)
        return { chosen, folder + name.substr(0, zel) + ".eeg" };
    const std::string stem = name.substr(0, name.find(".*"));
    return { folder + stem + ".zel", folder + stem + ".eeg" };
}

std::string CDbBackup::RestoreEcgPath(const std::string& chosen)
{
    const std::string name = Files::FileNameOf(chosen);
    return FolderPart(chosen) + name.substr(0, name.find(".zel")) + ".eeg";
}

CDbBackup::Outcome CDbBackup::Tell(Outcome outcome, const char* done, const char* failed)
{
    pBare = nullptr;
    strMessage.clear();
    try {
        if (outcome == Outcome::Done)
            strMessage = strDone.empty() ? std::string(done) : std::move(strDone);
        else if (outcome == Outcome::Failed)
            strMessage = WithReason(failed, Error());
    } catch (const std::bad_alloc&) {
        // The outcome stands; it is told by its bare text.
        if (outcome != Outcome::Cancelled)
            pBare = &BareText(outcome == Outcome::Done ? done : failed);
    }
    strDone.clear();
    return outcome;
}

// ---- Backup

CDbBackup::Outcome CDbBackup::MakeArchiveFolder()
{
    ClearError();
    strMessage.clear();
    const std::string archive = ArchiveFolder();
    if (mkdir(archive.c_str(), 0777) != 0 && errno != EEXIST)
        return Tell(RaiseError("Cannot make " + archive + ": " + std::strerror(errno), Outcome::Failed), kBackupDone,
            kBackupError);
    return Outcome::Done;
}

CDbBackup::Outcome CDbBackup::Backup(const CDatabaseJob& job, const std::string& chosen, IProgress& progress)
{
    ClearError();
    strDone.clear();
    // Not while another job is in hand.
    if (std::string refusal; !job.Covers(db, refusal)) {
        RaiseError(refusal);
        return Tell(Outcome::Failed, kBackupDone, kBackupError);
    }
    std::string noMemory;
    const Outcome outcome
        = NoMemory::Run([&] { return WriteBackup(BackupPair(chosen), progress); }, Outcome::Failed, noMemory);
    if (!noMemory.empty())
        RaiseError(noMemory);
    return Tell(outcome, kBackupDone, kBackupError);
}

CDbBackup::Outcome CDbBackup::WriteBackup(const Pair& pair, IProgress& progress)
{
    const std::string archive = ArchiveFolder();
    Files::TempFile mainCopy(archive, "zelarc"), ecgCopy(archive, "zelecgarc");
    const Outcome outcome = WriteBackupVia(pair, progress, mainCopy, ecgCopy);
    Files::RemoveApart(&progress, { &mainCopy, &ecgCopy });
    return outcome;
}

CDbBackup::Outcome CDbBackup::WriteBackupVia(
    const Pair& pair, IProgress& progress, Files::TempFile& mainCopy, Files::TempFile& ecgCopy)
{
    if (!db.IsOpen() || !db.dbDVX)
        return RaiseError("The database is not open.", Outcome::Failed);
    const bool hasEcg = !ecg.GetPath().empty() && ecg.Exists() && !ecg.IsAttached();
    // A file the backup format cannot hold is said before anything is written.
    for (const std::string& file : { db.GetPath(), hasEcg ? ecg.GetPath() : std::string() })
        if (const int64_t size = file.empty() ? 0 : Files::Size(file); size > static_cast<int64_t>(CZelZip::kLargestSource))
            return RaiseError(TooLargeText(file, size), Outcome::Failed);
    if (!mainCopy || !ecgCopy)
        return RaiseError("Cannot make a copy in " + ArchiveFolder() + ": " + (mainCopy ? ecgCopy : mainCopy).Error(),
            Outcome::Failed);
    std::string why;
    bool cancelled = false;
    if (hasEcg)
        ecg.CloseDb();
    // Both files as of one moment, through a connection of the job's own; the copies run
    // apart, the window's event loop going on.
    bool copied = false;
    progress.RunApart([&](IProgress& apart) {
        copied = CopyPair(db.GetPath(), hasEcg ? ecg.GetPath() : std::string(), mainCopy.Path(), ecgCopy.Path(),
            apart, why, cancelled);
    });
    if (!copied)
        return cancelled ? Outcome::Cancelled : RaiseError(why, Outcome::Failed);
    // The waits for the disk run apart, the window's event loop going on: the marks are
    // written through connections of their own to the job's own copies.
    const int32_t mark = PairMark::New();
    bool marked = false;
    RunApartOrHere(&progress, [&] {
        marked = SetMark(mainCopy.Path(), mark, why) && (!hasEcg || SetMark(ecgCopy.Path(), mark, why));
    });
    if (!marked)
        return RaiseError(why, Outcome::Failed);
    const auto flushed = [&](Files::AtomicFile& file) {
        bool done = false;
        RunApartOrHere(&progress, [&] { done = file.Flush(&why); });
        return done;
    };
    // Both packed completely before either goes in place, and then both go in together.
    CZelZip zip;
    const auto packed = [&](const std::string& copy, Files::AtomicFile& out) {
        int rc = 0;
        progress.RunApart([&](IProgress& apart) { rc = zip.Pack(copy, out, &apart); });
        return rc;
    };
    Files::AtomicFile mainOut(pair.main), ecgOut(pair.ecg);
    if (!mainOut.Open(&why))
        return RaiseError("Cannot create " + pair.main + ": " + why, Outcome::Failed);
    progress.SetText("Packing the database");
    int rc = packed(mainCopy.Path(), mainOut);
    if (rc == CZelZip::kCancelled)
        return Outcome::Cancelled;
    if (rc != 0)
        return RaiseError(zip.Error(), Outcome::Failed);
    if (!flushed(mainOut))
        return RaiseError("Cannot write " + pair.main + ": " + why, Outcome::Failed);
    if (hasEcg) {
        if (!ecgOut.Open(&why))
            return RaiseError("Cannot create " + pair.ecg + ": " + why, Outcome::Failed);
        progress.SetText("Packing the ECG database");
        rc = packed(ecgCopy.Path(), ecgOut);
        if (rc == CZelZip::kCancelled)
            return Outcome::Cancelled;
        if (rc != 0)
            return RaiseError(zip.Error(), Outcome::Failed);
        if (!flushed(ecgOut))
            return RaiseError("Cannot write " + pair.ecg + ": " + why, Outcome::Failed);
    }
    CFileSwap swap(BackupPlan(Files::WorkingFolder()));
    swap.Add(pair.main, mainOut.TempPath());
    mainOut.Release();
    // Without an ECG database an older name.eeg goes: it would be restored with this
    // name.zel.
    swap.Add(pair.ecg, hasEcg ? ecgOut.TempPath() : std::string());
    ecgOut.Release();
    bool put = false;
    RunApartOrHere(&progress, [&] {
        put = swap.Put(why);
        if (put)
            swap.Finish();
    });
    if (!put)
        return RaiseError(why, Outcome::Failed);
    return Outcome::Done;
}

// ---- Restore

CDbBackup::Outcome CDbBackup::Restore(
    const CDatabaseJob& job, const std::string& chosen, IProgress& progress, CCheckMDB::Older older)
{
    ClearError();
    strDone.clear();
    // Nothing is touched while another instance has the pair open (it would go on writing
    // to the files replaced), nor while another job is in hand. Its cause is
    // said first, then the error.
    std::string refusal;
    const CPairAlone* alone = job.PairAloneOf(db, refusal);
    if (!alone) {
        RaiseError(refusal);
        strMessage = refusal + "\n\n" + kRestoreError;
        pBare = nullptr;
        return Outcome::Failed;
    }
    std::string noMemory;
    const Outcome outcome
        = NoMemory::Run([&] { return PutBack(*alone, chosen, progress, older); }, Outcome::Failed, noMemory);
    if (!noMemory.empty()) {
        // Ended between the close of the databases and their opening again: without a plan
        // on the disk the files are those in use before, and open again; with one (what the
        // swap could not take back), the next start finishes or undoes it first.
        if (!db.IsOpen() && Files::Size(RestorePlan(Files::FolderOf(db.GetPath()))) < 0)
            db.OpenAfterJob(noMemory);
        RaiseError(db.IsOpen() ? noMemory
                               : noMemory + "\nThe databases stay closed until the program is started again, which "
                                            "finishes or undoes the restore.");
    }
    return Tell(outcome, kRestoreDone, kRestoreError);
}

CDbBackup::Outcome CDbBackup::CheckMain(const std::string& candidate, IProgress& progress, CCheckMDB::Older older)
{
    // The program's own copy, which no other instance knows.
    CFFDbase restored;
    restored.SetWorkingCopy(TRUE);
    restored.SetPath(candidate);
    CCheckMDB check(restored, &progress);
    if (check.Verify(older))
        return Outcome::Done;
    if (check.NeedsUpgrade())
        return Outcome::NeedsUpgrade;
    return RaiseError("The backup's database cannot be used by this program.", Outcome::Failed);
}

std::string CDbBackup::BackupPlan(const std::string& workingFolder)
{
    return workingFolder + "/zelbackup.plan";
}

std::string CDbBackup::RestorePlan(const std::string& databaseFolder)
{
    return databaseFolder + "/zelrestore.plan";
}

namespace {

// Why the new files a plan puts in place are not of one pair: their marks (read by
// `markOf`) differ, or one is not a file of that kind; empty when they are.
std::string MixedPair(const std::vector<CFileSwap::Entry>& entries, bool (*markOf)(const std::string&, int32_t&),
    const char* kind)
{
    std::string first;
    int32_t pairMark = 0;
    for (const CFileSwap::Entry& e : entries) {
        if (e.replacement.empty())
            continue;
        const std::string file = Files::KindOf(e.replacement) == Files::Kind::Missing ? e.target : e.replacement;
        int32_t mark = 0;
        if (!markOf(file, mark))
            return "names " + file + ", which is not " + kind;
        if (first.empty()) {
            first = file;
            pairMark = mark;
        } else if (mark != pairMark) {
            return "names " + first + " and " + file + ", which do not carry one pair's mark";
        }
    }
    return {};
}

bool DatabaseMark(const std::string& path, int32_t& mark)
{
    return PairMark::InFile(path, mark);
}

} // namespace

std::string CDbBackup::RecoverCutOff(
    const std::string& folder, const std::vector<std::string>& databases, const CPairAlone* pairAlone)
{
    // A restore's plan names the databases of its folder, each once.
    const CFileSwap::TargetCheck restored = [&](const std::vector<CFileSwap::Entry>& entries, bool forward) {
        std::vector<std::string> seen;
        for (const CFileSwap::Entry& e : entries) {
            const bool ours = std::any_of(databases.begin(), databases.end(), [&](const std::string& d) {
                return !d.empty() && (e.target == d || e.target == Files::LinkTarget(d));
            });
            if (!ours || std::find(seen.begin(), seen.end(), e.target) != seen.end())
                return "names " + e.target + ", which is not one of the databases of " + folder;
            seen.push_back(e.target);
        }
        return forward ? MixedPair(entries, DatabaseMark, "a database") : std::string();
    };
    // A backup's names the two files of one pair, the first with its new file.
    const CFileSwap::TargetCheck backedUp = [](const std::vector<CFileSwap::Entry>& entries, bool forward) {
        if (entries.size() != 2 || entries[0].replacement.empty()) {
            return "names " + entries[0].target + (entries.size() > 1 ? " and more" : "")
                + ", which are not the two files of one backup";
        }
        const Pair pair = BackupPair(entries[0].target);
        if (pair.main != entries[0].target || pair.ecg != entries[1].target)
            return "names " + entries[0].target + " and " + entries[1].target
                + ", which are not the two files of one backup (name.zel and name.eeg)";
        return forward ? MixedPair(entries, PackedMark, "a packed database") : std::string();
    };
    // A Put's names one export file with its new file, and its companion beside it.
    const CFileSwap::TargetCheck exported = [](const std::vector<CFileSwap::Entry>& entries, bool) {
        const std::string companion = CExportFile::CompanionPath(entries[0].target);
        if (entries[0].replacement.empty() || entries.size() != (companion.empty() ? 1u : 2u)
            || (entries.size() == 2 && entries[1].target != companion))
            return "names " + entries[0].target + (entries.size() > 1 ? " and " + entries[1].target : std::string())
                + ", which are not an export file and its companion";
        return std::string();
    };
    struct Job {
        std::string plan;
        const CFileSwap::TargetCheck& check;
        const char* finished;
        const char* undone;
        const char* failed;
    };
    const Job jobs[] = {
        { RestorePlan(folder), restored, kRestoreFinished, kRestoreUndone, kRestoreNotRecovered },
        { BackupPlan(folder), backedUp, kBackupFinished, kBackupUndone, kBackupNotRecovered },
        { CExportFile::PutPlan(folder), exported, kPutFinished, kPutUndone, kPutNotRecovered },
    };
    std::string told;
    for (const Job& job : jobs) {
        // Files another instance has open are never renamed under it.
        if (&job.check == &restored && !pairAlone)
            continue;
        std::string why;
        const char* text = nullptr;
        switch (CFileSwap::Recover(job.plan, why, job.check, &job.check == &restored ? pairAlone : nullptr)) {
        case CFileSwap::Recovered::Finished:
            text = job.finished;
            break;
        case CFileSwap::Recovered::Undone:
            text = job.undone;
            break;
        case CFileSwap::Recovered::Failed:
            text = job.failed;
            break;
        case CFileSwap::Recovered::None:
        case CFileSwap::Recovered::Busy:
            break;
        }
        if (text)
            told += (told.empty() ? "" : "\n\n") + WithReason(text, why);
    }
    return told;
}

CDbBackup::Outcome CDbBackup::PutBack(
    const CPairAlone& alone, const std::string& chosen, IProgress& progress, CCheckMDB::Older older)
{
    // A database reached through a link is replaced in its own file's place: the link stays.
    const std::string mainPath = Files::LinkTarget(db.GetPath());
    const std::string ecgPath = ecg.GetPath().empty() ? std::string() : Files::LinkTarget(ecg.GetPath());
    const std::string ecgChosen = RestoreEcgPath(chosen);
    // The ECG database is replaced with the main one: by the backup's, or, when the backup
    // has none, by an empty one.
    const bool hasEcg = !ecgPath.empty() && ecgPath != mainPath;
    const bool backupHasEcg = Files::Size(ecgChosen) >= 0;
    if (ecg.IsAttached())
        return RaiseError("The ECG database is in use.", Outcome::Failed);

    // Unpacked beside the databases, so that the files can be renamed into place.
    CZelZip zip;
    Files::TempFile newMain(Files::FolderOf(mainPath), Files::FileNameOf(mainPath) + ".restore");
    if (!newMain)
        return RaiseError(newMain.Error(), Outcome::Failed);
    // The long steps on files only (the unpacking, the engine's check of a copy, the marks,
    // the swap's renames and removals) run apart, the window's event loop going on.
    const auto unpacked = [&](const std::string& from, const std::string& to) {
        int rc = 0;
        progress.RunApart([&](IProgress& apart) { rc = zip.UnpackSafely(from, to, &apart); });
        return rc;
    };
    std::string why;
    const auto usable = [&](const std::string& copy, const CopyTexts& texts, std::initializer_list<const char*> tables) {
        bool checked = false;
        progress.RunApart([&](IProgress& apart) { checked = CheckCopy(copy, texts, tables, why, apart); });
        return checked;
    };
    progress.SetText("Unpacking the database");
    int rc = unpacked(chosen, newMain.Path());
    if (rc == CZelZip::kCancelled)
        return Outcome::Cancelled;
    if (rc != 0)
        return RaiseError(zip.Error(), Outcome::Failed);
    if (!usable(newMain.Path(), kMainTexts, { "Client", "Protocol", "Session", "Primary Data" }))
        return progress.Cancelled() ? Outcome::Cancelled : RaiseError(why, Outcome::Failed);
    // The mark before an upgrade makes the file anew.
    const int32_t mark = MarkOf(newMain.Path());
    // Before anything else is unpacked: a layout that needs the user's leave is said first.
    progress.SetText("Checking the database");
    if (const Outcome checked = CheckMain(newMain.Path(), progress, older); checked != Outcome::Done)
        return checked;
    std::unique_ptr<Files::TempFile> newEcg;
    if (hasEcg) {
        newEcg = std::make_unique<Files::TempFile>(Files::FolderOf(ecgPath), Files::FileNameOf(ecgPath) + ".restore");
        if (!*newEcg)
            return RaiseError(newEcg->Error(), Outcome::Failed);
    }
    if (hasEcg && backupHasEcg) {
        progress.SetText("Unpacking the ECG database");
        rc = unpacked(ecgChosen, newEcg->Path());
        if (rc == CZelZip::kCancelled)
            return Outcome::Cancelled;
        if (rc != 0)
            return RaiseError(zip.Error(), Outcome::Failed);
        if (!usable(newEcg->Path(), kEcgTexts, { "ECG" }))
            return progress.Cancelled() ? Outcome::Cancelled : RaiseError(why, Outcome::Failed);
        // The two files of one backup, or none of them.
        if (MarkOf(newEcg->Path()) != mark)
            return RaiseError(chosen + " and " + ecgChosen + " were not written by the same backup.", Outcome::Failed);
    }
    KeptEcg kept;
    if (hasEcg && backupHasEcg) {
        if (const Outcome aside = KeepWithoutTrialAside(ecgChosen, newMain.Path(), newEcg->Path(), ecgPath, progress, kept);
            aside != Outcome::Done)
            return aside;
    } else if (hasEcg) {
        CECGDatabase empty;
        empty.SetPath(newEcg->Path());
        std::string reason;
        if (!empty.Open(&reason))
            return RaiseError("Cannot make a new ECG database beside " + ecgPath + ": " + reason, Outcome::Failed);
    }
    // Without the backup's ECG file, the raw records beside the database stay with the
    // restored sessions that are theirs; the others, of sessions whose keys the restored
    // ones may take again, are kept under a dated name, as for a main database made anew.
    if (hasEcg && !backupHasEcg) {
        if (const Outcome aside = KeepEcgAside(ecgPath, newMain.Path(), newEcg->Path(), progress, kept);
            aside != Outcome::Done)
            return aside;
    }
    // The restored pair carries a mark of its own, so that a start never takes one of its
    // files with one of another pair.
    const int32_t pairMark = PairMark::New();
    bool marked = false;
    RunApartOrHere(&progress,
        [&] { marked = SetMark(newMain.Path(), pairMark, why) && (!hasEcg || SetMark(newEcg->Path(), pairMark, why)); });
    if (!marked) {
        kept.Drop();
        return RaiseError(why, Outcome::Failed);
    }
    if (progress.Cancelled()) {
        kept.Drop();
        return Outcome::Cancelled;
    }

    // What is said once the files are in place, made before they are replaced.
    std::string done = kRestoreDone;
    if (!kept.path.empty() && backupHasEcg) {
        done = WithReason(kRestoreDone,
            ecgChosen + " holds raw records whose trial " + chosen + " does not hold. "
                + KeptText(kept.held, ecgChosen, kept.path) + ".");
    } else if (!kept.path.empty()) {
        const std::string rest = kept.staying > 0
            ? "the " + RawRecords(kept.staying) + " of the restored sessions stay in " + ecgPath + "."
            : std::string("a new, empty ECG database is made.");
        done = WithReason(kRestoreDone,
            "The backup holds no ECG database (" + ecgChosen + " is missing). "
                + KeptText(kept.held, ecgPath, kept.path) + "; " + rest);
    }

    // From here on the work runs to its end: both files are replaced, or neither, also
    // across a kill (the next start finishes or undoes what the plan names). A handler that
    // the job's turns of the event loop run is refused the closed facade (the job's claim).
    progress.SetText("Replacing the databases");
    CFileSwap swap(RestorePlan(Files::FolderOf(db.GetPath())), &alone);
    swap.Add(mainPath, newMain.Path());
    if (hasEcg)
        swap.Add(ecgPath, newEcg->Path());
    db.Close();
    ecg.CloseDb();
    bool ok = false;
    // What throws in Put has been undone by it.
    RunApartOrHere(&progress, [&] { ok = swap.Put(why); });
    // The ECG database takes only a file of the pair in place.
    const int32_t markBefore = ecg.GetPairMark();
    const BOOL pairedBefore = ecg.IsPaired();
    ecg.SetPairMark(pairMark);
    // Until the swap is finished, what fails or throws takes the files in use before back.
    const auto putBack = [&] {
        db.Close();
        RunApartOrHere(&progress, [&] { swap.Undo(); });
        ecg.RestorePairMark(markBefore, pairedBefore);
        kept.Drop();
    };
    try {
        if (ok) {
            db.Open();
            ok = db.IsOpen();
            if (!ok)
                why = "The restored database does not open.";
        }
        if (ok && hasEcg) {
            std::string reason;
            ok = ecg.Open(&reason);
            ecg.CloseDb();
            if (!ok)
                why = "The restored ECG database does not open: " + reason;
        }
    } catch (...) {
        putBack();
        throw;
    }
    if (!ok) {
        putBack();
        db.Open();
        return RaiseError(why, Outcome::Failed);
    }
    kept.Keep();
    // The old files go apart (they may be large); the swap is done either way.
    try {
        RunApartOrHere(&progress, [&] { swap.Finish(); });
    } catch (...) {
        swap.Finish();
    }
    strDone.swap(done);
    return Outcome::Done;
}

CDbBackup::Outcome CDbBackup::KeepEcgAside(const std::string& ecgPath, const std::string& restored,
    const std::string& newEcg, IProgress& progress, KeptEcg& kept)
{
    if (Files::Size(ecgPath) <= 0)
        return Outcome::Done;
    std::string unread;
    int rows = 0;
    {
        const CMessageSink<CECGDatabase> sink(&ecg, unread);
        rows = ecg.GetECGCount();
    }
    ecg.CloseDb();
    // A file that cannot be read may hold them all the same.
    if (rows == 0 && unread.empty())
        return Outcome::Done;
    // The raw records of the restored trials that are theirs stay, in a copy of the ECG
    // database that takes its place.
    const std::vector<TrialKey> own
        = unread.empty() && db.dbDVX ? OwnTrials(*db.dbDVX, ecgPath, restored) : std::vector<TrialKey> {};
    std::string why;
    bool cancelled = false;
    if (!own.empty()) {
        kept.staying = CopyEcgKeeping(newEcg, ecgPath, own, true, progress, why, cancelled);
        if (kept.staying < 0) {
            kept.staying = 0;
            return cancelled
                ? Outcome::Cancelled
                : RaiseError("Cannot keep the raw records of " + ecgPath + " with the restored sessions: " + why + ".",
                    Outcome::Failed);
        }
    }
    if (unread.empty() && kept.staying == rows)
        return Outcome::Done;
    kept.held = unread.empty() ? RawRecords(rows - kept.staying) : "the raw records";
    kept.path = CECGDatabase::KeptAsideName(ecgPath, COleDateTime::GetCurrentTime());
    // None stay: the whole file is kept, under a second name; else a copy of it without
    // those that stay.
    const auto cannotKeep = [&](const std::string& reason) {
        const std::string path = std::exchange(kept.path, {});
        return cancelled ? Outcome::Cancelled
                         : RaiseError("Cannot keep the raw records of " + ecgPath + " in " + path + ": " + reason + ".",
                             Outcome::Failed);
    };
    std::unique_ptr<Files::TempFile> others;
    if (kept.staying > 0) {
        others = std::make_unique<Files::TempFile>(Files::FolderOf(ecgPath), Files::FileNameOf(ecgPath) + ".aside");
        if (!*others)
            return cannotKeep(others->Error());
        if (CopyEcgKeeping(others->Path(), ecgPath, own, false, progress, why, cancelled) < 0)
            return cannotKeep(why);
    }
    if (link((others ? others->Path() : ecgPath).c_str(), kept.path.c_str()) != 0)
        return cannotKeep(std::strerror(errno));
    return Outcome::Done;
}

CDbBackup::Outcome CDbBackup::KeepWithoutTrialAside(const std::string& backupEcg, const std::string& restored,
    const std::string& newEcg, const std::string& ecgPath, IProgress& progress, KeptEcg& kept)
{
    const auto cannotKeep = [&](const std::string& reason) {
        return progress.Cancelled() ? Outcome::Cancelled
                                    : RaiseError("Cannot keep aside the raw records of " + backupEcg
                                              + " whose trial the backup's database does not hold: " + reason + ".",
                                          Outcome::Failed);
    };
    Files::TempFile aside(Files::FolderOf(ecgPath), Files::FileNameOf(ecgPath) + ".aside");
    if (!aside)
        return cannotKeep(aside.Error());
    {
        CECGDatabase made;
        made.SetPath(aside.Path());
        std::string reason;
        if (!made.Open(&reason, &progress))
            return cannotKeep(reason);
    }
    std::string why;
    const int64_t moved = MoveWithoutTrial(newEcg, restored, aside.Path(), progress, why);
    if (moved < 0)
        return cannotKeep(why);
    if (progress.Cancelled())
        return Outcome::Cancelled;
    if (moved == 0)
        return Outcome::Done;
    kept.held = RawRecords(moved);
    kept.path = CECGDatabase::KeptAsideName(ecgPath, COleDateTime::GetCurrentTime());
    if (link(aside.Path().c_str(), kept.path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        kept.path.clear();
        return cannotKeep(reason);
    }
    return Outcome::Done;
}

void CDbBackup::KeptEcg::Drop() noexcept
{
    if (!path.empty())
        unlink(path.c_str());
    path.clear();
}
