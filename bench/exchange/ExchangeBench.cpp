// The exchange core on a large database pair: 1,000 clients, 10,000 sessions with a trial
// row each, 1,000 of them with a five-minute raw record at 250 Hz (about 0.9 GB of ECG
// database). Packing that file on one thread and on all cores, and unpacking it (speed
// of the source and peak memory), backup and restore of the pair (and a cancelled
// backup), the compaction of both files, the backup of pairs of 100, 1,000 and 10,000
// sessions of three trials, and an export file of 100 sessions of 10 trials with their
// raw records written and read. The files are made in a temporary folder of the build
// tree and removed at the end; "cores" is the number the packer runs on.
#include "BenchPair.h"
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
#include "support/BenchMain.h"
#include "support/DatabaseJobs.h"
#include "support/PeakMemory.h"
#include "support/RecordingProgress.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const int kClients = Bench::Sized(1000, 20);
constexpr int kSessionsPerClient = 10;
constexpr int kRecordSamples = kFiveMinuteSamples;
const int kExportSessions = Bench::Sized(100, 10);
constexpr double kMB = 1024.0 * 1024.0;

std::string g_root;   // the temporary folder
std::string g_folder; // the large pair (the working folder)
int g_backupSteps = 0; // the steps of the large pair's backup, once one has run

// Answers every question with Yes.
class Answers final : public Prompt::Handler {
public:
    int Message(const Prompt::Request& r) override
    {
        if (r.buttons == Prompt::YesNo || r.buttons == Prompt::YesNoCancel)
            return Prompt::IdYes;
        return Prompt::IdOk;
    }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest&) override { return 0; }
};
Answers g_answers;

// Arg: the packer's threads (0: one per core).
void BM_PackEcgDatabase(benchmark::State& state)
{
    const std::string source = g_folder + "/zelecg.mdb", target = g_root + "/packed.eeg";
    const double mb = static_cast<double>(Files::Size(source)) / kMB;
    const unsigned threads = static_cast<unsigned>(state.range(0));
    PeakMemory peak;
    for (auto _ : state) {
        peak.Reset();
        CZelZip zip(threads);
        if (zip.Pack(source, target) != 0)
            state.SkipWithError(zip.Error().c_str());
    }
    state.counters["threads"] = threads ? threads : CZelZip::Cores();
    state.counters["cores"] = CZelZip::Cores();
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
        if (zip.UnpackSafely(source, target) != 0)
            state.SkipWithError(zip.Error().c_str());
    }
    std::remove(target.c_str());
    state.counters["unpacked MB/s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak MB"] = peak.PeakMB();
}

// A backup of the pair as the program writes one: its folder Archive made first.
CDbBackup::Outcome BackUp(Pair& pair, const std::string& chosen, IProgress& steps, std::string& message)
{
    CDbBackup backup(pair.db, pair.ecg);
    CDbBackup::Outcome outcome = backup.MakeArchiveFolder();
    if (outcome == CDbBackup::Outcome::Done)
        outcome = backup.Backup(BackingUp(pair.db), chosen, steps);
    message = backup.Message();
    return outcome;
}

void BM_Backup(benchmark::State& state)
{
    Pair pair(g_folder);
    RecordingProgress steps;
    PeakMemory peak;
    std::string message;
    for (auto _ : state) {
        peak.Reset();
        steps.positions.clear();
        if (BackUp(pair, g_folder + "/Archive/bench", steps, message) != CDbBackup::Outcome::Done)
            state.SkipWithError(message.c_str());
    }
    g_backupSteps = static_cast<int>(steps.positions.size());
    state.counters["steps"] = static_cast<double>(steps.positions.size());
    state.counters["peak MB"] = peak.PeakMB();
    state.counters["cores"] = CZelZip::Cores();
}

// Arg: sessions, ten per client, of three trial rows each; every tenth with a raw record
// of 30 s.
void BM_BackupSessions(benchmark::State& state)
{
    const int sessions = static_cast<int>(state.range(0));
    const std::string folder = g_root + "/sessions-" + std::to_string(sessions);
    if (!std::filesystem::exists(folder + "/zel.mdb")) {
        std::filesystem::create_directories(folder + "/Archive");
        Populate(folder, sessions / kSessionsPerClient, kSessionsPerClient, 3, 30 * 250, 10);
    }
    Pair pair(folder);
    CNoProgress none;
    std::string message;
    for (auto _ : state) {
        if (BackUp(pair, folder + "/Archive/bench", none, message) != CDbBackup::Outcome::Done)
            state.SkipWithError(message.c_str());
    }
    state.counters["zel MB"] = static_cast<double>(Files::Size(folder + "/zel.mdb")) / kMB;
    state.counters["zelecg MB"] = static_cast<double>(Files::Size(folder + "/zelecg.mdb")) / kMB;
    state.counters["cores"] = CZelZip::Cores();
}

void BM_BackupCancelledHalfWay(benchmark::State& state)
{
    Pair pair(g_folder);
    std::string message;
    if (g_backupSteps == 0) {
        RecordingProgress counted;
        if (BackUp(pair, g_folder + "/Archive/counted", counted, message) != CDbBackup::Outcome::Done) {
            state.SkipWithError(message.c_str());
            return;
        }
        g_backupSteps = static_cast<int>(counted.positions.size());
    }
    for (auto _ : state) {
        // Half of the backup's steps.
        RecordingProgress steps(g_backupSteps / 2);
        if (BackUp(pair, g_folder + "/Archive/cancelled", steps, message) != CDbBackup::Outcome::Cancelled
            || Files::Size(g_folder + "/Archive/cancelled.zel") >= 0)
            state.SkipWithError(("the cancelled backup was not cancelled or left something: " + message).c_str());
    }
}

void BM_Restore(benchmark::State& state)
{
    Pair pair(g_folder);
    RecordingProgress steps;
    PeakMemory peak;
    std::string message;
    if (Files::Size(g_folder + "/Archive/bench.zel") < 0
        && BackUp(pair, g_folder + "/Archive/bench", steps, message) != CDbBackup::Outcome::Done) {
        state.SkipWithError(message.c_str());
        return;
    }
    steps.positions.clear();
    for (auto _ : state) {
        peak.Reset();
        CDbBackup restore(pair.db, pair.ecg);
        if (restore.Restore(Restoring(pair.db), g_folder + "/Archive/bench.zel", steps) != CDbBackup::Outcome::Done)
            state.SkipWithError(restore.Message().c_str());
    }
    state.counters["steps"] = static_cast<double>(steps.positions.size());
    state.counters["peak MB"] = peak.PeakMB();
}

void BM_CompactBothDatabases(benchmark::State& state)
{
    Pair pair(g_folder);
    // A tenth of the sessions with raw records go: their rows are orphans now.
    std::vector<int> ids;
    pair.db.GetSessionIds(ids);
    CSqlStatement remove = pair.db.dbDVX->Prepare("DELETE FROM \"Session\" WHERE \"SessionRecID\" = ?");
    for (size_t i = 0; i < ids.size(); i += 10 * kSessionsPerClient) {
        remove.BindInt(1, ids[i]);
        remove.Run();
        remove.Reset();
    }
    if (!remove)
        state.SkipWithError("the sessions could not be removed");
    remove = CSqlStatement();
    const double before = static_cast<double>(Files::Size(g_folder + "/zelecg.mdb")) / kMB;
    for (auto _ : state) {
        CNoProgress none;
        const bool main = pair.db.Compact(Compaction(pair.db)) == CFFDbase::Compacted;
        if (!main || !pair.ecg.Compact(Compaction(pair.db), none))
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
        Populate(folder, 1, kExportSessions, 10, 30 * 250, 1);
    Pair pair(folder);
    CFFDbase& db = pair.db;
    CECGDatabase& ecg = pair.ecg;
    std::vector<CSessionRecord> list;
    db.GetSessionList(0, 0, list);
    std::vector<int32_t> sessions;
    for (const CSessionRecord& s : list)
        sessions.push_back(s.SessionRecID);
    const bool write = state.range(0) == 0;
    if (list.empty()) {
        state.SkipWithError("the pair has no sessions");
        return;
    }
    if (!write) {
        CExportFile out(&db, &ecg);
        if (!out.Write(list[0].ClientRecID, list[0].ProtocolRecID, sessions, folder + "/visit.exp")) {
            state.SkipWithError(out.Error().c_str());
            return;
        }
    }
    for (auto _ : state) {
        if (write) {
            CExportFile out(&db, &ecg);
            if (!out.Write(list[0].ClientRecID, list[0].ProtocolRecID, sessions, folder + "/visit.exp"))
                state.SkipWithError(out.Error().c_str());
        } else {
            CExportFile in;
            if (!in.Read(folder + "/visit.exp") || in.EcgRecordCount() != static_cast<size_t>(kExportSessions) * 10)
                state.SkipWithError("the export file did not read");
        }
    }
    state.counters["sessions"] = static_cast<double>(sessions.size());
    state.counters["exp MB"] = static_cast<double>(Files::Size(folder + "/visit.exp")) / kMB;
    state.counters["companion MB"] = static_cast<double>(Files::Size(folder + "/visitecg.ex_")) / kMB;
}

} // namespace

BENCHMARK(BM_PackEcgDatabase)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UnpackEcgDatabase)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Backup)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BackupSessions)->ArgsProduct({ Bench::Sizes({ 100, 1000, 10000 }, { 100 }) })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupCancelledHalfWay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Restore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CompactBothDatabases)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportWriteAndRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunInTemporaryFolder(
        argc, argv, ZEL_BENCH_WORK_DIR, "exchange", "pair", g_answers, [](const std::string& root) {
            g_root = root;
            g_folder = root + "/pair";
            Populate(g_folder, kClients, kSessionsPerClient, 1, kRecordSamples, kSessionsPerClient);
        });
}
