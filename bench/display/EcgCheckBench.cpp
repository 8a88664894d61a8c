// The heart-rate edit screen on a 30-minute trial at 500 Hz (900,000 samples, about 2,200
// beats) in a 1920 x 1080 window: a redraw at 5 s per step, a redraw of the whole record
// at the widest time scale, and the hit test of a click on a dot (the pixel reads and the
// toggle, without the repaint).
#include "acquisition/AcquisitionWnd.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "display/ECGCheckWnd.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kRate = 500;
constexpr int kSamples = 30 * 60 * kRate;

struct Screen {
    Screen()
    {
        theApp.AcqWnd.Create().SetDeviceType(DevSimulator); // beats as fed, the signal as a line
        theApp.AcqWnd->nDeviceRate = kRate;
        theApp.curProtocol.nCurTrial = 0;
        check = std::make_unique<CECGCheck>();
        check->Setup(TRUE);
        int next = 300;
        int k = 0;
        for (int i = 0; i < kSamples; ++i) {
            const int since = i - (next - 410);
            const double r = since >= 0 && since < 20 ? 900.0 * std::exp(-std::pow((since - 10) / 3.0, 2.0)) : 0.0;
            check->AddSample(static_cast<float>(400.0 + 60.0 * std::sin(i * 0.0007) + r));
            if (i == next) {
                const float hr = 72.0f + 6.0f * std::sin(static_cast<float>(k++) * 0.2f);
                check->SetBeatAt(hr, i);
                next += static_cast<int>(60000.0f / hr * kRate / 1000.0f);
            }
        }
        check->RebuildBeats(0);
        check->fRateMin = 600;
        check->fRateMax = 1000;
        check->nScrollRange = kSamples / (5 * kRate) + 1;
        wnd = std::make_unique<CECGCheckWnd>(check.get());
        wnd->resize(1920, 1080);
        wnd->Redraw();
    }
    ~Screen()
    {
        wnd.reset();
        check.reset();
        theApp.AcqWnd.reset();
    }
    std::unique_ptr<CECGCheck> check;
    std::unique_ptr<CECGCheckWnd> wnd;
};

Screen& TheScreen()
{
    static Screen s;
    return s;
}

void RedrawAtFiveSecondsPerStep(benchmark::State& state)
{
    Screen& s = TheScreen();
    s.check->ResetView(TRUE);
    s.check->nStepSeconds = 5;
    int position = 0;
    for (auto _ : state) {
        s.check->ScrollTo(position);
        position = (position + 37) % (s.check->nScrollRange - 2);
    }
    state.counters["beats"] = static_cast<double>(s.check->GetBeats().size());
}
BENCHMARK(RedrawAtFiveSecondsPerStep)->Unit(benchmark::kMillisecond);

void RedrawTheWholeRecord(benchmark::State& state)
{
    Screen& s = TheScreen();
    s.check->ResetView(TRUE);
    s.check->nStepSeconds = 5;
    while (s.check->CanExpand())
        s.check->ExpandTimeScale();
    for (auto _ : state)
        s.wnd->Redraw();
    state.counters["secondsPerStep"] = s.check->nStepSeconds;
    s.check->ResetView(TRUE);
    s.check->nStepSeconds = 5;
}
BENCHMARK(RedrawTheWholeRecord)->Unit(benchmark::kMillisecond);

void ClickHitTest(benchmark::State& state)
{
    Screen& s = TheScreen();
    s.check->ResetView(TRUE);
    s.check->nStepSeconds = 5;
    s.check->ScrollTo(20);
    // The dot of a beat in the middle of the picture.
    POINT dot {};
    for (const BeatRecord& b : s.check->GetBeats())
        if (b.nSample > s.check->nFirstSample + 2000) {
            dot = { b.x - s.check->ScrollOffset(), b.y };
            break;
        }
    for (auto _ : state) {
        // Each click turns the dot's pixels to the other colour: the next one toggles back.
        s.wnd->bHot = TRUE;
        s.wnd->OnLButtonUp(dot);
    }
    if (!s.check->IsModified())
        state.SkipWithError("no beat was toggled");
}
BENCHMARK(ClickHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "ecg-check", [](int& count, char** args) {
        QApplication app(count, args);
        return Bench::RunSpecified();
    });
}
