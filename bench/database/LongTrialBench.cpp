// Loading a stored trial of many beats: the export reader (the series alone) and the
// session summary's load (with the analysis, which takes nothing beyond its longest
// trial). Arg: the trial's intervals of 810 and 890 ms; 1,000,000 are about nine days.
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"
#include "support/BenchDatabase.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <map>

namespace {

// Times two ways of reading back one stored trial of a given number of beats. SessionOf writes
// such a trial the first time a length is asked for and afterwards returns the remembered ids, so
// both benchmarks read the same row for the same length. They call it ahead of their timed loops,
// which keeps the writing out of the results.
struct Stored {
    int client = 0;
    int session = 0;
};

// The database, with one session per length stored once for all the runs.
class World {
public:
    World()
    {
        folder = OpenBenchDatabase();
        if (folder.empty())
            throw std::runtime_error("the database could not be made");
        theApp.SessionData.Create();
        theApp.bNewFormatRow = 1;
    }
    ~World()
    {
        theApp.SessionData.reset();
        CloseBenchDatabase(folder);
    }

    Stored SessionOf(int beats)
    {
        // The library may call a benchmark function several times while it settles the iteration
        // count; without this lookup each call would store another trial of up to a million beats.
        if (const auto it = stored.find(beats); it != stored.end())
            return it->second;
        CFFDbase& db = *theApp.Database;
        CClientRecord c;
        c.LastName = "Bench";
        Stored s;
        s.client = db.AddClient(0, &c);
        CProtocolRecord p;
        p.Name = "One trial";
        p.Trials.resize(1);
        db.AddProtocol(&p);
        CSessionRecord r;
        db.AddSession(s.client, p.ProtocolRecID, &r, COleDateTime(45000.0), FALSE, theApp.Questionnaire.get());
        s.session = r.SessionRecID;
        CTrialData trial;
        // The duration stays at 300 s whatever the number of beats, although the intervals average
        // 850 ms and 100,000 of them add up to 85,000 s.
        trial.fDuration = 300.0f;
        trial.Ibi.SetSize(beats);
        for (int i = 0; i < beats; ++i)
            trial.Ibi[i] = i % 2 ? 890.0f : 810.0f;
        db.AddPrimaryData(s.client, s.session, p.ProtocolRecID, &trial, FALSE, theApp.GetRowState());
        return stored[beats] = s;
    }

private:
    std::string folder;
    std::map<int, Stored> stored;
};

Stored SessionOf(int beats)
{
    // Built on the first call, so the database is opened once and lives until the program exits.
    static World world;
    return world.SessionOf(beats);
}

void BM_LoadExportTrials(benchmark::State& state)
{
    const int beats = static_cast<int>(state.range(0));
    const Stored s = SessionOf(beats);
    for (auto _ : state) {
        std::vector<CTrialData> rows;
        TrialRowState read;
        theApp.Database->LoadExportTrials(s.client, s.session, rows, read);
        // The row count is tested first, so rows[0] is not touched when nothing was loaded.
        if (rows.size() != 1 || rows[0].Ibi.GetSize() != beats)
            state.SkipWithError("the trial did not load");
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_LoadSessionOfLongTrial(benchmark::State& state)
{
    const int beats = static_cast<int>(state.range(0));
    const Stored s = SessionOf(beats);
    TrialRowState read;
    // Here the rows go into theApp's session model, which outlives the iteration, whereas the
    // export benchmark fills a new vector each time.
    for (auto _ : state)
        theApp.Database->LoadSession(s.client, s.session, *theApp.SessionData, read, RowLoad::Append, FALSE);
    if (!theApp.SessionData->HasTrial(0))
        state.SkipWithError("the trial did not load");
}

} // namespace

BENCHMARK(BM_LoadExportTrials)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSessionOfLongTrial)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

ZEL_BENCH_MAIN("long-trial")
