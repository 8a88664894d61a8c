// The exchange core on a large database pair: 1,000 clients, 10,000 sessions with a trial
// row each, 1,000 of them with a five-minute raw record at 250 Hz (about 0.9 GB of ECG
// database). Packing and unpacking that file (speed of the source and peak memory),
// backup and restore of the pair (and a cancelled backup), the compaction of both files,
// and an export file of 100 sessions of 10 trials with their raw records written and read.
// The files are made in a temporary folder of the build tree and removed at the end.
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/ECGSet.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"
#include "database/QuestionnaireData.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "support/SyntheticEcg.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kClients = 1000;
constexpr int kSessionsPerClient = 10;
constexpr int kRecordSamples = 5 * 60 * 250;
constexpr double kMB = 1024.0 * 1024.0;

std::string g_root;   // the temporary folder
std::string g_folder; // the large pair (the working folder)

// Answers every question with Yes and every picker with the path set before.
class Answers final : public Prompt::Handler {
public:
    int Message(const Prompt::Request& r) override
    {
        if (r.buttons == Prompt::YesNo || r.buttons == Prompt::YesNoCancel)
            return Prompt::IdYes;
        messages.push_back(r.text);
        return Prompt::IdOk;
    }
    std::string File(const Prompt::FileRequest&) override { return file; }
    int Dialog(const Prompt::DialogRequest&) override { return 0; }

    std::string file;
    std::vector<std::string> messages;
};
Answers g_answers;

// Peak memory of what runs between Reset() and Peak(), beyond what was in use before.
class PeakMemory {
public:
    void Reset()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        nBefore = Read("VmRSS:");
    }
    double PeakMB() const { return static_cast<double>(Read("VmHWM:") - nBefore) / 1024.0; }

private:
    static long Read(const char* key)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word)
            if (word == key) {
                long kb = 0;
                status >> kb;
                return kb;
            }
        return 0;
    }
    long nBefore = 0;
};

// Five minutes of ECG in device units (whole numbers, as the unit's converter gives them).
EcgSampleArray Record(uint32_t seed)
{
    std::vector<int> rr;
    for (int i = 0; i < 400; ++i)
        rr.push_back(760 + static_cast<int>((i * 37 + seed) % 90));
    EcgShape shape;
    shape.nSeed = seed;
    const SyntheticEcg ecg = MakeSyntheticEcg(250, rr, shape);
    EcgSampleArray samples(kRecordSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].value = std::round(ecg.samples[i % ecg.samples.size()]);
        samples[i].beat = 0.0f;
    }
    for (double b : ecg.beats)
        if (b < static_cast<double>(samples.size()))
            samples[static_cast<size_t>(b)].beat = 75.0f;
    return samples;
}

void Populate(
    const std::string& folder, int clients, int sessionsPerClient, int trials, int recordSamples, int recordsEvery)
{
    const auto started = std::chrono::steady_clock::now();
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    db.Open();
    CSqlDatabase ecg;
    ecg.Open(folder + "/zelecg.mdb", true);
    ecg.Exec("BEGIN");
    CFFDbase::CreateTable(&ecg, Schema::kEcgTable);
    CSqlStatement insert = ecg.Prepare("INSERT INTO \"ECG\" (\"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", "
                                       "\"TrialNmb\", \"ECG\", \"Date Created\", \"Date Updated\") VALUES (?, ?, ?, "
                                       "?, ?, 45000, 45000)");
    CSqlSavepoint transaction(*db.dbDVX);
    CProtocolRecord protocol;
    protocol.Name = "Bench";
    protocol.Trials.resize(static_cast<size_t>(trials));
    db.AddProtocol(&protocol);
    CCheckedArray<float> intervals;
    for (int i = 0; i < 300; ++i)
        intervals.Add(800.0f + static_cast<float>(i % 50));
    const EcgSampleArray samples = recordSamples == kRecordSamples ? Record(7) : [&] {
        EcgSampleArray s = Record(9);
        s.resize(static_cast<size_t>(recordSamples));
        return s;
    }();
    BinaryField column;
    CECGSet::SetSamples(samples, column);
    int session = 0;
    for (int c = 0; c < clients; ++c) {
        CClientRecord r;
        r.LastName = "Client" + std::to_string(c);
        const int client = db.AddClient(0, &r);
        for (int j = 0; j < sessionsPerClient; ++j, ++session) {
            CSessionRecord s;
            db.AddSession(client, protocol.ProtocolRecID, &s, COleDateTime(45000.0 + c * 0.01 + j), FALSE);
            for (int t = 0; t < trials; ++t) {
                CTrialData trial;
                trial.nTrial = t;
                trial.fDuration = 300.0f;
                trial.Start = COleDateTime(45000.0 + c * 0.01 + j);
                trial.Ibi = intervals;
                db.AddPrimaryData(client, s.SessionRecID, protocol.ProtocolRecID, &trial, FALSE);
                if (session % recordsEvery == 0) {
                    insert.BindInt(1, client);
                    insert.BindInt(2, s.SessionRecID);
                    insert.BindInt(3, protocol.ProtocolRecID);
                    insert.BindInt(4, t);
                    insert.BindBlob(5, column.Get());
                    insert.Run();
                    insert.Reset();
                }
            }
        }
    }
    transaction.Commit();
    insert = CSqlStatement();
    ecg.Exec("COMMIT");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %d clients, %d sessions: zel.mdb %.1f MB, zelecg.mdb %.1f MB, made in %.1f s\n", folder.c_str(),
        clients, session, static_cast<double>(Files::Size(folder + "/zel.mdb")) / kMB,
        static_cast<double>(Files::Size(folder + "/zelecg.mdb")) / kMB, seconds);
}

void BM_PackEcgDatabase(benchmark::State& state)
{
    const std::string source = g_folder + "/zelecg.mdb", target = g_root + "/packed.eeg";
    const double mb = static_cast<double>(Files::Size(source)) / kMB;
    PeakMemory peak;
    for (auto _ : state) {
        peak.Reset();
        CZelZip zip;
        if (zip.Pack(source, target) != 0)
            state.SkipWithError(zip.Error().c_str());
    }
    state.counters["MB"] = mb;
    state.counters["source MB/s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak MB"] = peak.PeakMB();
    state.counters["packed MB"] = static_cast<double>(Files::Size(target)) / kMB;
}

void BM_UnpackEcgDatabase(benchmark::State& state)
{
    const std::string source = g_root + "/packed.eeg", target = g_root + "/unpacked.mdb";
    const double mb = static_cast<double>(Files::Size(g_folder + "/zelecg.mdb")) / kMB;
    PeakMemory peak;
    for (auto _ : state) {
        peak.Reset();
        CZelZip zip;
        if (zip.Unpack(source, target, CZelZip::SafeCap(static_cast<uint64_t>(Files::Size(source)), g_root)) != 0)
            state.SkipWithError(zip.Error().c_str());
    }
    std::remove(target.c_str());
    state.counters["unpacked MB/s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak MB"] = peak.PeakMB();
}

// The pair of the working folder, as the program holds it.
struct OpenPair {
    OpenPair()
    {
        db.SetPath(g_folder + "/zel.mdb");
        db.Open();
        ecg.SetPath(g_folder + "/zelecg.mdb");
    }
    CFFDbase db;
    CECGDatabase ecg;
};

// Counts the steps reported and may ask the job to stop after some.
class Steps final : public IProgress {
public:
    explicit Steps(int stopAfter = -1)
        : nStopAfter(stopAfter)
    {
    }
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override
    {
        nPos = pos;
        ++nSteps;
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return nStopAfter >= 0 && nSteps >= nStopAfter; }

    int nPos = 0;
    int nSteps = 0;
    int nStopAfter;
};

ProgressMaker Into(Steps& steps)
{
    struct Forward final : IProgress {
        explicit Forward(Steps& s)
            : to(s)
        {
        }
        void SetRange(int r) override { to.SetRange(r); }
        void SetPos(int p) override { to.SetPos(p); }
        int GetPos() const override { return to.GetPos(); }
        void SetText(const std::string& t) override { to.SetText(t); }
        bool Cancelled() const override { return to.Cancelled(); }
        Steps& to;
    };
    return [&steps](const std::string&) { return std::make_unique<Forward>(steps); };
}

void BM_Backup(benchmark::State& state)
{
    OpenPair pair;
    g_answers.file = g_folder + "/Archive/bench";
    Steps steps;
    PeakMemory peak;
    for (auto _ : state) {
        peak.Reset();
        g_answers.messages.clear();
        CDbBackup(pair.db, pair.ecg, Into(steps)).Backup();
        if (g_answers.messages.empty() || g_answers.messages.back() != "Database backup complete.")
            state.SkipWithError("the backup failed");
    }
    state.counters["steps"] = steps.nSteps;
    state.counters["peak MB"] = peak.PeakMB();
}

void BM_BackupCancelledHalfWay(benchmark::State& state)
{
    OpenPair pair;
    g_answers.file = g_folder + "/Archive/cancelled";
    for (auto _ : state) {
        // About half of the backup's 1,200 steps.
        Steps steps(600);
        g_answers.messages.clear();
        CDbBackup(pair.db, pair.ecg, Into(steps)).Backup();
        if (!g_answers.messages.empty() || Files::Size(g_folder + "/Archive/cancelled.zel") >= 0)
            state.SkipWithError("the cancelled backup left something");
    }
}

void BM_Restore(benchmark::State& state)
{
    OpenPair pair;
    g_answers.file = g_folder + "/Archive/bench.zel";
    Steps steps;
    PeakMemory peak;
    for (auto _ : state) {
        peak.Reset();
        g_answers.messages.clear();
        if (!CDbBackup(pair.db, pair.ecg, Into(steps)).Restore())
            state.SkipWithError("the restore failed");
    }
    state.counters["steps"] = steps.nSteps;
    state.counters["peak MB"] = peak.PeakMB();
}

void BM_CompactBothDatabases(benchmark::State& state)
{
    OpenPair pair;
    // A tenth of the sessions with raw records go: their rows are orphans now.
    std::vector<int> ids;
    pair.db.GetSessionIds(ids);
    CSqlStatement remove = pair.db.dbDVX->Prepare("DELETE FROM \"Session\" WHERE \"SessionRecID\" = ?");
    for (size_t i = 0; i < ids.size(); i += 10 * kSessionsPerClient) {
        remove.BindInt(1, ids[i]);
        remove.Run();
        remove.Reset();
    }
    remove = CSqlStatement();
    const double before = static_cast<double>(Files::Size(g_folder + "/zelecg.mdb")) / kMB;
    for (auto _ : state) {
        CNoProgress none;
        if (pair.db.Compact() != CFFDbase::Compacted || !pair.ecg.Compact(pair.db, none))
            state.SkipWithError("the compaction failed");
    }
    state.counters["zelecg MB before"] = before;
    state.counters["zelecg MB"] = static_cast<double>(Files::Size(g_folder + "/zelecg.mdb")) / kMB;
}

// 100 sessions of 10 trials with 30 s raw records, in a pair of its own.
void BM_ExportWriteAndRead(benchmark::State& state)
{
    const std::string folder = g_root + "/export";
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(folder + "/zel.mdb"))
        Populate(folder, 1, 100, 10, 30 * 250, 1);
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    db.Open();
    CECGDatabase ecg;
    ecg.SetPath(folder + "/zelecg.mdb");
    std::vector<CSessionRecord> list;
    db.GetSessionList(0, 0, list);
    std::vector<int32_t> sessions;
    for (const CSessionRecord& s : list)
        sessions.push_back(s.SessionRecID);
    const bool write = state.range(0) == 0;
    if (!write) {
        CExportFile out(&db, &ecg);
        out.Write(list[0].ClientRecID, list[0].ProtocolRecID, sessions, folder + "/visit.exp");
    }
    for (auto _ : state) {
        if (write) {
            CExportFile out(&db, &ecg);
            if (!out.Write(list[0].ClientRecID, list[0].ProtocolRecID, sessions, folder + "/visit.exp"))
                state.SkipWithError(out.Error().c_str());
        } else {
            CExportFile in;
            if (!in.Read(folder + "/visit.exp") || in.EcgRecords.size() != 1000)
                state.SkipWithError("the export file did not read");
        }
    }
    state.counters["sessions"] = static_cast<double>(sessions.size());
    state.counters["exp MB"] = static_cast<double>(Files::Size(folder + "/visit.exp")) / kMB;
    state.counters["companion MB"] = static_cast<double>(Files::Size(folder + "/visitecg.ex_")) / kMB;
}

} // namespace

BENCHMARK(BM_PackEcgDatabase)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UnpackEcgDatabase)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Backup)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BackupCancelledHalfWay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Restore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CompactBothDatabases)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportWriteAndRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char pattern[] = ZEL_BENCH_WORK_DIR "/exchange-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_root = pattern;
    g_folder = g_root + "/pair";
    std::filesystem::create_directories(g_folder);
    const std::string previous = Files::WorkingFolder();
    if (chdir(g_folder.c_str()) != 0)
        return 1;
    Prompt::SetHandler(&g_answers);
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    Populate(g_folder, kClients, kSessionsPerClient, 1, kRecordSamples, kSessionsPerClient);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theApp.Questionnaire.reset();
    Prompt::SetHandler(nullptr);
    if (chdir(previous.c_str()) != 0)
        return 1;
    std::filesystem::remove_all(g_root);
    return 0;
}
