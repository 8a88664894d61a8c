/*
 * Builds the default scales from constant tables, lays the settings file over them, and hands each
 * graph its record and Y scale. Settings flow from Saved to Working: ResetWorking copies all
 * records, SetClient then puts the client's database rows over the copy, and ApplyToGraph reads
 * the result. File and database share one record layout through the same write and read functions.
 * Set the file name before Load, and refresh Working after it, since Load changes Saved only.
 * Working records reach the database only through SaveClient, which SetClient also calls for the
 * client being left.
 */
#include "display/GraphAdjust.h"

#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "display/Graph.h"
#include "platform/Files.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Value-axis defaults that several graph types share; the X span and time scale differ within a
// group and so stand in RecordDefaults.
struct GroupDefaults {
    int ySpan, yBase, yRound, autoScale, anchor;
};
enum Group { A, B, C, D, E, F, G, H, I };
// Indexed by Group, so the rows must stay in the order of the enum's letters.
constexpr GroupDefaults kGroups[] = {
    { 80, 40, 5, 0, 1 },       // A
    { 2000, 0, 5, 1, 0 },      // B
    { 4000, -2000, 10, 1, 0 }, // C
    { 40, 65, 1, 1, 0 },       // D
    { 500, 0, 5, 1, 1 },       // E
    { 2000, 0, 5, 1, 1 },      // F
    { 10000, 0, 5, 1, 1 },     // G
    { 100, 0, 5, 1, 1 },       // H
    { 100, 50, 5, 1, 1 },      // I
};

enum TimeScaleId { T1, T2 };

struct RecordDefaults {
    const char* name;
    Group group;
    int xSpan;
    TimeScaleId time;
};
// The position in this table is the graph type, which is also the record's place in the file and
// its number in the database. Inserting or moving a row would give stored settings to the wrong
// graph. Names are not unique: types 9 and 23 share one, so they cannot serve as keys.
constexpr RecordDefaults kRecords[kGraphTypes] = {
    { "HR Trend", A, 300, T1 },
    { "GSR Trend", B, 300, T1 },
    { "PPG Trend", C, 10, T2 },
    { "HR Diagram", A, 120, T2 },
    { "HR Bar", A, 120, T2 },
    { "GSR Bar", B, 120, T2 },
    { "TMP Bar", D, 120, T2 },
    { "HR Review Trend", A, 120, T2 },
    { "GSR Review Trend", B, 120, T2 },
    { "TMP Review Trend", D, 120, T2 },
    { "IBIMean Review Trend", F, 120, T2 },
    { "SDANN Review Trend", E, 120, T2 },
    { "RMS SD Review Trend", E, 120, T2 },
    { "HF Review Trend", F, 120, T2 },
    { "LF Review Trend", F, 120, T2 },
    { "VLF Review Trend", F, 120, T2 },
    { "TP Review Trend", G, 120, T2 },
    { "LF/HF Review Trend", H, 120, T2 },
    { "Norm LF Review Trend", H, 120, T2 },
    { "Norm HF Review Trend", H, 120, T2 },
    { "PSD Review Trend", F, 120, T2 },
    { "HR Review", A, 300, T1 },
    { "GSR Review", B, 300, T1 },
    { "TMP Review Trend", D, 300, T1 },
    { " Progress Trend", I, 120, T1 },
    { " Progress Trend", I, 120, T1 },
    { " Progress Trend", I, 120, T1 },
    { " Progress Trend", I, 120, T1 },
    { "HR Progress Trend", A, 120, T1 },
    { "GSR Progress Trend", B, 120, T1 },
    { "TMP Progress Trend", D, 120, T1 },
    { "IBI Mean Progress Trend", F, 120, T1 },
    { "SDANN Progress Trend", E, 120, T1 },
    { "RMS SD Progress Trend", E, 120, T1 },
    { "HF Progress Trend", F, 120, T1 },
    { "LF Progress Trend", F, 120, T1 },
    { "VLF Progress Trend", F, 120, T1 },
    { "TP Progress Trend", G, 120, T1 },
    { "LF/HF Progress Trend", H, 120, T1 },
    { "Norm LF Progress Trend", H, 120, T1 },
    { "Norm HF Progress Trend", H, 120, T1 },
    { "PSD Progress Trend", F, 120, T1 },
};

using Steps = std::initializer_list<int>;
// An initializer_list only points at its numbers. These lists stand at namespace scope, so the
// numbers live as long as the program and the copies in kScales stay valid.
constexpr Steps kHeartRateSteps = { 20, 40, 60, 80, 100, 120, 140, 160, 180, 200 };
constexpr Steps kWideSteps = { 20, 40, 100, 200, 400, 1000, 2000 };
constexpr Steps kTemperatureSteps = { 4, 8, 12, 16, 20, 40 };
constexpr Steps kVariabilitySteps = { 5, 10, 25, 50, 100, 250, 500 };
constexpr Steps kTotalPowerSteps = { 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000 };
constexpr Steps kRatioSteps = { 1, 2, 5, 10, 20, 50, 100 };
constexpr Steps kSecondsSteps = { 10, 20, 30, 60, 120, 300, 600, 1800, 3600, 7200 };
constexpr Steps kSignalSteps = { 40, 100, 200, 400, 1000, 2000, 4000 };

struct ScaleDefaults {
    int min, max;
    Steps steps;
};
// Indexed by axis kind; the order is also that of the scales in the file.
const ScaleDefaults kScales[kAxisKinds] = {
    { 10, 210, kHeartRateSteps },
    { 0, 2000, kWideSteps },
    { 65, 105, kTemperatureSteps },
    { 0, 2000, kWideSteps },
    { 0, 500, kVariabilitySteps },
    { 0, 500, kVariabilitySteps },
    { 0, 2000, kWideSteps },
    { 0, 2000, kWideSteps },
    { 0, 2000, kWideSteps },
    { 0, 10000, kTotalPowerSteps },
    { 0, 100, kRatioSteps },
    { 0, 100, kRatioSteps },
    { 0, 100, kRatioSteps },
    { 0, 2000, kWideSteps },
    { 1, 7200, kSecondsSteps },
    { -2000, 2000, kSignalSteps },
};

// Goes through SetSteps so that the limit of kAxisSteps entries holds for the built-in scales too.
AxisScale MakeScale(int min, int max, Steps steps)
{
    AxisScale s;
    s.nMin = min;
    s.nMax = max;
    const std::vector<int> v(steps);
    CGraphAdjust::SetSteps(&s, v.data(), static_cast<int>(v.size()));
    return s;
}

AxisScale TimeScale(TimeScaleId id)
{
    if (id == T1)
        return MakeScale(0, 7200, { 60, 120, 300, 600, 1200, 1800, 3600, 7200 });
    return MakeScale(0, 120, { 5, 10, 20, 30, 60, 120 });
}

bool ValidType(int type)
{
    return type >= 0 && type < kGraphTypes;
}

// The entries past nSteps carry nothing; they are stored as 0.
AxisScale Stored(AxisScale s)
{
    // The count must lie within 0 to kAxisSteps, or the fill would leave the array. The scale is
    // passed by value, so the caller's own entries stay.
    const int n = StepCount(s);
    std::fill(s.aSteps + n, s.aSteps + kAxisSteps, 0);
    return s;
}

GraphAdjustRecord Stored(GraphAdjustRecord rec)
{
    rec.TimeScale = Stored(rec.TimeScale);
    return rec;
}

// Gives the database the same bytes that ToBytes puts into the file for this record. AdjustBlock
// must have room for kGraphAdjustRecordSize bytes, as the copy does not check it.
AdjustBlock ToRow(const GraphAdjustRecord& rec)
{
    Bytes bytes(kGraphAdjustRecordSize, 0);
    BlockWriter w(bytes);
    WriteGraphAdjustRecord(w, 0, Stored(rec));
    AdjustBlock row {};
    std::copy(bytes.begin(), bytes.end(), row.begin());
    return row;
}

GraphAdjustRecord FromRow(const AdjustBlock& row)
{
    BlockReader r(row.data(), row.size());
    return ReadGraphAdjustRecord(r, 0);
}

// The session charts' span of 0, which the previous version stored for "the whole
// session", is read as their default span.
GraphAdjustRecord WithSessionSpan(int type, GraphAdjustRecord rec)
{
    // A stored span of 0 for types 21 to 23 becomes 300; other spans and other types pass
    // unchanged.
    if (type >= GraphHrReview && type <= GraphTmpReview && rec.nXSpan == 0)
        rec.nXSpan = kRecords[type].xSpan;
    return rec;
}

// Null until SetReviewGraphSource is called; GetReviewGraphSettings then answers null for every
// type.
ReviewGraphSource g_reviewSource = nullptr;

} // namespace

CGraphAdjust::CGraphAdjust()
{
    SetDefaults();
    // Pages set up before any client is chosen get the saved scales, never zero spans.
    ResetWorking();
}

// Writes the saved block only. The current client's working records are not stored here, so
// SaveClient has to run earlier, while the database is still open.
CGraphAdjust::~CGraphAdjust()
{
    Save();
}

// Joins the tables by type. Type 2, for example, is in group C and gets a Y span of 4000 from base
// -2000, rounding 10, autoscale on, no anchor, an X span of 10 and the 0 to 120 time scale.
void CGraphAdjust::SetDefaults()
{
    for (int k = 0; k < kAxisKinds; ++k)
        Saved.aScales[k] = MakeScale(kScales[k].min, kScales[k].max, kScales[k].steps);
    for (int t = 0; t < kGraphTypes; ++t) {
        const RecordDefaults& d = kRecords[t];
        const GroupDefaults& g = kGroups[d.group];
        GraphAdjustRecord& r = Saved.aRecords[t];
        r.nYSpan = g.ySpan;
        r.nYBase = g.yBase;
        r.nYRound = g.yRound;
        r.bAutoScale = g.autoScale;
        r.bAnchor = g.anchor;
        r.nXSpan = d.xSpan;
        r.nXStart = 0;
        r.nReserved = 10;
        r.TimeScale = TimeScale(d.time);
    }
}

// Scale k starts at k * 92 and record t at 1472 + t * 124, so record 21 starts at 4076 and record
// 41 ends at 6680, the file's size. Unused steps are written as 0, so equal settings give equal
// bytes.
Bytes CGraphAdjust::ToBytes(const GraphAdjustBlock& block)
{
    Bytes data(kAdjFileSize, 0);
    BlockWriter w(data);
    for (int k = 0; k < kAxisKinds; ++k)
        WriteAxisScale(w, static_cast<size_t>(k) * kAxisScaleSize, Stored(block.aScales[k]));
    for (int t = 0; t < kGraphTypes; ++t)
        WriteGraphAdjustRecord(
            w, kAdjRecordsOffset + static_cast<size_t>(t) * kGraphAdjustRecordSize, Stored(block.aRecords[t]));
    return data;
}

void CGraphAdjust::FromBytes(const Bytes& data, GraphAdjustBlock* block)
{
    BlockReader r(data);
    // Only what the data hold whole replaces a scale or a record.
    for (int k = 0; k < kAxisKinds; ++k) {
        const size_t at = static_cast<size_t>(k) * kAxisScaleSize;
        if (at + kAxisScaleSize <= data.size())
            block->aScales[k] = ReadAxisScale(r, at);
    }
    for (int t = 0; t < kGraphTypes; ++t) {
        const size_t at = kAdjRecordsOffset + static_cast<size_t>(t) * kGraphAdjustRecordSize;
        if (at + kGraphAdjustRecordSize <= data.size())
            block->aRecords[t] = ReadGraphAdjustRecord(r, at);
    }
}

// Starts from the defaults, so each early return leaves a complete block. The shortest accepted
// file, 5208 bytes, holds the 16 scales, records 0 to 29 and the first 16 bytes of record 30; the
// bytes after that come from the defaults.
void CGraphAdjust::Load()
{
    SetDefaults();
    // A name without a slash is looked up by Files::Find, while a path with one is used as it
    // stands. Save makes the same distinction but uses Files::Resolve.
    const std::string path = strPath.find('/') == std::string::npos ? Files::Find(strPath) : strPath;
    Bytes data;
    if (strPath.empty() || path.empty() || !Files::Read(path, data, kAdjFileSize, nullptr, Files::Links::Refuse) || data.size() < kAdjMinFileSize)
        return;
    // A short file lies over the defaults: what it holds replaces them byte for byte, the
    // rest stays.
    Bytes whole = ToBytes(Saved);
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), whole.size())), whole.begin());
    FromBytes(whole, &Saved);
    for (int t = 0; t < kGraphTypes; ++t)
        Saved.aRecords[t] = WithSessionSpan(t, Saved.aRecords[t]);
}

BOOL CGraphAdjust::Save()
{
    if (strPath.empty())
        return FALSE;
    const std::string path = strPath.find('/') == std::string::npos ? Files::Resolve(strPath) : strPath;
    std::string why;
    const bool saved = Files::WriteAtomicIfChanged(path, ToBytes(Saved), &why, Files::Access::Shared);
    // Success and failure are both reported, under the bare file name. For a name without a slash
    // rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
    theApp.NoteSettingsSave(strPath.substr(strPath.rfind('/') + 1), saved, why);
    return saved ? TRUE : FALSE;
}

void CGraphAdjust::ResetWorking()
{
    std::copy(std::begin(Saved.aRecords), std::end(Saved.aRecords), std::begin(Working));
}

void CGraphAdjust::GetWorking(int type, GraphAdjustRecord* out) const
{
    if (ValidType(type) && out)
        *out = Working[type];
}

void CGraphAdjust::SetWorking(int type, const GraphAdjustRecord* rec)
{
    if (ValidType(type) && rec)
        Working[type] = *rec;
}

void CGraphAdjust::GetSaved(int type, GraphAdjustRecord* out) const
{
    if (ValidType(type) && out)
        *out = Saved.aRecords[type];
}

void CGraphAdjust::SetSaved(int type, const GraphAdjustRecord* rec)
{
    if (ValidType(type) && rec)
        Saved.aRecords[type] = *rec;
}

void CGraphAdjust::GetAxisScale(int kind, AxisScale* out) const
{
    if (kind >= 0 && kind < kAxisKinds && out)
        *out = Saved.aScales[kind];
}

// Entries past the new count keep their old values, which is why Stored clears them before
// writing. A count of 25 is cut to 20. With null steps the count is still set and the entries stay
// as they were.
void CGraphAdjust::SetSteps(AxisScale* s, const int* steps, int count)
{
    if (!s)
        return;
    const int n = std::clamp(count, 0, kAxisSteps);
    for (int i = 0; i < n && steps; ++i)
        s->aSteps[i] = steps[i];
    s->nSteps = n;
}

void CGraphAdjust::SortSteps(AxisScale* s)
{
    if (!s)
        return;
    const int n = StepCount(*s);
    // Each pass carries the largest remaining step to the end, so the next pass can stop one entry
    // sooner: 60, 20, 40 becomes 20, 40, 60 in the first pass. With fewer than two steps nothing
    // runs.
    for (int pass = 0; pass + 1 < n; ++pass)
        for (int i = 0; i + 1 < n - pass; ++i)
            if (s->aSteps[i] > s->aSteps[i + 1])
                std::swap(s->aSteps[i], s->aSteps[i + 1]);
}

const char* CGraphAdjust::GraphName(int type)
{
    return ValidType(type) ? kRecords[type].name : "";
}

// The order matters: SaveClient writes under nClient, so the old client must be stored before the
// records are reset and before nClient changes. Types without a row, or all types when there is no
// database, keep the saved settings from the reset.
void CGraphAdjust::SetClient(int clientId)
{
    if (clientId == nClient)
        return;
    SaveClient();
    ResetWorking();
    CFFDbase* db = theApp.Database.get();
    for (int t = 0; db && t < kGraphTypes; ++t) {
        // A stored row shorter than a record replaces only the part it holds.
        AdjustBlock row = ToRow(Working[t]);
        if (db->GetAdjust(clientId, t, row))
            Working[t] = WithSessionSpan(t, FromRow(row));
    }
    nClient = clientId;
}

// Does nothing while no client is chosen or no database is open, and also when the client no
// longer exists, so that no rows are added for a deleted client.
void CGraphAdjust::SaveClient()
{
    CFFDbase* db = theApp.Database.get();
    if (nClient < 0 || !db || !db->dbDVX || !db->ClientExists(nClient))
        return;
    // All 42 rows or none: a write that fails rolls the others back.
    CSqlSavepoint transaction(*db->dbDVX);
    if (!transaction.Started()) {
        // The lock was not had within the wait (another program writes): said, as a
        // write's failure is.
        db->dbDVX->ReportLastError();
        return;
    }
    for (int t = 0; t < kGraphTypes; ++t) {
        // The content read into scratch is not used; the read only tells whether the row exists
        // and so whether to update or add.
        AdjustBlock scratch {};
        const AdjustBlock row = ToRow(Working[t]);
        const BOOL ok
            = db->GetAdjust(nClient, t, scratch) ? db->UpdateAdjust(nClient, t, row) : db->AddAdjust(nClient, t, row);
        if (!ok) {
            // The failure is told once the rollback has ended the transaction.
            transaction.RollBack();
            return;
        }
    }
    if (!transaction.Commit())
        transaction.RollBack();
}

// The record comes from the client's working settings but the Y scale from the program-wide block.
// An unknown kind leaves the scale in buf as the caller had it, and without a graph only buf is
// filled.
void CGraphAdjust::ApplyToGraph(int type, int kind, GraphSettings* buf, CGraph* graph) const
{
    if (!ValidType(type) || !buf)
        return;
    GetWorking(type, &buf->Record);
    GetAxisScale(kind, &buf->YScale);
    buf->nGraphType = type;
    buf->nAxisKind = kind;
    // Band powers shown as logarithms scale in small steps.
    if (theApp.IsLnDisplay() && kind >= AxisHf && kind <= AxisTotalPower) {
        // Only the copy in buf changes, never the saved scale. For kind 6 the default steps 20,
        // 40, 100 become 10, 20, 100.
        buf->YScale.aSteps[0] = 10;
        buf->YScale.aSteps[1] = 20;
    }
    if (graph)
        graph->ApplySettings(buf);
}

void SetReviewGraphSource(ReviewGraphSource source)
{
    g_reviewSource = source;
}

CGraph* GetReviewGraphSettings(int type, GraphSettings* out)
{
    if (!g_reviewSource)
        return nullptr;
    // Types 10 to 19 and 21 to 23 pass. For the others the source is not even asked.
    const bool shown = (type >= GraphIbiMeanReviewTrend && type <= GraphNormHfReviewTrend)
        || (type >= GraphHrReview && type <= GraphTmpReview);
    if (!shown)
        return nullptr;
    CGraph* graph = g_reviewSource(type);
    if (graph)
        graph->GetSettings(out);
    return graph;
}
