// The session lists of a large main database: 10,000 clients, 20 protocols, 100,000
// sessions (ten per client, five per client and protocol) with one trial row each.
#include "context/ZelApp.h"
#include "database/ClientSet.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"
#include "database/SqlDatabase.h"
#include "support/BenchDatabase.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

// Times the lookups behind the session and client lists on a database that is filled before the
// first benchmark runs. Populate leaves the new record ids in three global vectors; where a
// benchmark needs a client, protocol or session, it picks a position there and hands the stored id
// to theApp.Database. The random picks use fixed seeds, so repeated runs ask for the same
// positions in the same order.
const int kClients = Bench::Sized(10000, 100);
constexpr int kProtocols = 20;
constexpr int kSessionsPerClient = 10;

// These hold record ids in order of creation. The arithmetic below works on positions, and only
// the value found at a position may go into a database call.
std::vector<int> g_clients;
std::vector<int> g_protocols;
std::vector<int> g_sessions; // index client * kSessionsPerClient + j

// The two protocols the client ran.
int ProtocolOf(int clientIndex, int session)
{
    // The client index modulo 10 selects a pair of neighbouring protocols and the session's parity
    // selects one of the two. Client 13 gets positions 6 and 7: sessions 0, 2, 4, 6 and 8 use 6,
    // the odd ones 7. The highest position is 9 * 2 + 1 = 19, so kProtocols must not drop below
    // 20, and g_protocols must be filled before the first call.
    return g_protocols[(clientIndex % 10) * 2 + session % 2];
}

void Populate(CFFDbase& db)
{
    const auto started = std::chrono::steady_clock::now();
    CSqlSavepoint transaction(*db.dbDVX);
    for (int p = 0; p < kProtocols; ++p) {
        CProtocolRecord r;
        r.Name = "Protocol " + std::to_string(p);
        r.Trials.resize(3);
        // The id is read back from the record, so the push has to follow this call.
        db.AddProtocol(&r);
        g_protocols.push_back(r.ProtocolRecID);
    }
    CCheckedArray<float> intervals;
    for (int i = 0; i < 100; ++i)
        intervals.Add(800.0f + static_cast<float>(i));
    CPrimDataSet& rows = *db.pPrimDataSet;
    for (int c = 0; c < kClients; ++c) {
        CClientRecord r;
        r.LastName = "Client" + std::to_string(c);
        r.FirstName = "First";
        g_clients.push_back(db.AddClient(0, &r));
        for (int j = 0; j < kSessionsPerClient; ++j) {
            const int protocol = ProtocolOf(c, j);
            CSessionRecord s;
            // The date counts in days: a client's sessions lie one day apart, and each next client
            // starts 0.01 day (14.4 minutes) later. Session 2 of client 3 starts at 45002.03.
            const COleDateTime start(45000.0 + c * 0.01 + j);
            // A client id of 0 counts as a failed insert and is tested first, so AddSession is
            // never called with it.
            if (g_clients.back() == 0
                || !db.AddSession(
                    g_clients.back(), protocol, &s, start, j == 0 ? TRUE : FALSE, theApp.Questionnaire.get()))
                throw std::runtime_error("the sessions could not be stored");
            // A failure throws instead of skipping a session, which keeps the session at position
            // c * kSessionsPerClient + j.
            g_sessions.push_back(s.SessionRecID);
            rows.AddNewRecord();
            rows.ClientRecID = g_clients.back();
            rows.ProtocolRecID = protocol;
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("populated %d clients, %zu sessions, %zu trial rows in %.1f s\n", kClients, g_sessions.size(),
        g_sessions.size(), seconds);
}

void BM_GetSessionList(benchmark::State& state)
{
    std::mt19937 random(1);
    size_t listed = 0;
    for (auto _ : state) {
        const int c = static_cast<int>(random() % kClients);
        std::vector<CSessionRecord> list;
        // Session 0 decides the protocol, so the list asked for is that of the client's even
        // sessions, five of its ten.
        theApp.Database->GetSessionList(g_clients[static_cast<size_t>(c)], ProtocolOf(c, 0), list);
        listed += list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["sessions"] = benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}

void BM_GetProtocolSessions(benchmark::State& state)
{
    size_t listed = 0;
    int p = 0;
    for (auto _ : state) {
        std::vector<int> clients, sessions;
        // Walks round all the protocols in turn, so the average covers large and small lists
        // alike; at full size each protocol has 1,000 clients with 5 sessions, 5,000 in all.
        theApp.Database->GetProtocolSessions(g_protocols[static_cast<size_t>(p++ % kProtocols)], clients, sessions);
        listed += sessions.size();
        benchmark::DoNotOptimize(sessions.data());
    }
    state.counters["sessions"] = benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}

void BM_SessionTrialRows(benchmark::State& state)
{
    std::mt19937 random(2);
    CPrimDataSet& rows = *theApp.Database->pPrimDataSet;
    for (auto _ : state) {
        const size_t i = random() % g_sessions.size();
        // Dividing the position gives back the owner: session position 57 belongs to client 5, as
        // its session 7.
        const int client = g_clients[i / kSessionsPerClient];
        int count = 0;
        // A successful Requery already stands on the first row, so the row is counted before the
        // move to the next.
        if (rows.Requery(client, g_sessions[i], 0, 0, FALSE))
            do
                ++count;
            while (rows.MoveNextRecord());
        benchmark::DoNotOptimize(count);
    }
}

void BM_GetSession(benchmark::State& state)
{
    std::mt19937 random(3);
    for (auto _ : state) {
        const size_t i = random() % g_sessions.size();
        CSessionRecord s;
        benchmark::DoNotOptimize(theApp.Database->GetSession(0, 0, g_sessions[i], &s, theApp.Questionnaire.get()));
    }
}

void BM_GetClientList(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<IdTextItem> list;
        theApp.Database->GetClientList(list, theApp.nListClientsBy == 1);
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_GetSessionIds(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int> ids;
        theApp.Database->GetSessionIds(ids);
        benchmark::DoNotOptimize(ids.data());
    }
}

// These lines only register the functions; they run inside Bench::RunSpecified, by which time main
// has filled the vectors.
BENCHMARK(BM_GetSessionList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetProtocolSessions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionTrialRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetClientList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSessionIds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "database", [](int&, char**) {
        const std::string folder = OpenBenchDatabase();
        if (folder.empty())
            return 1;
        // Has to come before the run: the benchmarks take remainders by g_sessions.size() and
        // index the vectors without checking for empty ones.
        Populate(*theApp.Database);
        const int code = Bench::RunSpecified();
        CloseBenchDatabase(folder);
        return code;
    });
}
