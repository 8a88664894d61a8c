#include "display/ECGCheck.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/BeatDetector.h"
#include "analysis/ArtifactDetector.h"
#include "analysis/SessionData.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"
#include "database/RowGone.h"
#include "database/SessionSave.h"
#include "platform/Prompt.h"
#include "platform/Trace.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// A trial index beyond this is no trial of any protocol (a damaged row, say).
constexpr int kMaxTrialIndex = 65535;
constexpr size_t kSampleGrowth = 50000;
constexpr size_t kBeatGrowth = 200;
constexpr size_t kSignalGrowth = 500;
constexpr int kDefaultStepSeconds = 5;
constexpr const char* kEditNotSavedText = "The edited data could not be saved.";

int SampleRate()
{
    return theApp.AcqWnd ? std::max(1, theApp.AcqWnd->GetSampleRate()) : 1;
}

// A record whose samples per second of its trial stray this far from the device's rate
// was not sampled at that rate.
constexpr double kRateTolerance = 0.1;

// What the Primary Data row of a trial holds for the screen: the recorded seconds (0 when
// unknown: no row, or a row of the older format, which keeps no duration) and the
// interval series as the analysis reads it (ms; an artifact's negative).
struct StoredTrial {
    double seconds = 0.0;
    CCheckedArray<float> intervals;
};

StoredTrial ReadStoredTrial(const EcgInfo& key)
{
    StoredTrial stored;
    CFFDbase* db = theApp.Database.get();
    if (!db || !db->IsOpen() || !db->pPrimDataSet)
        return stored;
    CPrimDataSet& set = *db->pPrimDataSet;
    if (set.HasTrialRow(key.ClientRecID, key.ProtocolRecID, key.SessionRecID, key.TrialNmb)) {
        if (set.IsNewFormat())
            stored.seconds = std::fabs(static_cast<double>(set.Time.Get()));
        CCheckedArray<float> gsr, tmp, results;
        set.GetChannels(stored.intervals, gsr, tmp, results);
        CPrimDataSet::NormalizeIntervals(stored.intervals, nullptr);
    }
    set.Close();
    if (!std::isfinite(stored.seconds))
        stored.seconds = 0.0;
    return stored;
}

// The beats' intervals are the series (magnitudes in ms, as the analysis reads both),
// each within a millisecond; never for no beats.
bool SameIntervals(const std::vector<BeatRecord>& beats, const CCheckedArray<float>& stored)
{
    if (beats.empty() || static_cast<int>(beats.size()) != stored.GetSize())
        return false;
    CCheckedArray<float> mine;
    mine.SetSize(0, static_cast<int>(beats.size()));
    for (const BeatRecord& b : beats)
        mine.Add(b.value);
    CPrimDataSet::NormalizeIntervals(mine, nullptr);
    for (int i = 0; i < mine.GetSize(); ++i)
        if (!(std::fabs(std::fabs(mine[i]) - std::fabs(stored[i])) <= 1.0f))
            return false;
    return true;
}

} // namespace

CECGCheck::CECGCheck()
{
    SetSignalRange();
}

CECGCheck::~CECGCheck()
{
    Trace::Text("~CECGCheck\n");
    records.clear();
    Trace::Text("End ~CECGCheck\n");
    nRecordKey = 0;
}

EcgRecord* CECGCheck::GetRecord(int index) const
{
    if (index < 0 || index >= static_cast<int>(records.size()))
        return nullptr;
    return records[static_cast<size_t>(index)].get();
}

EcgRecord* CECGCheck::MakeRecord(int index)
{
    if (index < 0 || index > kMaxTrialIndex)
        return nullptr;
    while (static_cast<int>(records.size()) <= index) {
        auto r = std::make_unique<EcgRecord>();
        r->nTrial = static_cast<int>(records.size());
        r->source = DeviceSource();
        records.push_back(std::move(r));
    }
    return records[static_cast<size_t>(index)].get();
}

void CECGCheck::SetSignalRange()
{
    const DeviceTypeRow& row = DeviceTypes::Chosen();
    fSignalMin = row.editMin;
    fSignalMax = row.editMax;
}

void CECGCheck::SetTitle(const std::string& caption)
{
    strCaption = caption;
    nStepSeconds = kDefaultStepSeconds;
}

// ---- Set-up and loading

void CECGCheck::Setup(BOOL bLive)
{
    bModified = FALSE;
    SetSignalRange();
    fRecordRate = 0.0;
    if (bLive) {
        nCurRecord = theApp.curProtocol.nCurTrial;
        // A restart of the running trial keeps aside what the trial had before it started.
        const bool restart = nLiveTrial == nCurRecord;
        nLiveTrial = nCurRecord;
        EcgSampleArray previous;
        BeatSource previousSource;
        if (EcgRecord* r = MakeRecord(nCurRecord)) {
            previous.swap(r->samples);
            previousSource = r->source;
            r->samples.reserve(kSampleGrowth);
            r->source = DeviceSource();
        }
        if (!restart) {
            heldSamples.swap(previous);
            heldSource = previousSource;
        }
        signal.clear();
        signal.reserve(kSignalGrowth);
    } else {
        if (nCurRecord == 0)
            ClearRecords();
        // The trial's stored row, read once for the record's source and rate.
        StoredTrial stored;
        if (EcgRecord* r = MakeRecord(nCurRecord)) {
            dbEcg.GetECG(nRecordKey, r->samples);
            if (!r->samples.empty())
                stored = ReadStoredTrial(trialKey);
            r->source = SourceOfStoredRecord(*r, stored.intervals);
        }
        SetRecordRate(stored.seconds);
        const EcgRecord* r = GetRecord(nCurRecord);
        const int64_t n = r ? static_cast<int64_t>(r->samples.size()) : 0;
        nScrollRange = static_cast<int>(
            std::min(std::floor(static_cast<double>(n) / StepSamples()) + 1, static_cast<double>(INT_MAX)));
        RebuildBeats(nCurRecord);
        SetRateRange();
    }
    strTitle = "ECG";
    ResetView(TRUE);
}

void CECGCheck::SetRecordRate(double seconds)
{
    fRecordRate = 0.0;
    const EcgRecord* r = GetRecord(nCurRecord);
    if (!r)
        return;
    // The beat detector measures the signal in the rate it was recorded at.
    if (r->source.bFromSignal) {
        fRecordRate = r->source.nRate;
        return;
    }
    if (r->samples.empty() || !(seconds >= 1.0))
        return;
    const double nominal = SampleRate();
    const double rate = static_cast<double>(r->samples.size()) / seconds;
    if (std::fabs(rate - nominal) > kRateTolerance * nominal)
        fRecordRate = rate;
}

double CECGCheck::GetRecordRate() const
{
    return fRecordRate > 0.0 ? fRecordRate : static_cast<double>(SampleRate());
}

void CECGCheck::SetRateRange()
{
    // The scale starts at a multiple of 5 and spans four equal steps that are multiples of 5.
    double hi = 30.0, lo = 130.0;
    for (const BeatRecord& b : beats) {
        if (!std::isfinite(b.value))
            continue;
        const double v = std::clamp(static_cast<double>(b.value), -1e6, 1e6);
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    const int step = (static_cast<int>(std::trunc((hi - lo) / 4.0)) / 5 + 1) * 5;
    const int min = static_cast<int>(std::trunc(lo)) / 5 * 5;
    const int top = min + 4 * step;
    fRateMin = static_cast<float>(min);
    fRateMax = top > hi ? static_cast<float>(top) : static_cast<float>(min + 4 * (step + 5));
}

void CECGCheck::LoadSession(int client, int protocol, int session)
{
    // Another session's records must never be saved into this one.
    ClearRecords();
    std::vector<EcgTrialRef> list;
    dbEcg.GetSessionECGs(client, protocol, session, list);
    Trace::Checkpoint(180006);
    std::stable_sort(
        list.begin(), list.end(), [](const EcgTrialRef& a, const EcgTrialRef& b) { return a.TrialNmb < b.TrialNmb; });
    Trace::Checkpoint(180007);
    for (const EcgTrialRef& ref : list) {
        if (ref.TrialNmb < 0 || ref.TrialNmb > kMaxTrialIndex)
            continue;
        nRecordKey = ref.ECGID;
        nCurRecord = ref.TrialNmb;
        trialKey = { client, protocol, session, ref.TrialNmb };
        Setup(FALSE);
    }
    Trace::Checkpoint(180008);
}

BeatSource CECGCheck::DeviceSource()
{
    return BeatSource { DeviceTypes::Chosen().beatsFromSignal, SampleRate() };
}

BeatSource CECGCheck::SourceOfStoredRecord(const EcgRecord& r, const CCheckedArray<float>& stored)
{
    const BeatSource chosen = DeviceSource();
    // No beats match no stored intervals: nothing to look for.
    if (r.samples.empty() || stored.IsEmpty())
        return chosen;
    std::vector<BeatSource> sources { chosen };
    // The rates of the ECG units (their beats are found again in the signal).
    for (int code = 0; code < DeviceTypes::kCodes; ++code) {
        const DeviceTypeRow& row = DeviceTypes::Of(code);
        const BeatSource unit { true, row.trialSignal.rate };
        const bool known = std::any_of(sources.begin(), sources.end(),
            [&](const BeatSource& s) { return s.bFromSignal && s.nRate == unit.nRate; });
        if (row.opens && row.beatsFromSignal && unit.nRate > 0 && !known)
            sources.push_back(unit);
    }
    if (chosen.bFromSignal)
        sources.push_back(BeatSource { false, 0 });
    std::vector<BeatRecord> found;
    for (const BeatSource& source : sources) {
        FindBeats(r, source, found);
        if (SameIntervals(found, stored))
            return source;
    }
    return chosen;
}

void CECGCheck::DiscardLiveRecord()
{
    if (EcgRecord* r = GetRecord(nLiveTrial)) {
        r->samples.swap(heldSamples);
        r->source = heldSource;
    }
    EcgSampleArray().swap(heldSamples);
    nLiveTrial = -1;
}

void CECGCheck::ClearRecords()
{
    records.clear();
    nLiveTrial = -1;
    EcgSampleArray().swap(heldSamples);
    fRecordRate = 0.0;
    // The beats belong to the records that went.
    beats.clear();
    nCurRecord = 0;
    ResetView(TRUE);
}

// ---- Live feed

int CECGCheck::GetSampleCount()
{
    const EcgRecord* r = GetRecord(nCurRecord);
    return r ? static_cast<int>(r->samples.size()) : 0;
}

void CECGCheck::AddSample(float value)
{
    if (EcgRecord* r = MakeRecord(nCurRecord)) {
        if (r->samples.size() == r->samples.capacity())
            r->samples.reserve(r->samples.size() + kSampleGrowth);
        r->samples.push_back({ value, 0.0f, 1 });
    }
}

void CECGCheck::SetBeatAt(float value, int index)
{
    EcgRecord* r = GetRecord(nCurRecord);
    if (r && index >= 0 && static_cast<size_t>(index) < r->samples.size())
        r->samples[static_cast<size_t>(index)].beat = value;
}

void CECGCheck::KeepFirst(int samples, int beats)
{
    EcgRecord* r = GetRecord(nCurRecord);
    if (!r)
        return;
    if (samples >= 0 && static_cast<size_t>(samples) < r->samples.size())
        r->samples.resize(static_cast<size_t>(samples));
    int marked = 0;
    for (EcgSample& s : r->samples)
        if (s.beat != 0.0f && ++marked > beats)
            s.beat = 0.0f;
}

// ---- Beats

void CECGCheck::RebuildBeats(int index)
{
    // Emptied first: a record without samples must not keep another record's beats.
    beats.clear();
    beats.reserve(kBeatGrowth);
    if (const EcgRecord* r = GetRecord(index))
        FindBeats(*r, r->source, beats);
}

void CECGCheck::FindBeats(const EcgRecord& r, BeatSource source, std::vector<BeatRecord>& out)
{
    out.clear();
    const EcgSampleArray& samples = r.samples;
    if (samples.empty())
        return;
    // The pulse-wave sensors report their beats, and the simulator replays its intervals:
    // their beats are the ones the live feed marked. An ECG unit's beats are found again
    // in the raw signal (its feed's marks include the live detector's learning beats).
    if (!source.bFromSignal) {
        for (size_t k = 0; k < samples.size(); ++k)
            if (samples[k].beat != 0.0f)
                out.push_back({ 60000.0f / samples[k].beat, static_cast<int>(k), samples[k].state });
        return;
    }
    signal.clear();
    signal.reserve(samples.size());
    for (const EcgSample& s : samples)
        signal.push_back(s.value);
    const int rate = source.nRate > 0 ? source.nRate : SampleRate();
    CBeatDetector detector(rate);
    detector.Process(signal);
    const std::vector<int>& p = detector.GetBeatPositions();
    for (size_t j = 1; j < p.size(); ++j) {
        const int at = p[j];
        if (at <= p[j - 1] || at < 0 || static_cast<size_t>(at) >= samples.size())
            continue;
        const float interval = static_cast<float>(at - p[j - 1]) * 1000.0f / static_cast<float>(rate);
        out.push_back({ 60000.0f / interval, at, samples[static_cast<size_t>(at)].state });
    }
}

void CECGCheck::GetBeatValues(CCheckedArray<float>* out) const
{
    if (!out || beats.empty())
        return;
    out->SetSize(0, static_cast<int>(beats.size()));
    for (const BeatRecord& b : beats)
        out->Add(b.value);
}

void CECGCheck::RebuildBeatValues(int trial, CCheckedArray<float>& hrBeat)
{
    if (trial == nLiveTrial) {
        nLiveTrial = -1;
        EcgSampleArray().swap(heldSamples);
    }
    RebuildBeats(trial);
    GetBeatValues(&hrBeat);
}

void CECGCheck::DetectArtifacts(BOOL bRedraw)
{
    // The built-in settings, not those of ZEL.ART.
    CArtifactDetector detector;
    if (detector.DetectBeats(beats)) {
        if (EcgRecord* r = GetRecord(nCurRecord))
            for (const BeatRecord& b : beats)
                if (b.bFlag == 0 && static_cast<size_t>(b.nSample) < r->samples.size())
                    r->samples[static_cast<size_t>(b.nSample)].state = 0;
        bModified = TRUE;
    }
    if (bRedraw) {
        ScrollTo(0);
        SetScrollPos(0);
    }
}

void CECGCheck::RemoveArtifactTags()
{
    EcgRecord* r = GetRecord(nCurRecord);
    for (BeatRecord& b : beats) {
        if (b.bFlag != 0)
            continue;
        b.bFlag = 1;
        if (r && static_cast<size_t>(b.nSample) < r->samples.size())
            r->samples[static_cast<size_t>(b.nSample)].state = 1;
    }
    if (!beats.empty())
        bModified = TRUE;
    ScrollTo(0);
    SetScrollPos(0);
}

void CECGCheck::ToggleBeats(RECT rc, BYTE bFlag)
{
    // With the time scale expanded several dots lie in the square: the one clicked is
    // the nearest of those in the clicked colour.
    const int64_t cx = (static_cast<int64_t>(rc.left) + rc.right) / 2;
    const int64_t cy = (static_cast<int64_t>(rc.top) + rc.bottom) / 2;
    BeatRecord* hit = nullptr;
    int64_t best = 0;
    for (BeatRecord& b : beats) {
        if (b.nSample <= nFirstSample || b.nSample >= nLastSample || b.bFlag == bFlag)
            continue;
        if (b.x < rc.left || b.x >= rc.right || b.y < rc.top || b.y >= rc.bottom)
            continue;
        const int64_t dx = b.x - cx, dy = b.y - cy;
        const int64_t d = dx * dx + dy * dy;
        if (!hit || d < best) {
            hit = &b;
            best = d;
        }
    }
    if (!hit)
        return;
    hit->bFlag = bFlag;
    EcgRecord* r = GetRecord(nCurRecord);
    if (r && static_cast<size_t>(hit->nSample) < r->samples.size())
        r->samples[static_cast<size_t>(hit->nSample)].state = bFlag;
    bModified = TRUE;
}

// ---- Saving

void CECGCheck::GetIntervals(CCheckedArray<float>& out) const
{
    out.SetSize(0, static_cast<int>(std::max<size_t>(beats.size(), 1)));
    for (const BeatRecord& b : beats)
        out.Add(b.bFlag ? b.value : -b.value);
}

BOOL CECGCheck::WriteIntervals()
{
    CCheckedArray<float> intervals;
    GetIntervals(intervals);
    // Fewer than two beats found leave the stored series as it is.
    if (intervals.IsEmpty())
        return TRUE;
    CFFDbase* db = theApp.Database.get();
    if (!db || !db->IsOpen() || !db->pPrimDataSet)
        return FALSE;
    return db->pPrimDataSet->SaveIntervals(
        trialKey.ClientRecID, trialKey.ProtocolRecID, trialKey.SessionRecID, trialKey.TrialNmb, &intervals);
}

BOOL CECGCheck::Save(BOOL bKeep)
{
    // The step whose row was not there: the trial's row, or the raw record to rewrite.
    const char* missing = nullptr;
    const auto write = [&]() -> BOOL {
        CFFDbase* db = theApp.Database.get();
        CPrimDataSet* rows = db && db->IsOpen() ? db->pPrimDataSet.get() : nullptr;
        if (!rows)
            return FALSE;
        // A trial whose session another window removed or moved meanwhile takes nothing.
        if (!rows->HasTrialRow(
                trialKey.ClientRecID, trialKey.ProtocolRecID, trialKey.SessionRecID, trialKey.TrialNmb)) {
            missing = RowGone::kTrial;
            return FALSE;
        }
        const EcgRecord* r = GetRecord(nCurRecord);
        // A record that did not load has nothing to put over the stored one.
        if (bKeep && r && !r->samples.empty() && !dbEcg.UpdateECG(nRecordKey, r->samples)) {
            missing = RowGone::kRawRecord;
            return FALSE;
        }
        if (!WriteIntervals()) {
            missing = RowGone::kTrial;
            return FALSE;
        }
        // A raw record already gone is as good as deleted.
        if (!bKeep)
            dbEcg.DeleteECG(nRecordKey);
        return TRUE;
    };
    // Inside a save that holds the ECG file (an import's), the writes are part of it and
    // its commit tells how they went.
    if (dbEcg.IsAttached()) {
        if (!write())
            return FALSE;
        bModified = FALSE;
        return TRUE;
    }
    BOOL saved = FALSE;
    std::string reason = "The database is not open.";
    if (CFFDbase* db = theApp.Database.get()) {
        CSessionSaveTransaction transaction(*db, &dbEcg);
        if (transaction.Started())
            saved = write() && transaction.Commit();
        reason = transaction.Error();
        // No engine failure held: the row was not there.
        if (!saved && reason.empty() && missing)
            reason = missing;
    }
    if (!saved) {
        Prompt::Show(
            kEditNotSavedText + (reason.empty() ? std::string() : "\n\n" + reason), "", Prompt::Ok, Prompt::Stop);
        return FALSE;
    }
    bModified = FALSE;
    return TRUE;
}

const EcgRecord* CECGCheck::SessionRecord(int trial) const
{
    const EcgRecord* r = GetRecord(trial);
    if (!r || r->samples.empty() || !theApp.SessionData || !theApp.SessionData->HasTrial(trial))
        return nullptr;
    return r;
}

BOOL CECGCheck::HasSessionRecords() const
{
    for (int trial = 0; trial < GetRecordCount(); ++trial)
        if (SessionRecord(trial))
            return TRUE;
    return FALSE;
}

BOOL CECGCheck::SaveEcgData(int client, int session, int protocol, int trial)
{
    const int records = GetRecordCount();
    if (records == 0)
        return TRUE;
    // The facade calls this once per trial row it writes: the record of that trial is
    // handled then (the rows of later trials do not exist yet), the others were or will be.
    BOOL saved = TRUE;
    theApp.InProgress("Save ECG Data.", records, nullptr, [&] {
        for (int record = 0; record < records; ++record) {
            if (record == trial)
                saved = SaveSessionRecord(client, session, protocol, trial);
            theApp.ProgressStep();
        }
    });
    return saved;
}

BOOL CECGCheck::SaveSessionRecord(int client, int session, int protocol, int trial)
{
    const EcgRecord* r = SessionRecord(trial);
    if (!r)
        return TRUE;
    const int previous = nCurRecord;
    nCurRecord = trial;
    RebuildBeats(trial);
    DetectArtifacts(FALSE);
    trialKey = { client, protocol, session, trial };
    const BOOL rewritten = WriteIntervals();
    nCurRecord = previous;
    return rewritten && dbEcg.SaveECG(client, session, protocol, trial, r->samples) != 0;
}

// ---- View position

void CECGCheck::ResetView(BOOL bButtons)
{
    nStartSec = 0;
    nEndSec = 2 * nStepSeconds;
    nFirstSample = 0;
    nScrollPos = 0;
    if (bButtons) {
        bCanExpand = TRUE;
        bCanShrink = FALSE;
    }
    NotifyView();
}

double CECGCheck::StepSamples() const
{
    // A record of a fractional rate steps by a fractional number of samples, so that each
    // step is nStepSeconds whatever the rate.
    return std::max(1.0, nStepSeconds * GetRecordRate());
}

void CECGCheck::ScrollTo(int position)
{
    const double span = StepSamples();
    const double first = std::clamp(std::round(std::max(position, 0) * span), 0.0, static_cast<double>(INT_MAX));
    // The last half screen: the picture stays as it is, so that what a click hits is
    // what the user sees.
    if (first + span >= static_cast<double>(GetSampleCount()))
        return;
    nFirstSample = static_cast<int>(first);
    // The time of the first sample, to the second it lies nearest.
    nStartSec = static_cast<int>(std::llround(first / GetRecordRate()));
    nEndSec = nStartSec + 2 * nStepSeconds;
    DisplayGraph();
}

void CECGCheck::SetScrollPos(int position)
{
    nScrollPos = position;
    NotifyView();
}

void CECGCheck::ExpandTimeScale()
{
    ResetView(FALSE);
    const int64_t n = GetSampleCount();
    if (2 * StepSamples() < static_cast<double>(n)) {
        nStepSeconds *= 2;
        bCanShrink = TRUE;
    }
    if (2 * StepSamples() >= static_cast<double>(n))
        bCanExpand = FALSE;
    DisplayGraph();
    ScrollTo(0);
    SetScrollPos(0);
}

void CECGCheck::ShrinkTimeScale()
{
    ResetView(FALSE);
    if (nStepSeconds >= 10) {
        nStepSeconds /= 2;
        bCanExpand = TRUE;
    }
    if (nStepSeconds <= 5)
        bCanShrink = FALSE;
    DisplayGraph();
    ScrollTo(0);
    SetScrollPos(0);
}

void CECGCheck::AttachWindow(IEcgCheckWindow* window)
{
    pWindow = window;
}

void CECGCheck::NotifyView()
{
    if (pWindow)
        pWindow->ViewChanged();
}

void CECGCheck::DisplayGraph()
{
    if (pWindow)
        GuardedDraw([this] { pWindow->Redraw(); });
}

void CECGCheck::GuardedDraw(const std::function<void()>& draw)
{
    static bool allowed = true;
    if (!allowed)
        return;
    try {
        draw();
    } catch (...) {
        // The box comes after the drawing (never inside a paint); nothing is drawn
        // until it is closed.
        allowed = false;
        QTimer::singleShot(0, [] {
            Prompt::Show("DisplayGraph()******", "EXCEPTION EXECUTE HANDLER", Prompt::Ok);
            allowed = true;
        });
    }
}
