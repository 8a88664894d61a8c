#pragma once
// The heart-rate edit screen's data: the raw record of every trial of the running
// session (fed tick by tick by the acquisition window), the beats found again in a
// record, their normal/artifact flags, and the writing of the intervals and raw records
// into the two databases. It draws its plot on any device context (the window's picture,
// or a recording in tests); the window (CECGCheckWnd) shows it and takes the mouse.
#include "acquisition/AcquisitionHost.h"
#include "analysis/SessionLinks.h"
#include "database/ECGDatabase.h"
#include "database/EcgStore.h"
#include "database/EcgTypes.h"
#include "platform/CheckedArray.h"
#include "platform/WinTypes.h"
#include "platform/gui/GdiTypes.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDC;

// One beat of a raw record.
struct BeatRecord {
    static constexpr int kNotDrawn = INT_MIN;

    // The heart rate (bpm) for the ECG devices; the R-R interval (ms) where the device
    // reported the beats itself (pulse-wave sensors and the simulator).
    float value = 0.0f;
    int nSample = 0;   // index of the beat's sample in the record
    BYTE bFlag = 1;    // 1 normal, 0 artifact
    int x = kNotDrawn; // the beat's dot as last drawn
    int y = kNotDrawn;
};

// Where the beats of a raw record come from: the rule of the device that fed it, or for a
// stored record the one that gives the beats its trial's analysis uses.
struct BeatSource {
    // Found again in its signal (an ECG unit recorded it); otherwise the ones its feed
    // marked (a pulse-wave sensor or the simulator reported them).
    bool bFromSignal = true;
    int nRate = 0; // samples per second of that signal; 0: the acquisition window's rate
};

// The raw record of one trial.
struct EcgRecord {
    int nTrial = 0;
    EcgSampleArray samples;
    BeatSource source;
};

// The window that shows the screen.
class IEcgCheckWindow {
public:
    virtual ~IEcgCheckWindow() = default;
    // Draws the plot again into the window's picture and shows it.
    virtual void Redraw() = 0;
    // The record, the scroll range or the scroll position changed: the scroll bar
    // follows, and the next paint draws the plot again.
    virtual void ViewChanged() = 0;
};

class CECGCheck : public IEcgRecordFeed, public ILiveBeatSource, public IEcgStore {
public:
    CECGCheck();
    ~CECGCheck() override;
    CECGCheck(const CECGCheck&) = delete;
    CECGCheck& operator=(const CECGCheck&) = delete;

    // ---- Set-up and loading
    void SetDatabasePath(const std::string& path) { dbEcg.SetPath(path); }
    void SetRecordKey(int id) { nRecordKey = id; }
    void SetTrialKey(EcgInfo key) { trialKey = key; }
    void SetTitle(const std::string& caption);
    // TRUE: an empty record for the running trial; the record the trial had (a stored
    // trial run again) is kept aside until the trial's end keeps or drops the new one.
    // FALSE: the record at the current index becomes the stored row nRecordKey, with its
    // beats and rate range.
    void Setup(BOOL bLive) override;
    // The running trial ended without being kept: its record is again the one it had
    // before the trial started (none for a trial not stored before).
    void DiscardLiveRecord();
    // The raw records of a stored session, each at its trial index; the list starts empty.
    void LoadSession(int client, int protocol, int session);
    void ClearRecords();

    // ---- Live feed
    int GetSampleCount() override;
    void AddSample(float value) override;
    void SetBeatAt(float value, int index) override;
    void KeepFirst(int samples, int beats) override;

    // ---- Beats
    // The beat list of records[index]; empty when there is no such record or it has no
    // samples.
    void RebuildBeats(int index);
    // Replaces out by the beats' values; with no beats out is left as it is.
    void GetBeatValues(CCheckedArray<float>* out) const;
    void DetectArtifacts(BOOL bRedraw);
    void RemoveArtifactTags();
    // Among the beats drawn in the picture whose flag is not bFlag and whose dot lies in
    // rc, the one nearest rc's centre (the first in list order on equal distance) gets
    // the flag; at most one per call.
    void ToggleBeats(RECT rc, BYTE bFlag);
    BYTE IsModified() const { return bModified; }
    BYTE CanExpand() const { return bCanExpand; }
    BYTE CanShrink() const { return bCanShrink; }

    // ---- Saving
    // The intervals into the Primary Data row of trialKey; the raw row nRecordKey is
    // rewritten (bKeep) or deleted; both in one transaction over both files. FALSE, said
    // to the user (also when the trial's row, or the raw row to rewrite, is no longer
    // stored): nothing was written and the data stay modified. Inside a save that has the
    // ECG file attached the writes join it, which tells how they went.
    BOOL Save(BOOL bKeep);
    // After the row of `trial` was written: that trial's beats found again, flagged, its
    // intervals rewritten and its raw record stored, under a progress window of a step a
    // record that each call opens and closes. FALSE when a write failed.
    BOOL SaveEcgData(int client, int session, int protocol, int trial) override;
    // Some trial of the open session has a raw record that its save will store.
    BOOL HasSessionRecords() const;
    // The end of a recorded trial that is kept: its live record becomes the trial's, and
    // the beats found again replace the live heart rates.
    void RebuildBeatValues(int trial, CCheckedArray<float>& hrBeat) override;

    // ---- View position
    void ResetView(BOOL bButtons);
    // A position whose half screen reaches the end of the record moves only the thumb:
    // the picture, its first sample and its time labels stay.
    void ScrollTo(int position);
    void SetScrollPos(int position);
    void ExpandTimeScale();
    void ShrinkTimeScale();
    // Draws the plot again through the window, under the guard.
    void DisplayGraph();
    // Runs a drawing of the plot; an exception it throws is reported once the drawing
    // is over ("DisplayGraph()******"), and no drawing runs until that box is closed.
    void GuardedDraw(const std::function<void()>& draw);
    void AttachWindow(IEcgCheckWindow* window);
    IEcgCheckWindow* GetWindow() const { return pWindow; }

    // ---- Drawing
    static constexpr COLORREF kNormalDot = 0xFF0000;   // pure blue: the mouse finds the dots by it
    static constexpr COLORREF kArtifactDot = 0x0000FF; // pure red
    static constexpr COLORREF kScreenGrey = 0xC0C0C0;
    static constexpr const char* kHint = "Click on HR dot to toggle reading between 'Normal - Abnormal' state.";
    // The visible span's samples are joined by a line: always for a record whose beats come
    // from its signal (an ECG unit's); else as the chosen device draws its records (the
    // pulse-wave sensors' records show their dots only).
    bool DrawsLine() const;
    // The rectangles of a client area whose hint text is cy pixels high.
    void SetLayout(RECT client, int cy);
    void DrawAll(CDC* dc);
    void DrawBackground(CDC* dc);
    // The visible span's signal and one dot per beat, then the rate curve.
    void DrawTrace(CDC* dc);
    void DrawRateCurve(CDC* dc);
    void DrawRateScales(CDC* dc);
    void DrawTimeScales(CDC* dc);
    // The title, the caption and the hint, which the paint draws on the window.
    void DrawTexts(CDC* dc);
    void DrawLabel(CDC* dc, int x, int y, const std::string& text, COLORREF colour, COLORREF shadow, BOOL bBold,
        BYTE bItalic, int nHeight, int nMaxWidth);
    // One rate per beat: artifacts between two normal beats are interpolated, leading and
    // trailing ones left out.
    void BuildRateSeries(std::vector<float>& out) const;
    // The first beat at that sample takes the dot position; its flag, 1 without one.
    BYTE SetDotPosition(int nSample, int x, int y);
    // How far the picture is scrolled, in pixels: the dots' stored x positions and the
    // click's square carry it.
    int ScrollOffset() const;
    // Samples per scroll step: nStepSeconds at the record's rate, a fraction where the
    // rate is one.
    double StepSamples() const;
    // Samples per second of the current record, by which its time is shown: the device's
    // rate, or for a stored record whose beats came with the feed (the pulse-wave sensors,
    // the simulator) and whose samples do not fit its trial's duration at that rate, its
    // samples over that duration.
    double GetRecordRate() const;

    // The record at the index, or null.
    EcgRecord* GetRecord(int index) const;
    int GetRecordCount() const { return static_cast<int>(records.size()); }
    const std::vector<BeatRecord>& GetBeats() const { return beats; }
    CECGDatabase& GetDatabase() { return dbEcg; }

    CECGDatabase dbEcg;
    std::vector<std::unique_ptr<EcgRecord>> records;
    std::vector<BeatRecord> beats;
    std::vector<float> signal;
    int nCurRecord = 0;
    int nRecordKey = 0;
    EcgInfo trialKey;
    BYTE bModified = FALSE;
    int nStepSeconds = 5;
    int nFirstSample = 0;
    int nLastSample = 0;
    int nStartSec = 0;
    int nEndSec = 10;
    float fSignalMin = 0.0f;
    float fSignalMax = 1000.0f;
    float fRateMin = 40.0f;
    float fRateMax = 120.0f;
    std::string strTitle = "ECG";
    std::string strCaption;
    BYTE bCanExpand = TRUE;
    BYTE bCanShrink = FALSE;
    int nScrollRange = 0; // the plot's scroll bar: 0 .. nScrollRange
    int nScrollPos = 0;
    RECT rcClient {};
    RECT rcRate {};
    RECT rcTrace {};
    int nVertDivs = 5;
    int nHorzDivs = 4;
    BOOL bGrid = TRUE;

private:
    void NotifyView();
    IEcgCheckWindow* pWindow = nullptr;

    void SetSignalRange();
    void SetRateRange();
    // The record rate of the record at the current index, from its trial's duration of
    // `seconds` (0: unknown).
    void SetRecordRate(double seconds);
    double fRecordRate = 0.0; // 0: the device's rate
    // The running trial (-1: none) and the record it had before it started.
    int nLiveTrial = -1;
    EcgSampleArray heldSamples;
    BeatSource heldSource;
    // The record at the index, made (with empty ones before it) when missing; null for an
    // index that is no trial.
    EcgRecord* MakeRecord(int index);
    // The running device's source of beats.
    static BeatSource DeviceSource();
    // The beats of a record from that source (the list is emptied first).
    void FindBeats(const EcgRecord& r, BeatSource source, std::vector<BeatRecord>& out);
    // For a record loaded from the database: the source whose beats are those its trial's
    // stored intervals hold (the chosen device's first, then the other ECG units' rates,
    // then the other rule); the chosen device's when none gives them (no stored row, or a
    // record never saved with its trial).
    BeatSource SourceOfStoredRecord(const EcgRecord& r, const CCheckedArray<float>& stored);
    // Beats in order, an artifact's value negated.
    void GetIntervals(CCheckedArray<float>& out) const;
    // Into the Primary Data row of trialKey; an empty list replaces nothing. FALSE when
    // the row could not be rewritten.
    BOOL WriteIntervals();
    // The record of the trial when the session holds the trial and the record has
    // samples: the one that the session's save stores.
    const EcgRecord* SessionRecord(int trial) const;
    // The save of one trial's record (none without a session record).
    BOOL SaveSessionRecord(int client, int session, int protocol, int trial);
};
