#pragma once
// A database pair for the exchange benchmarks, filled directly: clients with sessions of
// one protocol, each with trial rows of 300 intervals, and raw records of ECG.
#include "database/ECGDatabase.h"
#include "database/ECGSet.h"
#include "database/FFDbase.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Prompt {
class Handler;
}

// A pair opened in a folder, as the program holds it: the main database (made when
// missing) and its ECG database. Throws std::runtime_error when it cannot be opened.
struct Pair {
    explicit Pair(const std::string& folder);
    CFFDbase db;
    CECGDatabase ecg;
};

constexpr int kFiveMinuteSamples = 5 * 60 * 250;

// Five minutes of ECG in device units (whole numbers, as the unit's converter gives them).
EcgSampleArray Record(uint32_t seed);

// zel.mdb and zelecg.mdb in `folder`: `clients` clients of `sessionsPerClient` sessions of
// `trials` trials; every `recordsEvery`-th session has a raw record of `recordSamples`
// samples per trial. Throws std::runtime_error when they cannot be stored.
void Populate(
    const std::string& folder, int clients, int sessionsPerClient, int trials, int recordSamples, int recordsEvery);

// Runs the benchmarks of the command line in a new folder `<parent>/<name>-XXXXXX`
// (Bench::Main; its subfolder `work`, when named, is the working folder), every prompt
// answered by `answers`, with a reset questionnaire block; `ready` gets the folder before
// the first benchmark. The folder is removed at the end, however the run ends. The
// process's exit code.
int RunInTemporaryFolder(int argc, char** argv, const std::string& parent, const std::string& name,
    const std::string& work, Prompt::Handler& answers, const std::function<void(const std::string&)>& ready);
