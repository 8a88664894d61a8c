// The review screens of a session of 100 trials of 30 minutes with GSR and TMP, in a page
// area of a 1920 x 1080 screen: a paint of pages 1, 3 and 4, one step of the HR chart's
// slider, and the fill of the trial table (page 5).
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/ReviewFirstScreen.h"
#include "display/ReviewForthScreen.h"
#include "display/ReviewSecondScreen.h"
#include "display/ReviewThirdScreen.h"
#include "reports/ReportView.h"
#include "support/LongSession.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTrials = 100;
constexpr int kSeconds = 1800;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080 - 40; // less the page buttons

// The HR chart's intervals from the report's trial lines, as the review window has them.
class ReportTachograms : public ITrialTachograms {
public:
    void LoadTrialLines() override { report.LoadTrialLines(); }
    const CCheckedArray<float>* Tachogram(int trial) override
    {
        return theApp.SessionData->HasTrial(trial) ? &report.Lines[static_cast<size_t>(trial)].Tachogram : nullptr;
    }
    CReportView report;
};

template <typename Screen> void Paint(benchmark::State& state, Screen& screen)
{
    screen.resize(kWidth, kHeight);
    screen.show();
    screen.Redraw();
    for (auto _ : state)
        screen.Redraw();
}

void PaintPage1(benchmark::State& state)
{
    CReviewFirstScreen screen;
    Paint(state, screen);
}
BENCHMARK(PaintPage1)->Unit(benchmark::kMillisecond);

void PaintPage3(benchmark::State& state)
{
    CReviewSecondScreen screen;
    Paint(state, screen);
}
BENCHMARK(PaintPage3)->Unit(benchmark::kMillisecond);

void PaintPage4(benchmark::State& state)
{
    ReportTachograms tachograms;
    CReviewThirdScreen screen;
    screen.SignalPage().Panel.pTachograms = &tachograms;
    Paint(state, screen);
}
BENCHMARK(PaintPage4)->Unit(benchmark::kMillisecond);

// One position of the HR slider on, then back: only the HR chart is drawn anew. The chart
// shows ten minutes of the session, and every step must move its view.
void SliderStep(benchmark::State& state)
{
    ReportTachograms tachograms;
    CReviewThirdScreen screen;
    CReviewChartPanel& panel = screen.SignalPage().Panel;
    panel.pTachograms = &tachograms;
    panel.HrChart.fXSpan = 600.0f;
    screen.resize(kWidth, kHeight);
    screen.show();
    screen.Redraw();
    screen.UpdateSliders(TRUE);
    QSlider& slider = screen.Slider(0);
    if (slider.maximum() < 2) {
        state.SkipWithError("the HR chart's slider has no room to move");
        return;
    }
    const int middle = slider.maximum() / 2;
    int step = 0, moves = 0;
    for (auto _ : state) {
        const int before = panel.nOffsets[0];
        slider.setSliderPosition(middle + (step++ % 2));
        moves += panel.nOffsets[0] != before ? 1 : 0;
    }
    // The first step may land where the view already was.
    if (moves + 1 < step)
        state.SkipWithError("a slider step left the chart's view where it was");
    state.counters["positions"] = slider.maximum();
}
BENCHMARK(SliderStep)->Unit(benchmark::kMillisecond);

void FillPage5(benchmark::State& state)
{
    CReviewForthScreen screen;
    screen.resize(kWidth, kHeight);
    screen.show();
    for (auto _ : state)
        screen.Fill();
}
BENCHMARK(FillPage5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "review-screens", [](int& count, char** args) {
        QApplication app(count, args);
        theApp.GraphAdjust.Create();
        MakeLongSession(kTrials, kSeconds);
        const int code = Bench::RunSpecified();
        DropLongSession();
        theApp.GraphAdjust.reset();
        return code;
    });
}
