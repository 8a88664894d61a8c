// Sessions carried between installations: Put and Get of 100 sessions of 10 trials with
// 30 s raw records at 250 Hz, through an export file and through another database pair,
// each into a fresh receiving pair; the Get of an export file of 300 and 1,000 realistic
// sessions (three five-minute trials, each with its raw record at 250 Hz: 2.7 GB of raw
// records at 1,000), its read and its add timed apart with the process's peak resident
// memory during each; and the Move of a 10-trial session with raw records of 30 s or five
// minutes to another client in a database of 1,000 clients and 10,000 sessions. The files
// are made in a temporary folder of the build tree and removed at the end (the realistic
// ones as soon as they have served); and the Get of an export file of 100 and 200 sessions
// whose companion holds the raw records last to first, as an older writer's file may.
#include "BenchPair.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "exchange/ZelZip.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "support/BenchMain.h"
#include "support/DatabaseJobs.h"
#include "support/PeakMemory.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

const int kSessions = Bench::Sized(100, 10);
constexpr int kTrials = 10;
constexpr int kRawSamples = 30 * 250;
// The clients of ten sessions of the database a session is moved in.
const int kMoveClients = Bench::Sized(1000, 10);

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

// What the last iteration's pair received: every session of the source with its raw records.
void Count(benchmark::State& state, const std::string& folder)
{
    if (folder.empty())
        return;
    Pair received(folder);
    const size_t sessions = AllSessions(received.db).sessions.size();
    const double records = received.ecg.Exists() ? static_cast<double>(received.ecg.GetECGCount()) : 0.0;
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["raw records"] = records;
    if (sessions != static_cast<size_t>(kSessions) || records != kSessions * kTrials)
        state.SkipWithError("the sessions did not all arrive with their raw records");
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

// The client and the protocol of the file read, then every one of its sessions, added to
// the pair's database as the Get dialog adds them; empty, or why not.
std::string AddEverySession(Pair& target, const CExportFile& in)
{
    CClientRecord client = in.Client;
    CProtocolRecord protocol = in.Protocol;
    const int clientId = target.db.AddClient(0, &client);
    if (clientId == 0 || !target.db.AddProtocol(&protocol))
        return "the client or protocol was not added";
    std::vector<size_t> positions(in.Sessions.size());
    std::iota(positions.begin(), positions.end(), size_t { 0 });
    std::vector<CSessionRecord> there;
    CNoProgress none;
    FileSessionsStored outcome;
    if (!StoreFileSessions(Getting(target.db), &target.ecg, in, positions, clientId, protocol.ProtocolRecID,
            theApp.GetRowState(), there, none, {}, outcome))
        return outcome.reason.empty() ? std::string("the sessions were not all stored") : outcome.reason;
    return {};
}

// Read the file, add its client and protocol, then its sessions, as the Get dialog does.
void BM_GetFromFile(benchmark::State& state)
{
    const std::string path = g_root + "/visit.exp";
    {
        Pair source(Source());
        const Chosen chosen = AllSessions(source.db);
        CExportFile out(&source.db, &source.ecg);
        if (!out.Write(chosen.client, chosen.protocol, chosen.sessions, path)) {
            state.SkipWithError(out.Error().c_str());
            return;
        }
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
        if (const std::string why = AddEverySession(*target, in); !why.empty()) {
            state.SkipWithError(why.c_str());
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
        if (!transfer.OpenTarget(TRUE) || !transfer.Export(Putting(source.db), chosen.client, chosen.protocol, chosen.sessions)) {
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
        if (!transfer.Import(GettingFromDatabase(current->db), chosen.client, chosen.protocol, chosen.sessions)) {
            state.SkipWithError(transfer.Error().c_str());
            break;
        }
    }
    Count(state, folder);
}

double SecondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The export file at `path` (with its companion) of every session of a pair made for it
// beside it, of one client with `sessions` sessions of `trials` trials, each with a raw
// record of `samples` samples; only the files stay. Empty, or why not.
std::string ExportOfNewPair(const std::string& path, int sessions, int trials, int samples)
{
    const std::string source = path + ".pair";
    {
        std::filesystem::create_directories(source);
        Populate(source, 1, sessions, trials, samples, 1);
        Pair pair(source);
        const Chosen chosen = AllSessions(pair.db);
        CExportFile out(&pair.db, &pair.ecg);
        if (!out.Write(chosen.client, chosen.protocol, chosen.sessions, path))
            return out.Error();
    }
    // Only the files travel: the source pair's room goes back to the disk.
    std::filesystem::remove_all(source);
    return {};
}

// Get from an export file of range(0) realistic sessions of one client into a fresh pair,
// as the Get dialog does it: the read (Retrieve), then the file's client and protocol and
// its sessions added (Add). The peaks are the process's whole resident memory during each,
// the kernel's high-water mark reset as each begins (what was freed given back first).
void BM_GetRealisticSessions(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = g_root + "/realistic" + std::to_string(n) + ".exp";
    if (const std::string why = ExportOfNewPair(path, n, 3, kFiveMinuteSamples); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const double expMB = static_cast<double>(Files::Size(path)) / (1024.0 * 1024.0);
    const double companionMB = static_cast<double>(Files::Size(CExportFile::CompanionPath(path))) / (1024.0 * 1024.0);
    double read = 0.0, add = 0.0, readPeak = 0.0, addPeak = 0.0, base = 0.0;
    size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        {
            auto target = std::make_unique<Pair>(folder);
            malloc_trim(0);
            PeakMemory peak;
            peak.Reset();
            base = peak.PeakWholeMB();
            auto started = std::chrono::steady_clock::now();
            CExportFile in;
            if (!in.Read(path)) {
                state.SkipWithError(in.Error().c_str());
                break;
            }
            read = SecondsSince(started);
            readPeak = peak.PeakWholeMB();
            peak.Reset();
            started = std::chrono::steady_clock::now();
            if (const std::string why = AddEverySession(*target, in); !why.empty()) {
                state.SkipWithError(why.c_str());
                break;
            }
            add = SecondsSince(started);
            addPeak = peak.PeakWholeMB();
            stored = static_cast<size_t>(target->ecg.GetECGCount());
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    std::filesystem::remove(CExportFile::CompanionPath(path));
    if (!state.error_occurred() && stored != static_cast<size_t>(n) * 3)
        state.SkipWithError("the raw records did not all arrive");
    state.counters["sessions"] = n;
    state.counters["raw_records"] = static_cast<double>(stored);
    state.counters["exp_MB"] = expMB;
    state.counters["companion_MB"] = companionMB;
    state.counters["read_s"] = read;
    state.counters["add_s"] = add;
    state.counters["base_MB"] = base;
    state.counters["read_peak_MB"] = readPeak;
    state.counters["add_peak_MB"] = addPeak;
}

Bytes WholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWholeFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

// The export file at `path` as an older writer may have written it: without the mark of
// its companion in the header, and the companion's raw-record blocks last to first, or
// (`byTrial`) every session's record of trial 0, then of trial 1 and so on, the sessions'
// records among each other's; empty, or why not.
std::string AsOlderWriter(const std::string& path, bool byTrial)
{
    const std::string companion = CExportFile::CompanionPath(path);
    const std::string unpacked = path + ".image";
    CZelZip zip;
    if (zip.Unpack(path, unpacked) != 0)
        return zip.Error();
    Bytes image = WholeFile(unpacked);
    // The mark: its tag, blocks, length and digest.
    if (image.size() < 2516)
        return "the export file is too short";
    std::fill(image.begin() + 292, image.begin() + 292 + 8 + 4 + 4 + 32, 0);
    if (!WriteWholeFile(unpacked, image) || zip.Pack(unpacked, path) != 0)
        return "the export file was not written again: " + zip.Error();
    if (zip.Unpack(companion, unpacked) != 0)
        return zip.Error();
    const Bytes blocks = WholeFile(unpacked);
    // Each block: its trial, where it lies and its size.
    std::vector<std::tuple<uint32_t, size_t, size_t>> spans;
    for (size_t at = 0; at + 12 <= blocks.size();) {
        uint32_t trial = 0, n = 0;
        std::memcpy(&trial, blocks.data() + at + 4, 4);
        std::memcpy(&n, blocks.data() + at + 8, 4);
        const size_t size = 12 + size_t { n } * 12;
        spans.emplace_back(trial, at, size);
        at += size;
    }
    if (byTrial)
        std::stable_sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    else
        std::reverse(spans.begin(), spans.end());
    Bytes arranged;
    arranged.reserve(blocks.size());
    for (const auto& [trial, at, size] : spans)
        arranged.insert(arranged.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at),
            blocks.begin() + static_cast<std::ptrdiff_t>(at + size));
    if (arranged.size() != blocks.size())
        return "the companion's blocks do not fill it";
    const bool written = WriteWholeFile(unpacked, arranged) && zip.Pack(unpacked, companion) == 0;
    std::filesystem::remove(unpacked);
    return written ? std::string() : "the companion was not written again: " + zip.Error();
}

// Get from an export file of range(0) sessions of two trials with 30 s raw records, whose
// companion holds them last to first (range(1) 0) or by trial, the sessions' records among
// each other's (1), into a fresh pair: the read and the add of every session, as the Get
// dialog does them.
void BM_GetReorderedCompanion(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool byTrial = state.range(1) != 0;
    const std::string path
        = g_root + "/reordered" + std::to_string(n) + (byTrial ? "-bytrial" : "-backwards") + ".exp";
    std::string why = ExportOfNewPair(path, n, 2, kRawSamples);
    if (why.empty())
        why = AsOlderWriter(path, byTrial);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    double read = 0.0, add = 0.0;
    size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        auto target = std::make_unique<Pair>(folder);
        state.ResumeTiming();
        auto started = std::chrono::steady_clock::now();
        CExportFile in;
        if (!in.Read(path)) {
            state.SkipWithError(in.Error().c_str());
            break;
        }
        if (!in.EcgNotice().empty() || in.EcgRecordCount() != static_cast<size_t>(2 * n)) {
            state.SkipWithError(("the companion was not read whole: " + in.EcgNotice()).c_str());
            break;
        }
        read = SecondsSince(started);
        started = std::chrono::steady_clock::now();
        if (const std::string why = AddEverySession(*target, in); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        add = SecondsSince(started);
        state.PauseTiming();
        stored = static_cast<size_t>(target->ecg.GetECGCount());
        target.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    std::filesystem::remove(CExportFile::CompanionPath(path));
    if (!state.error_occurred() && stored != static_cast<size_t>(n) * 2)
        state.SkipWithError("the raw records did not all arrive");
    state.counters["sessions"] = n;
    state.counters["raw_records"] = static_cast<double>(stored);
    state.counters["read_s"] = read;
    state.counters["add_s"] = add;
}

// Back and forth between the first two clients; the raw records last range(0) seconds.
void BM_MoveSession(benchmark::State& state)
{
    const std::string folder = g_root + "/large" + std::to_string(state.range(0));
    std::filesystem::create_directories(folder);
    Populate(folder, kMoveClients, 10, kTrials, static_cast<int>(state.range(0)) * 250, 10000);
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

// The benchmark `Run`, which fails when a message was shown meanwhile.
template <void (*Run)(benchmark::State&)> void Quiet(benchmark::State& state)
{
    const int before = g_answers.count;
    Run(state);
    if (g_answers.count != before)
        state.SkipWithError(("a message was shown: " + g_answers.last).c_str());
}

} // namespace

const int kRuns = Bench::Sized(3, 1);
BENCHMARK(Quiet<BM_PutToFile>)->Name("BM_PutToFile")->Unit(benchmark::kMillisecond)->Iterations(kRuns)->UseRealTime();
BENCHMARK(Quiet<BM_GetFromFile>)->Name("BM_GetFromFile")->Unit(benchmark::kMillisecond)->Iterations(kRuns)->UseRealTime();
BENCHMARK(Quiet<BM_PutToDatabase>)->Name("BM_PutToDatabase")->Unit(benchmark::kMillisecond)->Iterations(kRuns)->UseRealTime();
BENCHMARK(Quiet<BM_GetFromDatabase>)->Name("BM_GetFromDatabase")->Unit(benchmark::kMillisecond)->Iterations(kRuns)->UseRealTime();
BENCHMARK(Quiet<BM_GetRealisticSessions>)
    ->Name("BM_GetRealisticSessions")
    ->ArgsProduct({ Bench::Sizes({ 300, 1000 }, { 3 }) })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(Quiet<BM_GetReorderedCompanion>)
    ->Name("BM_GetReorderedCompanion")
    ->ArgsProduct({ Bench::Sizes({ 100, 200 }, { 10 }), { 0, 1 } })
    ->ArgNames({ "sessions", "by_trial" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns)
    ->UseRealTime();
BENCHMARK(Quiet<BM_MoveSession>)
    ->Name("BM_MoveSession")
    ->ArgsProduct({ Bench::Sizes({ 30, 300 }, { 30 }) })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Bench::Sized(20, 2))
    ->UseRealTime();

int main(int argc, char** argv)
{
    return RunInTemporaryFolder(
        argc, argv, ZEL_BENCH_WORK_DIR, "transfer", "", g_answers, [](const std::string& root) { g_root = root; });
}
