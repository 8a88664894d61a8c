// Saving and loading a session of 10 trials of 5 minutes of a 500 Hz raw signal (1.5
// million samples): the save writes the Session row, every trial row and raw record in
// one transaction over both databases, finding each trial's beats again; the load reads
// the trial rows into the session data model (with their analysis) and the raw records
// back into the heart-rate edit screen (with their beats).
#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "display/ECGCheck.h"
#include "display/SessionInHand.h"
#include "support/BenchDatabase.h"
#include "support/SyntheticEcg.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Times the save of a recorded session and the loads that read it back. One World, built on first
// use, opens the database, links the edit screen and the session model to it and prepares the
// synthetic signals; the benchmarks share it along with theApp. Record and Save turn the signals
// into stored rows, and the loads ask for the session named by theApp.curSession, so the saving
// benchmark has to run before them.
constexpr int kTrials = 10;
constexpr int kRate = 500;
constexpr int kSeconds = 300;

struct Trial {
    std::vector<float> samples;
    std::vector<int> beatAt;
};

class World {
public:
    World()
    {
        folder = OpenBenchDatabase();
        if (folder.empty())
            throw std::runtime_error("the database could not be made");
        theApp.SessionData.Create();
        CAcquisitionWnd& acq = theApp.AcqWnd.Create();
        acq.SetDeviceType(2);
        acq.nDeviceRate = kRate;
        CFFDbase& db = *theApp.Database;
        check = std::make_unique<CECGCheck>();
        check->SetDatabasePath(folder + "/zelecg.mdb");
        // The database and the session model get plain pointers to the edit screen, while World
        // keeps the ownership; the destructor therefore has to detach the database before it frees
        // the screen.
        db.SetEcgStore(check.get());
        theApp.SessionData->Links.pBeats = check.get();
        theApp.SessionData->Links.pRows = &db;

        CClientRecord c;
        c.LastName = "Bench";
        db.AddClient(0, &c);
        // Copied after AddClient, so that the copy carries the new record id that Save and the
        // loads read from theApp. The protocol below follows the same order.
        theApp.curClient = c;
        CProtocolRecord p;
        p.Name = "Ten trials";
        p.Trials.resize(kTrials);
        db.AddProtocol(&p);
        theApp.curProtocol = p;

        for (int t = 0; t < kTrials; ++t) {
            std::vector<int> rr;
            // Adds intervals in milliseconds until they cover the whole trial. They swing between
            // 740 and 860: the first is 800 (sine of 0), the second 800 + 60 * sin(0.2), rounded
            // to 812. The body runs before the step, so rr.back() always has an element.
            for (double s = 0; s < kSeconds; s += rr.back() / 1000.0)
                rr.push_back(800 + static_cast<int>(std::lround(60.0 * std::sin(rr.size() * 0.2))));
            EcgShape shape;
            // The intervals are the same for every trial; only this seed differs.
            shape.nSeed = static_cast<uint32_t>(t + 1);
            const SyntheticEcg ecg = MakeSyntheticEcg(kRate, rr, shape);
            Trial trial;
            // The intervals run up to or past 300 s, so the signal is cut to at most 150,000
            // samples, the length that BM_LoadRawRecords expects to find again.
            trial.samples.assign(
                ecg.samples.begin(), ecg.samples.begin() + std::min<size_t>(ecg.samples.size(), kRate * kSeconds));
            for (double b : ecg.beats)
                trial.beatAt.push_back(static_cast<int>(std::lround(b)));
            trials.push_back(std::move(trial));
        }
    }
    ~World()
    {
        // The order matters: the database lets go of the edit screen before that is destroyed, and
        // the database itself is closed last.
        theApp.Database->SetEcgStore(nullptr);
        check.reset();
        theApp.AcqWnd.reset();
        theApp.SessionData.reset();
        CloseBenchDatabase(folder);
    }

    // The run of a session: every trial fed into the edit screen and stored in the model.
    void Record()
    {
        // Each trial goes through the same steps: the current trial number, a fresh Setup, all the
        // samples, then the beats at their sample positions. Every beat carries a flat 75 per
        // minute, and the elapsed time is set before the model stores the trial.
        for (int t = 0; t < kTrials; ++t) {
            theApp.curProtocol.nCurTrial = t;
            check->Setup(TRUE);
            CCheckedArray<float> hrBeat;
            for (float v : trials[static_cast<size_t>(t)].samples)
                check->AddSample(v);
            for (int at : trials[static_cast<size_t>(t)].beatAt) {
                check->SetBeatAt(75.0f, at);
                hrBeat.Add(75.0f);
            }
            theApp.nElapsedSec = kSeconds;
            theApp.SessionData->StoreLiveTrial(t, hrBeat);
        }
    }

    bool Save()
    {
        std::string reason;
        RunToSave run;
        run.client = theApp.curClient.ClientRecID;
        run.protocol = theApp.curProtocol.ProtocolRecID;
        run.start = COleDateTime::GetCurrentTime();
        run.answers = theApp.Questionnaire.get();
        run.rows = theApp.GetRowState();
        if (!SaveSessionRows(*theApp.Database, &check->dbEcg, *theApp.SessionData, run, theApp.curSession, reason))
            return false;
        // Only a successful save empties the model, so the next Record starts from nothing and a
        // later load cannot pass on leftovers of the recording.
        theApp.SessionData->Clear();
        return true;
    }

    std::string folder;
    std::unique_ptr<CECGCheck> check;
    std::vector<Trial> trials;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_SaveSession(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        // Feeding in 1.5 million samples is preparation and stays out of the measured time.
        state.PauseTiming();
        w.Record();
        state.ResumeTiming();
        if (!w.Save())
            state.SkipWithError("the save did not commit");
    }
    state.counters["samples"] = static_cast<double>(kTrials * kRate * kSeconds);
}

void BM_LoadTrialRows(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        LoadSessionInHand(*theApp.Database, theApp.curClient.ClientRecID, theApp.curSession.SessionRecID);
    // The last trial stands for all of them, and looking after the loop keeps the test out of the
    // timing.
    if (!theApp.SessionData->HasTrial(kTrials - 1))
        state.SkipWithError("the trials did not load");
    (void)w;
}

void BM_LoadRawRecords(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        w.check->LoadSession(
            theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID);
    // The count is tested first, so the last record is only asked for when all ten are there.
    if (w.check->GetRecordCount() != kTrials || w.check->GetRecord(kTrials - 1)->samples.size() != kRate * kSeconds)
        state.SkipWithError("the raw records did not load");
}

void BM_LoadSession(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        LoadSessionInHand(*theApp.Database, theApp.curClient.ClientRecID, theApp.curSession.SessionRecID);
        w.check->LoadSession(
            theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID);
    }
}

} // namespace

// Benchmarks run in the order of registration, so the save stays at the top: the loads depend on
// the session it stores.
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));
BENCHMARK(BM_LoadTrialRows)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));
BENCHMARK(BM_LoadRawRecords)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));
BENCHMARK(BM_LoadSession)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));

ZEL_BENCH_MAIN("ecg-session")
