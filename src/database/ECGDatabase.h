#pragma once
// The ECG database: the raw signal of every recorded trial, one row per trial, in a
// file of its own beside the main database ("zelecg.mdb" beside "zel.mdb"). Each
// operation opens the file, runs on a recordset of its own and closes the file again;
// while a session save has the file attached to the main connection, the operations
// run inside that save's transaction instead.
#include "database/EcgTypes.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CSessionRecord;
class CDatabaseJob;
class CECGSet;
class CFFDbase;
class CPairAlone;
class IProgress;
class CSqlDatabase;

// What the ECG database beside a main database that has just been opened needs before
// it is used: said once to the user, then, with makeNew, the empty file made (Open).
struct EcgBesideMain {
    std::string notice; // empty: nothing to say or do
    BOOL makeNew = FALSE;
    // Why the file is not to be used at all (the notice says so); the start ends.
    // OtherPair: the file holds raw records and carries another pair's mark than the main
    // database (a restore cut off between them, files put together by hand).
    enum Refusal { None, OtherPair } refusal = None;
};

// How table ECG of the open database (attached under `schema`) differs from the program's
// layout of it, or holds keys beyond the program's, as the user is told after "Cannot open
// the ECG database <path>: "; empty when it does not.
std::string EcgLayoutMismatch(CSqlDatabase& db, const std::string& schema = "main");

class CECGDatabase {
public:
    // When its connection cannot be allocated, the checkpoint code of "Unable to allocate
    // memory!" is kept and every operation answers its empty result; inside a job's step
    // (NoMemory::InJob) the failure goes on to the job.
    CECGDatabase();
    ~CECGDatabase();
    CECGDatabase(const CECGDatabase&) = delete;
    CECGDatabase& operator=(const CECGDatabase&) = delete;

    // The name of the ECG database that belongs to a main database: its name up to
    // ".mdb" (any case) followed by "ecg.mdb".
    static std::string FileNameFor(const std::string& databaseName);

    void SetPath(const std::string& path) { strPath = path; }
    // A file that is only read (another installation's): a missing file or table is no
    // row, and nothing is ever made.
    void SetReadOnly(BOOL readOnly) { bReadOnly = readOnly; }
    const std::string& GetPath() const { return strPath; }
    // A file exists at the path.
    BOOL Exists() const;
    // Opens the file, creating it (or its table) when missing (read-only: FALSE then,
    // nothing said). A file that exists but
    // cannot be opened is shown with the engine's message and left as it is; with
    // `reason` nothing is shown and the first message goes there. With `apart`, the commit
    // of a creation waits for the disk through it (IProgress::RunApart).
    BOOL Open(std::string* reason = nullptr, IProgress* apart = nullptr);
    // Creates the file with table ECG and leaves it open; refuses when a file is there.
    BOOL CreateEcgTable(IProgress* apart = nullptr);
    void CloseDb();
    // The engine's messages of this file go into `sink` (the first one only) instead of
    // being shown; nullptr shows them again. Answers the sink it replaces. Only CMessageSink
    // (database/MessageSink.h) sets it.
    std::string* SetMessageSink(std::string* sink) noexcept;

    // The samples of that row; empty when there is none.
    void GetECG(int id, EcgSampleArray& samples);
    // The key of the trial's row, 0 when none. Note the order: protocol before session.
    int FindECG(int client, int protocol, int session, int trial);
    // Adds or rewrites the trial's row; its key, 0 on failure. Session before protocol.
    int SaveECG(int client, int session, int protocol, int trial, const EcgSampleArray& samples);
    // The lists are emptied first.
    void GetECGIds(int client, int protocol, std::vector<EcgTrialRef>& list);
    void GetSessionECGs(int client, int protocol, int session, std::vector<EcgTrialRef>& list);
    void GetAllECGIds(std::vector<int>& ids);
    // The deletions answer the number of rows deleted.
    int DeleteSessionECG(int session);
    int DeleteProtocolECG(int protocol);
    int DeleteClientECG(int client);
    int DeleteECG(int id);
    // The rows of the old session whose trial has a row of the replacing session (a
    // continued session saved again); FALSE when the engine failed.
    BOOL DeleteReplacedECG(const CSessionRecord& old, const CSessionRecord& replacement);
    // The rows of the old session (those left once the replaced ones went) moved to the
    // replacing session, their trial numbers kept; FALSE when the engine failed.
    BOOL MoveToReplacementECG(const CSessionRecord& old, const CSessionRecord& replacement);
    // All 0 when there is no such row.
    void GetECGInfo(int id, EcgInfo& info);
    // Rewrites the samples of an existing row; FALSE (nothing written) when there is none.
    BOOL UpdateECG(int id, const EcgSampleArray& samples);
    BOOL HasSessionECG(int session);
    // The rows of that client's session get the new client and protocol; FALSE when the
    // engine failed.
    BOOL MoveSessionECG(int client, int session, int newClient, int newProtocol);
    int GetECGCount();
    // Within `job`, a job of the main database's facade with the pair alone
    // (CDatabaseJob::Pair::Alone; refused, and said, when it was not taken), removes the
    // rows whose client, protocol or session the main database does not have (in one
    // transaction; none when those lists could not be read), then rewrites the file without
    // its free space ("cmpctecg.mdb" beside it takes its place, PairFiles::Compact). The
    // removal, the rewrite and the rename run through the progress's RunApart; its Cancel
    // stops them with nothing changed (FALSE, the progress cancelled). TRUE when both were
    // done. Memory that runs out fails it, said "Unable to allocate memory!".
    BOOL Compact(const CDatabaseJob& job, IProgress& progress);

    // Matches this ECG database to the main database just opened. A file that holds raw
    // records under another pair's mark is refused (OtherPair); one without raw records
    // takes the main database's mark; a pair without a mark gets one (MarkPair). A main
    // database made anew
    // (`mainMadeNew`: its file was missing or empty) while this file holds raw records
    // would hand them to its new sessions, whose keys start again: the file is kept aside
    // under a dated name beside it ("zelecg-20240601-093000.mdb"). A missing or empty file
    // while the main database holds sessions recorded by this program (trial rows of the
    // current format): their raw records cannot be found. A new main database gets its new
    // ECG database without a word. Answers what to say (nothing is shown here) and whether
    // to make the file.
    EcgBesideMain MatchMain(CFFDbase& main, BOOL mainMadeNew, const COleDateTime& now);

    // The pair mark (database/PairMark) a file made from now on carries: the main
    // database's (MatchMain), or a restored pair's. From then on a file of another mark (one
    // that another instance of the program put in place, with the main database this one
    // has not opened) is neither read nor written: each operation says so and does nothing.
    void SetPairMark(int32_t mark)
    {
        nPairMark = mark;
        bPaired = TRUE;
    }
    int32_t GetPairMark() const { return nPairMark; }
    BOOL IsPaired() const { return bPaired; }
    // Back to a state GetPairMark and IsPaired gave.
    void RestorePairMark(int32_t mark, BOOL paired)
    {
        nPairMark = mark;
        bPaired = paired;
    }
    // The file of that mark belongs with the main database (always before MatchMain).
    BOOL BelongsToPair(int32_t mark) const { return !bPaired || mark == nPairMark; }
    // The dated name beside `path` under which a file of raw records is kept aside
    // ("zelecg-20240601-093000.mdb"), one that no file has.
    static std::string KeptAsideName(const std::string& path, const COleDateTime& now);

    // While a connection is given, every operation runs on it, on the ECG file attached
    // there under `schema`, and the file is neither opened nor closed; nullptr ends it.
    void UseConnection(CSqlDatabase* connection, const std::string& schema);
    // UseConnection(nullptr) without closing anything; allocates nothing.
    void EndConnection() noexcept { pAttached = nullptr; }
    BOOL IsAttached() const { return pAttached != nullptr; }

private:
    // Runs one operation on a recordset of its own: opens the file first when it is not
    // open (and not attached) and closes it afterwards. FALSE when it could not run.
    template <typename F> BOOL Run(F&& operation);
    // MatchMain's look at the file, while any file is used.
    EcgBesideMain MatchFile(CFFDbase& main, BOOL mainMadeNew, const COleDateTime& now);
    // A pair without a mark (of an earlier version) gets one, in both files at once, when
    // no other instance has it open; nothing is said either way.
    void MarkPair(CFFDbase& main);
    // The indexes a file of an earlier version lacks, added to the open file.
    void AddMissingIndexes();
    // Compact's steps, and its removal and rewrite with the pair alone.
    BOOL CompactWithin(const CDatabaseJob& job, IProgress& progress);
    BOOL CompactFile(const CPairAlone& alone, CFFDbase& database, IProgress& progress);

    std::unique_ptr<CSqlDatabase> db;
    std::string strPath;
    std::string strIndexedPath;
    CSqlDatabase* pAttached = nullptr;
    std::string strSchema;
    BOOL bReadOnly = FALSE;
    int32_t nPairMark = 0;
    BOOL bPaired = FALSE;
};
