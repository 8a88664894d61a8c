// Opening the session summary of a 10-trial session: a new report scroll view gathers the
// trial lines and paints its first screen (which draws the whole report twice: once to
// learn its size); a repaint further down; one printed sheet.
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "reports/ReportScrView.h"
#include "reports/ReportView.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <QDir>
#include <QPdfWriter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kTrials = 10;

void MakeSession()
{
    constexpr double kPi = 3.14159265358979323846;
    theApp.SessionData.Create();
    theApp.TrialNotes.Create();
    theApp.curClient.FirstName = "Ada";
    theApp.curClient.LastName = "Lovelace";
    theApp.curClient.Birthday = COleDateTime(1980, 5, 17, 0, 0, 0);
    const COLORREF params[14] = { 0x00007F, 0x007F00, 0x007F7F, 0x7FBF00, 0xBF7F00, 0xBFBF00, 0x00BF00, 0x00BF7F,
        0x007FBF, 0x0000BF, 0xBF00BF, 0x00BF7F, 0x00BF00, 0x7F0000 };
    for (int i = 0; i < 14; ++i)
        theApp.clrParam[i] = params[i];
    theApp.clrBackground = 0xBFBFBF;
    theApp.clrPlot = 0xFFFFFF;
    for (int t = 0; t < kTrials; ++t) {
        CTrialDefinition def;
        def.DurationSec = 300.0f;
        SetTrialName(def, "Trial " + std::to_string(t + 1));
        theApp.curProtocol.Trials.push_back(def);
        CCheckedArray<float> beats;
        const double mean = 60000.0 / (65.0 + t);
        for (double s = 0.0; s < 300.0;) {
            const double rr
                = mean + 0.07 * mean * std::sin(2 * kPi * 0.1 * s) + 0.05 * mean * std::sin(2 * kPi * 0.25 * s);
            beats.Add(static_cast<float>(60000.0 / rr));
            s += rr / 1000.0;
        }
        theApp.nElapsedSec = 300;
        theApp.SessionData->StoreLiveTrial(t, beats);
        theApp.TrialNotes->SetNote(t, "Note of trial " + std::to_string(t + 1));
    }
}

// The paint of a new scroll view on a 1920 x 1080 screen, its visible area 1900 x 1000.
void OpenSummary(benchmark::State& state)
{
    QImage visible(1900, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        CReportScrView view;
        view.resize(1900, 1000);
        view.SetMode(0);
        CImageDC dc(visible, DeviceCaps::Display(1920, 1080));
        view.OnEraseBkgnd(&dc);
        view.OnPrepareDC(&dc);
        view.OnDraw(&dc);
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(OpenSummary)->Unit(benchmark::kMillisecond);

// The same through the widget's own paint (the test platform's 800 x 800 screen).
void OpenSummaryWidget(benchmark::State& state)
{
    for (auto _ : state) {
        CReportScrView view;
        view.resize(780, 760);
        view.SetMode(0);
        const QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(OpenSummaryWidget)->Unit(benchmark::kMillisecond);

void RepaintScrolled(benchmark::State& state)
{
    CReportScrView view;
    view.resize(1280, 900);
    view.SetMode(0);
    view.grab();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    for (auto _ : state) {
        const QPixmap shot = view.grab();
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(RepaintScrolled)->Unit(benchmark::kMillisecond);

void PrintOneSheet(benchmark::State& state)
{
    CReportView view;
    CPrintInfo info;
    info.nMaxPage = kTrials;
    info.nCurPage = 5;
    view.SetPrintInfo(&info);
    for (auto _ : state) {
        QPdfWriter writer(QDir::current().filePath("sheet.pdf"));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        CPrinterDC dc(writer);
        dc.StartDoc("ZEL Document");
        dc.StartPage();
        view.OnDraw(&dc);
        dc.EndPage();
        dc.EndDoc();
    }
}
BENCHMARK(PrintOneSheet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The report's trace lines go to the working folder, the run's.
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "reports", [](int& count, char** args) {
        QApplication app(count, args);
        MakeSession();
        const int code = Bench::RunSpecified();
        theApp.TrialNotes.reset();
        theApp.SessionData.reset();
        return code;
    });
}
