// Printing each page of the review report for a session of 100 trials of 30 minutes, with
// GSR and TMP: on a 300-dpi letter page of a PDF file and on the recording target. The
// print preview draws every page again at each zoom.
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "reports/ReportPainter.h"

#include <QApplication>
#include <QDir>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kTrials = 100;
constexpr int kSeconds = 1800;

void MakeSession()
{
    constexpr double kPi = 3.14159265358979323846;
    theApp.SessionData.Create();
    theApp.curClient.FirstName = "Ada";
    theApp.curClient.LastName = "Lovelace";
    theApp.curClient.Birthday = COleDateTime(1980, 5, 17, 0, 0, 0);
    const COLORREF trials[10]
        = { 0x0000FF, 0x007FFF, 0x00FFFF, 0x00FFBF, 0x00FF00, 0x7FFF00, 0xFFFF00, 0xFF7F00, 0xFF0000, 0xFF00FF };
    for (int i = 0; i < 10; ++i)
        theApp.clrTrial[i] = trials[i];
    theApp.clrBackground = 0xBFBFBF;
    theApp.clrPlot = 0xFFFFFF;
    theApp.bNewFormatRow = 1;
    theApp.bShowLn = 1;
    theApp.bGsrEnable = theApp.bTmpEnable = 1;
    theApp.bColorPrint = 1;
    // The session as the summary screen reads it back.
    theApp.pfnGetViewMode = [] { return 3; };
    for (int t = 0; t < kTrials; ++t) {
        CTrialDefinition def;
        def.DurationSec = static_cast<float>(kSeconds);
        SetTrialName(def, "Trial " + std::to_string(t + 1));
        theApp.curProtocol.Trials.push_back(def);
        CTrialData row;
        row.nTrial = t;
        row.fDuration = static_cast<float>(kSeconds);
        row.Start = COleDateTime(2024, 3, 5, 8, 0, 0);
        const double mean = 60000.0 / (60.0 + t % 20);
        for (double s = 0.0; s < kSeconds;) {
            const double rr
                = mean + 0.07 * mean * std::sin(2 * kPi * 0.1 * s) + 0.05 * mean * std::sin(2 * kPi * 0.25 * s);
            row.Ibi.Add(static_cast<float>(rr));
            s += rr / 1000.0;
        }
        for (int i = 0; i < 2 * kSeconds; ++i) {
            row.Gsr.Add(4.0f + std::sin(static_cast<float>(i) * 0.01f));
            row.Tmp.Add(90.0f + 0.5f * std::cos(static_cast<float>(i) * 0.002f));
        }
        theApp.SessionData->AddTrialFromRecord(row, 1);
    }
}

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
    QApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    MakeSession();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theApp.SessionData.reset();
    theApp.pfnGetViewMode = nullptr;
    return 0;
}
