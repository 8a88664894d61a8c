#include "database/SqlDatabase.h"

#include "context/AskUser.h"
#include "platform/EventTurns.h"
#include "platform/Files.h"
#include "platform/JobInHand.h"
#include "platform/Progress.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
using SteadyClock = std::chrono::steady_clock;

// Statements kept for reuse per connection; more are finalised after use.
constexpr size_t kCacheLimit = 96;

// How long a call waits for another connection's lock on the file before it fails.
constexpr auto kBusyWait = std::chrono::milliseconds(5000);
// A write transaction that ran at least this long (a job's, one of a run of them) leaves the
// lock free for a moment before the connection's next one takes it, long enough for a
// waiting connection to look several times (it looks every millisecond).
constexpr auto kLongHold = std::chrono::milliseconds(50);
constexpr auto kLetIn = std::chrono::milliseconds(5);

// The busy handler: looks again every millisecond until the wait is over, so that the
// moment another connection leaves its lock free is not slept through (the engine's own
// handler sleeps up to a tenth of a second between looks).
int WaitWhileBusy(void* since, int count)
{
    auto& start = *static_cast<SteadyClock::time_point*>(since);
    const SteadyClock::time_point now = SteadyClock::now();
    if (count == 0)
        start = now;
    if (now - start >= kBusyWait)
        return 0;
    sqlite3_sleep(1);
    return 1;
}

CSqlDatabase::IFaults* g_faults = nullptr;

// The fault a test injects into this call, 0 for none.
int InjectedStepFault(const std::string& sql)
{
    return g_faults ? g_faults->StepFault(sql) : 0;
}

// False, with the reason for a caller that asks for one.
bool Failed(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// The two paths name entries of one folder.
bool InOneFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(Files::FolderOf(a), Files::FolderOf(b), error);
}
} // namespace

// ---- CSqlStatement

CSqlStatement::CSqlStatement(
    CSqlDatabase* owner, sqlite3_stmt* handle, std::string text, unsigned generation, sqlite3_stmt** slot)
    : db(owner)
    , stmt(handle)
    , sql(std::move(text))
    , nGeneration(generation)
    , pSlot(slot)
{
}

CSqlStatement::~CSqlStatement()
{
    Release();
}

CSqlStatement::CSqlStatement(CSqlStatement&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , stmt(std::exchange(other.stmt, nullptr))
    , sql(std::move(other.sql))
    , nGeneration(other.nGeneration)
    , pSlot(std::exchange(other.pSlot, nullptr))
    , nBindError(std::exchange(other.nBindError, 0))
{
}

CSqlStatement& CSqlStatement::operator=(CSqlStatement&& other) noexcept
{
    if (this != &other) {
        Release();
        db = std::exchange(other.db, nullptr);
        stmt = std::exchange(other.stmt, nullptr);
        sql = std::move(other.sql);
        nGeneration = other.nGeneration;
        pSlot = std::exchange(other.pSlot, nullptr);
        nBindError = std::exchange(other.nBindError, 0);
    }
    return *this;
}

void CSqlStatement::Release() noexcept
{
    nBindError = 0;
    if (!stmt)
        return;
    if (db)
        db->Recycle(stmt, nGeneration, pSlot);
    else
        sqlite3_finalize(stmt);
    stmt = nullptr;
    db = nullptr;
    pSlot = nullptr;
}

void CSqlStatement::Bound(int rc)
{
    if (rc != SQLITE_OK && nBindError == 0)
        nBindError = rc;
}

void CSqlStatement::BindInt(int index, int64_t value)
{
    Bound(sqlite3_bind_int64(stmt, index, value));
}
void CSqlStatement::BindDouble(int index, double value)
{
    Bound(sqlite3_bind_double(stmt, index, value));
}
void CSqlStatement::BindText(int index, const std::string& utf8)
{
    Bound(sqlite3_bind_text64(stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
void CSqlStatement::BindBlob(int index, const Bytes& data)
{
    if (data.empty())
        Bound(sqlite3_bind_zeroblob(stmt, index, 0));
    else
        Bound(sqlite3_bind_blob64(stmt, index, data.data(), data.size(), SQLITE_TRANSIENT));
}
void CSqlStatement::BindNull(int index)
{
    Bound(sqlite3_bind_null(stmt, index));
}
void CSqlStatement::BindColumn(int index, const CSqlStatement& from, int column)
{
    Bound(sqlite3_bind_value(stmt, index, sqlite3_column_value(from.stmt, column)));
}

CSqlStatement::StepResult CSqlStatement::Step()
{
    if (!stmt || (db && db->RefusesStray()))
        return Error;
    // A value that was not bound would go in as NULL: the statement does not run.
    if (const int refused = std::exchange(nBindError, 0)) {
        if (db)
            db->SetError(refused, sqlite3_errstr(refused));
        return Error;
    }
    if (const int fault = InjectedStepFault(sql)) {
        if (db)
            db->SetError(fault, sqlite3_errstr(fault));
        sqlite3_reset(stmt);
        return Error;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return Row;
    if (rc == SQLITE_DONE)
        return Done;
    if (db)
        db->TakeError();
    sqlite3_reset(stmt);
    return Error;
}

void CSqlStatement::Reset()
{
    if (stmt)
        sqlite3_reset(stmt);
}

int CSqlStatement::Kind(int column) const
{
    return sqlite3_column_type(stmt, column);
}
int64_t CSqlStatement::Int(int column) const
{
    return sqlite3_column_int64(stmt, column);
}
double CSqlStatement::Double(int column) const
{
    return sqlite3_column_double(stmt, column);
}

void CSqlStatement::Handed(const void* p, int column) const
{
    // Null stands for a NULL and for an empty value, and for one the engine had no memory
    // to convert.
    if (!p && sqlite3_column_type(stmt, column) != SQLITE_NULL
        && sqlite3_errcode(sqlite3_db_handle(stmt)) == SQLITE_NOMEM)
        throw std::bad_alloc();
}

std::string CSqlStatement::Text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    Handed(p, column);
    const int n = sqlite3_column_bytes(stmt, column);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

Bytes CSqlStatement::Blob(int column) const
{
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
    Handed(p, column);
    const int n = sqlite3_column_bytes(stmt, column);
    return p && n > 0 ? Bytes(p, p + n) : Bytes();
}

// ---- CSqlDatabase

CSqlDatabase::~CSqlDatabase()
{
    CloseHandle();
}

bool CSqlDatabase::Open(const std::string& path, bool create)
{
    if (RefusesStray())
        return false;
    Close();
    if (const int fault = g_faults ? g_faults->OpenFault(path) : 0) {
        SetError(fault, sqlite3_errstr(fault));
        return false;
    }
    // The engine makes new files 0644 less the umask; a database holds client data, so a
    // new one is made here, readable by its owner only (its journals take its mode).
    // Where it cannot be made, the engine's own try says why.
    const bool made = create && Files::KindOf(path) == Files::Kind::Missing && Files::CreateOwnerOnly(path);
    sqlite3* h = nullptr;
    // The engine serializes the calls on a connection: a commit may wait for the disk on a
    // thread of its own (ExecApart), and a call from the window's thread meanwhile waits
    // for it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    // The path kept before the file is open: nothing that allocates comes after the opening.
    std::string opened = path;
    int rc = sqlite3_open_v2(path.c_str(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        SetError(rc, h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
        sqlite3_close(h);
        if (made)
            unlink(path.c_str());
        return false;
    }
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_handler(h, WaitWhileBusy, &busySince);
    // Nothing of a file's own schema runs on the program's reads and writes: no trigger,
    // whenever it was added, no action of a foreign key (a file's ON DELETE SET DEFAULT
    // would move rows to another owner), and no function with side effects called from a
    // view, a default or an index. (The connection's own TEMP triggers still run.)
    int triggers = 1;
    rc = sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &triggers);
    if (rc == SQLITE_OK && triggers != 0)
        rc = SQLITE_ERROR;
    int foreignKeys = 1;
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FKEY, 0, &foreignKeys);
    if (rc == SQLITE_OK && foreignKeys != 0)
        rc = SQLITE_ERROR;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
    // The first read of the header: a file of another kind fails here, before anything
    // could be written to it.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SetError(rc, sqlite3_errmsg(h));
        sqlite3_close(h);
        if (made)
            unlink(path.c_str());
        return false;
    }
    handle = h;
    strPath.swap(opened);
    ++nGeneration;
    return true;
}

bool CSqlDatabase::RecoverInterruptedWrite(const std::string& path)
{
    struct stat st;
    if (stat((path + "-journal").c_str(), &st) != 0 || stat(path.c_str(), &st) != 0)
        return true;
    CSqlDatabase db;
    return db.Open(path, false);
}

bool CSqlDatabase::BackupTo(CSqlDatabase& source, const std::string& target, IProgress* progress, std::string* error,
    bool* cancelled, const std::string& schema)
{
    if (cancelled)
        *cancelled = false;
    if (source.RefusesStray())
        return Failed(error, source.LastError());
    if (!source.IsOpen())
        return Failed(error, "The database is not open.");
    CSqlDatabase copy;
    if (!copy.Open(target, true))
        return Failed(error, "Cannot create " + target + ": " + copy.LastError());
    // A copy that fails half-way is thrown away, so its pages need no journal; without
    // both the copy runs about a third faster.
    sqlite3_exec(copy.handle, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(copy.handle, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle, "main", source.handle, schema.c_str());
    if (!backup)
        return Failed(error, sqlite3_errmsg(copy.handle));
    // A share of the pages per step, so that the progress moves and a stop is heard.
    constexpr int kPagesPerStep = 2048;
    bool rangeSet = false;
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
        if (progress) {
            const int total = sqlite3_backup_pagecount(backup);
            if (!rangeSet)
                progress->SetRange(total);
            rangeSet = true;
            progress->SetPos(total - sqlite3_backup_remaining(backup));
            if (rc != SQLITE_DONE && progress->Cancelled()) {
                sqlite3_backup_finish(backup);
                if (cancelled)
                    *cancelled = true;
                return Failed(error, "Cancelled.");
            }
        }
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return Failed(error, sqlite3_errstr(rc));
    copy.Close();
    return true;
}

namespace {

// A descriptor closed when it goes.
struct OwnFd {
    int fd = -1;
    ~OwnFd()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The connection's busy handler set aside (a lock that is busy fails at once) while it lives.
class NoBusyWait {
public:
    NoBusyWait(sqlite3* h, SteadyClock::time_point* since)
        : handle(h)
        , busySince(since)
    {
        sqlite3_busy_handler(handle, nullptr, nullptr);
    }
    ~NoBusyWait() { sqlite3_busy_handler(handle, WaitWhileBusy, busySince); }
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;

private:
    sqlite3* handle;
    SteadyClock::time_point* busySince;
};

// The read transaction of a copy, ended when it goes.
struct ReadEnded {
    sqlite3* handle;
    ~ReadEnded()
    {
        if (sqlite3_get_autocommit(handle) == 0)
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

// The database file the connection holds under `schema`, as the engine has it open (its
// reads of it go through the engine's own descriptor: one of ours, closed, would give up
// the locks the engine holds on the file).
sqlite3_file* EngineFile(sqlite3* h, const std::string& schema)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(h, schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return nullptr;
    return file;
}

// A database with a write-ahead log keeps committed pages outside its file; its header
// says so (format versions 2 at offsets 18 and 19).
bool KeepsWriteAheadLog(sqlite3_file* file)
{
    unsigned char versions[2] = {};
    const int rc = file->pMethods->xRead(file, versions, 2, 18);
    return (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) && (versions[0] == 2 || versions[1] == 2);
}

// The bytes of the engine's file into the new file `target`, a share at a time. While the
// connection reads the file, no connection can write it (a writer needs the lock that no
// reader may share), so the bytes are those of its last commit.
bool CopyBytes(sqlite3_file* file, const std::string& target, IProgress* progress, std::string& why, bool& cancelled)
{
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        why = "Cannot read the size of the database.";
        return false;
    }
    OwnFd out { open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600) };
    if (out.fd < 0) {
        why = "Cannot open " + target + ": " + std::strerror(errno);
        return false;
    }
    constexpr sqlite3_int64 kShare = 4 << 20;
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min(size, kShare)));
    if (progress)
        progress->SetRange(static_cast<int>((size + kShare - 1) / kShare));
    for (sqlite3_int64 at = 0; at < size; at += kShare) {
        const int n = static_cast<int>(std::min(kShare, size - at));
        if (const int rc = file->pMethods->xRead(file, buffer.data(), n, at); rc != SQLITE_OK) {
            why = sqlite3_errstr(rc);
            return false;
        }
        for (int done = 0; done < n;) {
            const ssize_t put = write(out.fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                why = "Cannot write " + target + ": " + std::strerror(put < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<int>(put);
        }
        if (progress) {
            progress->SetPos(static_cast<int>(at / kShare) + 1);
            if (at + n < size && progress->Cancelled()) {
                cancelled = true;
                why = "Cancelled.";
                return false;
            }
        }
    }
    if (close(std::exchange(out.fd, -1)) != 0) {
        why = "Cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool CSqlDatabase::BeginReadOf(const std::vector<std::string>& schemas, std::string& why)
{
    // A read of each file's schema table takes its lock for the transaction.
    std::vector<std::string> reads;
    for (const std::string& schema : schemas)
        reads.push_back("SELECT count(*) FROM \"" + schema + "\".sqlite_master");
    const SteadyClock::time_point giveUp = SteadyClock::now() + kBusyWait;
    for (;;) {
        int rc = sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        // The first lock is waited for as any; the others are not: a writer that holds one
        // of them waits for the first to commit, and a wait here would keep both waiting.
        // The locks go, and all are taken again, until its commit has let them go.
        if (rc == SQLITE_OK && !reads.empty())
            rc = sqlite3_exec(handle, reads.front().c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && reads.size() > 1) {
            NoBusyWait noWait(handle, &busySince);
            for (size_t i = 1; rc == SQLITE_OK && i < reads.size(); ++i)
                rc = sqlite3_exec(handle, reads[i].c_str(), nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK)
            return true;
        why = sqlite3_errmsg(handle);
        if (sqlite3_get_autocommit(handle) == 0)
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        if ((rc & 0xFF) != SQLITE_BUSY || SteadyClock::now() >= giveUp)
            return false;
        sqlite3_sleep(1);
    }
}

bool CSqlDatabase::CopyAsOneMoment(
    CSqlDatabase& source, const std::vector<FileCopy>& copies, IProgress* progress, std::string* error, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (source.RefusesStray())
        return Failed(error, source.LastError());
    if (!source.IsOpen())
        return Failed(error, "The database is not open.");
    if (source.InTransaction())
        return Failed(error, "The database " + source.strPath + " is inside a transaction.");
    std::vector<std::string> schemas;
    for (const FileCopy& c : copies)
        if (std::find(schemas.begin(), schemas.end(), c.schema) == schemas.end())
            schemas.push_back(c.schema);
    std::string why;
    if (!source.BeginReadOf(schemas, why))
        return Failed(error, why);
    const ReadEnded ended { source.handle };
    bool stopped = false;
    for (const FileCopy& c : copies) {
        if (progress && !c.text.empty())
            progress->SetText(c.text);
        sqlite3_file* file = EngineFile(source.handle, c.schema);
        if (!file)
            return Failed(error, "The engine holds no file of " + c.schema + ".");
        const bool copied = KeepsWriteAheadLog(file)
            ? BackupTo(source, c.target, progress, &why, &stopped, c.schema)
            : CopyBytes(file, c.target, progress, why, stopped);
        if (!copied) {
            if (cancelled)
                *cancelled = stopped;
            return Failed(error, why);
        }
    }
    return true;
}

bool CSqlDatabase::VacuumInto(
    const std::string& source, const std::string& target, std::string* error, const IProgress* stop, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    // A file left by an earlier compaction would make the engine refuse; an empty one it
    // fills, so the copy is made here, never readable by others while it is written. Only in
    // the folder of the database's own name is a file there one the program left; in
    // another (the one a link leads to) it stays, and the copy is refused.
    if (InOneFolder(source, target) && std::remove(target.c_str()) != 0 && errno != ENOENT)
        return Failed(error, "Cannot remove " + target + ": " + std::strerror(errno));
    std::string why;
    if (!Files::CreateOwnerOnly(target, &why))
        return Failed(error, "Cannot create " + target + ": " + why);
    // The copy takes the place of the source: it keeps the source's permissions.
    struct stat st;
    if (stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        Files::TakeOwnModeOf(target, st.st_mode);
    const auto stopped = [&] {
        std::remove(target.c_str());
        if (cancelled)
            *cancelled = true;
        return Failed(error, "Cancelled.");
    };
    CSqlDatabase db;
    if (!db.Open(source, false)) {
        std::remove(target.c_str());
        return Failed(error, db.LastError());
    }
    db.InterruptWhen(stop);
    CSqlStatement s = db.Prepare("VACUUM INTO ?1");
    if (!s) {
        const std::string failure = db.LastError();
        std::remove(target.c_str());
        return Failed(error, failure);
    }
    s.BindText(1, target);
    if (!s.Run()) {
        const std::string why = db.LastError();
        const bool interrupted = (db.LastErrorCode() & 0xFF) == SQLITE_INTERRUPT;
        s = CSqlStatement();
        db.Close();
        if (interrupted && stop && stop->Cancelled())
            return stopped();
        std::remove(target.c_str());
        return Failed(error, why);
    }
    s = CSqlStatement();
    db.Close();
    if (stop && stop->Cancelled())
        return stopped();
    const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (!synced) {
        const std::string why = std::string("Cannot flush ") + target + ": " + std::strerror(errno);
        std::remove(target.c_str());
        return Failed(error, why);
    }
    return true;
}

void CSqlDatabase::Close()
{
    if (!RefusesStray())
        CloseHandle();
}

void CSqlDatabase::CloseHandle() noexcept
{
    if (!handle)
        return;
    for (auto& entry : cache)
        if (entry.second)
            sqlite3_finalize(entry.second);
    cache.clear();
    // Statements still held elsewhere are finalised when they go; the connection closes
    // with the last of them.
    sqlite3_close_v2(handle);
    handle = nullptr;
    ++nGeneration;
}

bool CSqlDatabase::MayRun(const std::string& sql)
{
    if (RefusesStray())
        return false;
    if (!handle) {
        SetError(SQLITE_MISUSE, "The database is not open.");
        return false;
    }
    if (const int fault = InjectedStepFault(sql)) {
        SetError(fault, sqlite3_errstr(fault));
        return false;
    }
    return true;
}

bool CSqlDatabase::Exec(const std::string& sql)
{
    if (!MayRun(sql))
        return false;
    if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        TakeError();
        return false;
    }
    return true;
}

bool CSqlDatabase::ExecQuietly(const char* sql) noexcept
{
    return handle && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CSqlDatabase::ExecApart(const std::string& sql, IProgress& apart)
{
    if (!MayRun(sql))
        return false;
    // Only the engine's own state is touched apart; its message is taken there under the
    // connection's lock, before another call could replace it.
    int rc = SQLITE_OK;
    std::string message;
    sqlite3* const h = handle;
    apart.RunApart([&](IProgress&) {
        sqlite3_mutex* lock = sqlite3_db_mutex(h);
        sqlite3_mutex_enter(lock);
        rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            message = sqlite3_errmsg(h);
        sqlite3_mutex_leave(lock);
    });
    if (rc != SQLITE_OK) {
        SetError(rc, message);
        return false;
    }
    return true;
}

CSqlStatement CSqlDatabase::Prepare(const std::string& sql)
{
    if (RefusesStray())
        return {};
    if (!handle) {
        SetError(SQLITE_MISUSE, "The database is not open.");
        return {};
    }
    // An unused one of that text, else a new one with a place of its own in the cache
    // (while the cache has room), made now, so that it goes back without allocating.
    const auto [first, last] = cache.equal_range(sql);
    for (auto it = first; it != last; ++it) {
        if (it->second) {
            // The text copied first: the statement leaves its slot once nothing can fail.
            std::string text = sql;
            return CSqlStatement(this, std::exchange(it->second, nullptr), std::move(text), nGeneration, &it->second);
        }
    }
    std::string text = sql;
    const auto slot = cache.size() < kCacheLimit ? cache.emplace(sql, nullptr) : cache.end();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(handle, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr)
        != SQLITE_OK) {
        if (slot != cache.end())
            cache.erase(slot);
        TakeError();
        sqlite3_finalize(s);
        return {};
    }
    return CSqlStatement(this, s, std::move(text), nGeneration, slot != cache.end() ? &slot->second : nullptr);
}

void CSqlDatabase::Recycle(sqlite3_stmt* stmt, unsigned generation, sqlite3_stmt** slot) noexcept
{
    // A statement of an earlier opening has no slot any more.
    if (!handle || generation != nGeneration || !slot || *slot) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    *slot = stmt;
}

bool CSqlDatabase::BeginWrite()
{
    if (bLongWrite) {
        bLongWrite = false;
        const SteadyClock::time_point free = writeEnded + kLetIn;
        if (SteadyClock::now() < free)
            std::this_thread::sleep_until(free);
    }
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    writeBegan = SteadyClock::now();
    return true;
}

void CSqlDatabase::WriteEnded()
{
    writeEnded = SteadyClock::now();
    bLongWrite = writeEnded - writeBegan >= kLongHold;
}

bool CSqlDatabase::FileReplaced() const
{
    int moved = 0;
    return handle && sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

std::string CSqlDatabase::ReplacedFile() const
{
    if (!handle)
        return {};
    // Every schema but the connection's own temporary one, which has no file of a name.
    for (int i = 0; const char* schema = sqlite3_db_name(handle, i); ++i) {
        int moved = 0;
        if (i != 1 && sqlite3_file_control(handle, schema, SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0) {
            const char* file = i == 0 ? nullptr : sqlite3_db_filename(handle, schema);
            return file && *file ? std::string(file) : strPath;
        }
    }
    return {};
}

std::string CSqlDatabase::ReplacedText(const std::string& file) const
{
    return "The database " + (file.empty() ? strPath : file)
        + " has been replaced since it was opened (a file was put in its place by hand or by another program): "
          "nothing is written to the file it replaced.";
}

namespace {
// The engine's look between steps of a long statement: nonzero stops it.
int StopWhenCancelled(void* stop)
{
    return static_cast<const IProgress*>(stop)->Cancelled() ? 1 : 0;
}
} // namespace

void CSqlDatabase::InterruptWhen(const IProgress* stop)
{
    if (!handle)
        return;
    // Often enough that a statement copying large blobs (a few steps each) is stopped soon.
    constexpr int kStepsBetweenLooks = 100;
    if (stop)
        sqlite3_progress_handler(handle, kStepsBetweenLooks, StopWhenCancelled, const_cast<IProgress*>(stop));
    else
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

bool CSqlDatabase::InTransaction() const
{
    return handle && sqlite3_get_autocommit(handle) == 0;
}

int64_t CSqlDatabase::MaxBlobBytes() const
{
    return handle ? sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1) : 0;
}

int64_t CSqlDatabase::LastInsertRowId() const
{
    return handle ? sqlite3_last_insert_rowid(handle) : 0;
}
int CSqlDatabase::Changes() const
{
    return handle ? sqlite3_changes(handle) : 0;
}

void CSqlDatabase::TakeError()
{
    if (!handle)
        return;
    const int code = sqlite3_extended_errcode(handle);
    // The engine's own text ("attempt to write a readonly database") would not say why.
    if (code == SQLITE_READONLY_DBMOVED)
        SetError(code, ReplacedText(ReplacedFile()));
    else
        SetError(code, sqlite3_errmsg(handle));
}

void CSqlDatabase::SetError(int code, const std::string& message)
{
    Outcome& now = Now();
    now.code = code;
    now.text = message;
}

CSqlStatement::StepResult CSqlDatabase::FindTable(const std::string& name)
{
    CSqlStatement s = Prepare("SELECT 1 FROM sqlite_master WHERE \"type\" = 'table' AND \"name\" = ?1");
    if (!s)
        return CSqlStatement::Error;
    s.BindText(1, name);
    return s.Step();
}

void CSqlDatabase::Report(const std::string& message)
{
    std::string* const own = Now().sink;
    // A call that a job's events made waits with its message until the job's transaction
    // has ended, as the job's own do: a box up now would keep the files locked.
    std::string* const sink = own ? own : StrayCall() ? &strStrayRefusal : nullptr;
    if (!sink) {
        TellUntold();
        AskUser::Tell(message);
        return;
    }
    if (sink->empty())
        *sink = message.empty() ? std::string("The database refused the operation.") : message;
}

void CSqlDatabase::TellUntold()
{
    if (StrayCall() || InTransaction())
        return;
    for (std::string* waiting : { &strUntold, &strStrayRefusal })
        if (!waiting->empty())
            AskUser::Tell(std::exchange(*waiting, {}));
}

std::string* CSqlDatabase::SetMessageSink(std::string* sink) noexcept
{
    return std::exchange(Now().sink, sink);
}

void CSqlDatabase::KeepUntold(std::string&& message) noexcept
{
    if (strUntold.empty())
        strUntold = std::move(message);
}

void CSqlDatabase::SetFaults(IFaults* faults)
{
    g_faults = faults;
}

bool CSqlDatabase::StrayCall() const
{
    return nClaims > 0 && EventTurns::Depth() > nClaimDepth;
}

bool CSqlDatabase::RefusesStray()
{
    if (!StrayCall())
        return false;
    stray.code = SQLITE_MISUSE;
    stray.text = CJobInHand::InUseText(strPath, pJob);
    EventTurns::Stray(stray.text);
    return true;
}

CSqlDatabase::Claim::Claim(CSqlDatabase& database, const char* job) noexcept
    : db(database)
{
    if (db.nClaims++ == 0) {
        db.nClaimDepth = EventTurns::Depth();
        db.pJob = job;
    }
}

CSqlDatabase::Claim::~Claim()
{
    --db.nClaims;
}

// ---- CSqlSavepoint

namespace {
// "<verb> zel_<id>" into `buffer`: a savepoint's statement, made without allocating.
const char* SavepointSql(char (&buffer)[64], const char* verb, unsigned id) noexcept
{
    std::snprintf(buffer, sizeof buffer, "%s zel_%u", verb, id);
    return buffer;
}
} // namespace

CSqlSavepoint::CSqlSavepoint(CSqlDatabase& database)
    : db(database)
    , nUncaught(std::uncaught_exceptions())
{
    static std::atomic<unsigned> counter { 0 };
    nId = ++counter;
    char sql[64];
    bOutermost = !db.InTransaction();
    // The outermost takes the write lock as it begins: a transaction that reads first
    // would be refused at once at its first write while another connection writes, where
    // one that begins with the lock waits for it (and the other for this one).
    bStarted = bOutermost ? db.BeginWrite() : db.Exec(SavepointSql(sql, "SAVEPOINT", nId));
    // Nothing waits on the user while the lock is held: a failure reported meanwhile is
    // told once the transaction has ended (unless a sink is set already). Neither step
    // can fail once the transaction has begun.
    if (bStarted && bOutermost) {
        claim.emplace(db, "a change that is being saved");
        if (!db.HasMessageSink())
            messages.emplace(&db);
    }
}

CSqlSavepoint::~CSqlSavepoint()
{
    if (bStarted && !bDone)
        Undo();
    // What it kept waits for the connection's next TellUntold, unless an exception passes
    // through: that is the failure, told by whoever catches it.
    if (messages) {
        std::string kept = messages->Take();
        messages.reset();
        if (std::uncaught_exceptions() == nUncaught && !kept.empty())
            db.KeepUntold(std::move(kept));
    }
    claim.reset();
}

bool CSqlSavepoint::Undo() noexcept
{
    bDone = true;
    if (!db.IsOpen())
        return false;
    // The failure's message stays: the rollback does not replace it.
    if (bOutermost) {
        // The whole transaction goes; a rollback always ends it (one the engine made
        // itself leaves nothing to end).
        const bool undone = db.ExecQuietly("ROLLBACK");
        db.WriteEnded();
        return undone;
    }
    char sql[64];
    const bool back = db.ExecQuietly(SavepointSql(sql, "ROLLBACK TO", nId));
    return db.ExecQuietly(SavepointSql(sql, "RELEASE", nId)) && back && db.InTransaction();
}

void CSqlSavepoint::Ended()
{
    claim.reset();
    if (messages) {
        const std::string kept = messages->Take();
        messages.reset();
        if (!kept.empty())
            db.Report(kept);
    }
    // Also once a job that claims the connection longer (a Get) has ended a transaction.
    if (bOutermost && bStarted)
        db.TellUntold();
}

bool CSqlSavepoint::RollBack()
{
    if (!bStarted || bDone || !db.IsOpen())
        return false;
    const bool undone = Undo();
    Ended();
    return undone;
}

bool CSqlSavepoint::Commit(IProgress* apart)
{
    if (!bStarted || bDone)
        return false;
    if (!bOutermost) {
        char sql[64];
        if (!db.Exec(SavepointSql(sql, "RELEASE", nId)))
            return false;
        bDone = true;
        return true;
    }
    // A file of the transaction (the main one or an attached one) renamed over since it
    // began would take the commit to the one it replaced, where it is lost: the
    // transaction is rolled back instead.
    if (const std::string replaced = db.ReplacedFile(); !replaced.empty()) {
        db.SetError(SQLITE_READONLY_DBMOVED, db.ReplacedText(replaced));
        return false;
    }
    // A commit that fails (a full disk, readers that stay past the wait) may leave the
    // transaction open: it is rolled back when this goes.
    if (!(apart ? db.ExecApart("COMMIT", *apart) : db.Exec("COMMIT")))
        return false;
    if (db.InTransaction()) {
        db.SetError(SQLITE_ERROR, "The transaction could not be committed.");
        return false;
    }
    bDone = true;
    db.WriteEnded();
    Ended();
    return true;
}
