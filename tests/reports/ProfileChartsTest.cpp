// The charts of the profile-test page on the recording target and on an image: the
// tachogram's scales and curve, the spectrum's scale, band marks and curve, the balance
// diagram's box, ranges and point, and the five summary groups, with their edge cases.
#include "ReportFixture.h"
#include "context/ZelApp.h"
#include "reports/WndPrintResult.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kCurvePen = 8; // 0.3 mm on the A4 page of 600 dpi, rounded up

int Round(double v)
{
    return static_cast<int>(v + 0.5);
}

// The texts drawn with DrawText in that format, in order.
std::vector<std::string> Labels(const DcLog& log, int format)
{
    std::vector<std::string> out;
    for (const DcRecord* r : log.Find("DrawText"))
        if (r->style == format)
            out.push_back(r->text);
    return out;
}

// The lines of that pen width, as x1 y1 x2 y2.
std::vector<std::vector<int>> Lines(const DcLog& log, int width = 1, int style = PS_SOLID)
{
    std::vector<std::vector<int>> out;
    for (const DcRecord* r : log.Find("Line"))
        if (r->width == width && r->style == style)
            out.push_back(r->v);
    return out;
}

bool HasLine(const DcLog& log, const std::vector<int>& v, int style = PS_SOLID)
{
    for (const std::vector<int>& l : Lines(log, 1, style))
        if (l == v)
            return true;
    return false;
}

// The page's own state as Print leaves it before the sections: fonts, rows, measures,
// and a line 0 the test fills.
class ProfileCharts : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        Prepare(dc);
    }
    void Prepare(CDC& target)
    {
        page.CreateFonts(&target);
        page.nTextHeight = 100;
        page.nPixPerCmX = page.nPixPerCmY = 230;
        page.reportView.Lines.assign(1, CReportLine());
    }
    CReportLine& Line() { return page.reportView.Lines[0]; }
    // The plot: the second rectangle a chart draws.
    RECT Plot()
    {
        const std::vector<const DcRecord*> r = dc.Log().Find("Rectangle");
        return r.size() < 2 ? RECT {} : RECT { r[1]->v[0], r[1]->v[1], r[1]->v[2], r[1]->v[3] };
    }
    void Tachogram(const std::vector<float>& intervals, long long seconds)
    {
        dc.Log().Clear();
        Line().spanDuration = ReportSpan::FromSeconds(seconds);
        page.arrTachogram.RemoveAll();
        for (float r : intervals)
            page.arrTachogram.Add(r);
        page.SelectFont(&dc, 1);
        page.DrawTachogram(&dc, RECT { 253, 2153, 3223, 4042 });
    }
    void Spectrum()
    {
        dc.Log().Clear();
        page.SelectFont(&dc, 3);
        const RECT r { 3223, 2153, 4707, 4042 };
        page.DrawSpectrum(&dc, &r);
    }
    void Group(const std::vector<float>& values, float minimum, float maximum, bool stacked = false,
        const std::vector<COLORREF>& colours = { 0x45558F, 0x9698EC })
    {
        dc.Log().Clear();
        const std::vector<std::string> names = { "A", "B" };
        page.DrawSummary(
            &dc, RECT { 253, 4192, 1243, 6188 }, &values, minimum, maximum, "", &names, &colours, stacked ? 1 : 0);
    }
    std::vector<const DcRecord*> Bars() { return dc.Log().Find("Image"); }

    CRecordingDC dc { A4Printer(), true };
    CWndPrintResult page { 0, 0 };
};

} // namespace

TEST(FormatFixed, CutsAfterTheDecimalsWithoutRounding)
{
    EXPECT_EQ(FormatFixed(56.0f, 0), "56");
    EXPECT_EQ(FormatFixed(0.25f, 1), "0.2");
    EXPECT_EQ(FormatFixed(-1.0f, 0), "-1");
    EXPECT_EQ(FormatFixed(0.299f, 2), "0.29");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<float>::infinity(), 0), "-inf");
}

TEST_F(ProfileCharts, TheTachogramsTimeLabelsStepATenthOfTheTrial)
{
    // The labels step a tenth of the trial's whole seconds, cut (305 s reads as 300 s); a
    // trial under ten seconds, whose tenth is no whole second, has a tick a second, one
    // without results none.
    struct Case {
        long long seconds;
        std::vector<std::string> times;
    };
    const Case cases[] = {
        { 300, { "00:00", "00:30", "01:00", "01:30", "02:00", "02:30", "03:00", "03:30", "04:00", "04:30", "05:00" } },
        { 305, { "00:00", "00:30", "01:00", "01:30", "02:00", "02:30", "03:00", "03:30", "04:00", "04:30", "05:00" } },
        { 16, { "00:00", "00:01", "00:02", "00:03", "00:04", "00:05", "00:06", "00:07", "00:08", "00:09", "00:10" } },
        { 3725,
            { "00:00", "06:12", "12:24", "18:36", "24:48", "31:00", "37:12", "43:24", "49:36", "55:48", "01:02:00" } },
        { 9, { "00:00", "00:01", "00:02", "00:03", "00:04", "00:05", "00:06", "00:07", "00:08", "00:09" } },
        { 0, {} },
    };
    for (const Case& c : cases) {
        Tachogram({}, c.seconds);
        const std::vector<std::string> labels = Labels(dc.Log(), 0x24);
        // Six interval labels on the right, then the time labels.
        ASSERT_EQ(labels.size(), 6 + c.times.size()) << c.seconds;
        EXPECT_EQ(std::vector<std::string>(labels.begin() + 6, labels.end()), c.times) << c.seconds;
        // A tick under each label, the first on the plot's left edge, the last on its right.
        const RECT p = Plot();
        std::vector<int> ticks;
        for (const DcRecord* l : dc.Log().Find("Line"))
            if (l->v[0] == l->v[2] && l->v[1] == p.bottom && l->v[3] > p.bottom)
                ticks.push_back(l->v[0]);
        ASSERT_EQ(ticks.size(), c.times.size()) << c.seconds;
        if (!ticks.empty()) {
            EXPECT_EQ(ticks.front(), p.left) << c.seconds;
            EXPECT_EQ(ticks.back(), p.right) << c.seconds;
        }
    }
    Tachogram({}, 300);
    // The rate scale and the same levels as intervals; centred time labels under ticks.
    EXPECT_EQ(Labels(dc.Log(), 0x26), (std::vector<std::string> { "10", "34", "58", "82", "106", "130" }));
    const std::vector<std::string> right = Labels(dc.Log(), 0x24);
    EXPECT_EQ(std::vector<std::string>(right.begin(), right.begin() + 6),
        (std::vector<std::string> { "6000", "1765", "1034", "732", "566", "462" }));
    const RECT p = Plot();
    const DcRecord* last = nullptr;
    for (const DcRecord* r : dc.Log().Find("DrawText"))
        if (r->style == 0x24)
            last = r;
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR((last->v[0] + last->v[2]) / 2.0, p.right, 1.0);
    EXPECT_TRUE(FindDrawn(dc.Log(), "BPM"));
    EXPECT_EQ(FindDrawn(dc.Log(), "Milliseconds")->escapement, 900);
}

TEST_F(ProfileCharts, TheTachogramPlotsHeartRatesByBeatOnItsFixedScale)
{
    // 500 ms is 120 bpm, 110/120 of the height; 2000 ms is 30 bpm, 20/120. A zero interval
    // lies on the top edge, a negative one on the bottom, a NaN is left out.
    Tachogram({ 500.0f, 2000.0f, 0.0f, -800.0f, kNaN, 200.0f, 10000.0f }, 300);
    const RECT p = Plot();
    const int ph = p.bottom - p.top;
    const float dx = static_cast<float>(p.right - p.left) / 7.0f;
    const float ys = static_cast<float>(ph) * (1.0f / 120.0f);
    const auto x = [&](int i) { return p.left + Round(static_cast<double>(static_cast<float>(i) * dx)); };
    const std::vector<std::vector<int>> curve = { { p.left, p.bottom - static_cast<int>(110.0f * ys), p.left,
                                                      p.bottom - Round(static_cast<double>(110.0f * ys)) },
        { p.left, p.bottom - Round(static_cast<double>(110.0f * ys)), x(1), p.bottom - Round(20.0f * ys) },
        { x(1), p.bottom - Round(20.0f * ys), x(2), p.top }, { x(2), p.top, x(3), p.bottom },
        { x(3), p.bottom, x(5), p.top }, { x(5), p.top, x(6), p.bottom } };
    std::vector<std::vector<int>> drawn;
    for (const std::vector<int>& l : Lines(dc.Log()))
        if (l[0] >= p.left && l[2] > p.left - 1 && l[0] < p.right && l[1] >= p.top && l[1] <= p.bottom && l[3] >= p.top
            && l[3] <= p.bottom && !(l[0] == l[2] && l[1] != l[3]) && !(l[1] == l[3] && l[0] != l[2]))
            drawn.push_back(l);
    EXPECT_EQ(drawn, curve);

    // No intervals: frame, scales and titles, no curve.
    Tachogram({}, 300);
    EXPECT_EQ(dc.Log().Find("Rectangle").size(), 2u);
    EXPECT_EQ(Lines(dc.Log()).size(), 12u + 11u);
}

TEST_F(ProfileCharts, TheSpectrumScalesToItsLowerHalfAboveTheLowestBand)
{
    // 256 elements at i / 512 Hz: elements 0 to 127 count. A peak of 1000 at 0.002 Hz
    // sets no scale; the largest counted density is 90.
    std::vector<float>& psd = Line().Psd;
    std::vector<float>& freq = Line().Freq;
    for (int i = 0; i < 256; ++i) {
        freq.push_back(static_cast<float>(i) / 512.0f);
        psd.push_back(i == 1 ? 1000.0f : (i == 200 ? 5000.0f : 90.0f * static_cast<float>(i % 2)));
    }
    ASSERT_LT(freq[1], 0.0033f);
    Spectrum();
    int decimals = 0;
    const float step = ReportAxisStep(90.0f, 10, &decimals);
    const std::vector<std::string> scale = Labels(dc.Log(), 0x26);
    ASSERT_EQ(scale.size(), 6u);
    EXPECT_EQ(scale[0], "0");
    EXPECT_EQ(scale[5], FormatFixed(10.0f * step, decimals));
    const std::vector<std::string> centred = Labels(dc.Log(), 0x25);
    EXPECT_EQ(std::vector<std::string>(centred.begin(), centred.begin() + 7),
        (std::vector<std::string> { "0", "0.1", "0.2", "0.3", "0.4", "0.5", "Frequency (Hz)" }));
    EXPECT_EQ(
        std::vector<std::string>(centred.end() - 3, centred.end()), (std::vector<std::string> { "VLF", "LF", "HF" }));
    EXPECT_EQ(FindDrawn(dc.Log(), "PSD (ms2/Hz)")->escapement, 900);

    const RECT p = Plot();
    const int pw = p.right - p.left;
    // The band limits dashed at 0.04, 0.15 and 0.4 Hz on a scale of 0 to 0.5 Hz.
    for (double f : { 0.04, 0.15, 0.4 }) {
        const int bx = p.left + Round(2.0 * pw * f);
        EXPECT_TRUE(HasLine(dc.Log(), { bx, p.bottom, bx, p.top }, PS_DASH)) << f;
    }
    // The curve from element 2 (the first at 0.0033 Hz or more) on the left edge; element
    // 64 in the middle, 127 at 127/128 of the width.
    // In a pen of 0.3 mm at least: 8 dots at 600 dpi.
    EXPECT_TRUE(Lines(dc.Log(), 2).empty());
    const std::vector<std::vector<int>> curve = Lines(dc.Log(), kCurvePen);
    ASSERT_EQ(curve.size(), 125u);
    EXPECT_EQ(curve.front()[0], p.left);
    EXPECT_EQ(curve[61][2], p.left + Round(64.0 * static_cast<double>(static_cast<float>(pw) / 128.0f)));
    EXPECT_NEAR(curve[61][2], p.left + pw / 2, 1);
    EXPECT_EQ(curve.back()[2], p.left + Round(127.0 * static_cast<double>(static_cast<float>(pw) / 128.0f)));
    for (const std::vector<int>& l : curve)
        EXPECT_GE(l[3], p.top);

    // Nothing at 0.0033 Hz or more: no curve. All densities 0: the defined step.
    for (float& f : freq)
        f = 0.001f;
    Spectrum();
    EXPECT_TRUE(Lines(dc.Log(), kCurvePen).empty());
    EXPECT_EQ(Labels(dc.Log(), 0x26), (std::vector<std::string> { "0", "2", "4", "6", "8", "10" }));
    psd.assign(256, 0.0f);
    for (int i = 0; i < 256; ++i)
        freq[static_cast<size_t>(i)] = static_cast<float>(i) / 512.0f;
    Spectrum();
    EXPECT_EQ(Labels(dc.Log(), 0x26), (std::vector<std::string> { "0", "2", "4", "6", "8", "10" }));
    EXPECT_EQ(Lines(dc.Log(), kCurvePen).size(), 125u);
    // Arrays of different lengths: the shorter one's half.
    psd.resize(10);
    Spectrum();
    EXPECT_EQ(Lines(dc.Log(), kCurvePen).size(), 2u);
    // An empty spectrum: frame, scales, band lines and titles.
    psd.clear();
    Spectrum();
    EXPECT_TRUE(Lines(dc.Log(), kCurvePen).empty());
    EXPECT_EQ(Lines(dc.Log(), 1, PS_DASH).size(), 3u);
}

TEST_F(ProfileCharts, TheBalanceDiagramDrawsTheNormalBoxAndThePoint)
{
    struct Case {
        float lf, hf;
        bool inside;
    };
    const RECT section { 3223, 4192, 4707, 6188 };
    // The point stands where its values put it, beyond the box too (ln HF below 0, ln LF
    // above 12).
    for (const Case& c : { Case { std::exp(6.5f), std::exp(5.0f), true },
             Case { std::exp(9.0f), std::exp(5.0f), false }, Case { 0.0f, std::exp(5.0f), false },
             Case { std::exp(6.5f), std::exp(-2.0f), true }, Case { std::exp(13.0f), std::exp(14.0f), false },
             Case { std::exp(-1.0f), std::exp(0.2f), false } }) {
        dc.Log().Clear();
        Line().Values[RV_LF] = c.lf;
        Line().Values[RV_HF] = c.hf;
        page.DrawBalance(&dc, section);
        const RECT b = Plot();
        const int W = section.right - section.left;
        // Moved right where the title and the scale's labels need the room.
        EXPECT_GE(b.left, section.left + (3 * W) / 28);
        EXPECT_LT(b.left, section.left + W / 5);
        EXPECT_EQ(b.bottom, section.bottom - 301);
        const float sx = static_cast<float>(b.right - b.left) * 0.0833333f;
        const float sy = static_cast<float>(b.bottom - b.top) * 0.0833333f;
        const auto X = [&](float v) { return b.left + Round(static_cast<double>(v * sx)); };
        const auto Y = [&](float v) { return b.bottom - Round(static_cast<double>(v * sy)); };
        // Default ranges: ln HF 3.8 to 7.0, ln LF 5.9 to 8.0; solid box, dashed sides.
        EXPECT_TRUE(HasLine(dc.Log(), { X(5.9f), Y(7.0f), X(8.0f), Y(7.0f) }));
        EXPECT_TRUE(HasLine(dc.Log(), { X(8.0f), Y(7.0f), b.right, Y(7.0f) }, PS_DASH));
        EXPECT_TRUE(HasLine(dc.Log(), { X(5.9f), b.bottom, X(5.9f), Y(3.8f) }, PS_DASH));
        EXPECT_TRUE(HasLine(dc.Log(), { X(8.0f), Y(3.8f), X(8.0f), Y(7.0f) }));
        std::vector<const DcRecord*> points;
        for (const DcRecord* r : dc.Log().Find("Rectangle"))
            if (r->fill == 0xC0C0C0u)
                points.push_back(r);
        if (c.lf == 0.0f) {
            EXPECT_TRUE(points.empty()) << "no point for a power of 0";
            continue;
        }
        ASSERT_EQ(points.size(), 1u);
        const std::vector<int>& q = points[0]->v;
        const int px = Round(static_cast<double>(std::log(c.lf) * sx));
        const int py = Round(static_cast<double>(std::log(c.hf) * sy));
        const int left = b.left + px - 23;
        const int top = b.bottom - py - 23;
        EXPECT_EQ(q, (std::vector<int> { left, top, left + 69, top + 69 })) << c.lf << " " << c.hf;
        const int cx = left + 23;
        EXPECT_EQ(cx > X(5.9f) && cx < X(8.0f), c.inside) << c.lf;
    }
    // Scale labels 0 to 12 both ways; whole steps of u leave the remainder at the right.
    dc.Log().Clear();
    page.DrawBalance(&dc, RECT { 3223, 4192, 4713, 6188 });
    const std::vector<std::string> up = Labels(dc.Log(), 0x26);
    EXPECT_EQ(up, (std::vector<std::string> { "0", "2", "4", "6", "8", "10", "12" }));
    const RECT b = Plot();
    const int u = (b.right - b.left) / 12;
    ASSERT_NE((b.right - b.left) % 12, 0) << "the case needs a remainder";
    const DcRecord* twelve = nullptr;
    for (const DcRecord* r : dc.Log().Find("DrawText"))
        if (r->style == 0x25 && r->text == "12")
            twelve = r;
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ((twelve->v[0] + twelve->v[2]) / 2, b.left + 12 * u - u / 2 + u / 2);
    EXPECT_EQ(b.right - (b.left + 12 * u), (b.right - b.left) % 12);
    EXPECT_EQ(FindDrawn(dc.Log(), "High Frequency (Ln)")->escapement, 900);
    EXPECT_NE(FindDrawn(dc.Log(), "Low Frequency (Ln)"), nullptr);
}

TEST_F(ProfileCharts, SummaryGroupsLabelTheirScalesAndStandTheirBars)
{
    struct Scale {
        float minimum, maximum;
        std::vector<std::string> labels;
    };
    for (const Scale& s : { Scale { 40, 120, { "40", "56", "72", "88", "104", "120" } },
             Scale { 0, 120, { "0", "24", "48", "72", "96", "120" } },
             Scale { 0, 10, { "0", "2", "4", "6", "8", "10" } },
             Scale { 0, 100, { "0", "20", "40", "60", "80", "100" } },
             Scale { -1, 4, { "-1", "0", "1", "2", "3", "4" } } }) {
        Group({ 1.0f }, s.minimum, s.maximum);
        EXPECT_EQ(Labels(dc.Log(), 0x26), s.labels);
    }
    const auto plot = [&] { return Plot(); };

    // HR 30 on 40..120: no bar; 150: a bar to the top edge; 80 halfway.
    Group({ 30.0f }, 40, 120);
    EXPECT_TRUE(Bars().empty());
    EXPECT_NE(FindDrawn(dc.Log(), "A"), nullptr) << "the name stays";
    Group({ 150.0f }, 40, 120);
    ASSERT_EQ(Bars().size(), 1u);
    RECT p = plot();
    EXPECT_EQ(Bars()[0]->v, (std::vector<int> { p.left + 23, p.top, p.right - 23, p.bottom }));

    // Side by side: each bar its share of the plot, a millimetre in from each side.
    Group({ 60.0f, 120.0f }, 0, 120);
    ASSERT_EQ(Bars().size(), 2u);
    p = plot();
    const int bw = (p.right - p.left) / 2;
    const float f = static_cast<float>(p.bottom - p.top) / 120.0f;
    EXPECT_EQ(Bars()[0]->v,
        (std::vector<int> { p.left + 23, Round(static_cast<double>(static_cast<float>(p.bottom) - 60.0f * f)),
            p.left + bw - 23, p.bottom }));
    EXPECT_EQ(Bars()[1]->v, (std::vector<int> { p.left + bw + 23, p.top, p.left + 2 * bw - 23, p.bottom }));

    // LF norm 60 and HF norm 40 stack to the top, LF in the lower 60 %.
    Group({ 60.0f, 40.0f }, 0, 100, true);
    ASSERT_EQ(Bars().size(), 2u);
    p = plot();
    const int lfTop = Bars()[0]->v[1];
    EXPECT_EQ(Bars()[0]->v[3], p.bottom);
    EXPECT_NEAR(p.bottom - lfTop, 0.6 * (p.bottom - p.top), 1.0);
    EXPECT_EQ(Bars()[1]->v[3], lfTop);
    EXPECT_NEAR(Bars()[1]->v[1], p.top, 1.0);
    EXPECT_EQ(Bars()[0]->v[0], p.left + 23);
    EXPECT_EQ(Bars()[0]->v[2], p.right - 23);

    // The ratio group: the zero line at the second level; a ratio of 1 (ln 0) has no bar.
    Group({ 0.0f }, -1, 4);
    EXPECT_TRUE(Bars().empty());
    Group({ std::log(4.0f), std::log(0.5f) }, -1, 4);
    ASSERT_EQ(Bars().size(), 2u);
    p = plot();
    const int Z = p.bottom - (p.bottom - p.top) / 5;
    EXPECT_EQ(Bars()[0]->v[3], Z);
    EXPECT_EQ(Bars()[0]->v[1], Round(static_cast<double>(Z - static_cast<float>(Z - p.top) / 4.0f * std::log(4.0f))));
    EXPECT_EQ(Bars()[1]->v[1], Z);
    EXPECT_GT(Bars()[1]->v[3], Z);
    // A logarithm beyond 4 or below -1 reaches past the plot's edge, where its value puts it.
    Group({ std::log(1500.0f), std::log(0.01f) }, -1, 4);
    ASSERT_EQ(Bars().size(), 2u);
    p = plot();
    EXPECT_EQ(Bars()[0]->v[1], Round(static_cast<double>(Z - static_cast<float>(Z - p.top) / 4.0f * std::log(1500.0f))));
    EXPECT_LT(Bars()[0]->v[1], p.top);
    EXPECT_EQ(Bars()[1]->v[3],
        Round(static_cast<double>(static_cast<float>(p.bottom - Z) / 1.0f * std::fabs(std::log(0.01f)) + Z)));
    EXPECT_GT(Bars()[1]->v[3], p.bottom);

    // No bitmap for a value that is not finite, a group without values, a box without size.
    Group({ kNaN, -std::numeric_limits<float>::infinity() }, 0, 10);
    EXPECT_TRUE(Bars().empty());
    EXPECT_NE(FindDrawn(dc.Log(), "B"), nullptr);
    Group({}, 0, 10);
    EXPECT_TRUE(Bars().empty());
    EXPECT_EQ(Labels(dc.Log(), 0x26).size(), 6u);
    Group({ 5.0f }, 3, 3);
    EXPECT_TRUE(Bars().empty());
    dc.Log().Clear();
    const std::vector<float> one = { 5.0f };
    page.DrawSummary(&dc, RECT { 100, 100, 100, 100 }, &one, 0, 10, "", nullptr, nullptr, 0);
    page.DrawSummary(&dc, RECT { 100, 100, 150, 100 }, &one, 0, 10, "", nullptr, nullptr, 0);
    EXPECT_TRUE(Bars().empty());
    // A bar without a colour: a white rectangle.
    const std::vector<COLORREF> none;
    Group({ 5.0f }, 0, 10, false, none);
    EXPECT_TRUE(Bars().empty());
    bool white = false;
    for (const DcRecord* r : dc.Log().Find("Rectangle"))
        white = white || r->fill == 0xFFFFFFu;
    EXPECT_TRUE(white);
}

TEST_F(ProfileCharts, BarsReachTheDeviceInTheirColours)
{
    QImage image(1200, 2200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CImageDC onImage(image, A4Printer());
    Prepare(onImage);
    const std::vector<float> values = { 60.0f, 40.0f };
    const std::vector<std::string> names = { "LF norm" };
    const std::vector<COLORREF> colours = { 0x73DDC0, 0x9698EC };
    page.DrawSummary(&onImage, RECT { 100, 100, 1100, 2100 }, &values, 0, 100, "HF norm", &names, &colours, 1);
    const int Pb = 2100 - 200, Pt = 100 + 200;
    const auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; };
    // LF norm below (0x73DDC0 is R 192, G 221, B 115), HF norm above it.
    EXPECT_EQ(rgb(600, Pb - 200), 0xC0DD73u);
    EXPECT_EQ(rgb(600, Pt + 200), 0xEC9896u);
    EXPECT_EQ(rgb(600, Pt - 50), 0xFFFFFFu);
}
