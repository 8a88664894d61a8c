// The export of 1,000 sessions: 100 clients with 10 sessions each of a protocol of three
// five-minute trials (375 intervals a trial). Its three stages: the exchange file offered
// (the sessions listed, the lines written) and read back; the records built from the
// stored trials (each session loaded and analysed); the workbook written with every
// trial's intervals. The peak memory of the process is reported after each.
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "exchange/ExcelExportCmplx.h"
#include "exchange/ExportLines.h"
#include "exchange/ExportRecords.h"
#include "platform/Progress.h"
#include "support/BenchDatabase.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int kClients = Bench::Sized(100, 10);
constexpr int kSessionsPerClient = 10;
constexpr int kTrials = 3;
constexpr int kIntervals = 375;

int g_protocol = 0;
// These lists carry data from stage to stage: Offer fills the sessions and clients, BuildRecords
// turns them into g_records, and the workbook benchmark reads those. A stage run before its
// predecessor would work on empty lists.
std::vector<IdPairTextItem> g_sessions;
std::vector<IdTextItem> g_clients;
std::vector<ExportRecordData> g_records;

// Linux gives ru_maxrss in KiB, so 204,800 becomes 200 MiB. It is the highest level since the
// process started and never falls, so the figure of a later benchmark includes what earlier ones
// and the filling needed.
double PeakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Stores all sessions and trial rows in one transaction; a failure throws before the commit. With
// the full sizes that makes 100 * 10 * 3 = 3,000 trial rows, the number BM_RecordsBuilt expects
// back.
void Populate(CFFDbase& db)
{
    CSqlSavepoint transaction(*db.dbDVX);
    CProtocolRecord p;
    p.Name = "Three";
    p.Trials.resize(kTrials);
    for (CTrialDefinition& t : p.Trials)
        t.DurationSec = 300.0f;
    db.AddProtocol(&p);
    g_protocol = p.ProtocolRecID;
    for (int c = 0; c < kClients; ++c) {
        CClientRecord r;
        r.LastName = "Client" + std::to_string(c);
        r.FirstName = "First";
        const int client = db.AddClient(0, &r);
        for (int j = 0; j < kSessionsPerClient; ++j) {
            CSessionRecord s;
            // Each client has a day of its own, with its sessions 0.01 day apart: client 2,
            // session 3 gets 45002.03.
            if (client == 0
                || !db.AddSession(
                    client, g_protocol, &s, COleDateTime(45000.0 + c + j * 0.01), FALSE, theApp.Questionnaire.get()))
                throw std::runtime_error("the sessions could not be stored");
            for (int t = 0; t < kTrials; ++t) {
                CTrialData trial;
                trial.nTrial = t;
                trial.fDuration = 300.0f;
                trial.Start = s.DateCreated;
                // The values run from 780 to 819, and the trial number shifts the pattern: t = 1,
                // i = 6 gives 43 % 40 = 3 and so 783. 375 intervals of about 800 ms fill the 300
                // seconds of the trial.
                for (int i = 0; i < kIntervals; ++i)
                    trial.Ibi.Add(800.0f + static_cast<float>((i * 7 + t) % 40) - 20.0f);
                if (!db.AddPrimaryData(client, s.SessionRecID, g_protocol, &trial, FALSE, theApp.GetRowState()))
                    throw std::runtime_error("the trial rows could not be stored");
            }
        }
    }
    if (!transaction.Commit())
        throw std::runtime_error("the sessions could not be stored");
}

// As the export offers them: every client's sessions of the protocol, listed and written.
bool Offer(const std::string& path, std::string& error)
{
    // Offer runs once in main and again in each iteration. Without the clearing, the second call
    // would double the 1,000 sessions, and BuildRecords would be given each of them twice.
    g_clients.clear();
    g_sessions.clear();
    theApp.Database->GetClientList(g_clients, theApp.nListClientsBy == 1);
    CExchangeFile file;
    if (!file.Create(path)) {
        error = file.Error();
        return false;
    }
    for (const IdTextItem& c : g_clients) {
        std::vector<CSessionRecord> sessions;
        theApp.Database->GetSessionList(c.id, g_protocol, sessions);
        for (const CSessionRecord& s : sessions) {
            const std::string date = s.DateCreated.FormatLocale();
            // The line in the file and the entry in g_sessions are made from the same ids and
            // date, so the records can be built from memory without reading the file.
            file.Write(ExportLines::Format({ c.id, c.text, s.SessionRecID, date }));
            g_sessions.push_back({ s.SessionRecID, c.id, date });
        }
    }
    if (!file.Close()) {
        error = file.Error();
        return false;
    }
    return true;
}

// Builds one record for each client in g_clients, in the same order, from the trials in the
// database. It needs the lists of an earlier Offer.
void BuildRecords()
{
    CProtocolRecord protocol;
    theApp.Database->GetProtocol(g_protocol, &protocol);
    // Replaces the old records with empty ones, so a repeated run does not add its trials to those
    // of the run before, and g_records[i] exists for each client i.
    g_records.assign(g_clients.size(), {});
    CExportRecordBuilder builder(*theApp.Database, protocol,
        { theApp.GetRowState(), RowLoad::Append, theApp.bRewriteTime, theApp.nListClientsBy == 1 });
    CNoProgress progress;
    // The builder gets the whole session list each time, together with the id of the one client it
    // builds for.
    for (size_t i = 0; i < g_clients.size(); ++i)
        builder.Build(g_clients[i].id, g_sessions, g_records[i], progress);
}

// The path lies in the current folder, so it depends on where the process stands when it is
// called.
std::string ExchangePath()
{
    return std::filesystem::current_path() / ExportLines::kFileName;
}

// Times the whole round trip: list the sessions and write the file, read it back as one text, and
// parse its lines. The line count reported is that of the last iteration.
void BM_ExchangeFileWrittenAndReadBack(benchmark::State& state)
{
    const std::string path = ExchangePath();
    size_t lines = 0;
    for (auto _ : state) {
        std::string text, error;
        if (!Offer(path, error))
            state.SkipWithError(error.c_str());
        int rejected = 0;
        CExchangeFile file;
        if (!file.ReadFile(path, text))
            state.SkipWithError(file.Error().c_str());
        lines = ExportLines::ParseAll(text, rejected).size();
        // Removes the file, so that the next iteration creates it anew and none is left behind at
        // the end.
        unlink(path.c_str());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_RecordsBuilt(benchmark::State& state)
{
    size_t trials = 0;
    for (auto _ : state) {
        BuildRecords();
        // Counted afresh in each iteration, because BuildRecords also starts afresh; the check
        // below is for one full set, not for a sum over the iterations.
        trials = 0;
        for (const ExportRecordData& r : g_records)
            trials += r.trials.size();
    }
    if (trials != static_cast<size_t>(kClients * kSessionsPerClient * kTrials))
        state.SkipWithError("the records do not hold every trial");
    state.counters["trials"] = static_cast<double>(trials);
    state.counters["peak_MiB"] = PeakMiB();
}

// Uses the records that main or BM_RecordsBuilt left in g_records. The view is made once before
// the loop, so the time measured is that of the export alone.
void BM_WorkbookWritten(benchmark::State& state)
{
    const CExportRecordView view(g_records);
    ExportPrompts prompts;
    // Each iteration exports under the same name, so from the second on the workbook is already
    // there, and the question whether to replace it is answered with yes.
    prompts.askReplace = [](const std::string&) { return true; };
    for (auto _ : state) {
        CExcelExportCmplx exporter(prompts);
        exporter.bIntervals = true;
        if (!exporter.Export("bench", view.Records(), view.Count()))
            state.SkipWithError(exporter.Error().c_str());
    }
    // This size is in units of 1,000,000 bytes, unlike the peak memory below, which is in MiB.
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size("bench.xlsx")) / 1e6;
    state.counters["peak_MiB"] = PeakMiB();
}

BENCHMARK(BM_ExchangeFileWrittenAndReadBack)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Bench::Sized(5, 1))
    ->UseRealTime();
BENCHMARK(BM_RecordsBuilt)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(3, 1))->UseRealTime();
BENCHMARK(BM_WorkbookWritten)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(3, 1))->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "export", [](int&, char**) {
        const std::string folder = OpenBenchDatabase();
        if (folder.empty())
            return 1;
        Populate(*theApp.Database);
        std::printf("populated: peak %.0f MiB\n", PeakMiB());
        // Each benchmark may run alone: the offer and the records are there before them.
        std::string error;
        const bool offered = Offer(ExchangePath(), error);
        // Only the lists that Offer left in memory are needed here, so the file goes at once,
        // whether or not the offer succeeded.
        unlink(ExchangePath().c_str());
        // Stays 1 when the offer fails: the benchmarks are then not run, but the database is still
        // closed below.
        int code = 1;
        if (offered) {
            BuildRecords();
            std::printf("offered and built once: peak %.0f MiB\n", PeakMiB());
            code = Bench::RunSpecified();
        } else {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        // The globals would otherwise keep the records until the process ends; they are dropped
        // before the database closes.
        g_records.clear();
        CloseBenchDatabase(folder);
        return code;
    });
}
