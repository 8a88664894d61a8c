#pragma once
// The Primary Data table: one row per recorded trial of a session.
#include "analysis/Intervals.h"
#include "database/ComSet.h"
#include "database/DbTypes.h"
#include "platform/CheckedArray.h"

#include <unordered_map>
#include <vector>

class CPrimDataSet : public CComSet {
public:
    explicit CPrimDataSet(CSqlDatabase* database);
    ~CPrimDataSet() override;

    // The rows of that client, session, key and protocol (0: any), by TrialNmb or, with
    // byDate, by Date Created.
    BOOL Requery(int client, int session, int test, int protocol, BOOL byDate);
    // One trial row, and all rows of a session; the sort stays as the last query left it.
    BOOL FindTrialRow(int client, int protocol, int session, int trial);
    BOOL FindSessionRows(int client, int protocol, int session);

    // The list := {TrialNmb, note} of every row of the session that carries notes.
    void LoadTrialNotes(int client, int protocol, int session, std::vector<IdTextItem>& notes);
    // Writes the note into the trial's row; rows of the older format keep no notes (the
    // refusal is shown). TRUE when written, and when the trial has no row (a trial not
    // recorded keeps no note); FALSE when refused or when the engine failed.
    BOOL SetTrialNote(int client, int protocol, int session, int trial, const std::string& text);

    // The series columns of the edit buffer: HRT from the intervals, GSR and TMP from
    // their series when these hold values (whatever channels are enabled now); the
    // results are never written. TRUE.
    BOOL SetChannels(const CCheckedArray<float>& intervals, const CCheckedArray<float>& gsr,
                     const CCheckedArray<float>& tmp, const CCheckedArray<float>& results);
    // The series of the current row, each emptied first: intervals, GSR and TMP always,
    // the results (ZEL as floats) only from a row of the older format. TRUE.
    BOOL GetChannels(CCheckedArray<float>& intervals, CCheckedArray<float>& gsr, CCheckedArray<float>& tmp,
                     CCheckedArray<float>& results);
    // A stored interval series prepared for the analysis (the one rule, of the analysis).
    static void NormalizeIntervals(CCheckedArray<float>& series, std::vector<BYTE>* flags)
    {
        ::NormalizeIntervals(series, flags);
    }
    // Replaces HRT of the one row of the trial with the series, normalised in place
    // first (a series of heart rates becomes intervals in ms). FALSE without that row or
    // when the write failed.
    BOOL SaveIntervals(int client, int protocol, int session, int trial, CCheckedArray<float>* series);
    BOOL HasTrialRow(int client, int protocol, int session, int trial);
    // The number of rows of that client and session (0: any), without reading them.
    int CountRows(int client, int session);
    // The number of rows Requery selects with these keys.
    int CountRows(int client, int session, int test, int protocol);
    // The number of rows of each session of that client (0: any), by SessionRecID, in one
    // query: `counts` is emptied first and holds no session without rows. After an engine
    // error (shown) it stays empty.
    void CountRowsBySession(int client, std::unordered_map<int, int>& counts);

    // A row of the current format carries minus the trial's duration in Time.
    BOOL IsNewFormat() const { return !Time.IsNull() && Time.Get() < 0.0f; }

    LongField TestRecID;
    LongField ClientRecID;
    LongField SessionRecID;
    LongField TrialNmb;
    BinaryField HRT;
    BinaryField GSR;
    BinaryField TMP;
    SingleField Time;
    DateField DateCreated;
    DateField DateUpdated;
    LongField ProtocolRecID;
    SingleField GSRUpdate;
    SingleField HRTUpdate;
    SingleField TMPUpdate;
    BinaryField ZEL;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
