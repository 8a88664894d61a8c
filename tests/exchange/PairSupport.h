#pragma once
// Database pairs made through the program for the tests of what its writes do to them:
// the pair in a folder, its rows as the engine holds them, and the heart-rate edit screen
// as the ASCII import and the session save meet it, without a window.
#include "analysis/TrialData.h"
#include "database/ECGDatabase.h"
#include "database/EcgStore.h"
#include "database/FFDbase.h"
#include "exchange/AsciiImport.h"

#include <cstdint>
#include <map>
#include <string>

namespace Pairs {

struct Paths {
    std::string main, ecg;
};
// zel.mdb and zelecg.mdb in the folder.
Paths In(const std::string& folder);
// The two files of the pair in `from` copied into `to` (made when missing).
void Copy(const std::string& from, const std::string& to);

// The program's own facade (open) and ECG database on a pair.
struct Opened {
    explicit Opened(const Paths& p);
    CFFDbase db;
    CECGDatabase ecg;
};

// `n` samples from `base` on, a beat every seventh.
EcgSampleArray Samples(int n, float base);
// A trial of that index from `start`: 120 s, `beats` intervals about 800 ms.
CTrialData Trial(int index, const COleDateTime& start, int beats = 150);

struct Keys {
    int client = 0, protocol = 0, session = 0;
};
// A client (its alias and sex; the one of that alias when there is one), a protocol of
// that name of three trials (made when missing) and one session of them on `day` of
// January 2025 with trial 0 and its raw record of `rawSamples` samples, and the client's
// graph-settings row of graph 0.
Keys AddSessionOf(
    Opened& pair, const std::string& alias, int sex, const std::string& protocolName, int day, int rawSamples = 60);

// Every row of the five tables and of table ECG as the engine holds it, by row id; with
// `without` the rows that go with that client (its own, its sessions' and their trial rows,
// its graph settings and raw records) are left out.
using Rows = std::map<std::string, std::map<int64_t, std::string>>;
Rows Take(const Paths& p, int without = 0);

// The edit screen as the ASCII import meets it: its records are not looked at again.
class QuietRecheck final : public IEcgRecheck {
public:
    explicit QuietRecheck(CECGDatabase& database)
        : ecg(database)
    {
    }
    CECGDatabase& GetDatabase() override { return ecg; }
    void ClearRecords() override { }
    void SetRecordKey(int) override { }
    void SetTrialKey(EcgInfo) override { }
    void SetTitle(const std::string&) override { }
    void Setup(BOOL) override { }
    void DetectArtifacts(BOOL) override { }
    void Save(BOOL) override { }
    int GetDeviceType() override { return nType; }
    void SetDeviceType(int type) override { nType = type; }

private:
    CECGDatabase& ecg;
    int nType = 0;
};

// The edit screen as the session save meets it: each trial's raw record of `samples`
// samples.
class RawRecords final : public IEcgStore {
public:
    RawRecords(CECGDatabase& database, int samples)
        : ecg(database)
        , nSamples(samples)
    {
    }
    BOOL SaveEcgData(int client, int session, int protocol, int trial) override
    {
        return ecg.SaveECG(client, session, protocol, trial, Samples(nSamples, 3.0f)) != 0;
    }

private:
    CECGDatabase& ecg;
    int nSamples;
};

} // namespace Pairs
