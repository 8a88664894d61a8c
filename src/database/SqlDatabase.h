#pragma once
// The connection to one SQLite file, its prepared statements and nested transactions.
// Statement texts are built from the program's own constant names only; every value
// reaches SQL through a bound parameter.
#include "database/MessageSink.h"
#include "platform/BinaryIO.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class IProgress;
struct sqlite3;
struct sqlite3_stmt;
class CSqlDatabase;

// One prepared statement, handed back to its connection's cache when it goes (into the place
// the cache made for it when it was prepared, so that nothing is allocated then).
class CSqlStatement {
public:
    enum StepResult { Row, Done, Error };
    enum ColumnKind { KindInteger = 1, KindReal = 2, KindText = 3, KindBlob = 4, KindNull = 5 };

    CSqlStatement() = default;
    ~CSqlStatement();
    CSqlStatement(CSqlStatement&& other) noexcept;
    CSqlStatement& operator=(CSqlStatement&& other) noexcept;
    CSqlStatement(const CSqlStatement&) = delete;
    CSqlStatement& operator=(const CSqlStatement&) = delete;

    explicit operator bool() const { return stmt != nullptr; }

    // Parameters count from 1. A value the engine refuses (a text or block longer than it
    // stores, no memory for its copy) is not bound: the next Step() fails with the
    // engine's reason for the first such value, and nothing is written.
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, const std::string& utf8);
    // An empty block binds as a zero-length blob, never as NULL.
    void BindBlob(int index, const Bytes& data);
    void BindNull(int index);
    // The value of a column of another statement's current row, as the engine holds it
    // (its type and bytes unchanged).
    void BindColumn(int index, const CSqlStatement& from, int column);

    // Error: the connection's LastError() holds the engine's message.
    StepResult Step();
    // Steps a statement that returns no rows; false on an error.
    bool Run() { return Step() == Done; }
    void Reset();

    // Columns count from 0. A text or block the engine has no memory to hand over throws
    // std::bad_alloc, as a copy of it here would: it never reads as an empty one.
    int Kind(int column) const;
    bool IsNull(int column) const { return Kind(column) == KindNull; }
    int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;
    Bytes Blob(int column) const;

private:
    friend class CSqlDatabase;
    CSqlStatement(CSqlDatabase* owner, sqlite3_stmt* handle, std::string text, unsigned generation, sqlite3_stmt** slot);
    // Back into its slot of the connection's cache, or finalised; allocates nothing.
    void Release() noexcept;
    // Keeps the first bind the engine refused.
    void Bound(int rc);
    // Throws when the engine handed `p` null for a value it had no memory to give.
    void Handed(const void* p, int column) const;

    CSqlDatabase* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string sql;
    unsigned nGeneration = 0;
    // Its place in the connection's cache, made when it was prepared (null: none).
    sqlite3_stmt** pSlot = nullptr;
    int nBindError = 0;
};

class CSqlDatabase {
public:
    CSqlDatabase() = default;
    ~CSqlDatabase();
    CSqlDatabase(const CSqlDatabase&) = delete;
    CSqlDatabase& operator=(const CSqlDatabase&) = delete;

    // Opens the file (creating it only with `create`) and reads it once so that a file that
    // is not a database is told apart at once. Nothing of the file's own schema runs on the
    // connection: its triggers and its foreign keys' actions are off (the program's own
    // writes say what goes with a row and which rows need another), and its views,
    // defaults and indexes call no function that has effects. On failure the file is left
    // as it was and LastError() says why.
    bool Open(const std::string& path, bool create);
    // When a write that was cut off (a killed process, a power loss) left its journal
    // beside the file, opens the file once, so that the engine rolls the write back and
    // removes the journal now, and with it the super-journal of a write across attached
    // files once no file refers to it. False when a journal is there and this failed.
    static bool RecoverInterruptedWrite(const std::string& path);
    // A consistent copy of the open database `source` into a new database file at
    // `target` (an empty or missing file), by the engine's backup, a share of the pages
    // at a time. False on a failure (`error` says why) or when the progress asked to stop
    // (`*cancelled` set); the target then holds no usable copy. The copy is written
    // without a journal and without waiting for the disk, as a working copy: whole once
    // this returns true, and flushed by whoever keeps it. `schema`: the file attached under
    // that name in place of the main one.
    static bool BackupTo(CSqlDatabase& source, const std::string& target, IProgress* progress, std::string* error,
        bool* cancelled = nullptr, const std::string& schema = "main");
    // One file of the connection to copy: its schema ("main" or the name it is attached
    // under), the new file it is copied into (an empty or missing file) and what the
    // progress says meanwhile (empty: unchanged).
    struct FileCopy {
        std::string schema;
        std::string target;
        std::string text;
    };
    // Copies of files of the open connection `source`, all as of one moment: they are made
    // inside one read transaction over all of them, taken on them in the order given (the
    // order in which a commit over them takes its locks), so that no other connection
    // commits to any of them until the last copy is made. Such a writer waits for it as for
    // any lock, and when the copies outlast its wait its write fails with the engine's
    // "database is locked", which it tells as any failed write. The bytes of a file are
    // copied as the engine holds them, a share at a time, never all in memory (a file with
    // a write-ahead log through the engine's backup). False on a failure (`error` says
    // why) or when the progress asked to stop (`*cancelled` set); the targets then hold no
    // usable copy. As BackupTo, the copies are not flushed to disk.
    static bool CopyAsOneMoment(CSqlDatabase& source, const std::vector<FileCopy>& copies, IProgress* progress,
        std::string* error, bool* cancelled = nullptr);
    // The file at `source` rewritten without its free space into `target` (VACUUM INTO),
    // flushed to disk. An older file at `target` is removed first when `target` lies in the
    // folder `source` is named in; in another folder it stays, and the rewrite fails. It
    // touches nothing of the program's connections (it may run apart). Once `stop` is
    // cancelled the rewrite stops (`*cancelled` set) and no file is left at `target`.
    static bool VacuumInto(const std::string& source, const std::string& target, std::string* error,
        const IProgress* stop = nullptr, bool* cancelled = nullptr);
    void Close();
    // Close() for what is given back when a step throws, a stray call notwithstanding;
    // allocates nothing.
    void CloseNow() noexcept { CloseHandle(); }
    bool IsOpen() const { return handle != nullptr; }
    const std::string& GetPath() const { return strPath; }
    // The file at the path is no longer the one the connection opened: another program
    // renamed a file over it, or removed it, since. False while it is closed.
    bool FileReplaced() const;
    // The first file of the connection, the main one or one attached to it, that is no
    // longer the one opened under its name; empty when none is.
    std::string ReplacedFile() const;
    // What a write to such a file is told (the main file's when none is named).
    std::string ReplacedText(const std::string& file = {}) const;
    // From now on a statement of the connection stops (SQLITE_INTERRUPT) once `stop` is
    // cancelled, however long it runs; nullptr: none is stopped.
    void InterruptWhen(const IProgress* stop);
    // A transaction is open on the connection (it is not in autocommit).
    bool InTransaction() const;
    // Begins the connection's transaction with the write lock on every file of it
    // (BEGIN IMMEDIATE), waiting for another connection's lock as every call does. After a
    // long one it has just ended, first leaves the lock free for a moment, so that another
    // connection that waits for it gets its turn. WriteEnded() marks its end.
    bool BeginWrite();
    void WriteEnded();

    // Runs statements without parameters (the program's own DDL and transaction control).
    bool Exec(const std::string& sql);
    // Exec for what a destructor undoes (a rollback, a detach): nothing is allocated, no
    // fault of a test is asked, and the last failure's code and message stay as they are.
    bool ExecQuietly(const char* sql) noexcept;
    // As Exec, through `apart` (IProgress::RunApart): a commit whose wait for the disk lets
    // the window's event loop go on. Nothing of this object is used apart, only the engine's
    // connection, which serializes its calls (and the busy handler's clock under its lock).
    bool ExecApart(const std::string& sql, IProgress& apart);
    // An empty statement on failure.
    CSqlStatement Prepare(const std::string& sql);

    // Whether the file holds a table of that name: Row (it does), Done (it does not) or
    // Error (the engine could not tell).
    CSqlStatement::StepResult FindTable(const std::string& name);
    // The file holds a table of that name; false also when the engine could not tell.
    bool HasTable(const std::string& name) { return FindTable(name) == CSqlStatement::Row; }
    // The largest text or blob, and row, the connection stores, in bytes.
    int64_t MaxBlobBytes() const;
    // Room within that for a row's other columns beside its blob.
    static constexpr int64_t kRowOverheadBytes = 1024;
    int64_t LastInsertRowId() const;
    int Changes() const;
    const std::string& LastError() const { return Now().text; }
    int LastErrorCode() const { return Now().code; }
    // Records the engine's message for the last failing call (statements use it).
    void TakeError();
    void SetError(int code, const std::string& message);

    // Shows a failure's message to the user, or, while a message sink is set (CMessageSink,
    // database/MessageSink.h), keeps the first one there. The message of a call refused
    // while a job has claimed the connection (below) is kept too, unless its caller has a
    // sink of its own. What waits untold (TellUntold) is told first.
    void Report(const std::string& message);
    void ReportLastError() { Report(LastError()); }
    // What waits to be told, now that no transaction is open: the first message a
    // transaction kept that ended without its RollBack() or Commit() (its destructor tells
    // nothing), and the first refusal of a stray call (below). Nothing while a transaction
    // is open, and nothing to a stray call.
    void TellUntold();
    // Reported messages go into `sink` (the first one only) instead of being shown;
    // nullptr shows them again. Answers the sink it replaces. Only CMessageSink sets it.
    std::string* SetMessageSink(std::string* sink) noexcept;
    bool HasMessageSink() const { return Now().sink != nullptr; }
    // A message kept for the user that could not be told where it was kept (a destructor
    // tells nothing): told by the next TellUntold unless one waits already.
    void KeepUntold(std::string&& message) noexcept;

    // A job's claim of the connection while it lets the window's event loop turn (a
    // database job's whole length, CDatabaseJob; every transaction, which CSqlSavepoint
    // claims while it runs): a call on the connection from a handler run by such a turn
    // (deeper in EventTurns than where the claim began) is refused. It fails with the
    // reason (CJobInHand::InUseText), as an engine failure would, to its caller (whose
    // failures and message sinks are kept apart from the job's) and is told to
    // EventTurns::Stray; it never runs inside the job's transaction nor reads its rows. What its caller reports of
    // it is told once the job's transaction has ended (TellUntold). The job's own calls go
    // through. `job` names the job in the refusal (a text of the program's that lives on);
    // a claim inside another keeps the outer one's name. Neither end allocates or throws.
    class Claim {
    public:
        Claim(CSqlDatabase& database, const char* job) noexcept;
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        CSqlDatabase& db;
    };
    // A job has claimed the connection now.
    bool Claimed() const { return nClaims > 0; }

    // A seam for tests: asked before a file is opened and before each statement runs; an
    // answer other than 0 (an SQLite result code) makes that call fail as the engine
    // would. nullptr (the default) asks nothing.
    class IFaults {
    public:
        virtual ~IFaults() = default;
        virtual int OpenFault(const std::string& path) = 0;
        virtual int StepFault(const std::string& sql) = 0;
    };
    static void SetFaults(IFaults* faults);

    sqlite3* Handle() const { return handle; }

private:
    friend class CSqlStatement;
    // Begins a read transaction that holds the lock on the file of each schema, taken in
    // their order; false with the engine's reason when another connection keeps one
    // longer than a call waits for a lock.
    bool BeginReadOf(const std::vector<std::string>& schemas, std::string& why);
    // What the last failing call left: the engine's code and message, and where reported
    // messages go (null: shown).
    struct Outcome {
        std::string text;
        int code = 0;
        std::string* sink = nullptr;
    };
    // The job's, or a stray call's while a job has claimed the connection.
    Outcome& Now() { return StrayCall() ? stray : own; }
    const Outcome& Now() const { return StrayCall() ? stray : own; }
    bool StrayCall() const;
    // True (the call is not to run, its reason set) for a stray call.
    bool RefusesStray();
    void CloseHandle() noexcept;
    // False, the error set, when the connection is closed or a test's fault says so.
    bool MayRun(const std::string& sql);
    // A statement back into its slot of the cache, or finalised; allocates nothing.
    void Recycle(sqlite3_stmt* stmt, unsigned generation, sqlite3_stmt** slot) noexcept;

    sqlite3* handle = nullptr;
    std::string strPath;
    Outcome own, stray;
    std::string strStrayRefusal; // the first refusal of a stray call, told by TellUntold
    std::string strUntold;       // a transaction's message its destructor could not tell
    int nClaims = 0;
    int nClaimDepth = 0;
    const char* pJob = "";
    unsigned nGeneration = 0;
    // The statements kept for reuse, by text: a slot holds the statement while it is unused
    // and is empty while a CSqlStatement has it.
    std::multimap<std::string, sqlite3_stmt*> cache;
    // The busy handler's start of the wait in hand (it runs under the connection's lock).
    std::chrono::steady_clock::time_point busySince;
    std::chrono::steady_clock::time_point writeBegan, writeEnded;
    bool bLongWrite = false;
};

// A transaction that nests: SAVEPOINT on construction, RELEASE by Commit(), and when it
// ends without Commit() everything since it began is rolled back. The outermost one is the
// connection's transaction, begun with the write lock (CSqlDatabase::BeginWrite) and ended
// by COMMIT: its Commit() is true only once that has ended (the commit is on disk; never
// into a file another program renamed a new one over meanwhile), and without Commit() the
// connection is back in autocommit when it goes. While the outermost runs, the connection is
// claimed (CSqlDatabase::Claim) and the failures reported on it are kept (unless a message
// sink is set already), so that no message waits on the user while the lock is held; the
// first is told when it has ended: by Commit() or RollBack(). Its destructor rolls back and
// gives the claim and the sink back, allocating nothing and throwing nothing; what it kept is
// then told by the connection's next TellUntold (nothing, when an exception passes through
// it: the exception is the failure). So a transaction that fails is ended by RollBack(),
// never by a return alone: else its message waits for whatever tells next.
class CSqlSavepoint {
public:
    explicit CSqlSavepoint(CSqlDatabase& db);
    ~CSqlSavepoint();
    CSqlSavepoint(const CSqlSavepoint&) = delete;
    CSqlSavepoint& operator=(const CSqlSavepoint&) = delete;

    bool Started() const { return bStarted; }
    // With `apart`, the outermost one's commit runs through ExecApart.
    bool Commit(IProgress* apart = nullptr);
    // Everything since it began rolled back now; true when that worked and, for one that
    // is not the outermost, the transaction around it goes on. The failure's message stays,
    // and what the outermost kept is told.
    bool RollBack();
    // Rolled back as when it goes: nothing is told and nothing allocated (what it kept waits
    // for the connection's TellUntold). The result as RollBack()'s.
    bool RollBackQuietly() noexcept { return bStarted && !bDone && Undo(); }

private:
    // Rolls back what is not committed; allocates nothing. True when that worked and, for
    // one that is not the outermost, the transaction around it goes on.
    bool Undo() noexcept;
    // The transaction has ended: the claim and the sink go, and what was kept is told.
    void Ended();

    CSqlDatabase& db;
    unsigned nId = 0; // the savepoint is "zel_<nId>"
    int nUncaught = 0;
    bool bOutermost = false;
    bool bStarted = false;
    bool bDone = false;
    std::optional<CSqlDatabase::Claim> claim;
    std::optional<CMessageSink<CSqlDatabase>> messages;
};
