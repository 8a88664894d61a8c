// The heart-rate edit window on a stored record, offscreen: the picture, a click on a
// dot, the cursor, the scroll bar and the time-scale commands.
#include "display/ECGCheckWnd.h"

#include "DisplayTestSupport.h"
#include "EcgCheckFixture.h"
#include "acquisition/AcquisitionWnd.h"
#include "database/ECGDatabase.h"
#include "platform/gui/FontMap.h"

#include <QScrollBar>
#include <QTest>
#include <algorithm>

namespace {

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;

class ECGCheckWndTest : public ::testing::Test {
protected:
    ECGCheckWndTest()
        : world(dir.Path(), DevActiveEcg, 250)
    {
        SetTextAntialiasing(false);
    }
    ~ECGCheckWndTest() override { wnd.reset(); }

    CECGCheck& check() { return *world.check; }

    // A trial of `beats` beats recorded and saved, then opened as Edit HR Data opens it:
    // the row's keys, the title, Setup(FALSE); the window shown at that size.
    void Open(int beats, int width = 1200, int height = 700, int swingMs = 60)
    {
        world.SelectClientAndProtocol(1);
        world.RecordTrial(0, MakeLiveTrial(250, beats, 3, swingMs));
        ASSERT_TRUE(world.SaveSession());
        std::vector<EcgTrialRef> rows;
        check().dbEcg.GetSessionECGs(
            theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, theApp.curSession.SessionRecID, rows);
        ASSERT_EQ(rows.size(), 1u);
        check().SetRecordKey(rows[0].ECGID);
        check().SetTrialKey({ theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID,
            theApp.curSession.SessionRecID, rows[0].TrialNmb });
        check().SetTitle("Session: 1  Trial: 1");
        check().Setup(FALSE);
        ASSERT_GT(check().GetBeats().size(), 10u);
        wnd = std::make_unique<CECGCheckWnd>(&check());
        wnd->resize(width, height);
        wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
        Shot();
    }
    QImage Shot()
    {
        QCoreApplication::processEvents();
        return wnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRgb Picture(QPoint p) { return wnd->Picture().Image().pixel(p); }
    // The beats of the picture and where a user clicks them: their dots' centres.
    std::vector<size_t> Shown()
    {
        std::vector<size_t> out;
        for (size_t k = 0; k < check().beats.size(); ++k) {
            const int s = check().beats[k].nSample;
            if (s > check().nFirstSample && s < check().nLastSample)
                out.push_back(k);
        }
        return out;
    }
    // A pixel of the dot of beat k in its colour, nearest its stored position.
    QPoint DotPixel(size_t k)
    {
        const BeatRecord& b = check().beats[k];
        const QPoint at(b.x - check().ScrollOffset(), b.y);
        const QRgb colour = b.bFlag ? kBlue : kRed;
        for (int r = 0; r <= 3; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (Picture(at + QPoint(dx, dy)) == colour)
                        return at + QPoint(dx, dy);
        ADD_FAILURE() << "no dot of beat " << k;
        return at;
    }
    void Click(QPoint p)
    {
        QTest::mouseMove(wnd.get(), p);
        QTest::mouseClick(wnd.get(), Qt::LeftButton, {}, p);
    }

    TempFolder dir;
    ScriptedPrompt prompt;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    EcgWorld world;
    std::unique_ptr<CECGCheckWnd> wnd;
};

int CountIn(const QImage& image, QRect area, QRgb colour)
{
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST_F(ECGCheckWndTest, TheStoredRecordIsDrawnWithItsDotsGridFramesAndTexts)
{
    Open(60);
    const QImage shot = Shot();
    SaveRendered(shot, "ecg_check_window");
    const RECT tr = check().rcTrace, rr = check().rcRate;
    const std::vector<size_t> shown = Shown();
    ASSERT_GT(shown.size(), 8u) << "10 s of beats at 800 ms";
    for (size_t k : shown)
        EXPECT_EQ(shot.pixel(DotPixel(k)), kBlue) << k;
    // Frames black, the grid grey wherever the trace does not cross it.
    EXPECT_EQ(shot.pixel(tr.left, (tr.top + tr.bottom) / 2), 0xFF000000);
    EXPECT_EQ(shot.pixel(rr.left + 10, rr.top), 0xFF000000);
    const int gridX = tr.right - tr.Width() / 5;
    EXPECT_GT(CountIn(shot, QRect(gridX, tr.top + 1, 1, tr.Height() - 2), 0xFFC0C0C0), tr.Height() / 2);
    // The rate curve of the whole record in the strip.
    EXPECT_GT(CountIn(shot, QRect(rr.left + 1, rr.top + 1, rr.right - rr.left - 2, rr.bottom - rr.top - 2), 0xFF000000),
        (rr.right - rr.left) / 2);
    // Title right above the plot, caption left above it, the hint at the bottom.
    const QRect caption(tr.left, tr.top - 16, 200, 11), title(tr.right - 40, tr.top - 16, 40, 11);
    EXPECT_GT(CountIn(shot, title, 0xFF000000), 10) << "ECG";
    EXPECT_GT(CountIn(shot, caption, 0xFF000000), 30) << "Session: 1  Trial: 1";
    EXPECT_GT(CountIn(shot, QRect(tr.left, shot.height() - 16, 400, 11), 0xFF000000), 100) << "the hint";
    // The texts are on the window only: the picture the mouse reads has none.
    EXPECT_EQ(CountIn(wnd->Picture().Image(), caption, 0xFF000000), 0);
    EXPECT_EQ(CountIn(wnd->Picture().Image(), title, 0xFF000000), 0);
    // The scroll bar under the plot spans the record in steps of 5 s.
    QScrollBar* bar = wnd->findChild<QScrollBar*>("scroll");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->property("controlId").toInt(), 1295);
    EXPECT_EQ(bar->maximum(), check().nScrollRange);
    EXPECT_EQ(bar->geometry().left(), tr.left);
    EXPECT_EQ(bar->geometry().width(), tr.Width());
}

TEST_F(ECGCheckWndTest, AClickTurnsADotRedAtOnceAndASecondClickBlueAgain)
{
    Open(60);
    const std::vector<size_t> shown = Shown();
    const size_t k = shown[shown.size() / 2];
    const QPoint p = DotPixel(k);

    QTest::mouseMove(wnd.get(), QPoint(5, 5));
    EXPECT_EQ(wnd->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(wnd.get(), p + QPoint(4, 0));
    EXPECT_TRUE(wnd->bHot);
    EXPECT_EQ(wnd->cursor().shape(), Qt::CrossCursor) << "within 5 pixels of a dot";

    QTest::mouseClick(wnd.get(), Qt::LeftButton, {}, p);
    EXPECT_EQ(Picture(p), kRed) << "before any repaint";
    EXPECT_EQ(wnd->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(check().IsModified());
    EXPECT_EQ(check().beats[k].bFlag, 0);
    EXPECT_EQ(check().GetRecord(0)->samples[static_cast<size_t>(check().beats[k].nSample)].state, 0);
    for (size_t other : shown)
        EXPECT_EQ(check().beats[other].bFlag, other == k ? 0 : 1);
    EXPECT_EQ(Shot().pixel(p), kRed) << "drawn red from its flag";

    Click(DotPixel(k));
    EXPECT_EQ(check().beats[k].bFlag, 1);
    EXPECT_EQ(Shot().pixel(DotPixel(k)), kBlue);

    // A click beside the dots changes nothing.
    const RECT tr = check().rcTrace;
    Click(QPoint(tr.left + 3, tr.top + 3));
    EXPECT_EQ(check().beats[k].bFlag, 1);
    Click(QPoint(wnd->width() - 1, wnd->height() - 1)); // the edge: only pixels inside are read
}

TEST_F(ECGCheckWndTest, TheThumbMovesByWholeStepsAndTheTimeScaleCommandsKeepTheirLimits)
{
    Open(40); // about 32 s
    QScrollBar* bar = wnd->findChild<QScrollBar*>("scroll");
    ASSERT_TRUE(bar);
    bar->setSliderDown(true);
    bar->setSliderPosition(3);
    bar->setSliderDown(false);
    EXPECT_EQ(check().nFirstSample, 3 * 5 * 250);
    EXPECT_EQ(check().nStartSec, 15);
    EXPECT_EQ(check().nEndSec, 25);
    EXPECT_EQ(check().nScrollPos, 3);
    const QImage shifted = Shot();
    // The dots of this picture are where their beats say.
    for (size_t k : Shown())
        EXPECT_EQ(shifted.pixel(DotPixel(k)), kBlue) << k;

    check().ExpandTimeScale();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(check().nStepSeconds, 10);
    EXPECT_TRUE(check().CanExpand());
    check().ExpandTimeScale();
    EXPECT_EQ(check().nStepSeconds, 20);
    EXPECT_FALSE(check().CanExpand()) << "40 s show the whole record";
    EXPECT_TRUE(check().CanShrink());
    EXPECT_EQ(check().nEndSec, 40);
    EXPECT_EQ(Shown().size(), check().GetBeats().size()) << "the whole record";
    check().ShrinkTimeScale();
    check().ShrinkTimeScale();
    EXPECT_EQ(check().nStepSeconds, 5);
    EXPECT_FALSE(check().CanShrink());
    check().ShrinkTimeScale();
    EXPECT_EQ(check().nStepSeconds, 5);
}

TEST_F(ECGCheckWndTest, AtAnExpandedScaleTheBeatClickedIsTheOneToggled)
{
    Open(120, 500, 600, 0); // 96 s of a steady 75 per minute on a narrow window: dots 4 pixels apart
    check().ExpandTimeScale();
    check().ExpandTimeScale();
    check().ExpandTimeScale();
    ASSERT_EQ(check().nStepSeconds, 40);
    Shot();
    const std::vector<size_t> shown = Shown();
    const size_t k = shown[shown.size() / 2];
    const QPoint p = DotPixel(k);
    int inSquare = 0;
    for (size_t other : shown) {
        const BeatRecord& b = check().beats[other];
        const int x = b.x - check().ScrollOffset();
        inSquare += other != k && x >= p.x() - 7 && x < p.x() + 7 && b.y >= p.y() - 7 && b.y < p.y() + 7 ? 1 : 0;
    }
    ASSERT_GE(inSquare, 1) << "other dots lie in the square";
    Click(p);
    for (size_t other : shown)
        EXPECT_EQ(check().beats[other].bFlag, other == k ? 0 : 1) << other;
}

TEST_F(ECGCheckWndTest, AnExceptionWhileDrawingIsSaidAfterTheDrawingAndDrawingGoesOn)
{
    int runs = 0;
    check().GuardedDraw([&runs] {
        ++runs;
        throw std::runtime_error("broken");
    });
    EXPECT_EQ(runs, 1);
    check().GuardedDraw([&runs] { ++runs; });
    EXPECT_EQ(runs, 1) << "nothing draws until the box is closed";
    prompt.Expect("DisplayGraph()******");
    EXPECT_TRUE(QTest::qWaitFor([this] { return prompt.Done(); }, 2000));
    check().GuardedDraw([&runs] { ++runs; });
    EXPECT_EQ(runs, 2);
}
