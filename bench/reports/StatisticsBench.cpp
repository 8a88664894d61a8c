// The group statistics of a protocol with 1,000 sessions of two 5-minute trials (250
// female clients of four sessions each): building the table (every session read back and
// analysed, the rows sorted, the fits written) and one paint of the screen of its 2,000
// rows, each writing its lines to ZelDebug.txt.
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "reports/ViewStatistic.h"
#include "support/BenchDatabase.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// A smoke run takes 25 clients in place of 250, so 100 sessions and 200 rows where the full run
// has 1,000 and 2,000.
const int kClients = Bench::Sized(250, 25);
constexpr int kSessionsPerClient = 4;
constexpr int kSeconds = 300;

// Set by Populate from the stored protocol; both benchmarks select their sessions by it, so
// Populate has to run first.
int g_protocol = 0;

// Steps through the trial beat by beat: each interval is the mean plus two sines (0.1 and 0.25 Hz)
// of at most 7 and 5 percent of it, so it stays within 12 percent of the mean. At 60 beats a
// minute the mean is 1000 ms; the first interval is 1000 and the second, at s = 1, about 1091. The
// loop tests where a beat starts, so the last one may end past kSeconds.
CTrialData Trial(int index, double meanHr)
{
    constexpr double kPi = 3.14159265358979323846;
    CTrialData t;
    t.nTrial = index;
    t.fDuration = static_cast<float>(kSeconds);
    t.Start = COleDateTime(2024, 3, 5, 8, index * 6, 0);
    const double mean = 60000.0 / meanHr;
    for (double s = 0.0; s < kSeconds;) {
        const double rr = mean + 0.07 * mean * std::sin(2 * kPi * 0.1 * s) + 0.05 * mean * std::sin(2 * kPi * 0.25 * s);
        t.Ibi.Add(static_cast<float>(rr));
        s += rr / 1000.0;
    }
    return t;
}

void Populate(CFFDbase& db)
{
    const auto started = std::chrono::steady_clock::now();
    CSqlSavepoint transaction(*db.dbDVX);
    CProtocolRecord p;
    p.Name = "Group";
    for (const char* name : { "Rest", "Paced breathing" }) {
        CTrialDefinition t;
        t.DurationSec = static_cast<float>(kSeconds);
        SetTrialName(t, name);
        p.Trials.push_back(t);
    }
    db.AddProtocol(&p);
    g_protocol = p.ProtocolRecID;
    int day = 0;
    for (int c = 0; c < kClients; ++c) {
        CClientRecord r;
        r.LastName = "Client" + std::to_string(c);
        r.FirstName = "First";
        r.Sex = 1;
        r.Birthday = COleDateTime(1940 + c % 60, 1 + c % 12, 1, 0, 0, 0);
        const int client = db.AddClient(0, &r);
        for (int s = 0; s < kSessionsPerClient; ++s) {
            CSessionRecord session;
            // A client id of 0 counts as a failure, and the first insert that fails ends the trial
            // loop, so the throw below stops the run before a partial table is timed.
            bool stored = client != 0
                && db.AddSession(
                    client, g_protocol, &session, COleDateTime(45000.0 + day++), FALSE, theApp.Questionnaire.get());
            for (int t = 0; stored && t < 2; ++t) {
                // Rates run from 58 to 87: client 29, session 1, trial 0 gives 30 % 30 = 0 and so
                // 58 again.
                CTrialData trial = Trial(t, 58.0 + (c + s + t) % 30);
                stored = db.AddPrimaryData(client, session.SessionRecID, g_protocol, &trial, FALSE, theApp.GetRowState());
            }
            if (!stored)
                throw std::runtime_error("the sessions could not be stored");
        }
    }
    if (!transaction.Commit())
        throw std::runtime_error("the sessions could not be stored");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("populated %d sessions of 2 trials in %.1f s\n", kClients * kSessionsPerClient, seconds);
}

void BuildTable(benchmark::State& state)
{
    size_t rows = 0;
    double hr = 0.0;
    for (auto _ : state) {
        CViewStatistic view;
        view.writeLine = [](const std::string& line) { return theApp.WriteDebugLine(line); };
        view.SetProtocolId(g_protocol);
        CNoProgress progress;
        view.BuildTable(progress);
        rows = view.aRows.size();
        hr = view.aRows.empty() ? 0.0 : view.aRows.back().Values[RV_HR];
    }
    // One row is expected for each trial, 2 x 250 x 4 = 2,000 in a full run; the time of a table
    // of another size would not compare, so it is reported as an error.
    if (rows != static_cast<size_t>(2 * kClients * kSessionsPerClient))
        state.SkipWithError("the table does not hold every trial of the sessions");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["hr"] = hr;
}
BENCHMARK(BuildTable)->Unit(benchmark::kSecond)->Iterations(Bench::Sized(3, 1));

// One paint of the visible 1900 x 1000 of a 1920 x 1080 screen, scrolled to the middle.
void PaintScreen(benchmark::State& state)
{
    CViewStatistic view;
    view.SetProtocolId(g_protocol);
    CNoProgress progress;
    view.BuildTable(progress);
    QImage visible(1900, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        CImageDC dc(visible, DeviceCaps::Display(1920, 1080));
        view.OnEraseBkgnd(&dc);
        // Moves the origin up by half the drawn height, after the background is erased: a height
        // of 40,000 puts row 20,000 at the top of the image.
        dc.SetViewportOrg(0, -view.sizeDrawn.cy / 2);
        view.OnDraw(&dc);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["rows"] = static_cast<double>(view.aRows.size());
}
BENCHMARK(PaintScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "statistics", [](int& count, char** args) {
        QApplication app(count, args);
        const std::string folder = OpenBenchDatabase();
        if (folder.empty())
            return 1;
        theApp.SessionData.Create();
        theApp.fHrtUpdate = theApp.fGsrUpdate = theApp.fTmpUpdate = 0.5f;
        // Throws when storing fails, which skips the clean-up below; the child then returns 1 and
        // the parent removes the run's folder with the database in it.
        Populate(*theApp.Database);
        const int code = Bench::RunSpecified();
        theApp.SessionData.reset();
        CloseBenchDatabase(folder);
        return code;
    });
}
