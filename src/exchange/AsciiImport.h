#pragma once
// The ASCII import's data side: a text file of beat-to-beat intervals becomes one trial
// of a stored session. The intervals go into the trial's row, a substitute raw record
// into the ECG database, the heart-rate edit screen finds the beats again in that record
// and writes them back, and the session is loaded again so that the row's duration is
// the analysed one. All of it is one transaction over both files.
#include "analysis/SessionData.h"
#include "context/Records.h"
#include "database/EcgTypes.h"
#include "exchange/FormatError.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CECGDatabase;
class CFFDbase;
class CIntListFile;
class CTrialData;
struct CSessionRecord;

// What the import needs of the heart-rate edit screen, which the application implements:
// the screen's records and its ECG database.
class IEcgRecheck {
public:
    virtual ~IEcgRecheck() = default;
    virtual CECGDatabase& GetDatabase() = 0;
    // Every record the screen holds goes; the screen is back at its start.
    virtual void ClearRecords() = 0;
    // The raw row that Setup(FALSE) loads and Save() writes back.
    virtual void SetRecordKey(int id) = 0;
    // The trial row whose intervals Save() rewrites.
    virtual void SetTrialKey(EcgInfo key) = 0;
    virtual void SetTitle(const std::string& caption) = 0;
    virtual void Setup(BOOL bLive) = 0;
    virtual void DetectArtifacts(BOOL bRedraw) = 0;
    virtual void Save(BOOL bKeep) = 0;
    // The device type the screen finds a record's beats by (the acquisition window's; 0
    // and unchanged while there is none).
    virtual int GetDeviceType() = 0;
    virtual void SetDeviceType(int type) = 0;
};

// Samples per interval in the substitute raw record; the beat of interval k sits at
// sample k * kSamplesPerInterval.
constexpr size_t kSamplesPerInterval = 21;
// The substitute record's signal value.
constexpr float kSubstituteSample = 500.0f;
// The duration a trial row of an imported file is written with until it is analysed.
constexpr float kImportedTrialSeconds = 300.0f;

// The substitute raw record of the intervals: per interval its beat sample (the interval
// as beat value) and 20 samples without a beat.
EcgSampleArray MakeEcgSamples(const std::vector<int32_t>& intervals);

// A Session row for imported data, not kept open: it gets no questionnaire answers (the
// answers in hand are those of another session and stay as they are).
BOOL AddImportSession(CFFDbase& database, int client, int protocol, CSessionRecord* out, const COleDateTime& start);

// The session data the import loads the session into again, and how: the program's model
// (null: the session is not loaded again), the screen's placement of a session's rows
// (RowLoadOfScreen), the rewrite-time option that the load after a failed import keeps,
// and the row state in force, which the loads change (the caller takes it back).
struct AsciiImportSession {
    CSessionData* model = nullptr;
    RowLoad load = RowLoad::Append;
    BOOL bRewriteTime = FALSE;
    TrialRowState rows;
};

// Where an imported file goes: the ids of a client, protocol and session and the trial's
// index in the protocol.
struct AsciiImportTarget {
    int ClientRecID = 0;
    int ProtocolRecID = 0;
    int SessionRecID = 0;
    int nTrial = 0;
};

class CAsciiImport : public CFormatError {
public:
    // `database` is the one the edit screen writes into (the application's); `session`
    // the session data it loads the session into, kept by the caller.
    CAsciiImport(CFFDbase& database, IEcgRecheck& check, AsciiImportSession& session);

    // Reads the file and stores it as the target trial, all or nothing. The edit screen's
    // device type is 0 while it runs and back afterwards on every way out. FALSE: the
    // file could not be read, holds more intervals than one raw record takes or a trial
    // longer than the analysis takes, or a write failed; nothing of the import is kept and
    // Error() says why (nothing has been shown).
    BOOL ImportIntervals(const std::string& fileName, const AsciiImportTarget& target);
    // The same of intervals read from the stream; `fileName` names it in messages.
    BOOL ImportIntervals(std::istream& in, const std::string& fileName, const AsciiImportTarget& target);

    // The steps, each on its own (ImportIntervals runs them in one transaction).
    // The trial record of the intervals: the trial of the target, starting now, 300 s.
    static CTrialData MakeTrial(const std::vector<int32_t>& intervals, const AsciiImportTarget& target);
    // The target's row rewritten or added.
    BOOL WriteTrialRow(const std::vector<int32_t>& intervals, const AsciiImportTarget& target);
    // The substitute raw record stored for the trial; FALSE when it was not.
    BOOL BuildEcgRecord(int client, int session, int protocol, int trial, const std::vector<int32_t>& intervals);
    // The edit screen loads the stored record, marks its artifacts and writes the beats
    // found back into the trial's row.
    void RecheckTrial(int client, int session, int protocol, int trial);
    // Loads the session into the session data with its rows' durations rewritten.
    void ReloadSession(int client, int session);

    // The most intervals a file may hold: its raw record must fit the database's largest
    // blob.
    size_t MaxIntervals() const;

private:
    // Import() with a failed allocation as its failure.
    BOOL ImportFrom(CIntListFile& file, const AsciiImportTarget& target);
    // `rechecked`: the edit screen has taken the stored record.
    BOOL Import(CIntListFile& file, const AsciiImportTarget& target, bool& rechecked);
    // The screen and the session data as the target's session is stored.
    void ShowStored(const AsciiImportTarget& target);

    CFFDbase& db;
    IEcgRecheck& check;
    AsciiImportSession& inHand;
};
