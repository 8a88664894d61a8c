/*
 * Keeps the open session's trials as records in slots, analyses each one as it arrives and answers
 * queries from the stored outcome. Live and stored trials take different ways in but meet in
 * ComputeTrial, which replaces the record's intervals with the corrected ones and fills its
 * results and spectrum. The getters then read those records, and only the heart-rate series is
 * derived on demand. Bands and nAnalysedSeconds belong to the session, not to a record, so they
 * describe the trial analysed last. The linked helpers for beats, rows, notes and snapshots are
 * optional, and each is tested before use.
 */
#include "analysis/SessionData.h"

#include "analysis/ArtifactDetector.h"
#include "analysis/FftTables.h"
#include "analysis/Intervals.h"
#include "analysis/Kernels.h"
#include "analysis/ParamIndex.h"
#include "analysis/PowerSpectrum.h"
#include "context/ZelApp.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored row's trial index above this is not a trial of any protocol.
constexpr int kMaxTrialIndex = 65535;
// The resampling rate of the analysis, Hz.
constexpr int kAnalysisRate = 2;

void CopySeries(const std::vector<float>& from, CCheckedArray<float>& to)
{
    to.SetSize(static_cast<int>(from.size()));
    if (!from.empty())
        std::copy(from.begin(), from.end(), to.GetData());
}

// Derives heart rates in beats per minute from intervals in ms. With halfSecond a rate is repeated
// when the elapsed half seconds outnumber the values so far: a first beat of 1000 ms gives 2 half
// seconds against 1 value, so it is added twice. A beat adds at most two values, so intervals
// longer than a second yield fewer values than half seconds.
void RebuildHr(CTrialData& rec, bool halfSecond)
{
    rec.Hr.SetSize(0, 500);
    float t = 0.0f;
    for (float v : rec.Ibi) {
        // An interval of 0 or less, or one that is not a number, gives a rate of 0 instead of a
        // division by it.
        const float hr = v > 0.0f ? 60000.0f / v : 0.0f;
        rec.Hr.Add(hr);
        if (halfSecond) {
            t += v * 0.001f;
            if (TruncToInt(2.0 * t) > rec.Hr.GetSize())
                rec.Hr.Add(hr);
        }
    }
}

} // namespace

CSessionData::CSessionData()
    : Bands(MakeBandTable())
{
    Slots.reserve(10);
}

CSessionData::~CSessionData()
{
    Trace::Text("~CSessionData()\n");
}

// Linear search that passes over empty slots. The slot keeps ownership; the pointer survives
// growth of the slot list, because the records are allocated separately, but not the removal of
// its record.
CTrialData* CSessionData::Find(int trial) const
{
    for (const auto& slot : Slots)
        if (slot && slot->nTrial == trial)
            return slot.get();
    return nullptr;
}

BOOL CSessionData::HasTrial(int trial) const
{
    return Find(trial) ? TRUE : FALSE;
}

BOOL CSessionData::HasResults(int trial) const
{
    const CTrialData* rec = Find(trial);
    return rec && !rec->bNoResults ? TRUE : FALSE;
}

BOOL CSessionData::HasAnyTrial() const
{
    for (const auto& slot : Slots)
        if (slot)
            return TRUE;
    return FALSE;
}

void CSessionData::StoreLiveTrial(int trial, CCheckedArray<float>& hrBeat)
{
    if (trial < 0)
        return;
    // The trial's own record when it was stored before, else the empty slot that stands
    // for it, else a new slot at the end; never another trial's slot.
    CTrialData* rec = Find(trial);
    // A new record stays in fresh until it has been analysed, and place remembers the empty slot
    // it should fill. Both stay null when an existing record is reused.
    std::unique_ptr<CTrialData>* place = nullptr;
    std::unique_ptr<CTrialData> fresh;
    if (!rec) {
        if (trial < GetSize() && !Slots[static_cast<size_t>(trial)])
            place = &Slots[static_cast<size_t>(trial)];
        fresh = std::make_unique<CTrialData>();
        rec = fresh.get();
    }
    *rec = CTrialData();
    rec->Start = COleDateTime::GetCurrentTime();
    // 0 makes GetSeries derive the heart rates from the intervals.
    rec->nRebuild = 0;
    rec->nTrial = trial;
    rec->nSessionKey = 0;
    rec->fDuration = static_cast<float>(theApp.nElapsedSec);
    rec->bNewFormat = theApp.IsNewFormatRow();
    // Runs before the copy below, so the record receives hrBeat as this call leaves it.
    if (Links.pBeats)
        Links.pBeats->RebuildBeatValues(trial, hrBeat);
    // At this point Ibi holds heart rates, not intervals. ComputeTrial must be called with live
    // TRUE so that artifacts are judged on the rates before they are converted.
    rec->Ibi.Copy(hrBeat);
    // With no values in either series, both means come out as 0.
    rec->Gsr.SetSize(0, 10);
    rec->Tmp.SetSize(0, 10);
    ComputeTrial(*rec, TRUE);
    if (fresh) {
        if (place)
            *place = std::move(fresh);
        else
            Slots.push_back(std::move(fresh));
    }
}

// Works on a copy of the row, which stays unchanged. The record enters the slot list only after
// its analysis, and a dropped row leaves the list as it was.
BOOL CSessionData::AddTrialFromRecord(const CTrialData& row, int sessionKey, RowLoad load)
{
    auto rec = std::make_unique<CTrialData>();
    rec->Start = row.Start;
    rec->fDuration = row.fDuration;
    rec->nTrial = row.nTrial;
    rec->nRebuild = 0;
    rec->nSessionKey = sessionKey;
    rec->bNewFormat = row.bNewFormat;
    rec->Ibi.Copy(row.Ibi);
    rec->Gsr.Copy(row.Gsr);
    rec->Tmp.Copy(row.Tmp);
    // Results are taken over for the older format alone; in the current format ComputeTrial
    // calculates them again from the intervals.
    if (!row.bNewFormat)
        rec->Results.Copy(row.Results);

    // Appending does not look at the trial index, so several sessions can hold the same trial side
    // by side, told apart by their session key.
    if (load == RowLoad::Append) {
        ComputeTrial(*rec, FALSE);
        Slots.push_back(std::move(rec));
        return TRUE;
    }
    // Slot position = trial index. A row fills its empty slot; a second row of a loaded
    // index is dropped; earlier missing indices get empty slots.
    const int index = row.nTrial;
    // The upper limit also bounds the resize below, so a damaged index cannot ask for a huge slot
    // list.
    if (index < 0 || index > kMaxTrialIndex)
        return FALSE;
    if (index < GetSize()) {
        if (Slots[static_cast<size_t>(index)])
            return FALSE;
        ComputeTrial(*rec, FALSE);
        Slots[static_cast<size_t>(index)] = std::move(rec);
        return TRUE;
    }
    // Fills the gap with empty slots so that the push lands on the index: with 2 slots held and
    // index 5, positions 2 to 4 become empty and the record goes to position 5.
    Slots.resize(static_cast<size_t>(index));
    ComputeTrial(*rec, FALSE);
    Slots.push_back(std::move(rec));
    return TRUE;
}

// Marks artifacts, converts the series to intervals, lets the spectrum correct them and copies the
// outcome into the record. An older-format record returns at once, which also leaves Bands and
// nAnalysedSeconds at the previous trial's values.
void CSessionData::ComputeTrial(CTrialData& rec, BOOL live)
{
    if (!rec.bNewFormat)
        return;
    rec.Results.SetSize(kResultCount);
    rec.Results[PARAM_GSR] = SeriesMean(rec.Gsr);
    rec.Results[PARAM_TMP] = SeriesMean(rec.Tmp);
    CPowerSpectrum spectrum(kAnalysisRate, TruncToInt(rec.fDuration));

    // Work buffers of this thread, kept from trial to trial.
    thread_local std::vector<BYTE> flags;
    thread_local std::vector<float> a;
    // The buffers outlive the call, so the flags of the previous trial must go first.
    flags.clear();
    if (live) {
        // The live series holds heart rates; the detector marks them before conversion.
        a.assign(rec.Ibi.begin(), rec.Ibi.end());
        const std::vector<float>& rates = a;
        CArtifactDetector detector;
        // Must come before NormalizeIntervals, which changes the rates the detector needs. The
        // flags match the intervals by position.
        detector.Detect(rates, flags, TRUE);
        NormalizeIntervals(rec.Ibi, nullptr);
    } else {
        NormalizeIntervals(rec.Ibi, &flags);
    }
    // A value that is no interval at all (0, negative, not finite) is an artifact too.
    flags.resize(static_cast<size_t>(rec.Ibi.GetSize()), 1);
    // The negated comparison also catches a value that is not a number; infinity passes it and
    // needs the second test. The resize above gave any value still without a flag the mark 1,
    // good.
    for (size_t i = 0; i < flags.size(); ++i) {
        const float v = rec.Ibi[static_cast<int>(i)];
        if (!(v > 0.0f) || !std::isfinite(v))
            flags[i] = 0;
    }

    // Compute corrects its argument in place and may drop values at both ends, so the series
    // copied back to Ibi can be shorter than the one that came in.
    a.assign(rec.Ibi.begin(), rec.Ibi.end());
    spectrum.Compute(a, &flags);
    CopySeries(a, rec.Ibi);
    ReleaseIfLarge(a);
    ReleaseIfLarge(flags);
    nAnalysedSeconds = spectrum.GetDuration();

    // Overwrites the powers in the session's band table; GetResults must follow, as it reads them
    // from there.
    spectrum.ComputeBandPowers(Bands);
    const ReportValues rv = spectrum.GetResults(Bands);
    // The report order and the PARAM_ order are separate numberings, so each result is moved by
    // name. RV_ZERO and RV_UNUSED have no counterpart here.
    rec.Results[PARAM_HR] = rv[RV_HR];
    rec.Results[PARAM_MEAN_NN] = rv[RV_MEAN_NN];
    rec.Results[PARAM_SDNN] = rv[RV_SDNN];
    rec.Results[PARAM_RMSSD] = rv[RV_RMSSD];
    rec.Results[PARAM_HF] = rv[RV_HF];
    rec.Results[PARAM_LF] = rv[RV_LF];
    rec.Results[PARAM_VLF] = rv[RV_VLF];
    rec.Results[PARAM_TOTAL_POWER] = rv[RV_TOTAL_POWER];
    rec.Results[PARAM_LF_HF] = rv[RV_LF_HF];
    rec.Results[PARAM_LF_NORM] = rv[RV_LF_NORM];
    rec.Results[PARAM_HF_NORM] = rv[RV_HF_NORM];
    spectrum.GetFrequencies(rec.Freq);
    spectrum.GetPower(rec.Power);
    // An empty spectrum means the analysis gave up; the zeros in the results are then
    // placeholders, and this flag tells them from measured values.
    rec.bNoResults = rec.Power.empty();
}

void CSessionData::Clear()
{
    // Swapping with a temporary releases the list's memory as well as the records; clear() would
    // keep the capacity.
    std::vector<std::unique_ptr<CTrialData>>().swap(Slots);
    Slots.reserve(10);
    if (Links.pSnapshots)
        Links.pSnapshots->DiscardTrialSnapshots();
}

BOOL CSessionData::SaveAll(int client, int protocol, int session, const TrialRowState& rows)
{
    // By index: the slot list is read again after each row. The first refused row ends
    // the save, which the caller then undoes.
    for (size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i] && Links.pRows && !Links.pRows->AddPrimaryData(client, session, protocol, Slots[i].get(), rows))
            return FALSE;
    // The notes go to the session being saved, whichever client or protocol they were
    // loaded for.
    return !Links.pNotes || Links.pNotes->SaveNotes(client, protocol, session);
}

void CSessionData::SaveAllAndClear(int client, int protocol, int session, const TrialRowState& rows)
{
    SaveAll(client, protocol, session, rows);
    // Unlike Clear, this leaves the trial snapshots alone and keeps the list's capacity.
    Slots.clear();
}

void CSessionData::RemoveTrial(int trial)
{
    // By the trial index: a slot's position is another trial's index once trials were run
    // out of order.
    const auto slot = std::find_if(
        Slots.begin(), Slots.end(), [trial](const std::unique_ptr<CTrialData>& s) { return s && s->nTrial == trial; });
    if (slot == Slots.end())
        return;
    // Later slots move down one position, so positions noted earlier no longer hold; their trial
    // indices do not change.
    Slots.erase(slot);
    if (theApp.curProtocol.nCurTrial != 0)
        --theApp.curProtocol.nCurTrial;
}

// The argument goes in as a slot position and comes back as that record's trial index. It is
// unchanged when the result is FALSE.
BOOL CSessionData::TrialIndexAt(int& slot) const
{
    if (slot < 0 || slot >= GetSize() || !Slots[static_cast<size_t>(slot)])
        return FALSE;
    slot = Slots[static_cast<size_t>(slot)]->nTrial;
    return TRUE;
}

// Does not use Find: a matching record whose results are too few for param is passed over and the
// search goes on. The 0 for a missing value looks the same as a stored 0.
float CSessionData::GetParam(int param, int trial) const
{
    for (const auto& slot : Slots)
        if (slot && slot->nTrial == trial && param >= 0 && slot->Results.GetSize() > param)
            return slot->Results[param];
    return 0.0f;
}

// Gives one value for each trial of the current protocol, so position t in out is trial t; a trial
// not held contributes 0.
void CSessionData::GetParamSeries(int param, CCheckedArray<float>& out, std::string& label) const
{
    GetParamLabel(param, label);
    out.SetSize(0, 100);
    const int n = static_cast<int>(theApp.curProtocol.Trials.size());
    for (int t = 0; t < n; ++t)
        out.Add(GetParam(param, t));
}

void CSessionData::GetParamOfTrial(int param, int trial, CCheckedArray<float>& out, std::string& label) const
{
    GetParamLabel(param, label);
    out.SetSize(0, 100);
    out.Add(GetParam(param, trial));
}

BOOL CSessionData::GetParamLabel(int param, std::string& label) const
{
    std::string unit;
    GetParamName(param, label);
    GetParamUnit(param, unit, TRUE);
    label += unit;
    return TRUE;
}

// A session is a run of neighbouring slots with the same key. If its trials are stored as 2, 0, 0,
// the start of trial 2 is entered first, the first trial 0 replaces it, and the second changes
// nothing.
void CSessionData::GetSessionDates(std::vector<COleDateTime>& out) const
{
    // One date per session, so that the dates stand over the values CollectParam gives:
    // the start of its first trial, else the start of its first record in slot order.
    out.clear();
    bool hasFirstTrial = false;
    int key = 0;
    for (const auto& slot : Slots) {
        if (!slot)
            continue;
        // The empty test opens the first session even when its key is 0, the starting value of
        // key.
        if (out.empty() || slot->nSessionKey != key) {
            key = slot->nSessionKey;
            out.push_back(slot->Start);
            hasFirstTrial = false;
        }
        if (slot->nTrial == 0 && !hasFirstTrial) {
            out.back() = slot->Start;
            hasFirstTrial = true;
        }
    }
}

// The label is set before the lookup, so the caller gets it even when the trial is missing.
BOOL CSessionData::GetSeries(int kind, int trial, CCheckedArray<float>& out, std::string& label, BOOL bHalfSecond)
{
    GetParamLabel(kind, label);
    CTrialData* rec = Find(trial);
    if (!rec)
        return FALSE;
    const CCheckedArray<float>* series = nullptr;
    switch (kind) {
    case 0:
        // While nRebuild is 0 the rates are rebuilt on each call, so the half-second choice of
        // this call applies and not that of an earlier one.
        if (rec->nRebuild == 0)
            RebuildHr(*rec, bHalfSecond && theApp.IsNewFormatRow());
        series = &rec->Hr;
        break;
    case 1:
        series = &rec->Gsr;
        break;
    case 2:
        series = &rec->Tmp;
        break;
    // An unknown kind still returns TRUE but appends nothing.
    default:
        return TRUE;
    }
    for (float v : *series)
        out.Add(v);
    return TRUE;
}

void CSessionData::GetSpectrum(int trial, std::vector<float>& power, std::vector<float>& freq) const
{
    power.clear();
    freq.clear();
    if (const CTrialData* rec = Find(trial)) {
        power = rec->Power;
        freq = rec->Freq;
    }
}

BOOL CSessionData::CollectParam(int param, int trial, CCheckedArray<float>& out, std::vector<bool>* noResults) const
{
    out.SetSize(0, 100);
    if (noResults)
        noResults->clear();
    const auto add = [&](float v, bool none) {
        out.Add(v);
        if (noResults)
            noResults->push_back(none);
    };
    int key = 0;
    // Counts sessions from 0; -1 makes the first record open one whatever its key is.
    int session = -1;
    for (const auto& slot : Slots) {
        if (!slot)
            continue;
        if (session < 0 || slot->nSessionKey != key) {
            key = slot->nSessionKey;
            ++session;
            // On entering session k there should be k values already. If only the first and third
            // of three sessions have the trial, the third is entered with 1 value against 2, so a
            // 0 is added for the second before its own value follows.
            if (session >= 1 && out.GetSize() < session)
                add(0.0f, false); // the session before had no such trial
        }
        if (slot->nTrial == trial && param >= 0 && slot->Results.GetSize() > param) {
            // The logarithm applies to a range of parameters, so it depends on the order of the
            // PARAM_ values from PARAM_HF to PARAM_LF_HF.
            float v = slot->Results[param];
            // A result of 0 (nothing measured) stays 0.
            if (param >= PARAM_HF && param <= PARAM_LF_HF && theApp.IsLnDisplay() && v != 0.0f)
                v = std::log(v);
            add(v, slot->bNoResults);
        }
    }
    return TRUE;
}

// The counter is used as a trial index, so this asks about indices 0 to the slot count less one.
// An index in that range without a record counts as empty.
BOOL CSessionData::HasEmptyTrial() const
{
    for (int i = 0; i < GetSize(); ++i)
        if (IsTrialEmpty(i))
            return TRUE;
    return FALSE;
}

// Adds up the results from PARAM_MEAN_NN to PARAM_HF_NORM. A trial that is not held gives 0 for
// each and is therefore empty.
BOOL CSessionData::IsTrialEmpty(int trial) const
{
    float sum = 0.0f;
    for (int p = PARAM_MEAN_NN; p <= PARAM_HF_NORM; ++p)
        sum += GetParam(p, trial);
    return sum > 0.0f ? FALSE : TRUE; // a sum that is not a number counts as empty
}

void CSessionData::GetTrialDate(COleDateTime& out, int trial) const
{
    const CTrialData* rec = Find(trial);
    out = rec ? rec->Start : COleDateTime(0.0);
}

float CSessionData::GetTrialMinutes(int trial) const
{
    const CTrialData* rec = Find(trial);
    return rec ? static_cast<float>(TruncToInt(rec->fDuration)) * 0.016666668f : 0.0f;
}

float CSessionData::SeriesMean(const CCheckedArray<float>& series)
{
    // Without this an empty series would divide 0 by 0 and put a value that is not a number into
    // the results.
    if (series.IsEmpty())
        return 0.0f;
    float sum = 0.0f;
    for (float v : series)
        sum += v;
    return sum / static_cast<float>(series.GetSize());
}
