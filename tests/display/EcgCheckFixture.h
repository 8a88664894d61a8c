#pragma once
// The heart-rate edit screen with both databases in a temporary working folder, wired to
// the application's objects as the program wires it: the acquisition window feeds it,
// the session data take its beats, and the facade has it store the raw records.
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/ECGCheck.h"
#include "platform/Clock.h"
#include "support/SyntheticEcg.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// One trial as the acquisition window hands it over: the raw samples, and the beats the
// live feed reports (at a sample index, with a heart rate).
struct LiveTrial {
    std::vector<float> samples;
    std::vector<std::pair<int, float>> beats;
    std::vector<int> rrMs; // the intervals behind the signal
};

// A synthetic ECG at `rate` with R-R intervals around 800 ms (a slow, smooth swing of
// `swingMs`, no outliers), the live beats at the synthetic R peaks.
LiveTrial MakeLiveTrial(int rate, int beats, uint32_t seed = 1, int swingMs = 60);

// Wires a heart-rate edit screen, a main database and an ECG database together.
class EcgWorld {
public:
    // Both database files in `folder`.
    explicit EcgWorld(const std::string& folder, int deviceType = 2, int rate = 250);
    ~EcgWorld();

    // Feeds the trial as the on-line ticks do (Setup(TRUE), then per 55 ms the new
    // samples and the tick's beats), then ends it as the session data do.
    void RecordTrial(int trial, const LiveTrial& live);
    // A client, a protocol of n trials, and the selection of both.
    void SelectClientAndProtocol(int trials);
    // The session save as the program runs it: the Session row and every trial's row and
    // raw record, in one transaction over both files; for a continued session the old one
    // goes. FALSE when it did not commit (strReason says why). With bCommit FALSE the rows
    // are written and the transaction goes without a commit.
    BOOL SaveSession(BOOL bCommit = TRUE, BOOL keepOpen = FALSE, const CSessionRecord* continued = nullptr);
    // Continues a stored session as the start of a run does: its trials and raw records
    // back in memory, the selection on it.
    void ContinueSession(const CSessionRecord& session);

    CFFDbase& db() { return *theApp.Database; }
    std::unique_ptr<CECGCheck> check;
    std::string strFolder;
    std::string strReason;
};

// Straight SQL on a file, for the checks.
int64_t CountRows(const std::string& file, const std::string& table, const std::string& where = "");
