#include "database/SessionSave.h"

#include "analysis/SessionData.h"
#include "context/Records.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/NoMemory.h"
#include "database/PairMark.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "platform/Trace.h"

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <utility>

namespace {
constexpr int kTrialRowsCode = 20011;
constexpr const char* kContinuedGoneText
    = "The session this run continued is no longer in the database (it was removed or moved meanwhile). "
      "The run has been saved as a new session.";

// The attached ECG file (kEcgSchema) let go.
constexpr const char* kDetachEcg = "DETACH DATABASE zelecg";

// While a save runs, the engine's cache holds what it writes up to this many KiB a file: a
// cache that overflows is written to the file in the middle of the save, which first waits
// for the disk.
constexpr int kSaveCacheKiB = 65536;

// The connection's cache of `schema`, in the engine's terms (negative: KiB).
int CacheSize(CSqlDatabase& db, const std::string& schema)
{
    CSqlStatement s = db.Prepare("PRAGMA " + schema + ".cache_size");
    return s && s.Step() == CSqlStatement::Row ? static_cast<int>(s.Int(0)) : 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

// Table ECG in the main file, of the program's layout, made there (inside the running
// transaction) when missing.
bool HasEcgTableIn(CSqlDatabase& db, std::string& error)
{
    const CSqlStatement::StepResult step = db.FindTable("ECG");
    if (step == CSqlStatement::Error
        || (step == CSqlStatement::Done && !CFFDbase::CreateTable(&db, Schema::kEcgTable))) {
        if (error.empty())
            error = db.LastError();
        return false;
    }
    if (const std::string layout = step == CSqlStatement::Row ? EcgLayoutMismatch(db) : std::string();
        !layout.empty()) {
        if (error.empty())
            error = "Cannot open the ECG database " + db.GetPath() + ": " + layout;
        return false;
    }
    return true;
}

// The raw rows of the old session whose trial the run no longer holds: no trial row would
// ever find them. A failure is kept by the running transaction, which then does not commit.
// FALSE when a row listed could not be removed.
bool DeleteRawRowsOfTrialsGone(CECGDatabase& ecg, const CSessionRecord& old, const CSessionData& data)
{
    std::vector<EcgTrialRef> rows;
    ecg.GetSessionECGs(old.ClientRecID, old.ProtocolRecID, old.SessionRecID, rows);
    for (const EcgTrialRef& row : rows)
        if (!data.HasTrial(row.TrialNmb) && ecg.DeleteECG(row.ECGID) < 1)
            return false;
    return true;
}
} // namespace

CSessionSaveTransaction::CAttached::~CAttached()
{
    main.ExecQuietly(kDetachEcg);
}

CSessionSaveTransaction::CCacheBack::~CCacheBack()
{
    main.ExecQuietly(strSql.c_str());
}

CSessionSaveTransaction::CEcgInUse::CEcgInUse(CECGDatabase& database, CSqlDatabase& main, const std::string& schema)
    : ecg(database)
{
    ecg.UseConnection(&main, schema);
}

CSessionSaveTransaction::CEcgInUse::~CEcgInUse()
{
    ecg.EndConnection();
}

CSessionSaveTransaction::CSessionSaveTransaction(CFFDbase& database, CECGDatabase* ecg, IProgress* apart)
{
    if (!database.IsOpen() || !database.dbDVX || !database.dbDVX->IsOpen()) {
        strError = "The database is not open.";
        return;
    }
    pDatabase = &database;
    pMain = database.dbDVX.get();
    // Its writes would go to the file that another instance put a new one in place of.
    if (pMain->FileReplaced()) {
        strError = pMain->ReplacedText();
        return;
    }
    // Inside a transaction left open the save's commit would commit nothing.
    if (pMain->InTransaction()) {
        strError = "The database " + pMain->GetPath()
            + " is still inside an earlier write that could not be ended. Nothing can be saved until the program "
              "is started again.";
        return;
    }
    messages.emplace(pMain, strError);
    // A recordset's open walk would keep the attached file in use after the commit.
    database.DetachCursors();
    // Journal modes change only outside a transaction.
    pMain->Exec("PRAGMA main.journal_mode = DELETE");
    if (ecg && ecg->IsAttached()) {
        strError = "The ECG database " + ecg->GetPath() + " is already in use by another save.";
        return;
    }
    bInMain = ecg && SameFile(ecg->GetPath(), pMain->GetPath());
    if (ecg && !bInMain) {
        // Open() makes the file and its table when they are missing; the file is then
        // used through the main connection only.
        if (!ecg->Open(&strError, apart))
            return;
        ecg->CloseDb();
        CSqlStatement attach = pMain->Prepare(std::string("ATTACH DATABASE ? AS ") + kEcgSchema);
        if (attach) {
            attach.BindText(1, ecg->GetPath());
            if (attach.Run())
                attached.emplace(*pMain);
        }
        if (!attached) {
            strError = "Cannot attach the ECG database " + ecg->GetPath() + ": " + pMain->LastError() + ".";
            return;
        }
        // The file attached is the one looked at, unless another pair's was put in its place
        // in between.
        if (!ecg->BelongsToPair(PairMark::Of(*pMain, kEcgSchema))) {
            strError = "The ECG database " + ecg->GetPath() + " was replaced while it was being opened.";
            return;
        }
        pMain->Exec(std::string("PRAGMA ") + kEcgSchema + ".journal_mode = DELETE");
    }
    // The statement that puts the cache back, made before the cache changes.
    if (const int cache = CacheSize(*pMain, "main"); cache != 0) {
        std::string back = "PRAGMA main.cache_size = " + std::to_string(cache);
        cacheBack.emplace(*pMain, std::move(back));
    }
    pMain->Exec("PRAGMA main.cache_size = " + std::to_string(-kSaveCacheKiB));
    if (attached)
        pMain->Exec(std::string("PRAGMA ") + kEcgSchema + ".cache_size = " + std::to_string(-kSaveCacheKiB));
    transaction = std::make_unique<CSqlSavepoint>(*pMain);
    if (!transaction->Started()) {
        strError = pMain->LastError();
        transaction.reset();
        return;
    }
    if (bInMain && !HasEcgTableIn(*pMain, strError)) {
        transaction.reset();
        return;
    }
    if (attached || bInMain)
        ecgInUse.emplace(*ecg, *pMain, attached ? kEcgSchema : "");
    bStarted = true;
}

CSessionSaveTransaction::~CSessionSaveTransaction()
{
    GiveBack(false);
}

void CSessionSaveTransaction::GiveBack(bool detach) noexcept
{
    if (std::exchange(bGivenBack, true))
        return;
    ecgInUse.reset();
    transaction.reset();
    if (pDatabase) {
        bool detached = false;
        if (detach) {
            try {
                pDatabase->DetachCursors();
                detached = true;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!detached)
            pDatabase->DropCursors();
    }
    // The cache's pages beyond its usual size go.
    cacheBack.reset();
    attached.reset();
    messages.reset();
}

BOOL CSessionSaveTransaction::Started() const
{
    return bStarted ? TRUE : FALSE;
}

BOOL CSessionSaveTransaction::Commit(IProgress* apart)
{
    if (bLost && strError.empty())
        strError = pMain->LastError().empty() ? "The session could not be rolled back." : pMain->LastError();
    if (!transaction || !strError.empty())
        return FALSE;
    if (!transaction->Commit(apart)) {
        strError = pMain->LastError();
        return FALSE;
    }
    GiveBack(true);
    return TRUE;
}

CSessionSavePart::CSessionSavePart(CSessionSaveTransaction& transaction)
    : owner(transaction)
{
    if (owner.Started() && owner.transaction && owner.strError.empty() && !owner.bLost)
        savepoint = std::make_unique<CSqlSavepoint>(*owner.pMain);
    if (savepoint && !savepoint->Started())
        savepoint.reset();
}

CSessionSavePart::~CSessionSavePart()
{
    if (!savepoint)
        return;
    if (savepoint->RollBackQuietly()) {
        // Undone alone: the failure was the session's, the transaction goes on.
        owner.strError.clear();
    } else {
        owner.bLost = true;
    }
    savepoint.reset();
}

BOOL CSessionSavePart::Started() const
{
    return savepoint != nullptr;
}

BOOL CSessionSavePart::Keep()
{
    if (savepoint && owner.strError.empty() && savepoint->Commit()) {
        savepoint.reset();
        return TRUE;
    }
    Drop();
    return FALSE;
}

void CSessionSavePart::Drop()
{
    if (!savepoint)
        return;
    if (savepoint->RollBack()) {
        // Undone alone: the failure is the session's, the transaction goes on.
        strError.swap(owner.strError);
        owner.strError.clear();
    } else {
        // Not undone alone: nothing of the transaction may be committed.
        owner.bLost = true;
        if (owner.strError.empty())
            owner.strError = owner.pMain->LastError().empty() ? "The session could not be rolled back."
                                                                : owner.pMain->LastError();
        strError = owner.strError;
    }
    savepoint.reset();
}

namespace {

// The rows of SaveSessionRows in one transaction; `said` what the user is to be told of it.
BOOL WriteSessionRows(CFFDbase& database, CECGDatabase* ecg, CSessionData& data, const RunToSave& run,
    CSessionRecord& saved, std::string& said, std::string& reason)
{
    const CSessionRecord* continued = run.continued;
    BOOL written = FALSE;
    {
        CSessionSaveTransaction transaction(database, ecg);
        written = transaction.Started()
            && database.AddSession(run.client, run.protocol, &saved, run.start, run.keepOpen, run.answers);
        if (written) {
            Trace::Checkpoint(kTrialRowsCode);
            written = data.SaveAll(run.client, run.protocol, saved.SessionRecID, run.rows);
        }
        if (written && continued) {
            // The old row goes with its trial rows; its raw rows live in the other file. A
            // row gone meanwhile (no engine failure kept) leaves the run a session of its own.
            if (!database.DeleteSession(
                    continued->ClientRecID, continued->ProtocolRecID, continued->SessionRecID, FALSE)) {
                written = transaction.Error().empty();
                said = kContinuedGoneText;
            }
            // A held trial whose raw record did not load was not saved again: its stored
            // raw row goes on with the new session, under the same trial number.
            if (written && ecg) {
                written = ecg->DeleteReplacedECG(*continued, saved) && DeleteRawRowsOfTrialsGone(*ecg, *continued, data)
                    && ecg->MoveToReplacementECG(*continued, saved);
            }
        }
        if (written)
            written = transaction.Commit();
        if (!written)
            reason = transaction.Error();
    }
    return written;
}

} // namespace

BOOL SaveSessionRows(CFFDbase& database, CECGDatabase* ecg, CSessionData& data, const RunToSave& run,
    CSessionRecord& saved, std::string& reason, std::string* notice)
{
    reason.clear();
    std::string said;
    const CSessionRecord before = saved;
    const BOOL written = NoMemory::Run(
        [&] { return WriteSessionRows(database, ecg, data, run, saved, said, reason); }, FALSE, reason);
    if (!written)
        saved = before;
    else if (notice)
        *notice = said;
    return written;
}

BOOL MoveSessionRows(CFFDbase& database, CECGDatabase* ecg, const CSessionRecord& session, int newClient,
    int newProtocol, std::string& reason)
{
    reason.clear();
    CECGDatabase* raw = ecg && ecg->Exists() ? ecg : nullptr;
    CSessionSaveTransaction transaction(database, raw);
    CSessionRecord target = session;
    target.ClientRecID = newClient;
    target.ProtocolRecID = newProtocol;
    const int client = session.ClientRecID, protocol = session.ProtocolRecID, id = session.SessionRecID;
    std::string gone;
    const BOOL moved = transaction.Started() && database.MoveSession(client, protocol, id, &target, &gone)
        && database.MovePrimaryData(client, protocol, id, newClient, newProtocol)
        && (!raw || raw->MoveSessionECG(client, id, newClient, newProtocol)) && transaction.Commit();
    if (!moved)
        reason = !transaction.Error().empty() ? transaction.Error()
            : gone.empty()                    ? "The session could not be moved."
                                              : gone;
    return moved;
}

namespace {
// The rows that `rows` deletes from the main file and the raw rows that `rawRows` deletes
// from the ECG file, in one transaction; `reason` as the removals above give it.
BOOL RemoveInOneTransaction(CFFDbase& database, CECGDatabase* ecg, std::string& reason,
    const std::function<BOOL(std::string&)>& rows, const std::function<void(CECGDatabase&)>& rawRows)
{
    reason.clear();
    CECGDatabase* raw = ecg && ecg->Exists() ? ecg : nullptr;
    CSessionSaveTransaction transaction(database, raw);
    std::string refusal;
    BOOL removed = transaction.Started() && rows(refusal);
    // A failure of the raw rows' deletion is kept by the transaction, which then does not commit.
    if (removed && raw)
        rawRows(*raw);
    removed = removed && transaction.Commit();
    if (!removed)
        reason = transaction.Error().empty() ? refusal : transaction.Error();
    return removed;
}
} // namespace

BOOL RemoveSessionRows(CFFDbase& database, CECGDatabase* ecg, const CSessionRecord& session, std::string& reason)
{
    return RemoveInOneTransaction(
        database, ecg, reason,
        [&](std::string&) {
            return database.DeleteSession(session.ClientRecID, session.ProtocolRecID, session.SessionRecID, FALSE);
        },
        [&](CECGDatabase& raw) { raw.DeleteSessionECG(session.SessionRecID); });
}

BOOL RemoveClientRows(CFFDbase& database, CECGDatabase* ecg, int client, std::string& reason)
{
    return RemoveInOneTransaction(
        database, ecg, reason, [&](std::string& refusal) { return database.DeleteClient(client, &refusal); },
        [&](CECGDatabase& raw) { raw.DeleteClientECG(client); });
}

BOOL RemoveProtocolRows(CFFDbase& database, CECGDatabase* ecg, int protocol, std::string& reason)
{
    return RemoveInOneTransaction(
        database, ecg, reason, [&](std::string& refusal) { return database.DeleteProtocol(protocol, &refusal); },
        [&](CECGDatabase& raw) { raw.DeleteProtocolECG(protocol); });
}
