// Printing each page of the review report for a session of 100 trials of 30 minutes, with
// GSR and TMP: on a 300-dpi letter page of a PDF file and on the recording target. The
// print preview draws every page again at each zoom.
#include "context/ZelApp.h"
#include "reports/ReportPainter.h"
#include "support/LongSession.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <QDir>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTrials = 100;
constexpr int kSeconds = 1800;

void PdfPage(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    const QString file = QDir::current().filePath("review.pdf");
    for (auto _ : state) {
        QPdfWriter writer(file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        CPrinterDC dc(writer);
        dc.StartDoc("ZEL Document");
        dc.StartPage();
        CReportPainter painter;
        painter.DrawReviewReport(&dc, RECT { 0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES) }, page);
        dc.EndPage();
        dc.EndDoc();
    }
}
BENCHMARK(PdfPage)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

void RecordedPage(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CRecordingDC dc(DeviceCaps::Printer(2550, 3300, 300), true);
        CReportPainter painter;
        painter.DrawReviewReport(&dc, RECT { 0, 0, 2550, 3300 }, page);
        benchmark::DoNotOptimize(dc.Log().records.size());
    }
}
BENCHMARK(RecordedPage)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "review-report", [](int& count, char** args) {
        QApplication app(count, args);
        MakeLongSession(kTrials, kSeconds);
        const int code = Bench::RunSpecified();
        DropLongSession();
        return code;
    });
}
