// The database facade: opening, creating and closing, and the clients.
#include "database/FFDbase.h"

#include "context/Guarded.h"
#include "database/AdjSet.h"
#include "database/ClientRecord.h"
#include "database/ClientSet.h"
#include "database/DatabaseJob.h"
#include "database/DbText.h"
#include "database/NoMemory.h"
#include "database/PairFiles.h"
#include "database/PairLock.h"
#include "database/PairMark.h"
#include "database/PrimDataSet.h"
#include "database/ProtocolSet.h"
#include "database/RowGone.h"
#include "database/Schema.h"
#include "database/SessionSet.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/JobInHand.h"
#include "platform/Progress.h"
#include "platform/Trace.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The checkpoint code of a failed allocation: the number of its text.
constexpr int kAllocationFailedCode = IDS_NO_MEMORY;
constexpr size_t kStreetChars = 19;

// The client's columns from the record, as an update or a new row writes them.
void FillClientRow(CCSet& set, const CClientRecord& r)
{
    set.Birthday = BirthdayToText(r.Birthday);
    set.City = r.City;
    set.ClientId = r.ClientId;
    set.FirstName = r.FirstName;
    set.HomePhone = r.HomePhone;
    set.LastName = r.LastName;
    set.NoCnildren = r.NoCnildren;
    set.ParentsName = r.ParentsName;
    set.ReferredBy = r.ReferredBy;
    set.SpouseName = r.SpouseName;
    set.State = r.State;
    set.Street = CutChars(r.Street, kStreetChars);
    set.WorkPhone = r.WorkPhone;
    set.Zip = r.Zip;
    set.Marital = static_cast<int16_t>(r.Marital);
    set.Sex = static_cast<int16_t>(r.Sex);
    set.DateUpdated = COleDateTime::GetCurrentTime();
}

BOOL ReadClient(CCSet& set, int client, CClientRecord& record)
{
    if (!set.FindByClientRecID(client))
        return FALSE;
    // Only the first row is read (of all clients for a key of 0): no read stays open.
    set.DetachCursor();
    record.Birthday = BirthdayFromText(set.Birthday);
    record.City = set.City;
    record.ClientId = set.ClientId;
    record.FirstName = set.FirstName;
    record.HomePhone = set.HomePhone;
    record.LastName = set.LastName;
    record.NoCnildren = set.NoCnildren;
    record.ParentsName = set.ParentsName;
    record.ReferredBy = set.ReferredBy;
    record.SpouseName = set.SpouseName;
    record.State = set.State;
    record.Street = set.Street;
    record.WorkPhone = set.WorkPhone;
    record.Zip = set.Zip;
    record.Marital = set.Marital;
    record.Sex = set.Sex;
    record.ClientRecID = set.ClientRecID;
    return TRUE;
}

// The row's key, alias, names and birthday.
CClientRecord PersonOf(const CCSet& set)
{
    CClientRecord r;
    r.ClientRecID = set.ClientRecID;
    r.ClientId = set.ClientId;
    r.FirstName = set.FirstName;
    r.LastName = set.LastName;
    r.Birthday = BirthdayFromText(set.Birthday);
    return r;
}

// Appends {key, "LastName, FirstName"} of the rows a search found.
BOOL ListPersons(CCSet& set, BOOL found, std::vector<IdTextItem>& list)
{
    if (!found)
        return FALSE;
    do {
        list.push_back({ set.ClientRecID, ClientPersonName(PersonOf(set)) });
    } while (set.MoveNextRecord());
    return !list.empty();
}

} // namespace

// ---- Opening

CFFDbase::CFFDbase()
{
    try {
        dbDVX = std::make_unique<CSqlDatabase>();
    } catch (const std::bad_alloc&) {
        Trace::SetCode(kAllocationFailedCode);
        // Inside a job's step the failure is the job's, told with its cause.
        if (NoMemory::InJob())
            throw;
    }
}

CFFDbase::~CFFDbase()
{
    Trace::QuietText("CFFDbase::~CFFDbase()\n");
    pPrimDataSet.reset();
    Trace::QuietText("delete pPrimDataSet\n");
    pClientSet.reset();
    Trace::QuietText("delete pClientSet\n");
    pProtocolSet.reset();
    Trace::QuietText("delete pProtocolSet\n");
    pSessionSet.reset();
    Trace::QuietText("delete pSessionSet\n");
    pAdjSet.reset();
    Trace::QuietText("delete pAdjSet\n");
    dbDVX.reset();
    Trace::QuietText("delete dbDVX\n");
}

BOOL CFFDbase::FileExists() const
{
    return !strPath.empty() && Files::Size(strPath) > 0;
}

BOOL CFFDbase::Open(IProgress* apart)
{
    if (!dbDVX)
        return FALSE;
    // Never under another instance's compaction or restore.
    std::string why;
    if (!SharePair(&why)) {
        dbDVX->Report(why);
        bOpen = FALSE;
        return bOpen;
    }
    // Whatever throws from here on leaves the facade closed, its lock let go.
    struct ClosedOnThrow {
        CFFDbase& db;
        bool armed = true;
        ~ClosedOnThrow()
        {
            if (armed)
                db.CloseQuietly();
        }
    } closedOnThrow { *this };
    if (FileExists()) {
        if (!dbDVX->IsOpen() && !dbDVX->Open(strPath, false)) {
            dbDVX->Report(CannotOpenText(strPath, *dbDVX));
            bOpen = FALSE;
            LetPairGo();
            closedOnThrow.armed = false;
            return bOpen;
        }
        bOpen = TRUE;
    } else {
        CreateDatabase(apart);
    }
    if (!bOpen) {
        LetPairGo();
        closedOnThrow.armed = false;
        return bOpen;
    }

    // All five or none: an operation finds either every recordset or none.
    std::unique_ptr<CCSet> clients;
    std::unique_ptr<CProtocolSet> protocols;
    std::unique_ptr<CSessionSet> sessions;
    std::unique_ptr<CPrimDataSet> rows;
    std::unique_ptr<CAdjSet> adjust;
    try {
        clients = std::make_unique<CCSet>(dbDVX.get());
        protocols = std::make_unique<CProtocolSet>(dbDVX.get());
        sessions = std::make_unique<CSessionSet>(dbDVX.get());
        rows = std::make_unique<CPrimDataSet>(dbDVX.get());
        adjust = std::make_unique<CAdjSet>(dbDVX.get());
    } catch (const std::bad_alloc&) {
        Trace::SetCode(kAllocationFailedCode);
        if (NoMemory::InJob())
            throw;
        pClientSet.reset();
        pProtocolSet.reset();
        pSessionSet.reset();
        pPrimDataSet.reset();
        pAdjSet.reset();
        closedOnThrow.armed = false;
        return bOpen;
    }
    pClientSet = std::move(clients);
    pProtocolSet = std::move(protocols);
    pSessionSet = std::move(sessions);
    pPrimDataSet = std::move(rows);
    pAdjSet = std::move(adjust);
    closedOnThrow.armed = false;
    Notify({ DbChange::Reopened });
    return bOpen;
}

void CFFDbase::CloseQuietly() noexcept
{
    DropCursors();
    // Closed as Close() closes it, a job's claim notwithstanding.
    bOpen = FALSE;
    if (dbDVX)
        dbDVX->CloseNow();
    LetPairGo();
}

void CFFDbase::OpenAfterJob(std::string& noMemory)
{
    std::string why;
    for (int attempt = 0; attempt < 2 && !IsOpen(); ++attempt) {
        why.clear();
        NoMemory::Run(
            [&] {
                Open();
                return 0;
            },
            0, why);
        if (why.empty())
            return;
    }
    // Told only when it stays closed for that: a second try that opens it leaves the job's
    // outcome as it was.
    if (!IsOpen())
        noMemory = why;
}

std::string CFFDbase::CannotOpenText(const std::string& path, const CSqlDatabase& database)
{
    const std::string& error = database.LastError();
    std::string text = "Cannot open the database " + path + ": " + error + (error.ends_with('.') ? "" : ".");
    if ((database.LastErrorCode() & 0xFF) == SQLITE_NOTADB)
        text += "\nThe file is not a database this program can read; it has been left as it is.";
    return text;
}

std::array<CComSet*, 5> CFFDbase::Recordsets() const noexcept
{
    return { static_cast<CComSet*>(pClientSet.get()), static_cast<CComSet*>(pProtocolSet.get()),
        static_cast<CComSet*>(pSessionSet.get()), static_cast<CComSet*>(pPrimDataSet.get()),
        static_cast<CComSet*>(pAdjSet.get()) };
}

void CFFDbase::DetachCursors()
{
    for (CComSet* set : Recordsets())
        if (set)
            set->DetachCursor();
}

void CFFDbase::DropCursors() noexcept
{
    for (CComSet* set : Recordsets())
        if (set)
            set->DropCursor();
}

BOOL CFFDbase::FileReplaced() const
{
    return bOpen && dbDVX && dbDVX->FileReplaced();
}

void CFFDbase::Close()
{
    for (CComSet* set : Recordsets())
        if (set)
            set->Close();
    if (dbDVX)
        dbDVX->Close();
    bOpen = FALSE;
    LetPairGo();
}

BOOL CFFDbase::SharePair(std::string* why)
{
    if (bWorkingCopy)
        return TRUE;
    // A lock of another path (the facade has been given a new one since) goes first.
    if (pPairLock && !pAlone && pPairLock->MainDatabase() != strPath)
        pPairLock.reset();
    if (!pPairLock)
        pPairLock = std::make_unique<CPairLock>(strPath);
    return pPairLock->Share(why) ? TRUE : FALSE;
}

void CFFDbase::LetPairGo()
{
    if (pPairLock && !pAlone)
        pPairLock->Release();
}

CPairAlone::CPairAlone(CFFDbase& database, const char* job)
    : pDb(&database)
{
    // One job at a time: the one in hand would go on with what this one replaces.
    if (!database.bWorkingCopy && CJobInHand::Any()) {
        strRefusal = CJobInHand::Refusal(database.strPath);
        return;
    }
    Take(job);
}

CPairAlone::CPairAlone(CFFDbase& database, const char* job, WithinJob)
    : pDb(&database)
{
    Take(job);
}

void CPairAlone::Take(const char* job)
{
    CFFDbase& db = *pDb;
    if (db.bWorkingCopy) {
        bAlone = true;
        return;
    }
    if (db.pAlone) {
        strRefusal = CJobInHand::InUseText(db.strPath, db.pAloneFor);
        return;
    }
    if (db.pPairLock && db.pPairLock->MainDatabase() != db.strPath)
        db.pPairLock.reset();
    if (!db.pPairLock)
        db.pPairLock = std::make_unique<CPairLock>(db.strPath);
    bSharedBefore = db.pPairLock->Taken() != CPairLock::Mode::None;
    bOpenBefore = db.bOpen;
    // Nothing after the lock is taken can throw.
    bAlone = db.pPairLock->TakeAlone(&strRefusal);
    if (bAlone) {
        db.pAlone = this;
        db.pAloneFor = job;
    }
}

CPairAlone::CPairAlone(CPairLock& lock)
    : pLock(&lock)
{
    bSharedBefore = lock.Taken() != CPairLock::Mode::None;
    bAlone = lock.TakeAlone(&strRefusal);
}

CPairAlone::~CPairAlone()
{
    if (!bAlone)
        return;
    if (pLock) {
        if (bSharedBefore)
            pLock->BackToShared();
        else
            pLock->Release();
        return;
    }
    CFFDbase& db = *pDb;
    if (db.bWorkingCopy)
        return;
    db.pAlone = nullptr;
    db.pAloneFor = nullptr;
    // Shared again while the facade is open, or as the lock was before a job that found the
    // facade closed; else let go.
    if (db.bOpen || (bSharedBefore && !bOpenBefore))
        db.pPairLock->BackToShared();
    else
        db.pPairLock->Release();
}

BOOL CFFDbase::CreateTable(CSqlDatabase* database, const TableDesc& table)
{
    // An old table of that name goes first; there may be none.
    database->Exec("DROP TABLE IF EXISTS " + Schema::Quote(table.name));
    if (!database->Exec(Schema::CreateTableSql(table)) || !database->Exec(Schema::CreateIndexSql(table))) {
        database->ReportLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CFFDbase::AddMissingIndexes(
    CSqlDatabase& database, const std::vector<const TableDesc*>& tables, std::string& error)
{
    std::vector<const ExtraIndexDesc*> missing;
    {
        // A name another object holds (a user's own table or view of that name) leaves the
        // file without that index, which only speeds the lists up.
        CSqlStatement known = database.Prepare("SELECT 1 FROM sqlite_master WHERE \"type\" IN ('index', 'table', "
                                               "'view') AND \"name\" = ?1 COLLATE NOCASE");
        if (!known) {
            error = database.LastError();
            return FALSE;
        }
        for (const ExtraIndexDesc& index : Schema::kExtraIndexes) {
            if (std::none_of(tables.begin(), tables.end(),
                    [&index](const TableDesc* t) { return std::strcmp(t->name, index.table) == 0; }))
                continue;
            known.Reset();
            known.BindText(1, index.name);
            const CSqlStatement::StepResult step = known.Step();
            if (step == CSqlStatement::Error) {
                error = database.LastError();
                return FALSE;
            }
            if (step == CSqlStatement::Done)
                missing.push_back(&index);
        }
    }
    if (missing.empty())
        return TRUE;
    CSqlSavepoint transaction(database);
    bool made = transaction.Started();
    for (size_t i = 0; made && i < missing.size(); ++i)
        made = database.Exec(Schema::CreateIndexSql(*missing[i]));
    if (!made || !transaction.Commit()) {
        error = database.LastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CFFDbase::CreateDatabase(IProgress* apart)
{
    bOpen = FALSE;
    if (!dbDVX)
        return bOpen;
    if (FileExists()) {
        dbDVX->Report("Cannot create the database " + strPath + ": a file of that name exists.");
        return bOpen;
    }
    std::string refused;
    if (!SharePair(&refused)) {
        dbDVX->Report(refused);
        return bOpen;
    }
    dbDVX->Close();
    const bool hadEmptyFile = Files::Size(strPath) == 0;
    if (!dbDVX->Open(strPath, true)) {
        dbDVX->ReportLastError();
        return bOpen;
    }
    bool ok = false;
    {
        CSqlSavepoint transaction(*dbDVX);
        ok = transaction.Started();
        if (!ok)
            dbDVX->ReportLastError();
        for (const TableDesc& t : Schema::kTables)
            ok = ok && CreateTable(dbDVX.get(), t);
        // A pair of its own from the start, so that no other folder's ECG database is
        // taken for its own.
        if (ok && !PairMark::Set(*dbDVX, PairMark::New())) {
            dbDVX->ReportLastError();
            ok = false;
        }
        if (ok && !transaction.Commit(apart)) {
            dbDVX->ReportLastError();
            ok = false;
        }
        if (!ok)
            transaction.RollBack();
    }
    if (!ok) {
        // Leave nothing behind that the next start would take for a database.
        dbDVX->Close();
        if (!hadEmptyFile)
            unlink(strPath.c_str());
        return bOpen;
    }
    bOpen = TRUE;
    return bOpen;
}

// ---- Compaction

int CFFDbase::Compact(const CDatabaseJob& job, std::string* why, IProgress* progress)
{
    if (why)
        why->clear();
    // Nothing is touched while another instance has the pair open (its commits would go to
    // the file the compacted one replaces), nor while another job is in hand.
    std::string refusal;
    const CPairAlone* alone = job.PairAloneOf(*this, refusal);
    if (!alone) {
        if (why)
            *why = refusal;
        return CompactFailed;
    }
    CNoProgress none;
    IProgress& shown = progress ? *progress : none;
    std::string reason, noMemory;
    PairFiles::Rewritten rewritten = PairFiles::Rewritten::Failed;
    NoMemory::Run(
        [&] {
            Close();
            // A database reached through a link is compacted in its own file's place: the
            // link stays.
            shown.RunApart([&](IProgress& apart) {
                rewritten = PairFiles::Compact(*alone, strPath, PairFiles::kCompactedMain, apart, reason);
            });
            return 0;
        },
        0, noMemory);
    OpenAfterJob(noMemory);
    // The engine's description is told, or that the memory ran out; a copy back that fails
    // is the error alone.
    if (why && !noMemory.empty())
        *why = noMemory;
    else if (why && rewritten == PairFiles::Rewritten::Failed)
        *why = reason;
    if (!noMemory.empty())
        return CompactFailed;
    return rewritten == PairFiles::Rewritten::Cancelled ? CompactCancelled
        : rewritten == PairFiles::Rewritten::Done       ? Compacted
                                                        : CompactFailed;
}

// ---- Clients

BOOL CFFDbase::GetClient(int client, CClientRecord* record)
{
    if (!HasRecordsets())
        return FALSE;
    BOOL found = FALSE;
    const bool guarded = NoMemory::Guarded([&] {
        Trace::Checkpoint(18000);
        found = ReadClient(*pClientSet, client, *record);
        Trace::Checkpoint(180003);
    });
    return guarded ? found : FALSE;
}

BOOL CFFDbase::UpdateClient(int client, const CClientRecord* record, std::string* refusal)
{
    Trace::Checkpoint(18010);
    if (!HasRecordsets())
        return FALSE;
    // A key of 0 would pick any row: an update names its row.
    if (!RowGone::Found(client != 0 && pClientSet->FindByClientRecID(client), pClientSet->QueryFailed(),
            RowGone::kClient, refusal)
        || !pClientSet->EditRecord())
        return FALSE;
    FillClientRow(*pClientSet, *record);
    if (!pClientSet->UpdateRecord())
        return FALSE;
    Notify({ DbChange::Clients });
    return TRUE;
}

int CFFDbase::AddClient(WORD, CClientRecord* record)
{
    Trace::Checkpoint(18020);
    if (!HasRecordsets() || !pClientSet->AddNewRecord())
        return 0;
    FillClientRow(*pClientSet, *record);
    pClientSet->DateCreated = pClientSet->DateUpdated.Get();
    if (!pClientSet->UpdateRecord())
        return 0;
    record->ClientRecID = static_cast<int>(pClientSet->GetLastModifiedKey());
    Notify({ DbChange::Clients });
    return record->ClientRecID;
}

void CFFDbase::GetClientList(std::vector<IdTextItem>& list, bool byAlias)
{
    if (!HasRecordsets())
        return;
    // Only the columns the names are made of: every client is listed, and often.
    CSqlStatement s = dbDVX->Prepare("SELECT \"ClientRecID\", \"ClientId\", \"FirstName\", \"LastName\" FROM "
                                     "\"Client\" ORDER BY \"ClientRecID\"");
    CSqlStatement::StepResult step = s ? s.Step() : CSqlStatement::Error;
    for (; step == CSqlStatement::Row; step = s.Step()) {
        CClientRecord r;
        // A key beyond the program's names none of their clients.
        if (!CComSet::Fits(s, 0, r.ClientRecID))
            continue;
        r.ClientId = s.Text(1);
        r.FirstName = s.Text(2);
        r.LastName = s.Text(3);
        list.push_back({ r.ClientRecID, ClientDisplayName(r, byAlias) });
    }
    if (step == CSqlStatement::Error)
        dbDVX->ReportLastError();
}

BOOL CFFDbase::FindClients(std::vector<IdTextItem>& list, const std::string& firstPart, const std::string& lastPart)
{
    list.clear();
    return HasRecordsets() && ListPersons(*pClientSet, pClientSet->FindByNameParts(firstPart, lastPart), list);
}

BOOL CFFDbase::FindClientsByAlias(std::vector<IdTextItem>& list, const std::string& alias)
{
    list.clear();
    return HasRecordsets() && ListPersons(*pClientSet, pClientSet->FindByAlias(alias), list);
}

BOOL CFFDbase::FindSameClients(std::vector<IdTextItem>& list, const CClientRecord& client,
    const std::function<CClientRecord(const CClientRecord&)>& asCompared)
{
    list.clear();
    if (!HasRecordsets() || !pClientSet->FindByClientRecID(0))
        return FALSE;
    CCSet& set = *pClientSet;
    do {
        const CClientRecord stored = PersonOf(set);
        if (IsSameClient(asCompared ? asCompared(stored) : stored, client))
            list.push_back({ set.ClientRecID, ClientPersonName(stored) });
    } while (set.MoveNextRecord());
    return !list.empty();
}

BOOL CFFDbase::DeleteClient(int client, std::string* refusal)
{
    if (!HasRecordsets())
        return FALSE;
    if (client == 0 || !pClientSet->FindByClientRecID(client)) {
        if (refusal)
            *refusal = LoadString(IDS_CANNOT_DELETE_USER);
        return FALSE;
    }
    if (!DeleteWithDependents(*pClientSet, *Schema::FindTable("Client"), client))
        return FALSE;
    Notify({ DbChange::Clients });
    return TRUE;
}

BOOL CFFDbase::DeleteWithDependents(CComSet& set, const TableDesc& table, int key)
{
    CSqlSavepoint transaction(*dbDVX);
    if (!transaction.Started()) {
        dbDVX->ReportLastError();
        return FALSE;
    }
    // The failure reported is told once the rollback has ended the transaction.
    const auto failed = [&] {
        transaction.RollBack();
        return FALSE;
    };
    // No walk of a recordset stays on the rows that go.
    DetachCursors();
    for (const std::string& sql : Schema::DeleteDependentsSql(table)) {
        CSqlStatement s = dbDVX->Prepare(sql);
        if (s)
            s.BindInt(1, key);
        if (!s || !s.Run()) {
            dbDVX->ReportLastError();
            return failed();
        }
    }
    if (!set.DeleteRecord())
        return failed();
    if (!transaction.Commit()) {
        dbDVX->ReportLastError();
        return failed();
    }
    return TRUE;
}

BOOL CFFDbase::ClientExists(int client)
{
    if (!HasRecordsets() || !pClientSet->FindByClientRecID(client))
        return FALSE;
    pClientSet->DetachCursor();
    return TRUE;
}
