#include "exchange/ExportMDB.h"

#include "database/CheckMDB.h"
#include "database/DatabaseJob.h"
#include "database/MessageSink.h"
#include "database/NoMemory.h"
#include "database/PairMark.h"
#include "database/RowGone.h"
#include "database/Schema.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/AsciiImport.h"
#include "exchange/ExportFile.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace {

constexpr const char* kTables[] = { "Client", "Protocol", "Session", "Primary Data" };

} // namespace

CExportMDB::CExportMDB(CFFDbase& current, CECGDatabase* currentEcg, const std::string& path)
    : strPath(path)
    , dbCurrent(current)
    , pCurrentEcg(currentEcg)
{
    Answers.Reset();
}

CExportMDB::~CExportMDB()
{
    Database.Close();
}

std::string CExportMDB::EcgPathFor(const std::string& mainPath)
{
    const std::string name = Files::FileNameOf(mainPath);
    const size_t at = name.find(".mdb");
    if (at == std::string::npos)
        return mainPath;
    return mainPath.substr(0, mainPath.size() - name.size()) + name.substr(0, at) + "ecg.mdb";
}

BOOL CExportMDB::OpenTarget(BOOL create)
{
    ClearError();
    std::string noMemory;
    const BOOL opened = NoMemory::Run([&] { return OpenTargetPair(create); }, FALSE, noMemory);
    if (!noMemory.empty()) {
        Database.Close();
        return RaiseError(noMemory);
    }
    return opened;
}

BOOL CExportMDB::OpenTargetPair(BOOL create)
{
    Database.Close();
    Database.SetPath(strPath);
    std::string reason;
    if (strPath.empty()) {
        reason = "No database file was named.";
    } else if (!create && !Database.FileExists()) {
        reason = Files::Size(strPath) == 0 ? strPath + " is empty." : strPath + " does not exist.";
    } else if (Database.dbDVX) {
        CMessageSink<CSqlDatabase> sink(Database.dbDVX.get());
        // A new database's commit waits for the disk apart when the transfer reports.
        Database.Open(pProgress);
        reason = sink.Text();
        // The tables a transfer reads and writes, by their columns and keys: one of another
        // layout would take the writes other than as they are meant, and keys beyond the
        // program's would be cut to name other rows.
        for (const char* table : kTables) {
            if (!Database.IsOpen())
                break;
            std::string layout;
            if (!Database.dbDVX->HasTable(table))
                reason = strPath + " is not a database of this program: it holds no table " + table + ".";
            else if (layout = CCheckMDB::LayoutMismatch(*Database.dbDVX, *Schema::FindTable(table)); !layout.empty())
                reason = strPath + " is not a database of this program's layout: its table " + table + " " + layout
                    + ".";
            else if (layout = CCheckMDB::KeysBeyondRange(*Database.dbDVX, *Schema::FindTable(table)); !layout.empty())
                reason = strPath + " cannot be used by this program: its table " + table + " " + layout + ".";
            else
                continue;
            Database.Close();
        }
    }
    if (!Database.IsOpen())
        return RaiseError(reason.empty() ? strPath + " cannot be opened." : reason);
    EcgDatabase.CloseDb();
    EcgDatabase.SetPath(EcgPathFor(strPath));
    EcgDatabase.SetReadOnly(!create);
    // Only the raw records of that database's pair: an ECG file made there takes its mark,
    // and one of another pair is neither read nor written.
    EcgDatabase.SetPairMark(PairMark::Of(*Database.dbDVX));
    return TRUE;
}

std::string CExportMDB::OpenFailureText() const
{
    return std::string(LoadString(IDS_CANNOT_OPEN_DATABASE)) + "\n\n" + Error();
}

BOOL CExportMDB::Export(const CDatabaseJob& job, int client, int protocol, const std::vector<int32_t>& sessions)
{
    return CopyAllOrNoMemory(job, Current(), Other(), client, protocol, sessions);
}

BOOL CExportMDB::Import(const CDatabaseJob& job, int client, int protocol, const std::vector<int32_t>& sessions)
{
    return CopyAllOrNoMemory(job, Other(), Current(), client, protocol, sessions);
}

BOOL CExportMDB::CopyAllOrNoMemory(
    const CDatabaseJob& job, Pair from, Pair to, int client, int protocol, const std::vector<int32_t>& sessions)
{
    // Memory that runs out outside a session (the client's or protocol's read) fails the
    // copy as any failure does.
    std::string noMemory;
    const BOOL copied
        = NoMemory::Run([&] { return CopyAll(job, from, to, client, protocol, sessions); }, FALSE, noMemory);
    if (!noMemory.empty())
        return RaiseError(noMemory);
    return copied;
}

BOOL CExportMDB::CopySessionTo(int client, int protocol, int session)
{
    ClearError();
    return CopySession(Current(), Other(), client, protocol, session);
}

BOOL CExportMDB::CopySessionFrom(int client, int protocol, int session)
{
    ClearError();
    return CopySession(Other(), Current(), client, protocol, session);
}

BOOL CExportMDB::CopyAll(
    const CDatabaseJob& job, Pair from, Pair to, int client, int protocol, const std::vector<int32_t>& sessions)
{
    ClearError();
    nCopied = 0;
    nDuplicates = 0;
    notCopied.clear();
    notStored.clear();
    bCancelled = false;
    if (std::string refusal; !job.Covers(dbCurrent, refusal))
        return RaiseError(refusal);
    if (!from.db.IsOpen() || !to.db.IsOpen())
        return RaiseError("The database is not open.");
    if (!from.db.GetClient(client, &Client))
        return RaiseError("The client " + std::to_string(client) + " cannot be read.");
    if (!from.db.GetProtocol(protocol, &Protocol))
        return RaiseError("The protocol " + std::to_string(protocol) + " cannot be read.");
    if (pProgress)
        pProgress->SetRange(static_cast<int>(sessions.size()));
    for (const int32_t id : sessions) {
        if (pProgress && pProgress->Cancelled()) {
            bCancelled = true;
            return RaiseError(kCancelledText);
        }
        if (pProgress)
            pProgress->Step();
        // Each session with its own answers: one that has none gets none.
        bool read = false;
        std::string noMemory;
        const BOOL copied = NoMemory::Run(
            [&] {
                Answers.Reset();
                // Gone since it was listed (another instance removed or moved it): named
                // with those not copied; one whose read failed says why instead.
                {
                    CMessageSink<CSqlDatabase> sink(from.db.dbDVX.get());
                    if (!from.db.GetSession(client, protocol, id, &Session, &Answers))
                        return sink.Text().empty()
                            ? RaiseError(RowGone::kSession, FALSE)
                            : RaiseError("The session " + std::to_string(id) + " could not be read: " + sink.Text());
                }
                read = true;
                from.db.LoadExportTrials(client, Session.SessionRecID, Trials, RowState);
                return CopySession(from, to, client, protocol, Session.SessionRecID);
            },
            FALSE, noMemory);
        if (!noMemory.empty()) {
            // What it held goes; the next session may still fit.
            std::vector<CTrialData>().swap(Trials);
            RaiseError((read ? "The session of " + Session.DateCreated.FormatLocale() : "The session " + std::to_string(id))
                + " could not be copied: " + noMemory);
        }
        // One that cannot be read or stored is left out whole; the others still go.
        if (!copied) {
            notStored.push_back(id);
            if (read)
                notCopied.push_back(Session.DateCreated);
        }
    }
    return notStored.empty();
}

BOOL CExportMDB::CopySession(Pair from, Pair to, int client, int protocol, int session)
{
    const std::string which = "The session of " + Session.DateCreated.FormatLocale();
    if (!from.db.IsOpen() || !to.db.IsOpen())
        return RaiseError(which + " could not be copied: the database is not open.");
    // The receiving database's client (IsSameClient: by alias) and protocol by name; a
    // failed lookup must not pass for a missing one.
    std::vector<IdTextItem> clients;
    CProtocolRecord targetProtocol;
    BOOL protocolFound = FALSE;
    std::vector<CSessionRecord> there;
    {
        CMessageSink<CSqlDatabase> sink(to.db.dbDVX.get());
        to.db.FindSameClients(clients, Client);
        protocolFound = to.db.FindProtocolByName(Protocol.Name, &targetProtocol);
        if (!clients.empty() && protocolFound)
            to.db.GetSessionList(clients.front().id, targetProtocol.ProtocolRecID, there);
        if (!sink.Text().empty())
            return RaiseError(which + " could not be copied: " + sink.Text());
    }
    for (const CSessionRecord& s : there) {
        if (s.DateCreated == Session.DateCreated) {
            ++nDuplicates;
            if (onDuplicate)
                onDuplicate();
            return TRUE;
        }
    }

    // The source's raw records of the session; a file that is not there has none, one
    // that cannot be read fails the copy rather than leave them behind.
    std::vector<EcgTrialRef> raw;
    CECGDatabase* source = from.ecg && from.ecg->Exists() ? from.ecg : nullptr;
    CMessageSink<CECGDatabase> sourceMessages(source);
    if (source)
        source->GetSessionECGs(client, protocol, session, raw);
    if (!sourceMessages.Text().empty())
        return RaiseError(which + " could not be copied: " + sourceMessages.Text());
    if (!raw.empty() && !to.ecg)
        return RaiseError(which + " could not be copied: its raw records have nowhere to go.");

    // Client, protocol, session row, trial rows and raw records in one transaction (an ECG
    // file made for them waits for the disk apart, as the commit does).
    CSessionSaveTransaction transaction(to.db, raw.empty() ? nullptr : to.ecg, pProgress);
    BOOL ok = transaction.Started();
    int targetClient = clients.empty() ? 0 : clients.front().id;
    if (ok && clients.empty()) {
        CClientRecord added = Client;
        targetClient = to.db.AddClient(0, &added);
        ok = targetClient != 0;
    }
    if (ok && !protocolFound) {
        targetProtocol = Protocol;
        ok = to.db.AddProtocol(&targetProtocol);
    }
    CSessionRecord added;
    ok = ok
        && to.db.AddSession(targetClient, targetProtocol.ProtocolRecID, &added, Session.DateCreated, FALSE, &Answers);
    for (CTrialData& trial : Trials) {
        ok = ok
            && to.db.AddPrimaryData(
                targetClient, added.SessionRecID, targetProtocol.ProtocolRecID, &trial, FALSE, RowState);
    }
    EcgSampleArray samples;
    for (const EcgTrialRef& ref : raw) {
        if (!ok)
            break;
        source->GetECG(ref.ECGID, samples);
        ok = sourceMessages.Text().empty()
            && to.ecg->SaveECG(targetClient, added.SessionRecID, targetProtocol.ProtocolRecID, ref.TrialNmb, samples)
                != 0;
    }
    // The commit's wait for the disk runs apart, the window's event loop going on.
    ok = ok && transaction.Commit(pProgress);
    if (!ok) {
        const std::string& why = !sourceMessages.Text().empty() ? sourceMessages.Text() : transaction.Error();
        return RaiseError(which + " could not be copied" + (why.empty() ? std::string(".") : ": " + why));
    }
    ++nCopied;
    return TRUE;
}

namespace {

// The sessions of one transaction are stored for at least this long, and at least as long
// as the last commit took, so that waiting for the disk takes about half the time at most.
constexpr auto kShortestTransaction = std::chrono::milliseconds(100);
constexpr auto kLongestTransaction = std::chrono::milliseconds(1000);
// And they write no more raw records than this, which the engine's cache holds until the
// commit (kSaveCacheKiB of SessionSave).
constexpr size_t kMostRawBytes = size_t { 32 } << 20;

// The session row, the trial rows and the raw records of one session of the file (read
// again from its companion through `raw`, when it has any), inside the open transaction;
// FALSE at a failure or a Cancel, `why` then saying why the raw records could not be read
// (empty: the engine's failure, kept by the transaction, or the Cancel).
BOOL StoreSessionRows(CFFDbase& database, CECGDatabase* ecg, CExportEcgRecords* raw, const ExportSessionEntry& entry,
    int client, int protocol, const TrialRowState& rows, CSessionRecord* added, IProgress& progress, std::string& why)
{
    // An export file carries no questionnaire answers.
    BOOL stored = AddImportSession(database, client, protocol, added, entry.Record.DateCreated);
    for (const CTrialData& t : entry.Trials) {
        CTrialData trial = t;
        stored = stored && !progress.Cancelled()
            && database.AddPrimaryData(client, added->SessionRecID, protocol, &trial, FALSE, rows);
    }
    if (stored && raw) {
        // One raw record at a time, as it comes.
        stored = raw->ReadSession(
            entry.Record.SessionRecID,
            [&](int32_t trial, const EcgSampleArray& samples) {
                return !progress.Cancelled() && ecg->SaveECG(client, added->SessionRecID, protocol, trial, samples) != 0;
            },
            &progress);
        if (!stored && !raw->EndedAtCancel())
            why = raw->Error();
    }
    return stored;
}


// What the read found of the raw records of the file's session at `position`; none
// without them.
const ExportEcgOfSession* RawOf(const CExportFile& file, size_t position)
{
    const ExportEcgOfSession* of = file.EcgOfSession(file.Sessions.at(position).Record.SessionRecID);
    return of && of->nRecords > 0 ? of : nullptr;
}

// The order in which the sessions at `positions` are stored (indexes of `positions`): that
// of their raw records in the companion, so that it is read once from its start to its end
// whatever order it holds them in; a session without raw records keeps its place after
// the one chosen before it, so that a companion in the file's order keeps the order
// chosen. Sessions of one start keep among themselves the order they were chosen in (the
// first stored is the one kept, the others are then duplicates of it).
std::vector<size_t> CompanionOrder(const CExportFile& file, const std::vector<size_t>& positions)
{
    const size_t n = positions.size();
    std::vector<uint64_t> at(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const ExportEcgOfSession* raw = RawOf(file, positions[i]);
        at[i] = raw ? raw->nFirst : i > 0 ? at[i - 1] : 0;
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return at[a] < at[b]; });
    // The places the sessions of each start take, handed out again in the order chosen.
    struct Start {
        double day;
        int status;
        bool operator==(const Start&) const = default;
    };
    struct StartHash {
        size_t operator()(const Start& s) const { return std::hash<double>()(s.day) ^ static_cast<size_t>(s.status); }
    };
    std::unordered_map<Start, std::vector<size_t>, StartHash> places;
    for (size_t j = 0; j < n; ++j) {
        const COleDateTime& start = file.Sessions.at(positions[order[j]]).Record.DateCreated;
        // Equal as COleDateTime compares them (0 and -0 alike; NaN is equal to nothing, so
        // that grouping NaNs only keeps them in the order chosen).
        places[{ start.m_dt == 0.0 ? 0.0 : start.m_dt, static_cast<int>(start.GetStatus()) }].push_back(j);
    }
    for (auto& [start, taken] : places) {
        if (taken.size() < 2)
            continue;
        std::vector<size_t> chosen;
        for (const size_t j : taken)
            chosen.push_back(order[j]);
        std::sort(chosen.begin(), chosen.end());
        for (size_t k = 0; k < taken.size(); ++k)
            order[taken[k]] = chosen[k];
    }
    return order;
}

// StoreFileSessions, the sessions taken in `order` (CompanionOrder), `settled` those of
// them dealt with up to the last commit.
BOOL StoreSessionsInTurn(CFFDbase& database, CECGDatabase* ecg, const CExportFile& file,
    const std::vector<size_t>& positions, const std::vector<size_t>& order, int client, int protocol,
    const TrialRowState& rows, std::vector<CSessionRecord>& there, IProgress& progress,
    const std::function<void()>& duplicate, FileSessionsStored& outcome, size_t& settled)
{
    using Clock = std::chrono::steady_clock;
    // What the read found of each session's raw records; they are read again from the
    // companion as the session is stored.
    const auto rawOf = [&](size_t position) { return RawOf(file, position); };
    bool rawAhead = false;
    for (const size_t position : positions)
        rawAhead = rawAhead || rawOf(position) != nullptr;
    std::optional<CExportEcgRecords> records;
    if (rawAhead)
        records.emplace(file);
    // The temporary they may be gathered in goes as the Add ends (with its object, when
    // something is thrown).
    const auto ended = [&](BOOL result) {
        if (records)
            records->Release(&progress);
        return result;
    };

    std::unique_ptr<CSessionSaveTransaction> open;
    Clock::time_point opened;
    Clock::duration lastCommit {};
    size_t firstOpen = 0;              // the first session of the open transaction
    size_t rawBytes = 0;               // the raw records it wrote
    size_t thereBefore = there.size(); // `there` before it
    // The sessions before it go one to a transaction: those of a transaction whose commit
    // failed, taken again.
    size_t aloneUntil = 0;
    // By the index in `positions`.
    std::vector<bool> leftOut(positions.size(), false);
    const auto leave = [&](size_t i, const std::string& why) {
        if (leftOut[i])
            return;
        leftOut[i] = true;
        outcome.failed.push_back(i);
        if (outcome.reason.empty())
            outcome.reason = why.empty() ? std::string("The session could not be stored.") : why;
    };
    // The open transaction committed (there is none: nothing to do), the first `dealt`
    // sessions then told as dealt with. False: nothing of it was kept (`there` as before
    // it), `why` says why.
    const auto commit = [&](size_t dealt, std::string& why) {
        if (open) {
            const Clock::time_point started = Clock::now();
            const BOOL committed = open->Commit(&progress);
            why = open->Error();
            open.reset();
            lastCommit = Clock::now() - started;
            if (!committed) {
                there.resize(thereBefore);
                return false;
            }
            outcome.stored += static_cast<int>(there.size() - thereBefore);
            thereBefore = there.size();
        }
        settled = std::max(settled, dealt);
        progress.SetPos(static_cast<int>(dealt));
        return true;
    };
    // The same for the sessions before `end`; where to go on: `end`, or, when the commit
    // of several sessions failed, the first of them, which are now taken again one by one
    // (a session alone whose commit failed is left out).
    const auto settle = [&](size_t end) {
        std::string why;
        const size_t first = firstOpen;
        const bool alone = open && first < aloneUntil;
        if (commit(end, why))
            return end;
        if (alone) {
            leave(order[first], why);
            progress.SetPos(static_cast<int>(end));
            return end;
        }
        aloneUntil = end;
        return first;
    };

    progress.SetRange(static_cast<int>(positions.size()));
    // Raw records of sessions that lie among each other's in the companion are gathered
    // from it before the first session is stored: it is read once, whatever its order.
    if (records) {
        std::vector<int32_t> ids;
        for (const size_t at : order)
            if (rawOf(positions[at]))
                ids.push_back(file.Sessions.at(positions[at]).Record.SessionRecID);
        if (!records->Gather(ids, &progress)) {
            outcome.cancelled = true;
            std::string why;
            commit(0, why);
            return ended(FALSE);
        }
    }
    for (size_t i = 0; i < positions.size() || open;) {
        if (i == positions.size()) {
            i = settle(i);
            continue;
        }
        if (progress.Cancelled()) {
            outcome.cancelled = true;
            std::string why;
            commit(i, why);
            return ended(FALSE);
        }
        const size_t at = order[i];
        // Left out on its own already, before its transaction was taken again.
        if (leftOut[at]) {
            ++i;
            continue;
        }
        const ExportSessionEntry& entry = file.Sessions.at(positions[at]);
        const bool isThere = std::any_of(there.begin(), there.end(),
            [&](const CSessionRecord& s) { return s.DateCreated == entry.Record.DateCreated; });
        if (isThere) {
            // Nothing waits on the user while a transaction holds the files.
            if (const size_t next = settle(i); next != i) {
                i = next;
                continue;
            }
            ++outcome.duplicates;
            if (duplicate)
                duplicate();
            progress.SetPos(static_cast<int>(++i));
            continue;
        }
        const ExportEcgOfSession* raw = rawOf(positions[at]);
        if (raw && (!ecg || (open && !open->CoversEcg()))) {
            if (const size_t next = settle(i); next != i) {
                i = next;
                continue;
            }
            if (!ecg) {
                leave(at, "Its raw records have nowhere to go.");
                progress.SetPos(static_cast<int>(++i));
                continue;
            }
        }
        if (!open) {
            open = std::make_unique<CSessionSaveTransaction>(database, rawAhead ? ecg : nullptr);
            if (!open->Started()) {
                leave(at, open->Error());
                open.reset();
                progress.SetPos(static_cast<int>(++i));
                continue;
            }
            opened = Clock::now();
            firstOpen = i;
            rawBytes = 0;
        }
        CSessionRecord added;
        BOOL stored = FALSE;
        std::string why;
        {
            CSessionSavePart part(*open);
            std::string unread;
            // Memory that runs out while the session is stored leaves it out, whole.
            stored = NoMemory::Run(
                [&] {
                    return part.Started()
                            && StoreSessionRows(database, ecg, raw ? &*records : nullptr, entry, client, protocol, rows,
                                &added, progress, unread)
                            && part.Keep()
                        ? TRUE
                        : FALSE;
                },
                FALSE, unread);
            if (!stored)
                part.Drop();
            why = unread.empty() ? part.Error() : unread;
        }
        if (!stored && why.empty() && progress.Cancelled()) {
            // The session in hand goes; those before it stay.
            outcome.cancelled = true;
            commit(i, why);
            return ended(FALSE);
        }
        if (!stored) {
            // Left out; those before it go in now (the engine may have ended their
            // transaction with it: then they are taken again).
            leave(at, why);
            i = settle(i + 1);
            continue;
        }
        there.push_back(added);
        if (raw)
            rawBytes += raw->nSamples * EcgSample::kSize;
        const auto budget = std::clamp<Clock::duration>(lastCommit, kShortestTransaction, kLongestTransaction);
        if (i < aloneUntil || Clock::now() - opened >= budget || rawBytes >= kMostRawBytes)
            i = settle(i + 1);
        else
            ++i;
    }
    std::sort(outcome.failed.begin(), outcome.failed.end());
    return ended(outcome.failed.empty() ? TRUE : FALSE);
}

} // namespace

BOOL StoreFileSessions(const CDatabaseJob& job, CECGDatabase* ecg, const CExportFile& file,
    const std::vector<size_t>& positions, int client, int protocol, const TrialRowState& rows,
    std::vector<CSessionRecord>& there, IProgress& progress, const std::function<void()>& duplicate,
    FileSessionsStored& outcome)
{
    outcome = {};
    if (!job) {
        for (size_t i = 0; i < positions.size(); ++i)
            outcome.failed.push_back(i);
        outcome.reason = job.Refusal();
        return FALSE;
    }
    size_t settled = 0;
    std::vector<size_t> order;
    std::string noMemory;
    const BOOL stored = NoMemory::Run(
        [&] {
            order = CompanionOrder(file, positions);
            return StoreSessionsInTurn(job.Database(), ecg, file, positions, order, client, protocol, rows, there,
                progress, duplicate, outcome, settled);
        },
        FALSE, noMemory);
    if (!noMemory.empty()) {
        // The transaction in hand is rolled back: from there on nothing was stored (with no
        // order made, nothing was).
        const bool ordered = order.size() == positions.size();
        for (size_t j = settled; j < positions.size(); ++j)
            if (const size_t i = ordered ? order[j] : j;
                std::find(outcome.failed.begin(), outcome.failed.end(), i) == outcome.failed.end())
                outcome.failed.push_back(i);
        std::sort(outcome.failed.begin(), outcome.failed.end());
        if (outcome.reason.empty())
            outcome.reason = noMemory;
    }
    return stored;
}
