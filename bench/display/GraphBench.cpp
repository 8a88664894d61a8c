// Drawing a live trend and a live signal into a 1280 x 400 picture, as the on-line tick
// does every 55 ms, and a stored trend as a line.
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "support/BenchMain.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Times the drawing of a graph into an in-memory picture, without a window. A Scene sets up the
// graph and fills it with as many values as its time span holds, so the measured draws start from
// a full picture. The live benchmarks then add values before each draw, while the stored one
// redraws the same values.
struct Scene {
    explicit Scene(int capacity, float step)
        : image(1280, 400, QImage::Format_RGB32)
        , dc(image, DeviceCaps::Display(1280, 400))
    {
        image.fill(Qt::lightGray);
        graph.nScaleMode = 0;
        graph.bMovingGrid = 1;
        graph.bTimeLabels = 1;
        graph.SetValueStrip(&dc, 16);
        graph.bViewReset = 1;
        // The span is capacity times step: 600 values at 0.5 give 300, and 5000 at 0.004 give 20.
        graph.Setup(&dc, RECT { 40, 20, 1260, 364 }, static_cast<float>(capacity) * step, step, -2000, 4000, "", "ECG",
            0, TRUE, FALSE);
        for (int i = 0; i < capacity; ++i)
            graph.AddValue(Sample(i));
    }
    static float Sample(int i) { return 1500.0f * std::sin(static_cast<float>(i) * 0.07f) * std::cos(i * 0.011f); }

    // The picture must stay declared ahead of the device context, which is constructed on it and
    // destroyed before it.
    QImage image;
    CImageDC dc;
    CGraph graph { 0 };
};

void LiveTrend600(benchmark::State& state)
{
    Scene s(600, 0.5f);
    // Goes on where the constructor stopped, so the curve continues without a jump.
    int i = 600;
    for (auto _ : state) {
        s.graph.AddValue(Scene::Sample(i++));
        s.graph.DrawPolyline(&s.dc);
    }
}
BENCHMARK(LiveTrend600)->Unit(benchmark::kMicrosecond);

void LiveSignal5000(benchmark::State& state)
{
    Scene s(5000, 0.004f);
    int i = 5000;
    for (auto _ : state) {
        for (int k = 0; k < 14; ++k) // one 55 ms tick at 256 samples a second
            s.graph.AddValue(Scene::Sample(i++));
        s.graph.DrawPolyline(&s.dc);
    }
}
BENCHMARK(LiveSignal5000)->Unit(benchmark::kMicrosecond);

void StoredTrend600(benchmark::State& state)
{
    Scene s(600, 0.5f);
    s.graph.bMovingGrid = 0;
    s.graph.bTimeLabels = 0;
    for (auto _ : state)
        s.graph.DrawValues(&s.dc, 0, FALSE);
}
BENCHMARK(StoredTrend600)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this when the application object is created, so it has to be set earlier; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "display", [](int& count, char** args) {
        QGuiApplication app(count, args);
        return Bench::RunSpecified();
    });
}
