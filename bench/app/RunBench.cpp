// The run of a session on the simulator: one 55 ms tick of the on-line window on a
// 1920 x 1080 screen with one, two or three channels (device poll, hand-over, page
// drawing, trial clock) with two minutes of the trial shown, the end of a trial (store
// and analysis of five minutes), and the save of a run of two five-minute trials with
// their raw records in one transaction.
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/SessionData.h"
#include "app/AppState.h"
#include "app/OnlineWnd.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/ECGCheck.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int kTickMs = 55;
// A trial's length, and the part of it shown before the ticks are timed.
const int kTrialSeconds = Bench::Sized(300, 30);
const int kShownMs = Bench::Sized(120000, 5000);

// Messages are answered with their first button.
class Quiet : public Prompt::Handler {
public:
    int Message(const Prompt::Request&) override { return Prompt::IdOk; }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest&) override { return Prompt::IdCancel; }
};

// The application objects in a folder of their own, a client and a protocol of two
// five-minute trials, the simulator as the device.
struct Run {
    Run()
    {
        std::string pattern = Bench::Folder() + "/run-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no working folder");
        folder = pattern;
        std::filesystem::current_path(folder);
        Prompt::SetHandler(&quiet);
        Clock::Set(&clock);
        CreateAppObjects();
        theApp.Database->SetPath(folder + "/zel.mdb");
        if (!theApp.Database->Open()) {
            Release();
            throw std::runtime_error("the database could not be made");
        }
        AppState::EcgCheck()->SetDatabasePath(folder + "/zelecg.mdb");
        CClientRecord c;
        c.LastName = "Bench";
        theApp.Database->AddClient(0, &c);
        theApp.curClient = c;
        CProtocolRecord p;
        p.Name = "Two trials";
        p.Trials.resize(2);
        p.Trials[0].DurationSec = p.Trials[1].DurationSec = static_cast<float>(kTrialSeconds);
        theApp.Database->AddProtocol(&p);
        theApp.curProtocol = p;
        theApp.bHrtEnable = 1;
        theApp.AcqWnd->SetDeviceType(DevSimulator);
        theApp.AcqWnd->OpenDevice(DevSimulator);
        window = std::make_unique<COnlineWnd>();
        window->resize(1920, 1080);
        window->Setup();
        theApp.bRecording = 1;
        theApp.bTrialDialog = 1; // a trial's end leaves the next start to the bench
    }
    ~Run()
    {
        window.reset();
        theApp.AcqWnd->Stop();
        Release();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Release()
    {
        DestroyAppObjects();
        Clock::Set(nullptr);
        Prompt::SetHandler(nullptr);
        std::error_code ignored;
        std::filesystem::current_path(Bench::Folder(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    void StartTrial(int trial)
    {
        theApp.curProtocol.nCurTrial = trial;
        theApp.StartTrial();
    }
    void Tick()
    {
        clock.AdvanceMs(kTickMs);
        theApp.AcqWnd->OnTimer();
        window->OnTimer();
    }
    // A whole trial of five minutes, ended and stored.
    void RecordTrial(int trial)
    {
        StartTrial(trial);
        while (!theApp.bTrialEnded)
            Tick();
    }

    Quiet quiet;
    ManualClock clock;
    std::string folder;
    std::unique_ptr<COnlineWnd> window;
};

// Arg: the channels shown (heart rate, then GSR, then temperature).
void OnlineWindowTick(benchmark::State& state)
{
    Run run;
    theApp.bGsrEnable = state.range(0) >= 2 ? 1 : 0;
    theApp.bTmpEnable = state.range(0) >= 3 ? 1 : 0;
    run.window->Setup();
    run.StartTrial(0);
    for (int k = 0; k < kShownMs / kTickMs; ++k)
        run.Tick();
    for (auto _ : state) {
        run.Tick();
        if (run.window->nDurationSec - theApp.nElapsedSec < 10) {
            state.PauseTiming();
            theApp.RestartTrial(); // stays within the trial: no end inside the timing
            state.ResumeTiming();
        }
    }
    theApp.bGsrEnable = theApp.bTmpEnable = 0;
}
BENCHMARK(OnlineWindowTick)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

// The end of a five-minute trial: its store and analysis (about 400 beats).
void TrialEnd(benchmark::State& state)
{
    Run run;
    for (auto _ : state) {
        state.PauseTiming();
        run.StartTrial(0);
        while (run.window->nDurationSec - theApp.nElapsedSec > 0 || theApp.nElapsedSec == 0)
            run.Tick();
        state.ResumeTiming();
        theApp.EndTrial();
    }
}
BENCHMARK(TrialEnd)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));

// The save of the run: the Session row, two trial rows and two raw records, one commit.
void SaveRun(benchmark::State& state)
{
    Run run;
    for (auto _ : state) {
        state.PauseTiming();
        run.RecordTrial(0);
        run.RecordTrial(1);
        state.ResumeTiming();
        if (!theApp.SaveSession(FALSE))
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(SaveRun)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(5, 1));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "session-run", [](int& count, char** args) {
        QApplication app(count, args);
        return Bench::RunSpecified();
    });
}
