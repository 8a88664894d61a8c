// The heart-rate edit screen's plot on the recording target: the rate series, the scales,
// the dots and their stored positions, and the signal line by device type.
#include "EcgCheckFixture.h"
#include "acquisition/AcquisitionWnd.h"
#include "database/ECGDatabase.h"
#include "database/SqlDatabase.h"
#include "display/GraphMath.h"
#include "platform/gui/Dc.h"
#include "platform/gui/FontMap.h"

#include <algorithm>
#include <cmath>

namespace {

// The same size as the recording target below. The frame positions expected in
// BackgroundFramesAndGrid follow from it, such as the right edge 980 = 1000 - 20.
constexpr RECT kClient { 0, 0, 1000, 600 };
constexpr int kHintHeight = 16;

// A test fills a record with Record() or Beats(), calls Draw(), and then reads the picture back
// through Column(), Dots() and TraceLines(). These three look at the log of the latest Draw(), so
// calling them before it finds nothing of the new picture.
class ECGCheckDraw : public ::testing::Test {
protected:
    explicit ECGCheckDraw(int deviceType = DevSimulator, int rate = 62)
        : world(dir.Path(), deviceType, rate)
    {
        SetTextAntialiasing(false);
        theApp.curProtocol.nCurTrial = 0;
    }

    CECGCheck& check() { return *world.check; }
    void Device(int type) { theApp.AcqWnd->SetDeviceType(type); }

    // n samples of a slow wave at the current index; the feed marks a beat at each
    // index with that heart rate; the beats are those of the record.
    void Record(int n, const std::vector<std::pair<int, float>>& marks)
    {
        // Setup(TRUE) starts an empty live record at the current trial, and it reads the chosen
        // device, so Device() has to come before Record().
        check().Setup(TRUE);
        for (int i = 0; i < n; ++i)
            check().AddSample(500.0f + 300.0f * static_cast<float>(std::sin(i * 0.05)));
        // The marks follow the samples because SetBeatAt ignores an index outside the record:
        // marked first, the beats would be lost.
        for (const auto& [index, hr] : marks)
            check().SetBeatAt(hr, index);
        check().RebuildBeats(0);
    }
    // Beats with these flags and values, at samples 10, 20, ...
    void Beats(const std::vector<std::pair<BYTE, float>>& list)
    {
        // Replaces whatever RebuildBeats found. Just the list changes; the samples of the record
        // keep their own marks and states.
        check().beats.clear();
        int at = 10;
        for (const auto& [flag, value] : list) {
            BeatRecord b;
            b.value = value;
            b.bFlag = flag;
            b.nSample = at;
            at += 10;
            check().beats.push_back(b);
        }
    }
    DcLog& Draw()
    {
        // Without clearing, the records of an earlier picture would be counted again by the next
        // check.
        dc.Log().Clear();
        check().SetLayout(kClient, kHintHeight);
        check().DrawAll(&dc);
        return dc.Log();
    }
    // The texts drawn in the colour (the shadows left out), by their y, in a column.
    std::vector<std::pair<int, std::string>> Column(int x0, int x1, int y0, int y1, COLORREF colour = 0x000000)
    {
        // Both ranges are half open: x0 and y0 belong to the column, x1 and y1 do not.
        std::vector<std::pair<int, std::string>> out;
        for (const DcRecord* r : dc.Log().Find("Text"))
            if (r->color == colour && r->v[0] >= x0 && r->v[0] < x1 && r->v[1] >= y0 && r->v[1] < y1)
                out.emplace_back(r->v[1], r->text);
        // Orders by y and then by text. Labels of one row share their y, so they come out in text
        // order, which for zero-padded "mm:ss" is also time order.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<const DcRecord*> Dots()
    {
        std::vector<const DcRecord*> out;
        for (const DcRecord* r : dc.Log().Find("Ellipse"))
            out.push_back(r);
        return out;
    }
    std::vector<const DcRecord*> TraceLines()
    {
        // The trace may be recorded as polylines or as single lines, so both are gathered,
        // polylines first. The colour keeps out the grid lines, which are 0xC0C0C0; the dots have
        // the same outline colour but are ellipses.
        std::vector<const DcRecord*> out;
        for (const char* op : { "Polyline", "Line" })
            for (const DcRecord* r : dc.Log().Find(op))
                if (r->color == 0x000080)
                    out.push_back(r);
        return out;
    }

    // The order of these members matters: world is built from dir.Path(), so dir must be declared
    // before it. Destruction runs the other way, so the world goes before its folder.
    TempFolder dir;
    ScriptedPrompt prompt;
    EcgWorld world;
    CRecordingDC dc { DeviceCaps::Display(1000, 600) };
};

// The same fixture with a pulse sensor, whose beats come from the marks of the feed and are not
// searched for in the signal.
class PulseDraw : public ECGCheckDraw {
protected:
    PulseDraw()
        : ECGCheckDraw(DevPulseSensor)
    {
    }
};

std::vector<std::string> Texts(const std::vector<std::pair<int, std::string>>& column)
{
    std::vector<std::string> out;
    for (const auto& c : column)
        out.push_back(c.second);
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

TEST_F(ECGCheckDraw, TheRateSeriesFillsArtifactsBetweenNormalBeatsOnly)
{
    using Flags = std::vector<std::pair<BYTE, float>>;
    // Flag 1 is a normal beat, 0 an artifact. An artifact's own value does not count: the 10 and
    // 300 between 60 and 90 become 60 + 30 / 3 = 70 and 60 + 2 * 30 / 3 = 80. At either end there
    // is no second normal beat to interpolate towards, so artifacts there are dropped.
    struct Case {
        const char* name;
        Flags beats;
        std::vector<float> series;
    };
    const Case cases[] = {
        { "all normal", { { 1, 60 }, { 1, 75 }, { 1, 70 } }, { 60, 75, 70 } },
        { "two artifacts between 60 and 90", { { 1, 60 }, { 0, 10 }, { 0, 300 }, { 1, 90 } }, { 60, 70, 80, 90 } },
        { "leading and trailing artifacts", { { 0, 50 }, { 1, 60 }, { 1, 66 }, { 0, 99 }, { 0, 98 } }, { 60, 66 } },
        { "only artifacts", { { 0, 60 }, { 0, 70 } }, {} },
        { "no beats", {}, {} },
    };
    for (const Case& c : cases) {
        Beats(c.beats);
        // The leftover element shows that the output is replaced and not appended to; with no
        // normal beats the result must be empty, not this 1.
        std::vector<float> series { 1.0f };
        check().BuildRateSeries(series);
        ASSERT_EQ(series.size(), c.series.size()) << c.name;
        for (size_t i = 0; i < series.size(); ++i)
            EXPECT_NEAR(series[i], c.series[i], 1e-4) << c.name << " " << i;
    }
}

TEST_F(ECGCheckDraw, RateLabelsStandOnTheQuarterLinesOfBothRectangles)
{
    Record(620, { { 100, 75.0f }, { 200, 75.0f } });
    struct Case {
        float lo, hi;
        Strings topToBottom;
    };
    // 130 to 50 is the scale of a record without beats.
    for (const Case& c :
        { Case { 130, 50, { "50", "70", "90", "110" } }, Case { 40, 120, { "120", "100", "80", "60" } } }) {
        // Set after Record(), whose Setup would otherwise overwrite the range. The lower limit may
        // be the larger number, which turns the scale over: from 130 to 50 the quarter lines read
        // 110, 90, 70 and 50 going up.
        check().fRateMin = c.lo;
        check().fRateMax = c.hi;
        Draw();
        const RECT tr = check().rcTrace, rr = check().rcRate;
        // The search starts 10 pixels above the rectangle because a label stands 5 pixels above
        // its line, and the topmost line is the top edge itself.
        const auto inTrace = Column(0, tr.left, tr.top - 10, tr.bottom);
        EXPECT_EQ(Texts(inTrace), c.topToBottom) << c.lo;
        ASSERT_EQ(inTrace.size(), 4u);
        // j counts quarters from the bottom while the column is sorted from the top, hence the
        // index 4 - j. With the trace from 172 to 533, j = 1 gives 533 - 361 / 4 - 5 = 438.
        for (int j = 1; j <= 4; ++j)
            EXPECT_EQ(inTrace[static_cast<size_t>(4 - j)].first, tr.bottom - j * tr.Height() / 4 - 5);
        const auto inRate = Column(0, rr.left, rr.top - 10, rr.bottom);
        EXPECT_EQ(Texts(inRate), c.topToBottom) << c.lo;
        ASSERT_EQ(inRate.size(), 4u);
        EXPECT_EQ(inRate[0].first, rr.bottom - rr.Height() - 5);
    }
}

TEST_F(ECGCheckDraw, TimeLabelsOfTheSpanAndOfTheWholeRecord)
{
    Record(125 * 62, { { 100, 75.0f } }); // 125 s at 62 Hz
    Draw();
    const RECT tr = check().rcTrace, rr = check().rcRate;
    // The rate labels stand left of the rectangles.
    EXPECT_EQ(Texts(Column(tr.left, 1000, tr.bottom, tr.bottom + 30)),
        (Strings { "00:00", "00:02", "00:04", "00:06", "00:08", "00:10" }));
    // The lower-resolution plot covers the whole record with five equal parts: 125 s / 5 = 25 s
    // between labels, against 2 s in the 10 s picture of the trace.
    EXPECT_EQ(Texts(Column(rr.left, 1000, rr.bottom, rr.bottom + 30)),
        (Strings { "00:00", "00:25", "00:50", "01:15", "01:40", "02:05" }));
    for (const auto& [y, text] : Column(tr.left, 1000, tr.bottom, tr.bottom + 30))
        EXPECT_EQ(y, tr.bottom + 5) << text;

    check().ScrollTo(3); // 5 s per step: 00:15 to 00:25
    Draw();
    EXPECT_EQ(Texts(Column(tr.left, 1000, tr.bottom, tr.bottom + 30)),
        (Strings { "00:15", "00:17", "00:19", "00:21", "00:23", "00:25" }));
}

// A stored record whose rate is a fraction (7581 samples over its trial's 300 s: 25.27 Hz,
// a session made editable): each time label stands at the time of the sample under it,
// at every scroll step, and so each dot between two labels at its beat's time.
TEST_F(ECGCheckDraw, TheTimeLabelsOfARecordOfAFractionalRateAreTheTimesOfTheirSamples)
{
    world.SelectClientAndProtocol(1);
    LiveTrial live;
    for (int i = 0; i < 7581; ++i)
        live.samples.push_back(500.0f + 300.0f * static_cast<float>(std::sin(i * 0.05)));
    for (int i = 20; i < 7581; i += 25)
        live.beats.emplace_back(i, 60.0f + static_cast<float>(i % 7));
    world.RecordTrial(0, live);
    ASSERT_TRUE(world.SaveSession()) << world.strReason;
    {
        // The stored row is changed directly in the file so that the record reads back as 7581 /
        // 300 = 25.27 samples a second. The block closes this connection before the record is
        // opened for editing.
        CSqlDatabase raw;
        ASSERT_TRUE(raw.Open(dir.File("zel.mdb"), false));
        ASSERT_TRUE(raw.Exec("UPDATE \"Primary Data\" SET \"Time\" = -300"));
    }
    const EcgInfo key { theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID,
        0 };
    // Opens the stored record as the edit screen does: the old records go, the keys are set, and
    // then Setup(FALSE) loads by those keys. The keys must therefore be in place before Setup.
    check().ClearRecords();
    check().SetRecordKey(check().dbEcg.FindECG(key.ClientRecID, key.ProtocolRecID, key.SessionRecID, 0));
    check().SetTrialKey(key);
    check().SetTitle("");
    check().Setup(FALSE);
    ASSERT_EQ(check().GetSampleCount(), 7581);
    const double rate = check().GetRecordRate();
    ASSERT_NEAR(rate, 25.27, 1e-9);

    // Position 58 is the last whose 10 s picture still fits the trial: 58 * 5 + 10 = 300 s.
    for (int position : { 0, 1, 2, 3, 7, 40, 58 }) {
        SCOPED_TRACE(position);
        check().ScrollTo(position);
        Draw();
        const RECT tr = check().rcTrace;
        const auto labels = Column(tr.left, 1000, tr.bottom, tr.bottom + 30);
        ASSERT_EQ(labels.size(), 6u);
        std::vector<int> xs, seconds;
        // Column() gives the texts without their x, so the log is read again here. x and seconds
        // are pushed together, which keeps entry j of both lists on the same label; the length is
        // tested before the colon is looked up.
        for (const DcRecord* r : dc.Log().Find("Text"))
            if (r->color == 0x000000 && r->v[1] == tr.bottom + 5 && r->text.size() == 5 && r->text[2] == ':') {
                xs.push_back(r->v[0]);
                seconds.push_back(std::stoi(r->text.substr(0, 2)) * 60 + std::stoi(r->text.substr(3)));
            }
        ASSERT_EQ(seconds.size(), 6u);
        EXPECT_EQ(seconds[0], 5 * position) << "a scroll step is five seconds";
        // The time of the sample under each label, and of each dot between two of them.
        const double first = check().nFirstSample, span = 2.0 * 5.0 * rate;
        // A sample lasts about 0.04 s and a pixel about 0.01 s at this rate, so the tolerance of
        // 0.1 s allows for rounding to whole samples and pixels but not for labels counted at a
        // rounded rate.
        for (size_t j = 0; j < 6; ++j) {
            const double t = (first + (xs[j] - tr.left) * span / tr.Width()) / rate;
            EXPECT_NEAR(seconds[j], t, 0.1) << j;
        }
        int dots = 0;
        for (const BeatRecord& b : check().GetBeats()) {
            if (b.nSample <= check().nFirstSample || b.nSample >= check().nLastSample)
                continue;
            // A beat stores its x as if the record were one long picture; taking off the scroll
            // offset gives the x on the target.
            const int x = b.x - check().ScrollOffset();
            // Finds which of the five gaps between the six labels holds the dot: 500 pixels into a
            // width of 940 gives 500 * 5 / 940 = 2. The limit of 4 keeps j + 1 a valid label
            // index.
            const size_t j = static_cast<size_t>(std::min<int64_t>(4, (x - tr.left) * 5LL / tr.Width()));
            // The time a reader would estimate for the dot, by straight interpolation between the
            // labels on its two sides.
            const double shown = seconds[j] + (seconds[j + 1] - seconds[j]) * double(x - xs[j]) / (xs[j + 1] - xs[j]);
            EXPECT_NEAR(shown, b.nSample / rate, 0.1) << "the beat at sample " << b.nSample;
            ++dots;
        }
        // Without this the beat loop could skip everything and the test would still pass.
        EXPECT_GT(dots, 0);
    }
    check().ScrollTo(2);
    Draw();
    const RECT tr = check().rcTrace;
    EXPECT_EQ(Texts(Column(tr.left, 1000, tr.bottom, tr.bottom + 30)),
        (Strings { "00:10", "00:12", "00:14", "00:16", "00:18", "00:20" }));
}

TEST_F(ECGCheckDraw, EveryBeatInsideTheSpanHasADotAtItsRateAndNoneAtTheEnds)
{
    // The span of the first picture is samples 0 to 620 (10 s at 62 Hz).
    Record(2000, { { 0, 60.0f }, { 100, 60.0f }, { 300, 75.0f }, { 620, 60.0f }, { 700, 60.0f } });
    // The beats hold intervals in milliseconds, 60 bpm as 1000 and 75 bpm as 800, so a scale of 0
    // to 1600 puts both dots inside the rectangle.
    check().fRateMin = 0;
    check().fRateMax = 1600;
    Draw();
    EXPECT_EQ(check().nLastSample, 620);
    const std::vector<const DcRecord*> dots = Dots();
    ASSERT_EQ(dots.size(), 2u) << "the beats at samples 0 and 620 are at the ends, 700 outside";
    const RECT tr = check().rcTrace;
    const double px = tr.Width() / 620.0;
    const int xs[] = { 100, 300 };
    const float values[] = { 1000.0f, 800.0f };
    for (size_t k = 0; k < 2; ++k) {
        // Positions are rounded to the nearest pixel. Sample 100 lies 100 * 940 / 620 = 151.6
        // pixels in, so at 40 + 152 = 192; the value 1000 is 225.6 pixels high, so at 533 - 226 =
        // 307.
        const int cx = tr.left + static_cast<int>(xs[k] * px + 0.5);
        const int cy = tr.bottom - static_cast<int>(values[k] * tr.Height() / 1600.0 + 0.5);
        EXPECT_EQ(dots[k]->v, (std::vector<int> { cx - 5, cy - 5, cx + 5, cy + 5 })) << k;
        EXPECT_EQ(dots[k]->fill, CECGCheck::kNormalDot);
        EXPECT_EQ(dots[k]->color, 0x000080u);
    }
    // Index 2 in the list but 1 among the dots, because the beat at sample 0 is in the list and
    // has no dot.
    check().beats[2].bFlag = 0;
    Draw();
    EXPECT_EQ(Dots()[1]->fill, CECGCheck::kArtifactDot);
    EXPECT_EQ(Dots()[1]->color, CECGCheck::kArtifactDot);
}

TEST_F(ECGCheckDraw, PulseWaveRecordsShowDotsWithoutALineOtherDevicesJoinTheSamples)
{
    struct Case {
        int type;
        bool line;
    };
    for (const Case& c : { Case { DevPulseSensor, false }, Case { DevPulseWave, false }, Case { DevSimulator, true },
             Case { DevActiveEcg, true }, Case { DevEcgArdo, true } }) {
        Device(c.type);
        Record(2000, { { 100, 60.0f }, { 300, 75.0f } });
        // The ECG devices find no beats in this signal: the dots are put in by hand.
        Beats({ { 1, 800 }, { 1, 820 } });
        Draw();
        EXPECT_EQ(Dots().size(), 2u) << c.type;
        EXPECT_EQ(!TraceLines().empty(), c.line) << c.type;
    }
}

TEST_F(ECGCheckDraw, TheTraceJoinsEverySampleOfTheSpanOnce)
{
    Record(2000, { { 200, 60.0f } });
    Draw();
    const RECT tr = check().rcTrace;
    int points = 0;
    // Carried from one polyline to the next, so the pieces must also follow each other from left
    // to right. A step back of one pixel is allowed for rounding.
    int lastX = tr.left;
    for (const DcRecord* r : TraceLines()) {
        ASSERT_EQ(r->op, "Polyline");
        // The values are x and y in turn, so every second one is an x and half their number is the
        // count of points.
        for (size_t i = 0; i < r->v.size(); i += 2) {
            EXPECT_GE(r->v[i], lastX - 1);
            EXPECT_LE(r->v[i], tr.right);
            lastX = r->v[i];
        }
        points += static_cast<int>(r->v.size() / 2);
    }
    // 619 segments (to samples 1 to 619) from one start, split once at the dot.
    EXPECT_EQ(points, 619 + 1 + 1);
}

TEST_F(ECGCheckDraw, EachShownBeatStoresItsPositionInsideItsDotsHitSquare)
{
    std::vector<std::pair<int, float>> marks;
    // The beats are about 1.5 s apart with a small shift that varies, so their positions do not
    // repeat from one picture to the next. The last is at sample 8282, inside the 8680 samples
    // recorded below.
    for (int k = 1; k < 90; ++k)
        marks.emplace_back(k * 93 + (k % 7), 60.0f + static_cast<float>(k % 13));
    Record(62 * 140, marks);
    // Each expansion doubles the step of 5 s, so these are steps of 5, 10 and 40 s and pictures of
    // 10, 20 and 80 s, all shorter than the record of 140 s.
    for (int expand : { 0, 1, 3 }) {
        check().ResetView(TRUE);
        check().nStepSeconds = 5;
        for (int e = 0; e < expand; ++e)
            check().ExpandTimeScale();
        for (int position : { 0, 1, 2 }) {
            check().ScrollTo(position);
            Draw();
            const RECT tr = check().rcTrace;
            const auto sps = static_cast<int64_t>(check().StepSamples()); // a whole number at 62 Hz
            // One scroll step moves the picture by half its width: at 5 s, 310 samples are 470
            // pixels. The offset is worked out from the first sample and not from the position,
            // because scrolling stops when the end of the record is reached, as at position 2 with
            // a step of 40 s.
            const int offset = static_cast<int>(static_cast<int64_t>(tr.Width() / 2) * check().nFirstSample / sps);
            EXPECT_EQ(check().ScrollOffset(), offset);
            const std::vector<const DcRecord*> dots = Dots();
            size_t d = 0;
            // Both end samples are left out, as they have no dots. Going up by sample meets the
            // beats in drawing order, so d walks through the dots in step.
            for (int i = check().nFirstSample + 1; i < check().nLastSample; ++i) {
                const auto b = std::find_if(
                    check().beats.begin(), check().beats.end(), [i](const BeatRecord& r) { return r.nSample == i; });
                if (b == check().beats.end())
                    continue;
                ASSERT_LT(d, dots.size());
                // The dot's centre, which a click on it passes, x - 7 + offset .. x + 7.
                const int cx = dots[d]->v[0] + 5, cy = dots[d]->v[1] + 5;
                EXPECT_EQ(b->x, cx + offset) << i;
                EXPECT_EQ(b->y, cy) << i;
                EXPECT_GE(b->x, cx - 7 + offset) << i;
                EXPECT_LT(b->x, cx + 7 + offset) << i;
                EXPECT_GE(b->y, cy - 7) << i;
                EXPECT_LT(b->y, cy + 7) << i;
                ++d;
            }
            EXPECT_EQ(d, dots.size()) << expand << " " << position;
            EXPECT_GT(d, 0u);
        }
    }
    // The result is 1 whether or not a beat was found, so it cannot be used to tell that a
    // position was stored.
    EXPECT_EQ(check().SetDotPosition(check().beats[3].nSample, 7, 8), 1);
    EXPECT_EQ(check().beats[3].x, 7);
    EXPECT_EQ(check().SetDotPosition(5, 1, 1), 1) << "no beat there";
}

TEST_F(ECGCheckDraw, BackgroundFramesAndGrid)
{
    Record(100, {});
    Draw();
    const RECT tr = check().rcTrace, rr = check().rcRate;
    EXPECT_EQ(rr, (RECT { 40, 20, 980, 140 }));
    // From 172 to 533, a height of 361; other expected positions in these tests build on this
    // rectangle and on the width of 940.
    EXPECT_EQ(tr, (RECT { 40, 140 + 32, 980, 600 - 32 - 35 }));
    const std::vector<const DcRecord*> frames = dc.Log().Find("Rectangle");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->box, rr);
    EXPECT_EQ(frames[1]->fill, 0xFFFFFFu);
    std::vector<int> vertical, horizontal;
    for (const DcRecord* r : dc.Log().Find("Line"))
        if (r->color == 0xC0C0C0) {
            // A line is recorded as x1, y1, x2, y2, so equal first and third values mean a
            // vertical one.
            if (r->v[0] == r->v[2])
                vertical.push_back(r->v[0]);
            else
                horizontal.push_back(r->v[1]);
        }
    // Five parts of 940 / 5 = 188 pixels, listed from the right because the comparison also fixes
    // the order of drawing.
    EXPECT_EQ(vertical, (std::vector<int> { 980 - 188, 980 - 376, 980 - 564, 980 - 752 }));
    EXPECT_EQ(horizontal.size(), 3u);
    EXPECT_EQ(horizontal[0], tr.top + tr.Height() / 4);
}

TEST_F(PulseDraw, ToggleTakesTheNearestDotOfTheClickedColour)
{
    // Three beats whose dots lie within one square: the one nearest the click changes.
    Record(200, { { 20, 60.0f }, { 21, 60.0f }, { 22, 60.0f }, { 23, 60.0f } });
    // The span and the dot positions are set by hand, so no picture has to be drawn before the
    // clicks.
    check().nFirstSample = 0;
    check().nLastSample = 100;
    // From the click's centre at 105 the distances are 5, 2, 1 and 1. The last two tie, so it is
    // the flag that decides between them: a click with 0 looks among normal beats, one with 1
    // among artifacts.
    const int xs[] = { 100, 103, 106, 104 };
    for (size_t k = 0; k < 4; ++k) {
        check().beats[k].x = xs[k];
        check().beats[k].y = 50;
    }
    check().beats[3].bFlag = 0;                       // nearest, but already an artifact
    check().ToggleBeats(RECT { 98, 43, 112, 57 }, 0); // centre 105
    EXPECT_EQ(check().beats[0].bFlag, 1);
    EXPECT_EQ(check().beats[1].bFlag, 1) << "at 2 pixels";
    EXPECT_EQ(check().beats[2].bFlag, 0) << "at 1 pixel";
    // The flag is written through to the beat's sample as well, which is what a save stores.
    EXPECT_EQ(check().GetRecord(0)->samples[22].state, 0);
    check().ToggleBeats(RECT { 98, 43, 112, 57 }, 1); // a red click: the nearest artifact
    EXPECT_EQ(check().beats[2].bFlag, 1);
    EXPECT_EQ(check().beats[3].bFlag, 0);
    check().beats[0].x = check().beats[1].x = 105;
    check().ToggleBeats(RECT { 98, 43, 112, 57 }, 0);
    EXPECT_EQ(check().beats[0].bFlag, 0) << "equal distance: the first in list order";
    EXPECT_EQ(check().beats[1].bFlag, 1);
    // A beat at the first sample of the span is not in the picture.
    check().nFirstSample = 21;
    // Moved away from the other dots, so the square around 200 holds this beat alone and nothing
    // else could take the click. It is at sample 21, now the first of the span.
    check().beats[1].x = 200;
    check().ToggleBeats(RECT { 193, 43, 207, 57 }, 0);
    EXPECT_EQ(check().beats[1].bFlag, 1);
}
