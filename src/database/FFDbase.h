#pragma once
// The one way into the main database: opening and creating the file, and the operations
// on clients, protocols, sessions, questionnaire columns and graph-settings rows.
#include "analysis/SessionLinks.h"
#include "context/Records.h"
#include "database/DbTypes.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CAdjSet;
class CComSet;
class CSessionData;
class CTrialData;
class IEcgStore;
enum class RowLoad;
struct QuestionnaireData;
class IProgress;
class CCSet;
class CDatabaseJob;
class CPairAlone;
class CPairLock;
class CPrimDataSet;
class CProtocolSet;
class CSessionSet;
class CSqlDatabase;
struct TableDesc;

// Session rows dated in this year are kept open to be continued.
constexpr int kOpenSessionYear = 1990;

// A change of the stored records, told to whoever shows them.
struct DbChange {
    enum Kind { Clients, Protocols, Sessions, Reopened };
    Kind kind = Reopened;
};

// Where a session's rows go in the model for the screen of that view mode: the summary
// screens, and every screen from the questionnaire results on, read a slot per trial; the
// list, on-line and progress screens (and no screen, mode 0) take the rows as they come.
RowLoad RowLoadOfScreen(int viewMode);

class CFFDbase : public ITrialRowWriter {
public:
    // When its connection cannot be allocated, the checkpoint code of "Unable to allocate
    // memory!" is kept and the facade never opens; inside a job's step (NoMemory::InJob)
    // the failure goes on to the job.
    CFFDbase();
    ~CFFDbase() override;
    CFFDbase(const CFFDbase&) = delete;
    CFFDbase& operator=(const CFFDbase&) = delete;

    // ---- Opening
    void SetPath(const std::string& path) { strPath = path; }
    const std::string& GetPath() const { return strPath; }
    // A file of at least one byte exists at the path (an empty file counts as missing).
    BOOL FileExists() const;
    // Opens the file, or creates it with the schema when it is missing; IsOpen() tells
    // the outcome. A file that exists but cannot be opened is never replaced. Failures
    // are reported through the connection (a CMessageSink keeps them). The pair is shared
    // (SharePair) while the facade is open; an opening while another instance has it alone
    // (a compaction, a restore) waits for it a while, then fails and says why. The five
    // recordsets are made all or none: when one cannot be allocated, the checkpoint code
    // of "Unable to allocate memory!" is kept and the facade has none (every operation
    // refuses); inside a job's step (NoMemory::InJob) the facade is closed and the failure
    // goes on to the job. Whatever else throws leaves the facade closed.
    // With `apart`, the commit of a creation waits for the disk through it
    // (IProgress::RunApart), the window's event loop going on.
    BOOL Open(IProgress* apart = nullptr);
    BOOL IsOpen() const { return bOpen; }
    // The file at the path is no longer the one open: a file was put in its place since, by
    // hand or by another program (it is opened again as at a start). The program's own
    // instances never replace a file another one has open.
    BOOL FileReplaced() const;
    // Closes the file; the share of the pair goes with it (unless a job has it alone).
    void Close();
    // Open() after a job closed the facade, tried once more when the memory ran out the
    // first time (what the job held is free by then); `noMemory` gets NoMemory::Text() when
    // it stays closed for that.
    void OpenAfterJob(std::string& noMemory);
    // The pair of the file at the path shared with the other instances of the program
    // (database/PairLock), taken now where it is not yet (the check of the file at the
    // start runs under it) and kept while the facade is open. FALSE, `why` saying why,
    // when another instance's job keeps the pair alone past the wait or the lock file
    // cannot be used.
    BOOL SharePair(std::string* why = nullptr);
    // A working copy the program made for itself (a restore's unpacked backup), which no
    // other instance knows: it takes no lock and leaves no lock file.
    void SetWorkingCopy(BOOL workingCopy) { bWorkingCopy = workingCopy; }
    // Creates the file at the path with every table; refuses when a file is there. The
    // commit's wait for the disk runs through `apart` when there is one.
    BOOL CreateDatabase(IProgress* apart = nullptr);
    // Replaces the table of that name in the database with an empty one.
    static BOOL CreateTable(CSqlDatabase* database, const TableDesc& table);
    // Makes the extra indexes of these tables that the database lacks (a file of an
    // earlier version), all in one transaction; the tables and their rows stay as they
    // are. FALSE, nothing made and nothing shown, when the engine refused: `error` says why.
    static BOOL AddMissingIndexes(
        CSqlDatabase& database, const std::vector<const TableDesc*>& tables, std::string& error);
    // What the user is told when a connection could not open the file at `path`.
    static std::string CannotOpenText(const std::string& path, const CSqlDatabase& database);

    // ---- Compaction
    enum CompactResult { CompactFailed = FALSE, Compacted = TRUE, CompactCancelled };
    // What the windows ask before they call Compact.
    static constexpr const char* kCompactQuestion = "Are you sure you want to compact database?";
    // Within `job`, a job of this facade with the pair alone (CDatabaseJob::Pair::Alone),
    // the file is closed, rewritten without its free space into "cmpct.mdb" beside it,
    // which then takes its place (PairFiles::Compact); the facade is open again in every
    // case. A compacted file that could not take its place stays under its own name. The
    // rewrite and the rename run through the progress's RunApart, and its Cancel stops the
    // rewrite with nothing changed (CompactCancelled). Nothing is shown: when the job was
    // refused (another instance has the pair open, another job is in hand), the engine could
    // not compact the file or the memory ran out, `why` (when given) gets the reason; it
    // stays empty on success and when only the copy back failed.
    int Compact(const CDatabaseJob& job, std::string* why = nullptr, IProgress* progress = nullptr);

    // ---- Clients
    BOOL GetClient(int client, CClientRecord* record);
    // FALSE when the row could not be rewritten; `refusal` (when given) then says when the
    // client is no longer there (an engine failure has been reported).
    BOOL UpdateClient(int client, const CClientRecord* record, std::string* refusal = nullptr);
    // The new key (also stored in the record), 0 when the row was not added.
    int AddClient(WORD unused, CClientRecord* record);
    // Appends {key, display name} of every client: listed by alias, the alias where it is
    // not blank (ClientDisplayName).
    void GetClientList(std::vector<IdTextItem>& list, bool byAlias);
    // The clients whose first and last names contain the two parts.
    BOOL FindClients(std::vector<IdTextItem>& list, const std::string& firstPart, const std::string& lastPart);
    // The clients whose whole alias equals the text.
    BOOL FindClientsByAlias(std::vector<IdTextItem>& list, const std::string& alias);
    // The stored clients that are `client` (IsSameClient: by alias), listed as
    // FindClientsByAlias lists them; `asCompared`, when given, brings each stored client
    // into the form `client` comes in (the texts an export file can carry) first.
    BOOL FindSameClients(std::vector<IdTextItem>& list, const CClientRecord& client,
        const std::function<CClientRecord(const CClientRecord&)>& asCompared = {});
    // Deletes the client with its sessions, trial rows and graph settings. FALSE when it
    // could not; `refusal` (when given) then holds what the user is told when the client
    // is not there (nothing has been shown).
    BOOL DeleteClient(int client, std::string* refusal = nullptr);
    BOOL ClientExists(int client);

    // ---- Protocols
    void GetProtocolList(std::vector<ProtocolListItem>& list);
    BOOL GetProtocol(int protocol, CProtocolRecord* record);
    BOOL AddProtocol(CProtocolRecord* record);
    // Both FALSE when they could not; `refusal` (when given) then says when the protocol is
    // no longer there (an engine failure has been reported).
    BOOL UpdateProtocol(int protocol, const CProtocolRecord* record, std::string* refusal = nullptr);
    BOOL DeleteProtocol(int protocol, std::string* refusal = nullptr);
    BOOL HasProtocols();
    // TRUE when fewer than two protocols are stored; a single one becomes the selection
    // (its key goes into `selected`, which else stays as it is).
    BOOL SelectSingleProtocol(long& selected);
    BOOL FindProtocolByName(const std::string& name, CProtocolRecord* record);

    // ---- Sessions (a key of 0 means any row where rows are read)
    // The session row with the questionnaire answers (null: the columns stay empty), all
    // or nothing.
    BOOL AddSession(int client, int protocol, CSessionRecord* out, COleDateTime start, BOOL bResume,
        const QuestionnaireData* answers);
    // Appends the sessions of the client and protocol, kept-open ones first; FALSE.
    BOOL GetSessionList(int client, int protocol, std::vector<CSessionRecord>& list);
    // Appends only the sessions kept open to be continued; FALSE.
    BOOL GetOpenSessionList(int client, int protocol, std::vector<CSessionRecord>& list);
    // Fills the record and loads the session's questionnaire answers into `answers` (null:
    // they are not read).
    BOOL GetSession(int client, int protocol, int session, CSessionRecord* out, QuestionnaireData* answers);
    // The session row of these keys is stored. FALSE also when the engine failed (reported);
    // `refusal` (when given) then stays empty, else it says the session is gone.
    BOOL HasSession(int client, int protocol, int session, std::string* refusal = nullptr);
    // Both FALSE when the row could not be written; `refusal` (when given) then says when
    // the session is no longer there under these keys (an engine failure has been reported).
    BOOL CloseSession(int client, int protocol, int session, std::string* refusal = nullptr);
    BOOL MoveSession(int client, int protocol, int session, const CSessionRecord* target, std::string* refusal = nullptr);
    BOOL DeleteSession(int client, int protocol, int session, BOOL bMessage);
    void GetProtocolSessions(int protocol, std::vector<int>& clientIds, std::vector<int>& sessionIds);
    void GetSessionIds(std::vector<int>& sessionIds);
    // The sessions with trial rows of the current format, the ones whose raw records this
    // program keeps in the ECG database; 0 also when the engine failed.
    int CountRecordedSessions();

    // ---- Questionnaire columns of a session and graph-settings rows
    // The session's columns into the block (null: nothing); columns that are empty or too
    // short leave their parts of the block as they were.
    void LoadQuestionnaire(int client, int session, int protocol, QuestionnaireData* answers);
    // The block into the session's columns. FALSE when the row is not there or was not
    // written, or without a block; `reason` then says which.
    BOOL UpdateQuestionnaire(
        int client, int protocol, int session, const QuestionnaireData* answers, std::string* reason = nullptr);
    BOOL AddAdjust(int client, int graph, const AdjustBlock& data);
    // Rewrites the row of that client and graph (the one GetAdjust selected).
    BOOL UpdateAdjust(int client, int graph, const AdjustBlock& data);
    BOOL GetAdjust(int client, int graph, AdjustBlock& buffer);

    // ---- Trial rows (Primary Data) and the session data model
    // A row written for a record without update intervals of its own gets those in force
    // of `rows`. A load reads the rows into records that keep their row's format, and
    // leaves `rows` with the format of the row read last and with the usable update
    // intervals of the rows as the ones in force.
    // A new row for the trial, then the heart-rate edit screen's save of that trial's raw
    // record. The row's result: FALSE (shown) when it could not be written.
    BOOL AddPrimaryData(int client, int session, int protocol, CTrialData* trial, const TrialRowState& rows) override;
    // bSaveEcg FALSE: the row alone, for paths that write rows for another purpose
    // (imports, transfers).
    BOOL AddPrimaryData(
        int client, int session, int protocol, CTrialData* trial, BOOL bSaveEcg, const TrialRowState& rows);
    // The trial's row of the session rewritten from the record (its key and notes stay),
    // or added when the session has none for that trial index; no raw record. FALSE
    // (reported) when the row could not be written.
    BOOL PutPrimaryData(int client, int session, int protocol, CTrialData* trial, const TrialRowState& rows);
    // The model, emptied first, holds that session's trials in trial order, analysed, as
    // `load` places them (RowLoadOfScreen); with bRewriteTime each row's Time becomes its
    // analysed duration.
    void LoadSession(
        int client, int session, CSessionData& model, TrialRowState& rows, RowLoad load, BOOL bRewriteTime);
    // The model, emptied first, holds every trial of every session of the client and
    // protocol, by start. The progress has the row count as its range and one step per row.
    void LoadProgressData(int client, int protocol, CSessionData& model, TrialRowState& rows, IProgress& progress);
    // The array holds one record per row of the session, in trial order, not analysed;
    // FALSE when the session has no rows.
    BOOL LoadExportTrials(int client, int session, std::vector<CTrialData>& trials, TrialRowState& rows);
    int GetTrialCount(int client, int session);
    // The trial count of each session of the client, as GetTrialCount gives it, by
    // SessionRecID, read at once (a session without rows has none here).
    void GetTrialCounts(int client, std::unordered_map<int, int>& counts);
    // Every row of the session gets the new keys, all or none; a session key of 0 names
    // no session here.
    BOOL MovePrimaryData(int client, int protocol, int session, int newClient, int newProtocol);
    // Who stores the raw records after each trial row (the heart-rate edit screen).
    void SetEcgStore(IEcgStore* store) { pEcgStore = store; }
    // The recordsets' walks go on by key, with no statement left open on the connection.
    void DetachCursors();
    // No statement of the recordsets left open, their walks ending; allocates nothing.
    void DropCursors() noexcept;
    // Told after every change of clients, protocols or sessions written through the
    // facade, and after each open (a restored or compacted file); none: nothing is told.
    void SetChangeListener(std::function<void(const DbChange&)> listener) { onChange = std::move(listener); }

    std::unique_ptr<CProtocolSet> pProtocolSet;
    std::unique_ptr<CPrimDataSet> pPrimDataSet;
    std::unique_ptr<CAdjSet> pAdjSet;
    std::unique_ptr<CSessionSet> pSessionSet;
    std::unique_ptr<CCSet> pClientSet;
    int bOpen = FALSE;
    std::string strPath;
    std::unique_ptr<CSqlDatabase> dbDVX;
    IEcgStore* pEcgStore = nullptr;

private:
    friend class CPairAlone;
    BOOL HasRecordsets() const { return pClientSet != nullptr; }
    // The pair's lock let go, unless a job has the pair alone.
    void LetPairGo();
    // The facade closed with nothing that allocates or throws (a throw in Open).
    void CloseQuietly() noexcept;
    void Notify(const DbChange& change) const
    {
        if (onChange)
            onChange(change);
    }
    std::function<void(const DbChange&)> onChange;
    // Deletes the current row of `set`, a row of `table` of that key, with the rows that go
    // with it in the layout's relations (its sessions, their trial rows, ...), all or none.
    // The file's own foreign keys do not run: only these rows go.
    BOOL DeleteWithDependents(CComSet& set, const TableDesc& table, int key);
    // The trial's row added, or with bReplace rewritten when the session has one.
    BOOL StoreTrialRow(int client, int session, int protocol, CTrialData* trial, BOOL bReplace, BOOL bSaveEcg,
        const TrialRowState& rows);
    // The five recordsets (null where there is none); allocates nothing.
    std::array<CComSet*, 5> Recordsets() const noexcept;

    BOOL bWorkingCopy = FALSE;
    std::unique_ptr<CPairLock> pPairLock;
    // The pair alone in hand and the step it is for.
    const CPairAlone* pAlone = nullptr;
    const char* pAloneFor = nullptr;
};

// While it lives, the pair of the facade's file is this instance's alone, for a job that
// replaces a file of the pair or deletes rows of it: no other instance has the pair open,
// and none opens it meanwhile. Taken at once or not at all, before the job touches
// anything; when it goes, the pair's lock is as it was before (shared while the facade is
// open), and nothing is allocated or thrown then. A working copy is always alone. It is
// refused while a job is in hand (CJobInHand: one asked from inside another), with that
// job's name, and while the facade's pair is alone for another step already. What
// replaces a file of the pair takes it as its argument (database/PairFiles.h).
class CPairAlone {
public:
    // The pair alone of a database job (CDatabaseJob), which has made sure that no other
    // job is in hand: only it makes one.
    class WithinJob {
        WithinJob() = default;
        friend class CDatabaseJob;
    };

    // `job`: the step as a refusal of another names it ("the check of the databases").
    explicit CPairAlone(CFFDbase& database, const char* job = "another job on the databases");
    CPairAlone(CFFDbase& database, const char* job, WithinJob);
    // The pair of a lock of its own, for a step with no facade (the start's tidy).
    explicit CPairAlone(CPairLock& lock);
    ~CPairAlone();
    CPairAlone(const CPairAlone&) = delete;
    CPairAlone& operator=(const CPairAlone&) = delete;

    explicit operator bool() const { return bAlone; }
    // Why it could not be taken ("... is open in another instance of the program; close it
    // first.", "... is in use by the compaction. Try again once it has finished.").
    const std::string& Refusal() const { return strRefusal; }

private:
    void Take(const char* job);

    CFFDbase* pDb = nullptr;
    CPairLock* pLock = nullptr;
    bool bAlone = false;
    // How the pair's lock was before, and whether the facade was open.
    bool bSharedBefore = false;
    bool bOpenBefore = false;
    std::string strRefusal;
};
