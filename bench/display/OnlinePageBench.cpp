// One tick of the on-line page on a 1920 x 1080 screen with one, two or three channels
// (heart rate, then GSR, then temperature): 14 new samples of a 256 Hz ECG and one new
// heart rate, drawn into the window's picture, with two minutes of the trial already
// shown.
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/OnlinePage.h"
#include "support/BenchMain.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Two minutes of ticks.
const int kShownTicks = Bench::Sized(2180, 20);

struct Screen {
    explicit Screen(int channels)
    {
        theApp.bHrtEnable = 1;
        theApp.bGsrEnable = channels >= 2 ? 1 : 0;
        theApp.bTmpEnable = channels >= 3 ? 1 : 0;
        theApp.fHrtUpdate = 0.5f;
        theApp.GraphAdjust.Create();
        theApp.OnlineBuf.Create();
        theApp.AcqWnd.Create().nSelDeviceType = 1;
        data = theApp.OnlineBuf.get();
        data->fYMin = -500.0f;
        data->fYMax = 1500.0f;
        window.Resize(1920, 1080);
        page.Init(&window);
        const auto dc = window.GetDC(DeviceCaps::Display(1920, 1080));
        page.Layout(dc.get(), RECT { 0, 0, 1920, 1080 }, TRUE);
        for (int k = 0; k < kShownTicks; ++k)
            Tick(dc.get());
    }
    ~Screen()
    {
        theApp.AcqWnd.reset();
        theApp.OnlineBuf.reset();
        theApp.GraphAdjust.reset();
    }
    void Tick(CDC* dc)
    {
        for (int i = 0; i < 14; ++i, ++sample)
            data->Raw.Add(static_cast<float>(1400.0 * std::exp(-std::pow((sample % 220) / 3.0, 2.0)) - 100.0));
        const float hr = 70.0f + 6.0f * std::sin(static_cast<float>(beat++) * 0.6f);
        data->HrTrend.Add(hr);
        data->nNewHr = 1;
        data->fLastHr = hr;
        page.Update(dc, data);
    }

    CBackingImage window;
    COnlinePage page;
    OnlineData* data = nullptr;
    long sample = 0;
    int beat = 0;
};

// Every tick as it comes: the value box on one tick in 29. Arg: the channels.
void OnlineTick(benchmark::State& state)
{
    Screen s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto dc = s.window.GetDC(DeviceCaps::Display(1920, 1080));
        s.Tick(dc.get());
    }
}
BENCHMARK(OnlineTick)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

// The tick that also draws the value box.
void OnlineTickWithValueBox(benchmark::State& state)
{
    Screen s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.page.nUpdateCount = COnlinePage::kValueBoxTicks;
        const auto dc = s.window.GetDC(DeviceCaps::Display(1920, 1080));
        s.Tick(dc.get());
    }
}
BENCHMARK(OnlineTickWithValueBox)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "online-page", [](int& count, char** args) {
        QGuiApplication app(count, args);
        return Bench::RunSpecified();
    });
}
