/*
 * Checks the drawing contexts by what they leave behind: pixels on a QImage for CImageDC, log
 * records for CRecordingDC, and a PDF read by outside tools for CPrinterDC. Pen, brush, font,
 * colours, alignment and current position belong to the context and carry over from call to call,
 * so the order of calls within a test matters. Text positions are worked out from the context's
 * own extents and metrics, because the glyph sizes depend on the font.
 */
#include "platform/gui/Dc.h"

#include "platform/gui/BackingImage.h"
#include "platform/gui/FontMap.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <chrono>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
// A COLORREF keeps red in its low byte and blue in the third, the reverse of a QRgb.
constexpr COLORREF kRed = 0x0000FF;

class DcTest : public ::testing::Test {
protected:
    // Smoothed glyph edges would leave in-between shades, and InkBox counts any pixel that is not
    // pure white.
    void SetUp() override { SetTextAntialiasing(false); }

    // GoogleTest builds a new fixture for each test, so what one test draws here never reaches
    // another.
    QImage image = MakeImage(64, 48);
    static QImage MakeImage(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    }
};

// The pixels of one colour on an image, as a set of "x,y".
std::vector<POINT> PixelsOf(CDC& dc, COLORREF clr, int w, int h)
{
    std::vector<POINT> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dc.GetPixel(x, y) == clr)
                out.push_back({ x, y });
    return out;
}

// Finds the smallest box around the pixels that are not white, with right and bottom exclusive. On
// a blank image the box stays inverted, right at -1 and left at w, so a caller's check for a
// minimum width fails instead of passing on missing text.
RECT InkBox(CDC& dc, int w, int h)
{
    RECT box { w, h, -1, -1 };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dc.GetPixel(x, y) != kWhite) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // One past the pixel: a single dot at x = 5 gives left 5 and right 6.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST_F(DcTest, LinesLeaveOutTheirEndPointInEveryDirection)
{
    struct Case {
        POINT from, to;
        std::vector<POINT> pixels;
    };
    const std::vector<Case> cases = {
        { { 2, 2 }, { 6, 2 }, { { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 2 } } },
        { { 6, 2 }, { 2, 2 }, { { 6, 2 }, { 5, 2 }, { 4, 2 }, { 3, 2 } } },
        { { 3, 1 }, { 3, 4 }, { { 3, 1 }, { 3, 2 }, { 3, 3 } } },
        { { 3, 4 }, { 3, 1 }, { { 3, 4 }, { 3, 3 }, { 3, 2 } } },
        { { 1, 1 }, { 4, 4 }, { { 1, 1 }, { 2, 2 }, { 3, 3 } } },
        { { 4, 4 }, { 1, 1 }, { { 4, 4 }, { 3, 3 }, { 2, 2 } } },
        { { 5, 5 }, { 5, 5 }, {} },
    };
    for (const Case& c : cases) {
        QImage img = MakeImage(8, 8);
        CImageDC dc(img, DeviceCaps::Display(8, 8));
        dc.MoveTo(c.from.x, c.from.y);
        dc.LineTo(c.to.x, c.to.y);
        auto got = PixelsOf(dc, kBlack, 8, 8);
        auto want = c.pixels;
        // The cases list pixels in drawing direction while PixelsOf scans row by row, so both are
        // put in row order before they are compared.
        auto less = [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
        std::sort(got.begin(), got.end(), less);
        std::sort(want.begin(), want.end(), less);
        EXPECT_TRUE(got == want) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        // The position moves to the end point although that pixel is left out, so a following
        // LineTo starts by drawing it and joined lines share no pixel twice.
        EXPECT_EQ(dc.GetCurrentPosition(), c.to);
    }
}

TEST_F(DcTest, RectanglesCoverRightMinusLeftPixels)
{
    CImageDC dc(image, DeviceCaps::Display(64, 48));
    // The last two numbers are a width and a height: columns 2 to 6 and rows 3 to 6 give 5 * 4 =
    // 20 pixels.
    dc.FillSolidRect(2, 3, 5, 4, kRed);
    EXPECT_EQ(PixelsOf(dc, kRed, 64, 48).size(), 20u);
    EXPECT_EQ(dc.GetPixel(2, 3), kRed);
    EXPECT_EQ(dc.GetPixel(6, 6), kRed);
    EXPECT_EQ(dc.GetPixel(7, 6), kWhite);
    EXPECT_EQ(dc.GetPixel(6, 7), kWhite);

    // Outline on the first and last covered pixels, brush inside.
    dc.SelectObject(CPen(PS_SOLID, 1, kBlack));
    dc.SelectObject(CBrush(0x00FF00));
    // Here the last two numbers are a corner, not a size. Columns 10 to 14 and rows 10 to 13 are
    // covered; the outline takes the border, which leaves 3 * 2 = 6 pixels for the brush.
    dc.Rectangle(10, 10, 15, 14);
    EXPECT_EQ(dc.GetPixel(10, 10), kBlack);
    EXPECT_EQ(dc.GetPixel(14, 13), kBlack);
    EXPECT_EQ(dc.GetPixel(15, 13), kWhite);
    EXPECT_EQ(dc.GetPixel(14, 14), kWhite);
    EXPECT_EQ(dc.GetPixel(11, 11), 0x00FF00u);
    EXPECT_EQ(PixelsOf(dc, 0x00FF00, 64, 48).size(), 6u);

    // Without a pen the filled area is one pixel smaller each way.
    dc.SelectStockObject(NULL_PEN);
    // The green brush is still selected. It fills columns 20 to 22 and rows 20 and 21, where a pen
    // would have added column 23 and row 22.
    dc.Rectangle(20, 20, 24, 23);
    EXPECT_EQ(dc.GetPixel(22, 21), 0x00FF00u);
    EXPECT_EQ(dc.GetPixel(23, 21), kWhite);
    EXPECT_EQ(dc.GetPixel(22, 22), kWhite);

    // The first colour draws the top and left edges, the second the right and bottom ones. The
    // corners at (33, 30) and (30, 32) belong to the second, and the inside is left alone.
    dc.Draw3dRect(30, 30, 4, 3, kBlack, kRed);
    EXPECT_EQ(dc.GetPixel(30, 30), kBlack);
    EXPECT_EQ(dc.GetPixel(32, 30), kBlack);
    EXPECT_EQ(dc.GetPixel(33, 30), kRed);
    EXPECT_EQ(dc.GetPixel(30, 31), kBlack);
    EXPECT_EQ(dc.GetPixel(30, 32), kRed);
    EXPECT_EQ(dc.GetPixel(31, 31), kWhite);
}

TEST_F(DcTest, StyledPensAndTheirGapsFollowTheBackgroundMode)
{
    CImageDC dc(image, DeviceCaps::Display(64, 48));
    dc.SetBkColor(kRed);
    dc.SelectObject(CPen(PS_DOT, 1, kBlack));
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(0, 1);
    dc.LineTo(12, 1);
    dc.SetBkMode(OPAQUE);
    dc.MoveTo(0, 3);
    dc.LineTo(12, 3);
    std::string transparent, opaque;
    // One pixel more than the line's twelve is read, so the final dot in both patterns shows that
    // the end point is left out.
    for (int x = 0; x < 13; ++x) {
        transparent += dc.GetPixel(x, 1) == kBlack ? '#' : '.';
        opaque += dc.GetPixel(x, 3) == kBlack ? '#' : (dc.GetPixel(x, 3) == kRed ? 'r' : '.');
    }
    EXPECT_EQ(transparent, "###...###....");
    // Dots are three pixels on and three off; in opaque mode the gaps take the background colour
    // instead of keeping the image.
    EXPECT_EQ(opaque, "###rrr###rrr.");
}

TEST_F(DcTest, SaveAndRestoreKeepTheWholeState)
{
    CRecordingDC dc;
    CFont font;
    font.CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // SaveDC returns the level to go back to. RestoreDC takes either that level or a negative
    // count back from the newest, and both forms are used below.
    const int first = dc.SaveDC();
    dc.SelectObject(CPen(PS_DASH, 1, kRed));
    dc.SelectObject(CBrush(0x123456));
    dc.SelectObject(font);
    dc.SetTextColor(0x00FF00);
    dc.SetBkColor(0x0000FF);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.MoveTo(7, 9);
    dc.SetViewportOrg(5, 6);
    dc.SaveDC();
    dc.SetTextColor(0x111111);
    // Undoes only the inner save, so the text colour is back at the green set before it, while the
    // other changes still hold.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), 0x00FF00u);
    EXPECT_TRUE(dc.RestoreDC(first));
    EXPECT_EQ(dc.GetCurrentPen().Style(), PS_SOLID);
    EXPECT_EQ(dc.GetCurrentPen().Color(), kBlack);
    EXPECT_EQ(dc.GetCurrentBrush().Color(), kWhite);
    EXPECT_EQ(dc.GetCurrentFont().Log().lfFaceName, "System");
    EXPECT_EQ(dc.GetTextColor(), kBlack);
    EXPECT_EQ(dc.GetBkColor(), kWhite);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT { 0, 0 }));
    EXPECT_EQ(dc.GetViewportOrg(), (POINT { 0, 0 }));
    // Both levels have been used up, so a relative and an absolute restore must each be refused.
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_FALSE(dc.RestoreDC(3));
}

TEST_F(DcTest, TextSitsOnTheCellEdgesItsAlignmentNames)
{
    CFont font;
    font.CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    struct Case {
        UINT align;
        // The numbers are codes worked out below: -2 moves back by the whole width or height,
        // while -1 means half the width for dx but the ascent for dy.
        int dx, dy; // cell's left and top from the reference point, in units of w and h
    };
    const Case cases[] = {
        { TA_LEFT | TA_TOP, 0, 0 },
        { TA_RIGHT | TA_TOP, -2, 0 },
        { TA_CENTER | TA_TOP, -1, 0 },
        { TA_LEFT | TA_BOTTOM, 0, -2 },
        { TA_RIGHT | TA_BOTTOM, -2, -2 },
        { TA_CENTER | TA_BASELINE, -1, -1 },
    };
    for (const Case& c : cases) {
        QImage img = MakeImage(200, 80);
        CImageDC dc(img, DeviceCaps::Display(200, 80));
        dc.SelectObject(font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(c.align);
        const SIZE ext = dc.GetTextExtent("Hxg");
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        EXPECT_EQ(ext.cy, tm.tmHeight);
        dc.TextOut(100, 40, "Hxg");
        const int left = 100 + (c.dx == -2 ? -ext.cx : c.dx == -1 ? -ext.cx / 2 : 0);
        // With TA_BASELINE the reference point lies on the baseline, so the cell starts one ascent
        // above y = 40.
        const int top = 40 + (c.dy == -2 ? -ext.cy : c.dy == -1 ? -tm.tmAscent : 0);
        const RECT ink = InkBox(dc, 200, 80);
        EXPECT_GE(ink.left, left) << c.align;
        // The ink may run one pixel past the cell on the right; the other three sides allow
        // nothing.
        EXPECT_LE(ink.right, left + ext.cx + 1) << c.align;
        EXPECT_GE(ink.top, top) << c.align;
        EXPECT_LE(ink.bottom, top + ext.cy) << c.align;
        // The bounds above would also hold for a blank image or a stray dot, so the ink must be
        // wider than half the text.
        EXPECT_GT(ink.right - ink.left, ext.cx / 2) << c.align;

        // A recording gives no pixels to measure, so its box is compared exactly, including the
        // cell height.
        CRecordingDC rec;
        rec.SelectObject(font);
        rec.SetTextAlign(c.align);
        rec.TextOut(100, 40, "Hxg");
        const DcRecord& r = rec.Log().records.back();
        EXPECT_EQ(r.box, (RECT { left, top, left + ext.cx, top + ext.cy })) << c.align;
        EXPECT_EQ(r.style, static_cast<int>(c.align));
        EXPECT_EQ(r.fill, kWhite) << "opaque by default";
    }
}

TEST_F(DcTest, OpaqueTextPaintsItsCell)
{
    CImageDC dc(image, DeviceCaps::Display(64, 48));
    dc.SetBkColor(kRed);
    // No background mode is set: a new context is opaque, so the whole cell is painted, with x = 2
    // + ext.cx as the first column outside it.
    dc.TextOut(2, 2, "ab");
    const SIZE ext = dc.GetTextExtent("ab");
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(dc.GetPixel(2 + ext.cx - 1, 2 + ext.cy - 1), kRed);
    EXPECT_EQ(dc.GetPixel(2 + ext.cx, 2), kWhite);
}

TEST_F(DcTest, EscapementNineHundredReadsUpwardsFromTheReferencePoint)
{
    QImage img = MakeImage(80, 160);
    CImageDC dc(img, DeviceCaps::Display(80, 160));
    CFont font;
    // Angles are in tenths of a degree, counterclockwise, so 900 is a quarter turn.
    font.CreateFont(16, 0, 900, 900, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    const SIZE ext = dc.GetTextExtent("Title");
    dc.TextOut(30, 140, "Title");
    const RECT ink = InkBox(dc, 80, 160);
    // The cell's top edge lies on x = 30; the text runs up from y = 140.
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, 30 + ext.cy);
    EXPECT_LE(ink.bottom, 141);
    // The extent is measured along the text whatever its angle, so here cx limits the height of
    // the ink and cy its width.
    EXPECT_GE(ink.top, 140 - ext.cx - 1);
    EXPECT_GT(ink.bottom - ink.top, ext.cx / 2);
}

TEST_F(DcTest, FacesMapToTheLiberationFontsAndHeightsAreCellHeights)
{
    EXPECT_EQ(MapFaceName("Arial"), "Liberation Sans");
    EXPECT_EQ(MapFaceName("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(MapFaceName("Courier New"), "Liberation Mono");
    EXPECT_EQ(MapFaceName("Times New Roman"), "Liberation Serif");
    for (const char* face : { "Arial", "Courier New", "Times New Roman" })
        EXPECT_TRUE(IsFaceInstalled(face)) << face;

    CRecordingDC dc;
    for (int h : { 8, 12, 16, 24, 33, 50, 100 }) {
        CFont f;
        f.CreateFont(h, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
        dc.SelectObject(f);
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        // A positive height asks for the whole cell, ascent plus descent; one pixel is allowed for
        // rounding.
        EXPECT_NEAR(tm.tmHeight, h, 1) << h;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    }
    // A character height (negative) excludes the internal leading.
    CFont em;
    em.CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dc.SelectObject(em);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 40);

    // The average width narrows a face; the raster face keeps its own.
    auto avg = [&](const char* face, int width) {
        CFont f;
        f.CreateFont(40, width, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, face);
        dc.SelectObject(f);
        TEXTMETRIC m;
        dc.GetTextMetrics(&m);
        return m.tmAveCharWidth;
    };
    EXPECT_NEAR(avg("Arial", 10), 10, 1);
    EXPECT_NEAR(avg("Arial", 30), 30, 1);
    // This name and Arial both map to Liberation Sans, yet only Arial follows the width, so the
    // decision has to rest on the name asked for. A width of 0 means the font's natural width.
    EXPECT_EQ(avg("MS Sans Serif", 10), avg("MS Sans Serif", 0));

    LOGFONT found;
    int calls = 0;
    EXPECT_EQ(dc.EnumFontFamilies("Courier New",
                  [&](const LOGFONT& lf, const TEXTMETRIC& m, DWORD type) {
                      found = lf;
                      ++calls;
                      EXPECT_EQ(type, TRUETYPE_FONTTYPE);
                      EXPECT_EQ(lf.lfHeight, m.tmHeight);
                      return 1;
                  }),
        1);
    EXPECT_EQ(calls, 1);
    // The callback gets the name that was asked for, not Liberation Mono, which stands in for it.
    EXPECT_EQ(found.lfFaceName, "Courier New");
    // For an unknown face the result is 0, not the 1 that the callback would return.
    EXPECT_EQ(dc.EnumFontFamilies("No Such Face 123", [&](const LOGFONT&, const TEXTMETRIC&, DWORD) { return 1; }), 0);
}

TEST_F(DcTest, DrawTextPlacesLinesByItsFormat)
{
    CRecordingDC dc;
    const SIZE ext = dc.GetTextExtent("Title");
    struct Case {
        UINT format;
        int left, top;
    };
    // The rectangle is 200 wide and 100 high, the figures used in the centring sums below.
    const RECT rc { 10, 20, 210, 120 };
    const Case cases[] = {
        { DT_LEFT | DT_SINGLELINE, 10, 20 },
        { DT_CENTER | DT_VCENTER | DT_SINGLELINE, 10 + (200 - ext.cx) / 2, 20 + (100 - ext.cy) / 2 },
        { DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 210 - ext.cx, 120 - ext.cy },
        { DT_RIGHT | DT_VCENTER, 210 - ext.cx, 20 }, // vertical centring needs a single line
    };
    for (const Case& c : cases) {
        RECT r = rc;
        // The log keeps growing over the cases, and the check below expects exactly one DrawText
        // record.
        dc.Log().Clear();
        dc.DrawText("Title", &r, c.format);
        ASSERT_EQ(dc.Log().Find("DrawText").size(), 1u);
        EXPECT_EQ(dc.Log().Find("DrawText")[0]->box, (RECT { c.left, c.top, c.left + ext.cx, c.top + ext.cy }))
            << c.format;
    }

    RECT calc { 0, 0, 1000, 0 };
    // DT_CALCRECT draws nothing: it shrinks the 1000 wide rectangle to the text and returns the
    // height.
    EXPECT_EQ(dc.DrawText("Title", &calc, DT_CALCRECT | DT_SINGLELINE), ext.cy);
    EXPECT_EQ(calc, (RECT { 0, 0, ext.cx, ext.cy }));

    // Word breaks: three words that fit two to a line.
    const int two = dc.GetTextExtent("aaa bbb").cx;
    // Room for two words and two pixels more, so "ccc" has to go to a second line.
    RECT wrap { 0, 0, two + 2, 0 };
    EXPECT_EQ(dc.DrawText("aaa bbb ccc", &wrap, DT_CALCRECT | DT_WORDBREAK), 2 * ext.cy);

    // "&" marks a mnemonic and is not drawn; "&&" draws one "&".
    EXPECT_EQ(dc.DrawText("&Save && go", &calc, DT_CALCRECT | DT_SINGLELINE), ext.cy);
    // calc still holds the width of "Title" from above, but a single line is not limited by it and
    // right is set anew.
    EXPECT_EQ(calc.right, dc.GetTextExtent("Save & go").cx);
}

TEST_F(DcTest, PixelsCanBeReadAndWrittenOnImagesOnly)
{
    CImageDC dc(image, DeviceCaps::Display(64, 48));
    EXPECT_EQ(dc.SetPixel(3, 4, 0x102030), 0x102030u);
    EXPECT_EQ(dc.GetPixel(3, 4), 0x102030u);
    EXPECT_EQ(dc.GetPixel(-1, 0), CLR_INVALID);
    EXPECT_EQ(dc.GetPixel(64, 0), CLR_INVALID);
    EXPECT_EQ(dc.SetPixel(100, 100, kRed), CLR_INVALID);
    dc.SetViewportOrg(10, 10);
    // With the origin at (10, 10) this is image pixel (5, 5). Negative coordinates are valid here,
    // so the bounds must be checked after the shift.
    dc.SetPixel(-5, -5, kRed);
    EXPECT_EQ(dc.GetPixel(-5, -5), kRed);
    EXPECT_EQ(qRed(image.pixel(5, 5)), 0xFF);
    // 0x102030 has its red, 0x30, in the low byte, which shows that the channels are swapped on
    // the way into the image.
    EXPECT_EQ(qRed(image.pixel(3, 4)), 0x30);

    CRecordingDC rec;
    EXPECT_EQ(rec.GetPixel(0, 0), CLR_INVALID);
}

TEST_F(DcTest, MemoryContextsCopyToTheirTargetAndRecordUnderTheirNumber)
{
    CImageDC screen(image, DeviceCaps::Display(64, 48));
    // The memory context comes with its own bitmap of the given size, so none has to be selected
    // into it.
    auto mem = screen.CreateCompatibleDC(10, 10);
    EXPECT_EQ(mem->GetPixel(0, 0), kBlack) << "a new bitmap is black";
    mem->FillSolidRect(0, 0, 10, 10, kRed);
    mem->SetPixel(9, 9, 0x00FF00);
    // Only 6 columns and 8 rows fit, so (63, 47) is the last pixel copied.
    screen.BitBlt(58, 40, 10, 10, mem.get(), 0, 0, SRCCOPY); // clipped at the right and bottom
    EXPECT_EQ(screen.GetPixel(58, 40), kRed);
    EXPECT_EQ(screen.GetPixel(63, 47), kRed);
    // Source pixel (9, 9), the green one, must land on (4, 4); cutting the target without moving
    // the source start by the same five pixels would put red there.
    screen.BitBlt(-5, -5, 10, 10, mem.get(), 0, 0, SRCCOPY);
    EXPECT_EQ(screen.GetPixel(4, 4), 0x00FF00u);
    EXPECT_EQ(screen.GetPixel(5, 5), kWhite);

    CRecordingDC rec(DeviceCaps::Printer(4800, 6600, 600), true);
    auto recMem = rec.CreateCompatibleDC(20, 20);
    // The memory context takes over the printer's measures but does not count as printing itself.
    EXPECT_FALSE(recMem->IsPrinting());
    EXPECT_EQ(recMem->GetDeviceCaps(HORZRES), 4800);
    recMem->FillSolidRect(1, 2, 3, 4, kRed);
    rec.BitBlt(100, 200, 20, 20, recMem.get(), 0, 0, SRCCOPY);
    // Both contexts write to the one log, so records are picked by target number; the recording
    // itself is number 0.
    const auto fills = rec.Log().Find("Fill", recMem->GetTargetNumber());
    ASSERT_EQ(fills.size(), 1u);
    // The record holds corners, not sizes: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(fills[0]->v, (std::vector<int> { 1, 2, 4, 6 }));
    const auto blts = rec.Log().Find("Blt", 0);
    ASSERT_EQ(blts.size(), 1u);
    EXPECT_EQ(blts[0]->source, recMem->GetTargetNumber());
    EXPECT_EQ(recMem->GetPixel(1, 2), kRed) << "memory contexts of a recording keep pixels too";
}

TEST_F(DcTest, DeviceCapabilitiesAndTechnology)
{
    CImageDC screen(image, DeviceCaps::Display(1280, 1024, 96));
    EXPECT_EQ(screen.GetDeviceCaps(HORZRES), 1280);
    // 1280 pixels at 96 per inch are 338.67 millimetres, rounded to 339.
    EXPECT_EQ(screen.GetDeviceCaps(HORZSIZE), 339);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(screen.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_FALSE(screen.IsPrinting());

    TempFolder folder;
    QPdfWriter pdf(QString::fromStdString(folder.File("caps.pdf")));
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the printable width is the whole sheet: 210 / 25.4 * 600 is about 4960
    // pixels.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    CPrinterDC paper(pdf);
    EXPECT_TRUE(paper.IsPrinting());
    EXPECT_EQ(paper.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(paper.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_NEAR(paper.GetDeviceCaps(HORZRES), 4960, 2);
    EXPECT_EQ(paper.GetDeviceCaps(HORZSIZE), 210);
    // A whole-number division: 4960 / 210 is 23.6 and gives 23.
    EXPECT_EQ(paper.GetDeviceCaps(HORZRES) / paper.GetDeviceCaps(HORZSIZE), 23);
    // The default font follows the resolution: 16 pixels at 96 dots per inch.
    TEXTMETRIC tm;
    paper.GetTextMetrics(&tm);
    // 16 * 600 / 96 = 100 pixels.
    EXPECT_NEAR(tm.tmHeight, 100, 2);
}

TEST_F(DcTest, PrinterPagesBecomeSheetsOfOneDocument)
{
    TempFolder folder;
    const std::string path = folder.File("pages.pdf");
    {
        // The inner block destroys the context and then the writer, so the file is finished before
        // the tools below open it.
        QPdfWriter pdf(QString::fromStdString(path));
        pdf.setResolution(300);
        CPrinterDC dc(pdf);
        ASSERT_EQ(dc.StartDoc("test"), 1);
        for (const char* text : { "First sheet", "Second sheet" }) {
            dc.StartPage();
            CFont f;
            f.CreateFont(60, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
            dc.SelectObject(f);
            dc.TextOut(300, 300, text);
            dc.Rectangle(200, 200, 1200, 500);
            dc.EndPage();
        }
        dc.EndDoc();
    }
    QProcess info;
    // pdfinfo and pdftotext must be on the path; if one cannot be started, the wait returns false
    // and the test fails there.
    info.start("pdfinfo", { QString::fromStdString(path) });
    ASSERT_TRUE(info.waitForFinished(20000));
    const QByteArray pages = info.readAllStandardOutput();
    // Two StartPage calls must give exactly two sheets, so the first may not leave a blank page in
    // front.
    EXPECT_TRUE(pages.contains(QByteArray("Pages:           2"))) << pages.toStdString();
    QProcess text;
    // The "-" sends the text to standard output instead of a file.
    text.start("pdftotext", { QString::fromStdString(path), "-" });
    ASSERT_TRUE(text.waitForFinished(20000));
    const QByteArray out = text.readAllStandardOutput();
    EXPECT_TRUE(out.contains("First sheet")) << out.toStdString();
    EXPECT_TRUE(out.contains("Second sheet")) << out.toStdString();
}

// Fills write an image's pixels themselves: the same pixels as the painter's, on every
// image format a context takes, cut at each edge.
TEST_F(DcTest, FillsGiveThePaintersPixels)
{
    // In turn: cut at the top left, cut at the bottom right, cut at the bottom, a single pixel,
    // and a rectangle of no width that must paint nothing.
    const RECT fills[]
        = { { -5, -5, 10, 8 }, { 50, 40, 80, 60 }, { 3, 44, 20, 90 }, { 20, 10, 21, 11 }, { 30, 30, 30, 40 } };
    for (const QImage::Format format :
        { QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied }) {
        QImage ours(64, 48, format), theirs(64, 48, format);
        ours.fill(Qt::white);
        theirs.fill(Qt::white);
        {
            // The context and the painter end with this block, before the images are compared.
            CImageDC dc(ours, DeviceCaps::Display(64, 48));
            QPainter p(&theirs);
            for (const RECT& r : fills) {
                // The same colour in two notations: as a COLORREF, 0x3366CC has red 0xCC, green
                // 0x66 and blue 0x33.
                dc.FillSolidRect(r, 0x3366CC);
                p.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), QColor(0xCC, 0x66, 0x33));
            }
        }
        EXPECT_EQ(ours, theirs) << format;
    }
}

// Text widths are measured once per font and text, and stay those of the font's metrics
// when more texts than the cache keeps were measured.
TEST_F(DcTest, TextWidthsAreThoseOfTheFontMetrics)
{
    CImageDC dc(image, DeviceCaps::Display(64, 48));
    CFont font;
    font.CreateFont(13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dc.SelectObject(font);
    const QFontMetrics metrics(font.Resolved().font);
    // The second round asks for the same 215 texts again, so widths that were already measured
    // once are checked against the metrics too.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 1500; i += 7) {
            const std::string text = std::to_string(i) + (i % 2 ? " mm:ss" : "\xc3\xa4");
            ASSERT_EQ(dc.GetTextExtent(text).cx, metrics.horizontalAdvance(QString::fromStdString(text))) << text;
        }
}

TEST_F(DcTest, FarCoordinatesAreClippedWithoutWalkingThem)
{
    CImageDC dc(image, DeviceCaps::Display(64, 48));
    const auto start = std::chrono::steady_clock::now();
    dc.MoveTo(-2000000000, -2000000000);
    // The two ends are 4,000,000,000 apart, more than a 32-bit int holds, so the slope needs wider
    // arithmetic.
    dc.LineTo(2000000000, 2000000000);
    dc.MoveTo(2000000000, 10);
    dc.LineTo(-2000000000, 10);
    // A start of -2000000000 plus a size of 2000000000 ends at 0, exclusive, so nothing visible is
    // filled and the black line pixels remain.
    dc.FillSolidRect(-2000000000, -2000000000, 2000000000, 2000000000, kRed);
    // Visiting four billion points one by one would not fit into a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(dc.GetPixel(20, 20), kBlack);
    EXPECT_EQ(dc.GetPixel(33, 10), kBlack);
}

TEST_F(DcTest, BackingImageKeepsItsPictureThroughAResize)
{
    CBackingImage backing;
    // The last argument fills the new area; the second Resize uses white, so old and added pixels
    // can be told apart.
    backing.Resize(20, 10, 0xC0C0C0);
    {
        auto dc = backing.GetDC(DeviceCaps::Display(20, 10));
        dc->FillSolidRect(0, 0, 5, 5, kRed);
    }
    // The context above is gone by now, so nothing still draws on the image while it is resized.
    backing.Resize(30, 12, kWhite);
    EXPECT_EQ(backing.Width(), 30);
    CImageDC check(backing.Image(), DeviceCaps::Display(30, 12));
    EXPECT_EQ(check.GetPixel(4, 4), kRed);
    // (19, 9) is the last pixel of the old picture, while (25, 11) lies in the part that was
    // added.
    EXPECT_EQ(check.GetPixel(19, 9), 0xC0C0C0u);
    EXPECT_EQ(check.GetPixel(25, 11), kWhite);
}

} // namespace
