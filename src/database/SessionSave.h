#pragma once
// The save of a session as one transaction over both databases: the ECG file is attached
// to the main connection, so that the Session row, the trial rows and the raw records
// are committed together or not at all. Both files keep a rollback journal (a commit
// across attached files is atomic only without WAL).
#include "context/Records.h"
#include "database/MessageSink.h"
#include "database/SqlDatabase.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <memory>
#include <optional>
#include <string>

class CECGDatabase;
class CFFDbase;
class CSessionData;
class IProgress;
struct QuestionnaireData;

class CSessionSaveTransaction {
public:
    // The schema name of the attached ECG file.
    static constexpr const char* kEcgSchema = "zelecg";

    // Begins the transaction on the open main database. `ecg`: the ECG database that the
    // save writes raw records into; its file (made when missing) is attached and the ECG
    // operations run inside the transaction. An ECG database whose path is the main
    // file's keeps its table ECG there: nothing is attached, the table is made inside the
    // transaction when missing. Null when the save writes no raw records: no ECG file is
    // then opened or made. When the transaction cannot begin (the connection is still
    // inside another transaction, whose commit would be the save's), or cannot cover the
    // given ECG database, it does not start and Error() says why. While it
    // runs, the engine's failures on the main connection are not shown: the first one is
    // kept for Error() and keeps the transaction from committing. Each thing it takes of
    // the connection (the message sink, the attached file, the cache's size, the
    // transaction, the ECG database's use of the connection) is given back when it goes,
    // whatever way the constructor or the save ends, without allocating. With `apart`, the
    // commit of an ECG file made here waits for the disk through it (IProgress::RunApart).
    CSessionSaveTransaction(CFFDbase& database, CECGDatabase* ecg, IProgress* apart = nullptr);
    // Without Commit() everything written since the start is rolled back.
    ~CSessionSaveTransaction();
    CSessionSaveTransaction(const CSessionSaveTransaction&) = delete;
    CSessionSaveTransaction& operator=(const CSessionSaveTransaction&) = delete;

    BOOL Started() const;
    // The raw records are written inside the transaction.
    BOOL CoversEcg() const { return (attached.has_value() || bInMain) && Started(); }
    // FALSE when a failure was reported while it ran or the commit failed; nothing is
    // kept then. With `apart`, the commit's wait for the disk runs through it
    // (IProgress::RunApart), the window's event loop going on.
    BOOL Commit(IProgress* apart = nullptr);
    // Why it did not start, the first failure reported while it ran, or why the commit
    // failed; empty when none was.
    const std::string& Error() const { return strError; }

private:
    friend class CSessionSavePart;
    // The ECG file attached to the main connection until it goes.
    class CAttached {
    public:
        explicit CAttached(CSqlDatabase& db) noexcept
            : main(db)
        {
        }
        ~CAttached();
        CAttached(const CAttached&) = delete;
        CAttached& operator=(const CAttached&) = delete;

    private:
        CSqlDatabase& main;
    };
    // The main file's cache back to its size before when it goes.
    class CCacheBack {
    public:
        CCacheBack(CSqlDatabase& db, std::string sql) noexcept
            : main(db)
            , strSql(std::move(sql))
        {
        }
        ~CCacheBack();
        CCacheBack(const CCacheBack&) = delete;
        CCacheBack& operator=(const CCacheBack&) = delete;

    private:
        CSqlDatabase& main;
        std::string strSql;
    };
    // The ECG database's operations on the main connection until it goes.
    class CEcgInUse {
    public:
        CEcgInUse(CECGDatabase& database, CSqlDatabase& main, const std::string& schema);
        ~CEcgInUse();
        CEcgInUse(const CEcgInUse&) = delete;
        CEcgInUse& operator=(const CEcgInUse&) = delete;

    private:
        CECGDatabase& ecg;
    };
    // What the transaction took, given back now in the reverse order; `detach` lets the
    // recordsets' walks go on by key (it may allocate), else they end.
    void GiveBack(bool detach) noexcept;

    // Declared in the order they are taken: the members go in the reverse order.
    std::string strError;
    CFFDbase* pDatabase = nullptr;
    CSqlDatabase* pMain = nullptr;
    BOOL bInMain = FALSE;
    bool bStarted = false;
    bool bLost = false; // a part could not be rolled back alone: nothing may be committed
    bool bGivenBack = false;
    std::optional<CMessageSink<CSqlDatabase>> messages;
    std::optional<CAttached> attached;
    std::optional<CCacheBack> cacheBack;
    std::unique_ptr<CSqlSavepoint> transaction;
    std::optional<CEcgInUse> ecgInUse;
};

// One session of a transaction that stores several one after another: what it writes goes
// with the transaction's commit once Keep() has taken it, and without that it alone is
// rolled back. A failure reported while it ran is its own (Error()): the sessions before
// it can still be committed, unless the rollback could not undo it alone (the engine ended
// the whole transaction), when the failure stays the transaction's.
class CSessionSavePart {
public:
    explicit CSessionSavePart(CSessionSaveTransaction& transaction);
    // Rolled back as by Drop(), without allocating: the failure's text stays the
    // transaction's when it was not undone alone.
    ~CSessionSavePart();
    CSessionSavePart(const CSessionSavePart&) = delete;
    CSessionSavePart& operator=(const CSessionSavePart&) = delete;

    BOOL Started() const;
    // FALSE when a failure was reported since it started (it is then rolled back).
    BOOL Keep();
    // Rolled back now (as when it goes without Keep()).
    void Drop();
    // The failure reported while it ran, once it has been rolled back.
    const std::string& Error() const { return strError; }

private:
    CSessionSaveTransaction& owner;
    std::unique_ptr<CSqlSavepoint> savepoint;
    std::string strError;
};

// What the save of a run stores besides its trials: the client and protocol it ran for,
// its start, whether it is kept open to be continued, the session it continued (null:
// none), the questionnaire answers in hand (null: none) and the update intervals in force.
struct RunToSave {
    int client = 0;
    int protocol = 0;
    COleDateTime start;
    BOOL keepOpen = FALSE;
    const CSessionRecord* continued = nullptr;
    const QuestionnaireData* answers = nullptr;
    TrialRowState rows;
};

// The save of the run held in the session data, in one transaction: the Session row for
// the run's client and protocol (kept open or complete), every trial's row with its raw
// record and notes, and, for a continued session, the removal of the old row and of its
// raw rows whose trial was saved again or is no longer held by the run; its other raw rows
// (of held trials whose raw record was not in memory) move to the new row. `ecg`: where the
// raw records go, null when the run holds none. TRUE: `saved` is the new row; `notice`
// (when given) holds what the user should be told of the save, empty mostly (a continued
// session that is no longer there: the run is saved as a new session). FALSE: neither
// file keeps anything of the save, `saved` is as it was, the session data are untouched
// and `reason` holds the engine's message, or that the memory ran out (nothing has been
// shown).
BOOL SaveSessionRows(CFFDbase& database, CECGDatabase* ecg, CSessionData& data, const RunToSave& run,
    CSessionRecord& saved, std::string& reason, std::string* notice = nullptr);

// A stored session given another client and protocol: its Session row, its trial rows
// and its raw rows, in one transaction over both files. `ecg`: the ECG database (null,
// or no file: the session has no raw rows to move). FALSE: nothing was moved and
// `reason` holds the engine's message (nothing has been shown).
BOOL MoveSessionRows(CFFDbase& database, CECGDatabase* ecg, const CSessionRecord& session, int newClient,
    int newProtocol, std::string& reason);

// A stored session removed: its Session row with its trial rows, and its raw rows, in one
// transaction over both files. `ecg`: the ECG database (null, or no file: the session has
// no raw rows to remove). FALSE: nothing was removed; `reason` holds the engine's message,
// empty when the session is not there (nothing has been shown).
BOOL RemoveSessionRows(CFFDbase& database, CECGDatabase* ecg, const CSessionRecord& session, std::string& reason);

// A client removed: its row (its sessions, their trial rows and its graph settings go
// with it) and its raw rows, in one transaction over both files. FALSE: nothing was
// removed; `reason` holds what the user is told: that the client cannot be deleted when
// it is not there, else the engine's message (nothing has been shown).
BOOL RemoveClientRows(CFFDbase& database, CECGDatabase* ecg, int client, std::string& reason);

// A protocol removed: its row (its sessions and their trial rows go with it) and its raw
// rows, in one transaction over both files. FALSE: nothing was removed; `reason` holds the
// engine's message, empty when the protocol is not there (nothing has been shown).
BOOL RemoveProtocolRows(CFFDbase& database, CECGDatabase* ecg, int protocol, std::string& reason);
