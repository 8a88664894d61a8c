// Sessions carried between installations: Put and Get of 100 sessions of 10 trials with
// 30 s raw records at 250 Hz, through an export file and through another database pair,
// each into a fresh receiving pair; and the Move of a 10-trial session with raw records of
// 30 s or five minutes to another client in a database of 1,000 clients and 10,000 sessions.
// The files are made in a temporary folder of the build tree and removed at the end.
#include "BenchPair.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSessions = 100;
constexpr int kTrials = 10;
constexpr int kRawSamples = 30 * 250;

std::string g_root;
int g_fresh = 0;

// Every message is counted; a transfer that shows one has failed.
class Answers final : public Prompt::Handler {
public:
    int Message(const Prompt::Request& r) override
    {
        last = r.text;
        ++count;
        return Prompt::IdOk;
    }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest&) override { return 0; }

    std::string last;
    int count = 0;
};
Answers g_answers;

// The source pair of 100 sessions, made once.
const std::string& Source()
{
    static const std::string folder = [] {
        const std::string f = g_root + "/source";
        std::filesystem::create_directories(f);
        Populate(f, 1, kSessions, kTrials, kRawSamples, 1);
        return f;
    }();
    return folder;
}

std::string FreshFolder()
{
    return g_root + "/fresh" + std::to_string(++g_fresh);
}

struct Chosen {
    int client = 0;
    int protocol = 0;
    std::vector<int32_t> sessions;
};

Chosen AllSessions(CFFDbase& db)
{
    std::vector<CSessionRecord> list;
    db.GetSessionList(0, 0, list);
    Chosen c;
    for (const CSessionRecord& s : list)
        c.sessions.push_back(s.SessionRecID);
    if (!list.empty()) {
        c.client = list[0].ClientRecID;
        c.protocol = list[0].ProtocolRecID;
    }
    return c;
}

void Count(benchmark::State& state, const std::string& folder)
{
    Pair received(folder);
    state.counters["sessions"] = static_cast<double>(AllSessions(received.db).sessions.size());
    state.counters["raw records"] = received.ecg.Exists() ? static_cast<double>(received.ecg.GetECGCount()) : 0.0;
}

void BM_PutToFile(benchmark::State& state)
{
    Pair source(Source());
    const Chosen chosen = AllSessions(source.db);
    const std::string path = g_root + "/visit.exp";
    for (auto _ : state) {
        CExportFile out(&source.db, &source.ecg);
        if (!out.Write(chosen.client, chosen.protocol, chosen.sessions, path))
            state.SkipWithError(out.Error().c_str());
    }
    state.counters["sessions"] = static_cast<double>(chosen.sessions.size());
}

// Read the file, add its client and protocol, then its sessions, as the Get dialog does.
void BM_GetFromFile(benchmark::State& state)
{
    const std::string path = g_root + "/visit.exp";
    {
        Pair source(Source());
        const Chosen chosen = AllSessions(source.db);
        CExportFile out(&source.db, &source.ecg);
        out.Write(chosen.client, chosen.protocol, chosen.sessions, path);
    }
    std::string folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder = FreshFolder();
        auto target = std::make_unique<Pair>(folder);
        state.ResumeTiming();
        CExportFile in;
        if (!in.Read(path)) {
            state.SkipWithError(in.Error().c_str());
            break;
        }
        CClientRecord client = in.Client;
        CProtocolRecord protocol = in.Protocol;
        const int clientId = target->db.AddClient(0, &client);
        if (clientId == 0 || !target->db.AddProtocol(&protocol)) {
            state.SkipWithError("the client or protocol was not added");
            break;
        }
        std::vector<size_t> positions(in.Sessions.size());
        std::iota(positions.begin(), positions.end(), size_t { 0 });
        std::vector<CSessionRecord> there;
        CNoProgress none;
        FileSessionsStored outcome;
        if (!StoreFileSessions(target->db, &target->ecg, in, positions, clientId, protocol.ProtocolRecID,
                theApp.GetRowState(), there, none, {}, outcome)) {
            state.SkipWithError(outcome.reason.c_str());
            break;
        }
    }
    Count(state, folder);
}

void BM_PutToDatabase(benchmark::State& state)
{
    Pair source(Source());
    const Chosen chosen = AllSessions(source.db);
    std::string folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder = FreshFolder();
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        CExportMDB transfer(source.db, &source.ecg, folder + "/zel.mdb");
        if (!transfer.OpenTarget(TRUE) || !transfer.Export(chosen.client, chosen.protocol, chosen.sessions)) {
            state.SkipWithError(transfer.Error().c_str());
            break;
        }
    }
    Count(state, folder);
}

void BM_GetFromDatabase(benchmark::State& state)
{
    std::string folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder = FreshFolder();
        auto current = std::make_unique<Pair>(folder);
        state.ResumeTiming();
        CExportMDB transfer(current->db, &current->ecg, Source() + "/zel.mdb");
        if (!transfer.OpenTarget(FALSE)) {
            state.SkipWithError(transfer.Error().c_str());
            break;
        }
        const Chosen chosen = AllSessions(transfer.Database);
        if (!transfer.Import(chosen.client, chosen.protocol, chosen.sessions)) {
            state.SkipWithError(transfer.Error().c_str());
            break;
        }
    }
    Count(state, folder);
}

// Back and forth between the first two clients; the raw records last range(0) seconds.
void BM_MoveSession(benchmark::State& state)
{
    const std::string folder = g_root + "/large" + std::to_string(state.range(0));
    std::filesystem::create_directories(folder);
    Populate(folder, 1000, 10, kTrials, static_cast<int>(state.range(0)) * 250, 10000);
    Pair pair(folder);
    std::vector<CSessionRecord> list;
    pair.db.GetSessionList(0, 0, list);
    CSessionRecord session = list.front();
    const int first = session.ClientRecID;
    int second = 0;
    for (const CSessionRecord& s : list)
        if (s.ClientRecID != first) {
            second = s.ClientRecID;
            break;
        }
    std::string why;
    for (auto _ : state) {
        const int to = session.ClientRecID == first ? second : first;
        if (!MoveSessionRows(pair.db, &pair.ecg, session, to, session.ProtocolRecID, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        session.ClientRecID = to;
    }
    state.counters["sessions"] = static_cast<double>(list.size());
    state.counters["raw records"] = static_cast<double>(pair.ecg.GetECGCount());
}

} // namespace

BENCHMARK(BM_PutToFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetFromFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PutToDatabase)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetFromDatabase)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MoveSession)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char** argv)
{
    const int code = RunInTemporaryFolder(
        argc, argv, ZEL_BENCH_WORK_DIR, "transfer", "", g_answers, [](const std::string& root) { g_root = root; });
    if (g_answers.count > 0) {
        std::fprintf(stderr, "a message was shown: %s\n", g_answers.last.c_str());
        return 1;
    }
    return code;
}
