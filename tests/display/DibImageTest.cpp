// Device-independent bitmaps: rows stored bottom-up, drawing at their own size and
// stretched, the box image of the printed bars, and DIBs that cannot be drawn whole; the
// calibration window's bar.
#include "display/DibImage.h"

#include "display/ProgressBarWnd.h"
#include "platform/gui/Dc.h"

#include <QImage>
#include <QProgressBar>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Opaque white, so it can be compared directly with what At returns.
constexpr QRgb kPaper = 0xFFFFFFFF;

// The default size is larger than the small images drawn on it, which leaves untouched paper
// around them to show where drawing stopped.
QImage Paper(int w = 60, int h = 40)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kPaper);
    return image;
}

// A 3 x 2 image whose rows and columns all differ.
QImage Asymmetric()
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb top[] = { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255) };
    const QRgb bottom[] = { qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 0) };
    for (int x = 0; x < 3; ++x) {
        image.setPixel(x, 0, top[x]);
        image.setPixel(x, 1, bottom[x]);
    }
    return image;
}

// The alpha byte is forced to 255 because qRgb yields opaque colours; without this an equal colour
// could compare as different.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

TEST(DibImage, RowsAreStoredBottomUpAndReadBackAsTheImage)
{
    const QImage source = Asymmetric();
    const std::unique_ptr<DibBlock> dib = ConvertBitmapToDib(source);
    ASSERT_TRUE(dib);
    EXPECT_EQ(GetDibWidth(*dib), 3);
    EXPECT_EQ(GetDibHeight(*dib), 2);
    EXPECT_EQ(GetDibBitCount(*dib), 24);
    EXPECT_EQ(GetDibColorCount(*dib), 0);
    // With no colour table the pixel rows begin straight after the header of 40 bytes.
    EXPECT_EQ(GetDibBits(*dib), 40u);
    ASSERT_EQ(dib->size(), 40u + 2 * 12) << "rows of 9 bytes padded to 12";
    // The first stored row is the bottom one, blue green red per pixel.
    const BYTE bottom[] = { 255, 255, 255, 0, 0, 0, 0, 255, 255 };
    const BYTE top[] = { 0, 0, 255, 0, 255, 0, 255, 0, 0 };
    // Nine bytes are compared and the three padding bytes are left out. The second stored row
    // begins at 40 + 12 = 52 and is the top row of the picture.
    EXPECT_EQ(std::memcmp(dib->data() + 40, bottom, 9), 0);
    EXPECT_EQ(std::memcmp(dib->data() + 52, top, 9), 0);
    EXPECT_EQ(DibToImage(*dib), source.convertToFormat(QImage::Format_RGB32));

    // Drawn at its own size: the top row at the top.
    QImage paper = Paper();
    CImageDC dc(paper);
    CDibImage image;
    ASSERT_TRUE(image.SetDib(dib.get()));
    EXPECT_EQ(image.pPalette, nullptr) << "24 bits per pixel: no colour table";
    // The rectangle has room to spare, but without stretching the image covers columns 5 to 7 and
    // rows 7 to 8. The pixels at 8,7 and 5,9 are the first ones outside it.
    image.Draw(dc, 5, 7, 60, 40, FALSE);
    EXPECT_EQ(At(paper, 5, 7), qRgb(255, 0, 0));
    EXPECT_EQ(At(paper, 7, 7), qRgb(0, 0, 255));
    EXPECT_EQ(At(paper, 6, 8), qRgb(0, 0, 0));
    EXPECT_EQ(At(paper, 8, 7), kPaper);
    EXPECT_EQ(At(paper, 5, 9), kPaper);
    image.Free();
    EXPECT_EQ(image.hExtDib, dib.get()) << "a handed-in DIB stays the caller's";
}

TEST(DibImage, AtItsOwnSizeItIsCutNeverSqueezedAndStretchedItFillsTheRectangle)
{
    const std::unique_ptr<DibBlock> dib = ConvertBitmapToDib(Asymmetric());
    CDibImage image;
    ASSERT_TRUE(image.SetDib(dib.get()));

    QImage paper = Paper();
    CImageDC dc(paper);
    // The right and bottom edges are exclusive, so 10 to 12 by 10 to 11 leaves two columns and one
    // row. The cut removes the right and bottom of the picture and keeps its top left corner.
    image.Draw(dc, 10, 10, 12, 11, FALSE); // room for 2 x 1
    EXPECT_EQ(At(paper, 10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(At(paper, 11, 10), qRgb(0, 255, 0));
    EXPECT_EQ(At(paper, 12, 10), kPaper);
    EXPECT_EQ(At(paper, 10, 11), kPaper);

    image.Draw(dc, 20, 20, 26, 24, TRUE); // 6 x 4: every pixel doubled
    EXPECT_EQ(At(paper, 20, 20), qRgb(255, 0, 0));
    EXPECT_EQ(At(paper, 21, 21), qRgb(255, 0, 0));
    EXPECT_EQ(At(paper, 22, 20), qRgb(0, 255, 0));
    // The last pixel of the target, 25,23, comes from the source's bottom right pixel, which is
    // yellow.
    EXPECT_EQ(At(paper, 25, 23), qRgb(255, 255, 0));
    EXPECT_EQ(At(paper, 26, 23), kPaper);

    // A recording target sees the destinations.
    CRecordingDC rec;
    image.Draw(rec, 0, 0, 100, 100, FALSE);
    image.Draw(rec, 0, 0, 9, 8, TRUE);
    const auto images = rec.Log().Find("Image");
    ASSERT_EQ(images.size(), 2u);
    // The first rectangle offered 100 x 100, yet the recorded size is the image's own 3 x 2; the
    // stretched call records the full 9 x 8.
    EXPECT_EQ(images[0]->v, (std::vector<int> { 0, 0, 3, 2 }));
    EXPECT_EQ(images[1]->v, (std::vector<int> { 0, 0, 9, 8 }));
}

// The box spans 10 to 50 by 10 to 20 with exclusive ends, so its outline must fall on columns 10
// and 49 and rows 10 and 19. The loops check these lines and the paper just past the top, bottom
// and right edges.
TEST(DibImage, ABoxIsABitmapOneLargerWithItsOutlineOnTheBorderStretchedIntoTheBox)
{
    QImage paper = Paper(80, 40);
    CImageDC dc(paper);
    CDibImage image;
    const RECT box { 10, 10, 50, 20 }; // 40 x 10
    image.MakeRectImage(dc, 40, 10, &box, RGB(255, 0, 0), 1, RGB(0, 0, 0));
    EXPECT_EQ(image.Current(), nullptr) << "the converted DIB is freed";
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0);
    for (int x = 10; x < 50; ++x) {
        EXPECT_EQ(At(paper, x, 10), black) << x;
        EXPECT_EQ(At(paper, x, 19), black) << x;
        EXPECT_EQ(At(paper, x, 9), kPaper) << x;
        EXPECT_EQ(At(paper, x, 20), kPaper) << x;
    }
    for (int y = 10; y < 20; ++y) {
        EXPECT_EQ(At(paper, 10, y), black) << y;
        EXPECT_EQ(At(paper, 49, y), black) << y;
        EXPECT_EQ(At(paper, 50, y), kPaper) << y;
    }
    EXPECT_EQ(At(paper, 30, 15), red);
    // This pixel and the one at 48,18 touch the outline diagonally from inside, which shows that
    // the outline is one pixel wide.
    EXPECT_EQ(At(paper, 11, 11), red);
    EXPECT_EQ(At(paper, 48, 18), red);

    // A box that cannot be made draws nothing.
    image.MakeRectImage(dc, -2, 10, &box, RGB(0, 0, 255), 1, RGB(0, 0, 255));
    EXPECT_EQ(At(paper, 30, 15), red);
}

// A hand-made DIB: header, colour table, rows.
DibBlock Dib(uint32_t headerSize, int32_t width, int32_t height, int bits, uint32_t colorsUsed, size_t tableBytes,
    size_t rowBytes)
{
    // The block starts out as zeros, so fields not written below, such as the compression, stay 0.
    // rowBytes is the total for the rows together, not the length of one.
    DibBlock b(headerSize + tableBytes + rowBytes, 0);
    // Writes the low n bytes of v, lowest first, as a DIB stores its numbers: 257 in four bytes
    // becomes 1, 1, 0, 0.
    auto put = [&b](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    put(0, headerSize, 4);
    if (headerSize == 40) {
        put(4, static_cast<uint32_t>(width), 4);
        put(8, static_cast<uint32_t>(height), 4);
        put(12, 1, 2);
        put(14, static_cast<uint32_t>(bits), 2);
        put(32, colorsUsed, 4);
    } else if (headerSize >= 12) {
        // The 12-byte core header has two-byte sizes and no field for the colours used, so
        // colorsUsed has no effect here.
        put(4, static_cast<uint32_t>(width), 2);
        put(6, static_cast<uint32_t>(height), 2);
        put(8, 1, 2);
        put(10, static_cast<uint32_t>(bits), 2);
    }
    return b;
}

// The table holds two colours of three bytes, blue first, so the rows begin at 12 + 6 = 18. A row
// of two bits still takes four bytes, which puts the top row at 22. The highest bit of a byte is
// the leftmost pixel.
TEST(DibImage, AOneBitCoreHeaderDibDrawsWithItsTripletTable)
{
    // 2 x 2: colour 0 blue, colour 1 yellow; bottom row 1 0, top row 0 1.
    DibBlock b = Dib(12, 2, 2, 1, 0, 6, 8);
    const BYTE table[] = { 255, 0, 0, 0, 255, 255 };
    std::memcpy(b.data() + 12, table, 6);
    b[18] = 0x80; // bottom row: pixel 0 set
    b[22] = 0x40; // top row: pixel 1 set
    CDibImage image;
    ASSERT_TRUE(image.SetDib(&b));
    ASSERT_NE(image.pPalette, nullptr);
    ASSERT_EQ(image.pPalette->Entries.size(), 2u);
    // Yellow has full red and no blue, so a table read in the wrong byte order would fail here.
    EXPECT_EQ(image.pPalette->Entries[1].peRed, 255);
    EXPECT_EQ(image.pPalette->Entries[1].peBlue, 0);
    QImage paper = Paper();
    CImageDC dc(paper);
    image.Draw(dc, 0, 0, 60, 40, FALSE);
    EXPECT_EQ(At(paper, 0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(At(paper, 1, 0), qRgb(255, 255, 0));
    EXPECT_EQ(At(paper, 0, 1), qRgb(255, 255, 0));
    EXPECT_EQ(At(paper, 1, 1), qRgb(0, 0, 255));
}

// The cases go through SetDib, DibToImage, DrawDib and CreateDibPalette separately, so these have
// to refuse a bad block on their own and cannot rely on an earlier check by another.
TEST(DibImage, ADibThatCannotBeDrawnWholeIsRefusedAndNothingIsReadBeyondIt)
{
    // Four pixels of three bytes fill a row of 12 without padding, so taking off one byte leaves
    // just the last pixel incomplete.
    DibBlock truncated = Dib(40, 4, 4, 24, 0, 0, 4 * 12);
    truncated.pop_back();
    DibBlock shortHeader = Dib(12, 1, 1, 24, 0, 0, 4);
    // The block keeps its 16 bytes; it is the stated header size that is too small.
    shortHeader[0] = 8;
    DibBlock compressed = Dib(40, 1, 1, 24, 0, 0, 4);
    // Byte 16 is the lowest byte of the compression field, where 0 means plain rows.
    compressed[16] = 1;
    DibBlock cut = Dib(40, 1, 1, 24, 0, 0, 4);
    cut.resize(30);
    struct Case {
        const char* what;
        DibBlock dib;
    };
    // The 257 colours come with a full table, so their number is the reason for refusal, whereas
    // 200 colours have just 16 bytes of table. In the last case the row length and the total size
    // do not fit into 32 bits.
    const Case cases[] = {
        { "no header at all", DibBlock { 40, 0 } },
        { "a header size below 12", shortHeader },
        { "a header longer than the block", cut },
        { "a negative width", Dib(40, -1, 1, 24, 0, 0, 4) },
        { "a negative height", Dib(40, 1, -1, 24, 0, 0, 4) },
        { "more than 256 colours", Dib(40, 1, 1, 8, 257, 257 * 4, 4) },
        { "a colour table beyond the block", Dib(40, 1, 1, 8, 200, 16, 0) },
        { "2 bits per pixel", Dib(40, 1, 1, 2, 4, 16, 4) },
        { "16 bits per pixel", Dib(40, 1, 1, 16, 0, 0, 4) },
        { "compressed", compressed },
        { "rows beyond the block", truncated },
        { "sizes that overflow", Dib(40, 0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, 64) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDibImage image;
        EXPECT_FALSE(image.SetDib(&c.dib));
        EXPECT_EQ(image.Current(), nullptr);
        EXPECT_TRUE(DibToImage(c.dib).isNull());
        QImage paper = Paper();
        CImageDC dc(paper);
        // After the refused SetDib there is no current image, so this call must leave the paper
        // white.
        image.Draw(dc, 0, 0, 60, 40, TRUE);
        const RECT r { 0, 0, 10, 10 };
        EXPECT_EQ(DrawDib(dc, &r, &c.dib, &r, nullptr), FALSE);
        EXPECT_EQ(At(paper, 0, 0), kPaper);
        CPalette palette;
        EXPECT_FALSE(CreateDibPalette(&c.dib, &palette));
    }
    CDibImage image;
    EXPECT_FALSE(image.SetDib(nullptr));
    EXPECT_FALSE(image.Prepare());
}

// Step shows the count from before the call and then raises it. The first call shows 0, the
// hundredth 99 and the next one 100, so filling the bar takes one call more than the range given
// to Start.
TEST(ProgressBarWnd, TheFirstStepShowsZeroAndTheHundredAndFirstReaches100)
{
    CProgressBarWnd window;
    window.Create("Calibrating");
    window.Start(100);
    ASSERT_NE(window.Bar(), nullptr);
    EXPECT_EQ(window.Bar()->geometry(), QRect(10, 10, 280, 40));
    window.Step();
    EXPECT_EQ(window.Bar()->value(), 0);
    // Together with the call above this makes one hundred steps.
    for (int i = 0; i < 99; ++i)
        window.Step();
    EXPECT_EQ(window.Bar()->value(), 99);
    window.Step();
    EXPECT_EQ(window.Bar()->value(), 100);
    window.Step();
    EXPECT_EQ(window.Bar()->value(), 100) << "beyond the range it stays at the end";
    // The bar begins at 10,10, so the pixel at 2,2 belongs to the window's grey background. The
    // mask drops the alpha byte.
    EXPECT_EQ(window.grab().toImage().pixel(2, 2) & 0xFFFFFF, 0xC0C0C0u);
}

} // namespace
