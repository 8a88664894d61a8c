/*
 * Gives the graph tests a known starting state in the global application object: fixed colours,
 * text without smoothing and a fresh temporary folder, released again in TearDown. Free helpers
 * beside the fixture build settings and blank images for the drawing code and write results out as
 * PNG files. The colours set in theApp are not put back afterwards.
 */
#include "DisplayTestSupport.h"

#include "context/ZelApp.h"
#include "platform/gui/FontMap.h"

#include <QDir>

void GraphTest::SetUp()
{
    folder = std::make_unique<TempFolder>();
    SetTextAntialiasing(false);
    theApp.clrPlot = kPlot;
    theApp.clrBackground = kBackground;
    theApp.clrLabel = 0xFFFFFF;
    for (int i = 0; i < 10; ++i)
        theApp.clrTrial[i] = kTrialColors[i];
    for (int i = 0; i < 14; ++i)
        theApp.clrParam[i] = RGB(10 * i, 255 - 10 * i, 128);
    theApp.bShowLn = 1;
    theApp.bAdjustDlgOnline = 0;
}

void GraphTest::TearDown()
{
    folder.reset();
}

GraphSettings HeartRateSettings(int yBase, int ySpan, int autoScale, int anchor)
{
    GraphSettings s;
    s.nAxisKind = 0;
    s.nGraphType = 0;
    s.YScale.nMin = 10;
    s.YScale.nMax = 210;
    s.YScale.nSteps = 10;
    for (int i = 0; i < 10; ++i)
        s.YScale.aSteps[i] = 20 * (i + 1);
    s.Record.nYSpan = ySpan;
    s.Record.nYBase = yBase;
    s.Record.nYRound = 5;
    s.Record.bAutoScale = autoScale;
    s.Record.bAnchor = anchor;
    s.Record.nXSpan = 120;
    s.Record.nXStart = 0;
    s.Record.nReserved = 10;
    return s;
}

QImage BlankImage(int width, int height, COLORREF clr)
{
    QImage img(width, height, QImage::Format_RGB32);
    // A COLORREF holds red in its lowest byte, while Qt's packed colour holds blue there, so the
    // channels are passed one by one: 0x0000FF comes out red.
    img.fill(QColor(GetRValue(clr), GetGValue(clr), GetBValue(clr)));
    return img;
}

void SaveRendered(const QImage& image, const std::string& name)
{
    QDir().mkpath(ZEL_RENDER_DIR);
    image.save(QString::fromStdString(std::string(ZEL_RENDER_DIR) + "/" + name + ".png"));
}

std::vector<const DcRecord*> TextsOf(const DcLog& log, int target)
{
    return log.Find("Text", target);
}
