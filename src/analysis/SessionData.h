#pragma once
// The open session in memory: one record per recorded or loaded trial, in slots. A slot's
// position is not its trial index: lookups go by the trial index, the first match in slot
// order. Only a load at the trial index (the summary screens') keeps position and index
// equal; there a slot without a record stands for a trial the session lacks.
#include "analysis/SessionLinks.h"
#include "analysis/SpectralBand.h"
#include "analysis/TrialData.h"
#include "platform/CheckedArray.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

// Where a trial read from a stored row goes: appended after the slots in hand, or into
// the slot of its trial index (a slot per trial, as the summary screens read them; a row
// of an index already loaded is dropped, and missing indices get empty slots).
enum class RowLoad { Append, AtTrialIndex };

class CSessionData {
public:
    CSessionData();
    virtual ~CSessionData();
    CSessionData(const CSessionData&) = delete;
    CSessionData& operator=(const CSessionData&) = delete;

    BOOL HasTrial(int trial) const;
    // The analysis computed the trial's results: the trial is held and, in the current
    // format, got its spectrum (a series too short, or longer than the analysis takes,
    // gets none and its results are no measure). A trial of the older format keeps the
    // results it was stored with.
    BOOL HasResults(int trial) const;
    // Stores the trial just recorded from the per-beat heart rates of the hand-over block
    // (OnlineData::HrBeat) and analyses it. A trial index stored before is replaced in its
    // slot; a new one is appended. A negative index does nothing.
    void StoreLiveTrial(int trial, CCheckedArray<float>& hrBeat);
    // Adds a trial read from a stored row and analyses it (a row of the older format keeps
    // its stored results). FALSE when the row was dropped (at its trial index, an index
    // that is already loaded).
    BOOL AddTrialFromRecord(const CTrialData& row, int sessionKey, RowLoad load);
    // The analysis of one record in place: corrected intervals, results and spectrum; a
    // record of the older format is left as it is.
    void ComputeTrial(CTrialData& record, BOOL live);
    void Clear();
    // Writes every trial held as a trial row of that session, with its notes, and keeps
    // them; FALSE at the first row that could not be written. A record without update
    // intervals of its own is written with those in force of `rows`.
    BOOL SaveAll(int client, int protocol, int session, const TrialRowState& rows);
    void SaveAllAndClear(int client, int protocol, int session, const TrialRowState& rows);
    // The record of that trial index goes (its slot with it) and the run's current trial
    // index goes down one when it is not 0; no record of that index: nothing.
    void RemoveTrial(int trial);
    BOOL TrialIndexAt(int& slot) const;

    float GetParam(int param, int trial) const;
    void GetParamSeries(int param, CCheckedArray<float>& out, std::string& label) const;
    void GetParamOfTrial(int param, int trial, CCheckedArray<float>& out, std::string& label) const;
    BOOL GetParamLabel(int param, std::string& label) const;
    void GetSessionDates(std::vector<COleDateTime>& out) const;
    // Kind 0 HR, 1 GSR, 2 TMP, appended to out. FALSE when no record has the index.
    BOOL GetSeries(int kind, int trial, CCheckedArray<float>& out, std::string& label, BOOL bHalfSecond);
    void GetSpectrum(int trial, std::vector<float>& power, std::vector<float>& freq) const;
    // One value a session (0 for a session before the last that lacks the trial); with
    // `noResults`, one flag a value: the session's trial has no computed results.
    BOOL CollectParam(int param, int trial, CCheckedArray<float>& out, std::vector<bool>* noResults = nullptr) const;
    BOOL HasEmptyTrial() const;
    BOOL IsTrialEmpty(int trial) const;
    void GetTrialDate(COleDateTime& out, int trial) const;
    float GetTrialMinutes(int trial) const;
    static float SeriesMean(const CCheckedArray<float>& series);

    // The number of slots, and whether any slot holds a trial.
    int GetSize() const { return static_cast<int>(Slots.size()); }
    BOOL HasAnyTrial() const;

    // Whole seconds of the trial analysed last.
    int nAnalysedSeconds = 0;
    std::vector<SpectralBand> Bands;
    SessionLinks Links;

private:
    CTrialData* Find(int trial) const;

    std::vector<std::unique_ptr<CTrialData>> Slots;
};
