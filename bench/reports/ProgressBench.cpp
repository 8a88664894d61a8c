// The progress summary over 100 loaded sessions of a protocol of three 30-minute trials:
// one paint of the report page showing its whole page of 1920 x 2160, one of the graph
// page, a refill of the table and a paint of the legend.
#include "context/ZelApp.h"
#include "display/LegendDlg.h"
#include "display/ProgressGraphWnd.h"
#include "display/ProgressTableWnd.h"
#include "reports/ProgressReportWnd.h"
#include "support/BenchMain.h"
#include "support/LongSession.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSessions = 100;
constexpr int kTrials = 3;
constexpr int kSeconds = 1800;

void ReportPagePaint(benchmark::State& state)
{
    CProgressReportWnd wnd;
    wnd.resize(1920 + wnd.ScrollBar().sizeHint().width(), 2160);
    wnd.SetPageHeight(2160);
    wnd.nTrial = 1;
    QImage image(1920, 2160, QImage::Format_RGB32);
    for (auto _ : state) {
        CImageDC dc(image);
        wnd.OnPaint(&dc);
    }
}
BENCHMARK(ReportPagePaint)->Unit(benchmark::kMillisecond);

void GraphPagePaint(benchmark::State& state)
{
    CProgressGraphWnd wnd;
    wnd.resize(1920, 1040);
    wnd.nParam = 7; // LF
    wnd.nTrial = 1;
    for (auto _ : state)
        wnd.Redraw();
}
BENCHMARK(GraphPagePaint)->Unit(benchmark::kMillisecond);

void TableRefill(benchmark::State& state)
{
    CProgressTableWnd wnd;
    wnd.resize(1920, 1040);
    for (auto _ : state) {
        wnd.Refill();
        benchmark::DoNotOptimize(wnd.List().columnCount());
    }
}
BENCHMARK(TableRefill)->Unit(benchmark::kMillisecond);

void LegendPaint(benchmark::State& state)
{
    CLegendDlg legend;
    legend.Create();
    legend.show();
    QApplication::processEvents();
    CLegendListBox& list = legend.List();
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        CImageDC dc(image);
        list.OnPaint(&dc);
    }
    state.counters["items"] = list.GetCount();
}
BENCHMARK(LegendPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "progress", [](int& count, char** args) {
        QApplication app(count, args);
        MakeProgressSessions(kSessions, kTrials, kSeconds);
        const int code = Bench::RunSpecified();
        DropLongSession();
        return code;
    });
}
