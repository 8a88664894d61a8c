#pragma once
// A window that hosts the on-line page as the on-line window will: the page draws into
// the window's picture on paint (Layout) and on every tick (Update with the hand-over
// block), and the paint event copies the picture to the screen.
#include "DisplayTestSupport.h"
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/OnlinePage.h"

#include <QPainter>
#include <QWidget>

class OnlineHost : public QWidget {
public:
    OnlineHost(int width, int height)
        : image(this)
    {
        page.Init(&image);
        SetSize(width, height);
    }

    void SetSize(int width, int height)
    {
        resize(width, height);
        image.Resize(width, height, theApp.clrBackground);
        Relayout();
    }
    void Relayout()
    {
        const auto dc = image.GetDC(Caps());
        page.Layout(dc.get(), RECT { 0, 0, image.Width(), image.Height() }, TRUE);
    }
    void Tick()
    {
        const auto dc = image.GetDC(Caps());
        page.Update(dc.get(), theApp.OnlineBuf.get());
    }
    QImage& Picture() { return image.Image(); }
    COLORREF At(int x, int y) const
    {
        const QRgb c
            = image.Width() > x && image.Height() > y ? const_cast<CBackingImage&>(image).Image().pixel(x, y) : 0;
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }

    CBackingImage image;
    COnlinePage page;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        image.Paint(painter);
    }

private:
    DeviceCaps Caps() const { return DeviceCaps::Display(image.Width(), image.Height()); }
};

// The application as the on-line screen sees it: the HR channel only, an ECG unit at
// 256 Hz, the stored graph settings at their defaults and an empty hand-over block.
class OnlineTest : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        theApp.bHrtEnable = 1;
        theApp.bGsrEnable = 0;
        theApp.bTmpEnable = 0;
        theApp.bTrialStarting = 0;
        theApp.fHrtUpdate = theApp.fGsrUpdate = 0.5f;
        theApp.GraphAdjust.Create();
        theApp.OnlineBuf.Create();
        theApp.AcqWnd.Create().nSelDeviceType = 1;
        data = theApp.OnlineBuf.get();
    }
    void TearDown() override
    {
        theApp.AcqWnd.reset();
        theApp.OnlineBuf.reset();
        theApp.GraphAdjust.reset();
        GraphTest::TearDown();
    }
    OnlineData* data = nullptr;
};
