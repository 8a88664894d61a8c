/*
 * Paints small numbered button pictures in code and finds them by resource id, so no picture file
 * is read. LoadBitmap turns an id into a button number through its place in a table, and
 * PageButton draws the frame and the digit from a text pattern. The remaining functions copy an
 * image to a device context at its own size or report its measures, and keep no state.
 */
#include "display/Bitmaps.h"

#include "res/ResourceIds.h"

#include <iterator>

namespace {

constexpr int kButtonWidth = 12;
constexpr int kButtonHeight = 13;
constexpr QRgb kSilver = 0xFFC0C0C0;
constexpr QRgb kBlack = 0xFF000000;

// The digits 1 to 7, five pixels wide and seven high, one row a string.
constexpr const char* kDigits[7][7] = {
    { "..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###." },
    { ".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####" },
    { "#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###." },
    { "...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#." },
    { "#####", "#....", "####.", "....#", "....#", "#...#", ".###." },
    { "..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###." },
    { "#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..." },
};
// The order matters: the entry at index i stands for number i + 1 and so for row i of kDigits.
constexpr UINT kButtonIds[7] = { IDB_PAGE_BUTTON1, IDB_PAGE_BUTTON2, IDB_PAGE_BUTTON3, IDB_PAGE_BUTTON4,
    IDB_PAGE_BUTTON5, IDB_PAGE_BUTTON6, IDB_PAGE_BUTTON7 };

QImage PageButton(int number)
{
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB32);
    image.fill(kSilver);
    for (int x = 0; x < kButtonWidth; ++x) {
        image.setPixel(x, 0, kBlack);
        image.setPixel(x, kButtonHeight - 1, kBlack);
    }
    for (int y = 0; y < kButtonHeight; ++y) {
        image.setPixel(0, y, kBlack);
        image.setPixel(kButtonWidth - 1, y, kBlack);
    }
    // The number must be 1 to 7, as it indexes the table unchecked; LoadBitmap passes nothing
    // else.
    const auto& rows = kDigits[number - 1];
    // The digit covers x 4 to 8 and y 3 to 9, so it stays clear of the frame at 0, 11 and 12.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (rows[row][col] == '#')
                image.setPixel(4 + col, 3 + row, kBlack);
    return image;
}

} // namespace

void DrawBitmap(int x, int y, CDC* dc, const QImage& bitmap)
{
    if (!dc || bitmap.isNull())
        return;
    dc->DrawImage(
        RECT { x, y, x + bitmap.width(), y + bitmap.height() }, bitmap, RECT { 0, 0, bitmap.width(), bitmap.height() });
}

void GetBitmapSize(int* width, int* height, const QImage& bitmap)
{
    // Either pointer may be null when the caller wants one measure only.
    if (width)
        *width = bitmap.width();
    if (height)
        *height = bitmap.height();
}

int GetBitmapWidth(const QImage& bitmap)
{
    return bitmap.width();
}

int GetBitmapHeight(const QImage& bitmap)
{
    return bitmap.height();
}

QImage LoadBitmap(UINT id)
{
    for (size_t i = 0; i < std::size(kButtonIds); ++i)
        if (kButtonIds[i] == id)
            return PageButton(static_cast<int>(i) + 1);
    return QImage();
}
