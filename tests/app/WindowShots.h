#pragma once
// What the tests of the screens in the started main window share: pictures saved beside
// the build, pixels by colour, the texts a recording drew and context help by click
// (printing into a PDF file is FrameDriver.h's).
#include "FrameDriver.h"
#include "StartedApp.h"
#include "display/MultiPageWnd.h"
#include "platform/gui/Dc.h"
#include "platform/gui/QtColor.h"
#include "res/ResourceIds.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <set>
#include <string>
#include <vector>

inline void SaveShot(const QImage& image, const std::string& name)
{
    QDir().mkpath(ZEL_RENDER_DIR);
    image.save(QString::fromStdString(std::string(ZEL_RENDER_DIR) + "/" + name + ".png"));
}

inline COLORREF At(const QImage& image, int x, int y)
{
    return FromQColor(image.pixelColor(x, y));
}

// Pixels of a colour in a rectangle of the image.
inline int Count(const QImage& image, const QRect& r, COLORREF clr)
{
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x)
            n += At(image, x, y) == clr;
    return n;
}

// Pixels of text drawn in black, smoothed edges included: darker than a quarter.
inline int CountDark(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x) {
            const COLORREF c = At(image, x, y);
            n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 64;
        }
    return n;
}

// The texts a recording drew.
inline std::set<std::string> TextSet(const DcLog& log)
{
    std::set<std::string> texts;
    for (const DcRecord& r : log.records)
        if (r.op == "Text" || r.op == "DrawText")
            texts.insert(r.text);
    return texts;
}

// A click on the middle of a page button of a multi-page window.
inline void ClickPageButton(CMultiPageWnd& window, int page)
{
    const RECT r = window.ButtonRect(page);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    QApplication::processEvents();
}

// The object names of the pages a multi-page window shows.
inline std::vector<QString> ShownPages(const CMultiPageWnd& window)
{
    std::vector<QString> shown;
    for (QWidget* w : window.Pages)
        if (w->isVisible())
            shown.push_back(w->objectName());
    return shown;
}

// Context help (Shift+F1), then the pointer moved to a point of a window and clicked
// there: the help page that opened.
inline std::string HelpClick(StartedApp& app, QWidget* w, QPoint at)
{
    app.Frame().SendCommand(ID_CONTEXT_HELP);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    return app.opened.empty() ? std::string() : app.opened.back();
}
