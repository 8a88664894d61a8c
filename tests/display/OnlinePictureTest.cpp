// Two minutes of simulated beats drawn tick by tick into a 1280 x 800 on-line page, as
// the on-line window's 55 ms timer would; the picture is saved as
// rendered/online_page.png in the build tree and checked at chosen pixels.
#include "OnlineHost.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 256;
constexpr int kTickMs = 55;

// A heart beating at about 70 per minute with a breathing rhythm of 6 s; the signal is
// a baseline with a sharp R wave at each beat and a broad T wave after it.
class BeatSimulation {
public:
    explicit BeatSimulation(OnlineData& block)
        : data(block)
    {
    }

    void Advance(double untilSec)
    {
        const int lastSample = static_cast<int>(untilSec * kRate);
        for (; sample < lastSample; ++sample) {
            const double t = static_cast<double>(sample) / kRate;
            if (t >= nextBeat) {
                lastBeat = nextBeat;
                const double rr = 0.86 + 0.08 * std::sin(2.0 * kPi * lastBeat / 6.0);
                nextBeat = lastBeat + rr;
                heartRate = static_cast<float>(60.0 / rr);
                data.fLastHr = heartRate;
            }
            const double since = t - lastBeat;
            const double r = 1400.0 * std::exp(-std::pow(since / 0.012, 2.0));
            const double tw = 250.0 * std::exp(-std::pow((since - 0.28) / 0.05, 2.0));
            data.Raw.Add(static_cast<float>(r + tw - 100.0));
            // One trend value every half second once the first beat is in.
            if (heartRate > 0.0f && t >= nextTrend) {
                data.HrTrend.Add(heartRate);
                ++data.nNewHr;
                nextTrend += 0.5;
            }
        }
    }

private:
    OnlineData& data;
    int sample = 0;
    double lastBeat = 0.0, nextBeat = 0.3, nextTrend = 0.5;
    float heartRate = 0.0f;
};

class OnlinePicture : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        data->fYMin = -500.0f;
        data->fYMax = 1500.0f;
    }
};

int Count(OnlineHost& host, const PlotRect& r, COLORREF clr)
{
    int n = 0;
    for (int y = r.top; y < r.Bottom(); ++y)
        for (int x = r.left; x < r.Right(); ++x)
            n += host.At(x, y) == clr;
    return n;
}

PlotRect Band(int left, int top, int right, int bottom)
{
    return { left, top, right - left, bottom - top };
}

} // namespace

TEST_F(OnlinePicture, TwoMinutesOfBeatsTickByTick)
{
    OnlineHost host(1280, 800);
    COnlinePage& page = host.page;
    page.Reset();
    BeatSimulation sim(*theApp.OnlineBuf);
    const int ticks = 120 * 1000 / kTickMs;
    for (int k = 1; k <= ticks; ++k) {
        sim.Advance(k * kTickMs / 1000.0);
        host.Tick();
    }
    SaveRendered(host.Picture(), "online_page");

    const CGraph& trend = page.HrTrend;
    const CGraph& map = page.HrDiagram;
    const CGraph& signal = page.Signal;
    const PlotRect t = trend.rcPlot, m = map.rcPlot, s = signal.rcPlot, box = page.HrBar.rcPlot;
    EXPECT_EQ(trend.nCount, 239);
    EXPECT_EQ(signal.nCount, signal.nCapacity) << "five seconds of signal";

    // Frames: one pixel outside each plot on the left and top, and on its bottom row.
    for (const PlotRect& p : { t, m }) {
        EXPECT_EQ(host.At(p.left - 1, p.top + p.height / 2), 0x000000u);
        EXPECT_EQ(host.At(p.left + p.width / 2, p.top - 1), 0x000000u);
        EXPECT_EQ(host.At(p.left + p.width / 2, p.Bottom()), 0x000000u);
    }
    EXPECT_EQ(host.At(s.left + s.width / 2, s.top - 1), 0x000000u);

    // Plot surface and grid: the horizontal grid line a quarter up, the moving vertical
    // lines of the trend.
    EXPECT_GT(Count(host, t, kPlot), t.width * t.height / 2);
    const int quarter = t.Bottom() - t.height / 4;
    EXPECT_GT(Count(host, Band(t.left + 1, quarter, t.Right(), quarter + 1), 0x808080), t.width / 2);
    EXPECT_GE(Count(host, Band(t.left + 1, t.top + 5, t.Right(), t.top + 6), 0x808080), 4);

    // Labels: the Y values left of the plot, the name above it, the time labels in the
    // strip below it, all in black.
    EXPECT_GT(Count(host, Band(0, t.top, t.left - 4, t.Bottom() + 8), 0x000000), 30);
    EXPECT_GT(Count(host, Band(t.left, 0, t.left + 120, t.top - 2), 0x000000), 20);
    EXPECT_GT(Count(host, Band(t.left, t.Bottom() + 2, t.Right(), t.Bottom() + trend.nStripHeight), 0x000000), 30);

    // The trend's curve in dark red through its points (a polyline leaves out its end
    // point).
    ASSERT_EQ(trend.aPoints.size(), 239u);
    for (size_t i : { 0, 100, 237 }) {
        const POINT p = trend.aPoints[i];
        EXPECT_EQ(host.At(t.left + p.x, t.top + p.y), 0x000080u) << i;
    }
    EXPECT_GT(Count(host, t, 0x000080), 200);
    EXPECT_EQ(Count(host, Band(t.left, t.top, t.left + t.width / 2, t.Bottom()), 0x000080), 0)
        << "two minutes fill the right part of a five-minute trend";

    // The return map: the newest beat as a green dot, the older ones in grey shades.
    EXPECT_GT(Count(host, m, 0x00FF00), 0);
    int older = 0;
    for (int y = m.top; y < m.Bottom(); ++y)
        for (int x = m.left; x < m.Right(); ++x) {
            const COLORREF c = host.At(x, y);
            older += c != kPlot && c != 0x808080 && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)
                && GetRValue(c) > 0x40;
        }
    EXPECT_GT(older, 100);

    // The signal in blue, with its R waves near the top of the plot.
    EXPECT_GT(Count(host, s, 0xFF0000), 300);
    EXPECT_GT(Count(host, Band(s.left, s.top, s.Right(), s.top + s.height / 3), 0xFF0000), 10);

    // The value box in teal with the heart rate in white.
    EXPECT_GT(Count(host, box, 0x7F7F00), box.width * box.height / 2);
    EXPECT_GT(Count(host, box, 0xFFFFFF), 50);
    // "HR" left of the box.
    EXPECT_GT(Count(host, Band(page.HrBar.rcGraph.left, box.top, box.left - 4, box.Bottom()), theApp.clrLabel), 10);
}
