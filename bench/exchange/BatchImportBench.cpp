// The batch import of a folder of 100 files of 10 records of 500 intervals each into a
// main database of 1,000 clients and 10,000 sessions: each record finds or adds its
// client and is stored as a session with its trial row, one transaction per record.
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"
#include "database/SqlDatabase.h"
#include "exchange/BatchImport.h"
#include "platform/Progress.h"
#include "support/BenchDatabase.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

const int kClients = Bench::Sized(1000, 10);
constexpr int kSessionsPerClient = 10;
const int kFiles = Bench::Sized(100, 5);
constexpr int kRecordsPerFile = 10;
constexpr int kIntervals = 500;

// Filled in before the benchmark runs, g_folder by main and g_protocol by Populate, because the
// benchmark function gets nothing but its state.
std::string g_folder;
int g_protocol = 0;

// Fills the main database inside a single savepoint that is committed at the end, so the rows are
// not committed one by one. A failed session or row throws before that commit is reached.
void Populate(CFFDbase& db)
{
    const auto started = std::chrono::steady_clock::now();
    CSqlSavepoint transaction(*db.dbDVX);
    CProtocolRecord p;
    p.Name = "Batch";
    p.Trials.resize(1);
    db.AddProtocol(&p);
    g_protocol = p.ProtocolRecID;
    CCheckedArray<float> intervals;
    for (int i = 0; i < 300; ++i)
        intervals.Add(800.0f + static_cast<float>(i % 20));
    CPrimDataSet& rows = *db.pPrimDataSet;
    for (int c = 0; c < kClients; ++c) {
        CClientRecord r;
        r.LastName = "Client" + std::to_string(c);
        r.FirstName = "First";
        r.ClientId = "Alias" + std::to_string(c);
        const int client = db.AddClient(0, &r);
        for (int j = 0; j < kSessionsPerClient; ++j) {
            CSessionRecord s;
            // The client id is tested first, so no session is added under a client that was not
            // stored. The dates put a client's sessions a day apart and shift each client by 0.01
            // day: client 2, session 3 gets 45003.02.
            if (client == 0
                || !db.AddSession(
                    client, g_protocol, &s, COleDateTime(45000.0 + c * 0.01 + j), FALSE, theApp.Questionnaire.get()))
                throw std::runtime_error("the sessions could not be stored");
            // The same row set serves all rows: AddNewRecord starts a row, the fields are set, and
            // UpdateRecord stores it, so this order has to stay.
            rows.AddNewRecord();
            rows.ClientRecID = client;
            rows.ProtocolRecID = g_protocol;
            rows.SessionRecID = s.SessionRecID;
            rows.TrialNmb = 0;
            rows.Time = -300.0f;
            CComSet::SetFloatBlob(intervals, rows.HRT);
            if (!rows.UpdateRecord())
                throw std::runtime_error("the trial rows could not be stored");
        }
    }
    if (!transaction.Commit())
        throw std::runtime_error("the sessions could not be stored");
    std::printf("populated %d clients, %d sessions in %.1f s\n", kClients, kClients * kSessionsPerClient,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// The record names start again at "Horse 1" in each file, so all files name the same ten and the
// import meets names it has already seen.
void WriteFolder()
{
    std::filesystem::create_directories(g_folder);
    for (int f = 0; f < kFiles; ++f) {
        std::ofstream out(g_folder + "/Stable" + std::to_string(f) + ".txt");
        for (int r = 0; r < kRecordsPerFile; ++r) {
            out << "[Params]\nFile for Horse " << r + 1 << "\nDate=2004" << (f % 12 + 10) << "15\n[HRData]\n";
            // The values run from 780 to 819: with r = 0 and i = 6, 42 % 40 = 2 gives 782. As 7
            // and 40 share no factor, 40 lines in a row hold each value once.
            for (int i = 0; i < kIntervals; ++i)
                out << 780 + (i * 7 + r) % 40 << "\n";
        }
    }
}

void BM_BatchImportFolder(benchmark::State& state)
{
    size_t stored = 0;
    for (auto _ : state) {
        // The callback adds up the items it is handed over all iterations, which is why the check
        // after the loop multiplies by the iteration count.
        CBatchImport batch(*theApp.Database, [&](const std::vector<ImportRecordItem>& s) { stored += s.size(); });
        std::vector<ImportRecordItem> files;
        CNoProgress progress;
        if (!batch.ListFiles(g_folder, g_protocol, files) || !batch.ImportFiles(g_folder, files, progress))
            state.SkipWithError(batch.Error().c_str());
    }
    // With 3 iterations over 100 files of 10 records, 3,000 must have been stored. The cast comes
    // first so that the product is worked out in size_t.
    if (stored != static_cast<size_t>(state.iterations()) * kFiles * kRecordsPerFile)
        state.SkipWithError("the records were not all stored");
    // kAvgIterations divides the total by the iterations, so 3,000 stored records in 3 iterations
    // are reported as 1,000.
    state.counters["records"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kAvgIterations);
}

// The fixed iteration count keeps the library from running the function several times in search of
// one.
BENCHMARK(BM_BatchImportFolder)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(3, 1))->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "batch-import", [](int&, char**) {
        const std::string folder = OpenBenchDatabase();
        if (folder.empty())
            return 1;
        // The database is filled and the folder written once, before RunSpecified, so neither
        // counts in the measured time.
        g_folder = folder + "/batch";
        Populate(*theApp.Database);
        WriteFolder();
        const int code = Bench::RunSpecified();
        CloseBenchDatabase(folder);
        return code;
    });
}
