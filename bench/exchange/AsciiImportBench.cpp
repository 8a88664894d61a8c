// The ASCII import of a file of 100,000 intervals (2.1 million substitute raw samples):
// the trial row, the raw record, the heart-rate edit screen's check of it with the
// artifact detection, and the reload with the analysis, in one transaction over both
// databases. Each iteration imports the file again over the same trial.
#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "app/AppEcgCheck.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/ECGCheck.h"
#include "exchange/AsciiImport.h"
#include "support/BenchDatabase.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <cmath>
#include <fstream>
#include <memory>

namespace {

constexpr int kIntervals = 100000;

// Holds what the import needs around it for the whole benchmark: the open database, the objects
// set up on theApp, the edit screen's check, one trial to import into and the text file. It is
// built before the timed loop, so none of this is measured.
class World {
public:
    World()
    {
        folder = OpenBenchDatabase();
        if (folder.empty())
            throw std::runtime_error("the database could not be made");
        theApp.SessionData.Create();
        theApp.AcqWnd.Create().SetDeviceType(DevSimulator);
        CFFDbase& db = *theApp.Database;
        check = std::make_unique<CECGCheck>();
        check->SetDatabasePath(folder + "/zelecg.mdb");
        recheck = std::make_unique<CEcgCheckRecheck>(*check);

        CClientRecord c;
        c.LastName = "Bench";
        // AddClient returns the new client's id, while the ids of the protocol and the session are
        // read back from the records passed in.
        target.ClientRecID = db.AddClient(0, &c);
        CProtocolRecord p;
        p.Name = "One trial";
        p.Trials.resize(1);
        db.AddProtocol(&p);
        target.ProtocolRecID = p.ProtocolRecID;
        CSessionRecord s;
        db.AddSession(target.ClientRecID, target.ProtocolRecID, &s, COleDateTime::GetCurrentTime(), FALSE,
            theApp.Questionnaire.get());
        target.SessionRecID = s.SessionRecID;

        file = folder + "/intervals.txt";
        std::ofstream out(file);
        // A slow sine around 800, rounded to whole numbers: i = 0 gives 800, i = 31 gives 800 + 40
        // * sin(1.55) = 840, and the wave repeats about every 126 lines.
        for (int i = 0; i < kIntervals; ++i)
            out << 800 + static_cast<int>(std::lround(40.0 * std::sin(i * 0.05))) << "\n";
    }
    ~World()
    {
        // The recheck was made from *check, so it goes before it; the database is closed last,
        // after the objects that were set up while it was open.
        recheck.reset();
        check.reset();
        theApp.AcqWnd.reset();
        theApp.SessionData.reset();
        CloseBenchDatabase(folder);
    }

    std::string folder;
    std::string file;
    AsciiImportTarget target;
    std::unique_ptr<CECGCheck> check;
    std::unique_ptr<CEcgCheckRecheck> recheck;
};

void BM_AsciiImport(benchmark::State& state)
{
    World w;
    for (auto _ : state) {
        AsciiImportSession inHand { theApp.SessionData.get(), RowLoad::Append, FALSE, theApp.GetRowState() };
        CAsciiImport import(*theApp.Database, *w.recheck, inHand);
        if (!import.ImportIntervals(w.file, w.target))
            state.SkipWithError(import.Error().c_str());
    }
    // Each iteration imports over the same trial, so one raw record must be there at the end, with
    // the samples of all 100,000 intervals. A second record would mean that imports pile up
    // instead of replacing each other.
    if (w.check->GetRecordCount() != 1 || w.check->GetRecord(0)->samples.size() != kIntervals * kSamplesPerInterval)
        state.SkipWithError("the raw record was not checked");
    state.counters["samples"] = static_cast<double>(kIntervals * kSamplesPerInterval);
}

} // namespace

BENCHMARK(BM_AsciiImport)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1))->UseRealTime();

ZEL_BENCH_MAIN("ascii-import")
