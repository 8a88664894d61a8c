/*
 * Stores, finds, moves and deletes the raw records of trials in table ECG, by two routes. Work on
 * keys alone goes through Statement, which puts in the table's name and binds the values, and then
 * through ForEachRow, RowsChanged or a single Step. Work on samples goes through the base
 * recordset: Query or AddNewRecord first, then the column members, then UpdateRecord, with
 * SetSamples and GetSamples converting between the array and the packed bytes. Statement reports
 * its own failure and hands back an empty statement, so its callers test for that and do not
 * report again.
 */
#include "database/ECGSet.h"

#include "context/Records.h"
#include "platform/Trace.h"

#include <cstring>
#include <unordered_set>

namespace {

// The values are bound by position, so a caller lists client, protocol, session, trial in this
// order. All four are integers: a swapped pair would compile and look for another trial.
constexpr const char* kTrialFilter
    = "\"ClientRecID\" = ? AND \"ProtocolRecID\" = ? AND \"SessionRecID\" = ? AND \"TrialNmb\" = ?";

void PutFloat(uint8_t* p, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

float GetFloat(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift. Left as a promoted int, a top byte of
    // 0x80 or more, as in a negative float, would be shifted into the sign bit.
    const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
        | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

} // namespace

CECGSet::CECGSet(CSqlDatabase* database, const std::string& schema)
    : CComSet(database, "ECG", "ECGID")
{
    SetSchemaName(schema);
}

CECGSet::~CECGSet()
{
    Trace::QuietText("     CECGSet::~CECGSet()\n");
}

void CECGSet::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("ECGID", ECGID);
    fx.Field("ClientRecID", ClientRecID);
    fx.Field("SessionRecID", SessionRecID);
    fx.Field("ProtocolRecID", ProtocolRecID);
    fx.Field("TrialNmb", TrialNmb);
    fx.Field("Date Created", DateCreated);
    fx.Field("Date Updated", DateUpdated);
    fx.Field("ECG", ECG);
}

// ---- Samples

void CECGSet::SetSamples(const EcgSampleArray& samples, BinaryField& column)
{
    Bytes& bytes = column.Edit();
    // The loop writes bytes 0 to 8 of each sample, so this fill is what makes bytes 9 to 11 zero.
    // Three samples take 36 bytes; an empty array leaves an empty column.
    bytes.assign(samples.size() * EcgSample::kSize, 0);
    uint8_t* p = bytes.data();
    for (const EcgSample& s : samples) {
        PutFloat(p, s.value);
        PutFloat(p + 4, s.beat);
        p[8] = s.state;
        p += EcgSample::kSize;
    }
}

void CECGSet::GetSamples(EcgSampleArray& samples, const BinaryField& column)
{
    const Bytes& bytes = column.Get();
    // The whole-number division keeps the loop inside the column: 30 bytes give 2 samples and the
    // last 6 are not read.
    const size_t n = bytes.size() / EcgSample::kSize;
    samples.clear();
    samples.resize(n);
    const uint8_t* p = bytes.data();
    for (size_t i = 0; i < n; ++i, p += EcgSample::kSize) {
        samples[i].value = GetFloat(p);
        samples[i].beat = GetFloat(p + 4);
        samples[i].state = p[8];
    }
}

// ---- Plain statements for keys and counts (they never read the samples)

CSqlStatement CECGSet::Statement(const std::string& sql, std::initializer_list<int64_t> values)
{
    std::string text = sql;
    const std::string table = TableRef();
    // The search goes on behind the name just put in, so a "$T" within the name itself is not
    // replaced again. DeleteReplaced needs more than one replacement, as its subquery names the
    // table too.
    for (size_t at = text.find("$T"); at != std::string::npos; at = text.find("$T", at + table.size()))
        text.replace(at, 2, table);
    CSqlStatement s = GetDatabase()->Prepare(text);
    if (!s) {
        ReportError();
        return s;
    }
    // SQL parameters are numbered from 1, hence the increment before each use.
    int index = 0;
    for (int64_t v : values)
        s.BindInt(++index, v);
    return s;
}

// An empty statement gives no rows. The callback cannot stop the walk, and what it took from rows
// before an error stays with the caller.
template <typename F> void CECGSet::ForEachRow(CSqlStatement& s, F&& row)
{
    if (!s)
        return;
    for (;;) {
        switch (s.Step()) {
        case CSqlStatement::Row:
            row(s);
            break;
        case CSqlStatement::Done:
            return;
        case CSqlStatement::Error:
            ReportError();
            return;
        }
    }
}

// With several rows for one trial the lowest key wins, so a lookup and a later save settle on the
// same row.
int CECGSet::FindTrialECG(int client, int protocol, int session, int trial, bool* failed)
{
    CSqlStatement s = Statement(std::string("SELECT \"ECGID\" FROM $T WHERE ") + kTrialFilter + " ORDER BY \"ECGID\"",
        { client, protocol, session, trial });
    int id = 0;
    bool ok = static_cast<bool>(s);
    if (s) {
        switch (s.Step()) {
        case CSqlStatement::Row:
            // A key too large for an int counts as a failure, not as "no row": SaveTrialECG would
            // otherwise add a second row for the trial.
            if (!Fits(s, 0, "ECGID", s.Text(0), id)) {
                ReportError();
                ok = false;
            }
            break;
        case CSqlStatement::Done:
            break;
        case CSqlStatement::Error:
            ReportError();
            ok = false;
            break;
        }
    }
    if (failed)
        *failed = !ok;
    return id;
}

void CECGSet::GetTrialIds(int client, int protocol, std::vector<EcgTrialRef>& list)
{
    CSqlStatement s = Statement("SELECT \"ECGID\", \"SessionRecID\", \"TrialNmb\" FROM $T "
                                "WHERE \"ClientRecID\" = ? AND \"ProtocolRecID\" = ? ORDER BY \"ECGID\"",
        { client, protocol });
    // A row whose session or trial lies beyond the program's numbers is no trial of theirs.
    ForEachRow(s, [&](const CSqlStatement& r) {
        EcgTrialRef ref;
        if (Fits(r, 0, ref.ECGID) && Fits(r, 1, ref.SessionRecID) && Fits(r, 2, ref.TrialNmb))
            list.push_back(ref);
    });
}

BOOL CECGSet::GetInfo(int id, EcgInfo& info)
{
    CSqlStatement s = Statement("SELECT \"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\", \"TrialNmb\" FROM $T "
                                "WHERE \"ECGID\" = ?",
        { id });
    BOOL found = FALSE;
    bool read = false;
    ForEachRow(s, [&](const CSqlStatement& r) {
        if (read)
            return;
        read = true;
        // The keys are gathered in a local record, so info stays untouched when one of the four
        // does not fit.
        EcgInfo keys;
        const std::string row = std::to_string(id);
        if (Fits(r, 0, "ClientRecID", row, keys.ClientRecID) && Fits(r, 1, "ProtocolRecID", row, keys.ProtocolRecID)
            && Fits(r, 2, "SessionRecID", row, keys.SessionRecID) && Fits(r, 3, "TrialNmb", row, keys.TrialNmb)) {
            info = keys;
            found = TRUE;
        } else {
            ReportError();
        }
    });
    return found;
}

BOOL CECGSet::HasSession(int session)
{
    CSqlStatement s = Statement("SELECT 1 FROM $T WHERE \"SessionRecID\" = ? LIMIT 1", { session });
    BOOL found = FALSE;
    ForEachRow(s, [&](const CSqlStatement&) { found = TRUE; });
    return found;
}

int CECGSet::GetRowCount()
{
    CSqlStatement s = Statement("SELECT count(*) FROM $T", {});
    int count = 0;
    ForEachRow(s, [&](const CSqlStatement& r) {
        if (!Fits(r, 0, count)) {
            GetDatabase()->SetError(0, BeyondText("The table ECG", r.Text(0), "rows"));
            ReportError();
        }
    });
    return count;
}

void CECGSet::GetAllIds(std::vector<int>& ids)
{
    CSqlStatement s = Statement("SELECT \"ECGID\" FROM $T ORDER BY \"ECGID\"", {});
    ForEachRow(s, [&](const CSqlStatement& r) {
        if (int id = 0; Fits(r, 0, id))
            ids.push_back(id);
    });
}

void CECGSet::GetDistinctIds(std::vector<int>& clients, std::vector<int>& protocols, std::vector<int>& sessions)
{
    CSqlStatement s
        = Statement("SELECT \"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\" FROM $T ORDER BY \"ECGID\"", {});
    // One set per selected column, in the order of the lists below. Rows (1, 5, 9) and (1, 6, 9)
    // give clients 1, protocols 5 and 6, sessions 9. The sets start empty, so ids already in a
    // caller's list are not recognised and can be appended again.
    std::unordered_set<int> seen[3];
    std::vector<int>* lists[3] = { &clients, &protocols, &sessions };
    // A value beyond the program's numbers names none of their rows: it is not taken as one.
    ForEachRow(s, [&](const CSqlStatement& r) {
        for (int c = 0; c < 3; ++c) {
            int id = 0;
            if (Fits(r, c, id) && seen[c].insert(id).second)
                lists[c]->push_back(id);
        }
    });
}

// A column name cannot be bound as a value, so it becomes part of the statement's text; the
// callers here pass fixed names. An answer of 0 means either no matching row or a reported
// failure.
int CECGSet::DeleteWhere(const char* column, int id)
{
    CSqlStatement s = Statement(std::string("DELETE FROM $T WHERE \"") + column + "\" = ?", { id });
    if (!s)
        return 0;
    if (!s.Run()) {
        ReportError();
        return 0;
    }
    return GetDatabase()->Changes();
}

int CECGSet::DeleteById(int id)
{
    return DeleteWhere("ECGID", id);
}
int CECGSet::DeleteBySession(int session)
{
    return DeleteWhere("SessionRecID", session);
}
int CECGSet::DeleteByClient(int client)
{
    return DeleteWhere("ClientRecID", client);
}
int CECGSet::DeleteByProtocol(int protocol)
{
    return DeleteWhere("ProtocolRecID", protocol);
}

int CECGSet::DeleteReplaced(const CSessionRecord& old, const CSessionRecord& replacement)
{
    // If the old session has trials 1, 2 and 3 and the replacing one has 1 and 2, the old rows 1
    // and 2 go and 3 stays for MoveToReplacement. The two records must differ in their keys: with
    // the same three, each old row would match itself and be deleted.
    CSqlStatement s = Statement("DELETE FROM $T WHERE \"ClientRecID\" = ? AND \"ProtocolRecID\" = ? AND "
                                "\"SessionRecID\" = ? AND \"TrialNmb\" IN (SELECT \"TrialNmb\" FROM $T WHERE "
                                "\"ClientRecID\" = ? AND \"ProtocolRecID\" = ? AND \"SessionRecID\" = ?)",
        { old.ClientRecID, old.ProtocolRecID, old.SessionRecID, replacement.ClientRecID, replacement.ProtocolRecID,
            replacement.SessionRecID });
    return RowsChanged(s);
}

// The moves name their conflict resolution: a clash with a constraint of the file's own
// fails the move, never deletes the rows it clashes with.
int CECGSet::MoveToReplacement(const CSessionRecord& old, const CSessionRecord& replacement)
{
    // The new keys are bound first because SET precedes WHERE, the reverse of DeleteReplaced. That
    // deletion has to come first, or a trial present in both sessions could end up with two rows
    // under the same keys.
    CSqlStatement s = Statement("UPDATE OR ABORT $T SET \"ClientRecID\" = ?, \"ProtocolRecID\" = ?, \"SessionRecID\" = ? "
                                "WHERE \"ClientRecID\" = ? AND \"ProtocolRecID\" = ? AND \"SessionRecID\" = ?",
        { replacement.ClientRecID, replacement.ProtocolRecID, replacement.SessionRecID, old.ClientRecID,
            old.ProtocolRecID, old.SessionRecID });
    return RowsChanged(s);
}

int CECGSet::MoveSession(int client, int session, int newClient, int newProtocol)
{
    // The protocol is not part of the condition: the session's rows move whatever protocol they
    // carry, and keep their session and trial numbers.
    CSqlStatement s = Statement("UPDATE OR ABORT $T SET \"ClientRecID\" = ?, \"ProtocolRecID\" = ? "
                                "WHERE \"ClientRecID\" = ? AND \"SessionRecID\" = ?",
        { newClient, newProtocol, client, session });
    return RowsChanged(s);
}

int CECGSet::RowsChanged(CSqlStatement& s)
{
    if (!s)
        return -1;
    if (!s.Run()) {
        ReportError();
        return -1;
    }
    // Taken straight after the run, before another write on the connection can replace the count.
    // Here 0 means that no row matched, which callers can tell from the -1 of a failure.
    return GetDatabase()->Changes();
}

// ---- Rows with their samples

int CECGSet::SaveTrialECG(int client, int protocol, int session, int trial, const EcgSampleArray& samples)
{
    bool failed = false;
    const int existing = FindTrialECG(client, protocol, session, trial, &failed);
    // A lookup that failed also yields 0; going on would take the trial for a new one and add a
    // duplicate row.
    if (failed)
        return 0;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    if (existing != 0) {
        if (!Query("\"ECGID\" = ?", { static_cast<int64_t>(existing) }, {}) || !EditRecord())
            return 0;
    } else {
        if (!AddNewRecord())
            return 0;
        // Set for a new row alone, so a rewritten record keeps its first date; a new row gets the
        // same time in both dates.
        DateCreated = now;
    }
    DateUpdated = now;
    ClientRecID = client;
    SessionRecID = session;
    ProtocolRecID = protocol;
    TrialNmb = trial;
    SetSamples(samples, ECG);
    if (!UpdateRecord())
        return 0;
    // Asked for after the update, since a new row's key is not known before it is written.
    return static_cast<int>(GetLastModifiedKey());
}

BOOL CECGSet::GetSamplesById(int id, EcgSampleArray& samples)
{
    // Emptied before the query, so a missing row or a failed read does not leave the caller's
    // earlier samples in place.
    samples.clear();
    if (!Query("\"ECGID\" = ?", { static_cast<int64_t>(id) }, {}))
        return FALSE;
    GetSamples(samples, ECG);
    return TRUE;
}

BOOL CECGSet::UpdateSamplesById(int id, const EcgSampleArray& samples)
{
    // The row has to be loaded before it can be edited. The keys and the creation date stay as
    // loaded; just the samples and the update date are changed.
    if (!Query("\"ECGID\" = ?", { static_cast<int64_t>(id) }, {}) || !EditRecord())
        return FALSE;
    SetSamples(samples, ECG);
    DateUpdated = COleDateTime::GetCurrentTime();
    return UpdateRecord();
}
