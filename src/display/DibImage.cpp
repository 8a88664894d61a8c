/*
 * Reads, builds and draws packed DIBs held in byte vectors. ReadHeader decodes the header fields
 * and ReadLayout checks them against the block; DibToImage, CreateDibPalette and
 * CDibImage::Prepare go on only when that check passes. Drawing converts the DIB to a QImage first
 * and hands that to the device context, while ConvertBitmapToDib goes the other way. CDibImage
 * holds either its own DIB or a pointer to the caller's, with bExternal telling which one is
 * current, and Prepare must run after a change of DIB because Draw relies on the size it stores.
 */
#include "display/DibImage.h"

#include "platform/gui/Dc.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr int kMaxColors = 256;

// Assembles the value byte by byte, low byte first, so neither alignment nor the machine's byte
// order matters. The caller must know that the bytes exist: nothing is checked here.
uint32_t U16(const DibBlock& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8;
}
uint32_t U32(const DibBlock& b, size_t at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}
void Put16(DibBlock& b, size_t at, uint32_t v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(DibBlock& b, size_t at, uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// The header of a DIB, as far as the block holds it.
struct DibHeader {
    bool ok = false;   // the block holds the header its size field names
    bool info = false; // a 40-byte info header; else read as a core header
    uint32_t size = 0;
    // 64 bits wide, so that width times bit count in ReadLayout cannot overflow.
    int64_t width = 0, height = 0;
    int bits = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
};

DibHeader ReadHeader(const DibBlock& b)
{
    DibHeader h;
    if (b.size() < 4)
        return h;
    h.size = U32(b, 0);
    // This bound makes the reads below stay in the block: the info branch reads up to byte 35 of
    // 40, the core branch up to byte 11 of 12.
    if (h.size < kCoreHeaderSize || h.size > b.size())
        return h;
    h.info = h.size == kInfoHeaderSize;
    if (h.info) {
        // Info header sizes are signed. A negative height, which marks rows stored top first,
        // stays negative here and is refused by ReadLayout.
        h.width = static_cast<int32_t>(U32(b, 4));
        h.height = static_cast<int32_t>(U32(b, 8));
        h.bits = static_cast<int>(U16(b, 14));
        h.compression = U32(b, 16);
        h.colorsUsed = U32(b, 32);
    } else {
        // Core header sizes are unsigned 16-bit values, so they cannot be negative. Compression
        // and colours used keep their 0.
        h.width = U16(b, 4);
        h.height = U16(b, 6);
        h.bits = static_cast<int>(U16(b, 10));
    }
    h.ok = true;
    return h;
}

// The result is 64 bits wide because the colours-used field can hold any 32-bit value; ReadLayout
// refuses counts above kMaxColors.
int64_t ColorCount(const DibHeader& h)
{
    if (h.info && h.colorsUsed != 0)
        return h.colorsUsed;
    switch (h.bits) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Everything the drawing needs, checked against the block.
struct DibLayout {
    DibHeader header;
    int colors = 0;
    size_t tableBytes = 0;
    size_t rows = 0;   // where the pixel rows start
    size_t stride = 0; // bytes per row
};

// Fills the layout step by step and may leave it half filled on FALSE, so callers use it only
// after success.
bool ReadLayout(const DibBlock& b, DibLayout& l)
{
    l.header = ReadHeader(b);
    const DibHeader& h = l.header;
    if (!h.ok || h.width < 0 || h.height < 0)
        return false;
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24 && h.bits != 32)
        return false;
    if (h.compression != 0)
        return false;
    const int64_t colors = ColorCount(h);
    if (colors > kMaxColors)
        return false;
    l.colors = static_cast<int>(colors);
    // An info header's colour entries take 4 bytes, a core header's 3. A 24-bit DIB that names
    // colours still has its table skipped this way.
    l.tableBytes = static_cast<size_t>(colors) * (h.info ? 4 : 3);
    l.rows = h.size + l.tableBytes;
    // Rows are padded to whole 4-byte units. Five pixels at 24 bits are 120 bits: (120 + 31) / 32
    // gives 4 units, so 16 bytes, 15 of them pixels.
    l.stride = static_cast<size_t>((h.width * h.bits + 31) / 32 * 4);
    if (l.rows > b.size())
        return false;
    const size_t room = b.size() - l.rows;
    const size_t height = static_cast<size_t>(h.height);
    // Dividing the room instead of multiplying stride by height keeps a huge height from
    // overflowing the test; height 0 is taken first to avoid dividing by zero.
    return height == 0 || l.stride <= room / height;
}

QRgb TableColor(const DibBlock& b, const DibLayout& l, uint32_t index)
{
    // A pixel may name a colour beyond a short table, such as index 200 with 16 colours used; it
    // becomes black instead of reading pixel bytes as a colour.
    if (index >= static_cast<uint32_t>(l.colors))
        return qRgb(0, 0, 0);
    // Entries are stored blue, green, red, hence the reversed offsets.
    const size_t at = l.header.size + index * (l.header.info ? 4u : 3u);
    return qRgb(b[at + 2], b[at + 1], b[at]);
}

} // namespace

// This and the next getters check the header only, so they can report values for a DIB that
// ReadLayout refuses, for instance one whose rows are cut off.
int GetDibWidth(const DibBlock& dib)
{
    const DibHeader h = ReadHeader(dib);
    return h.ok ? static_cast<int>(h.width) : 0;
}

int GetDibHeight(const DibBlock& dib)
{
    const DibHeader h = ReadHeader(dib);
    return h.ok ? static_cast<int>(h.height) : 0;
}

int GetDibBitCount(const DibBlock& dib)
{
    const DibHeader h = ReadHeader(dib);
    return h.ok ? h.bits : 0;
}

int GetDibColorCount(const DibBlock& dib)
{
    const DibHeader h = ReadHeader(dib);
    return h.ok ? static_cast<int>(std::min<int64_t>(ColorCount(h), std::numeric_limits<int>::max())) : 0;
}

int GetDibPaletteSize(const DibBlock& dib)
{
    const DibHeader h = ReadHeader(dib);
    if (!h.ok)
        return 0;
    // Multiplied in 64 bits and then capped, since a large colours-used field times 4 does not fit
    // an int.
    return static_cast<int>(std::min<int64_t>(ColorCount(h) * (h.info ? 4 : 3), std::numeric_limits<int>::max()));
}

size_t GetDibBits(const DibBlock& dib)
{
    const DibHeader h = ReadHeader(dib);
    return h.ok ? h.size + static_cast<size_t>(GetDibPaletteSize(dib)) : 0;
}

QImage DibToImage(const DibBlock& dib)
{
    DibLayout l;
    // ReadLayout accepts a DIB without width or height, but there is no image to make of it.
    if (!ReadLayout(dib, l) || l.header.width == 0 || l.header.height == 0)
        return {};
    const int width = static_cast<int>(l.header.width), height = static_cast<int>(l.header.height);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        // The rows are stored bottom row first.
        const BYTE* row = dib.data() + l.rows + static_cast<size_t>(height - 1 - y) * l.stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (l.header.bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
                out[x] = TableColor(dib, l, (row[x / 8] >> (7 - x % 8)) & 1u);
                break;
            case 4:
                // Two pixels share a byte, the even x in the high half and the odd x in the low
                // half.
                out[x] = TableColor(dib, l, (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu);
                break;
            case 8:
                out[x] = TableColor(dib, l, row[x]);
                break;
            case 24:
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default:
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            }
        }
    }
    return image;
}

BOOL CreateDibPalette(const DibBlock* dib, CPalette* pal)
{
    DibLayout l;
    // The palette is changed only after these checks, so on FALSE it keeps its former content.
    if (!dib || !pal || !ReadLayout(*dib, l) || l.colors == 0)
        return FALSE;
    pal->palVersion = 0x300;
    pal->Entries.assign(static_cast<size_t>(l.colors), CPalette::Entry {});
    for (int i = 0; i < l.colors; ++i) {
        const QRgb c = TableColor(*dib, l, static_cast<uint32_t>(i));
        pal->Entries[static_cast<size_t>(i)]
            = { static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)), 0 };
    }
    return TRUE;
}

// The palette is not needed: DibToImage has already turned colour indexes into RGB values.
int DrawDib(CDC& dc, const RECT* prcDest, const DibBlock* dib, const RECT* prcSrc, const CPalette* /*pal*/)
{
    if (!dib || !prcDest || !prcSrc)
        return FALSE;
    const QImage image = DibToImage(*dib);
    if (image.isNull())
        return FALSE;
    // The same size: the rows at the destination's top-left; else stretched.
    RECT dest = *prcDest;
    if (prcDest->Width() == prcSrc->Width() && prcDest->Height() == prcSrc->Height()) {
        dest.right = dest.left + prcSrc->Width();
        dest.bottom = dest.top + prcSrc->Height();
    }
    if (!dc.DrawImage(dest, image, *prcSrc))
        return FALSE;
    return std::max(0, prcSrc->Height());
}

// Builds an info-header DIB with the layout ReadLayout expects, so the result can be read back by
// the functions above.
std::unique_ptr<DibBlock> ConvertBitmapToDib(const QImage& bitmap)
{
    if (bitmap.isNull())
        return nullptr;
    int bits = 24;
    QImage source;
    if (bitmap.depth() == 1) {
        bits = 1;
        // Format_Mono puts the leftmost pixel in the highest bit, the order a 1-bit DIB uses, so
        // rows can be copied as bytes.
        source = bitmap.convertToFormat(QImage::Format_Mono);
    } else if (bitmap.format() == QImage::Format_Indexed8) {
        bits = 8;
        source = bitmap;
    } else {
        // Brings other formats to one 32-bit pixel layout, which the loop below reads as QRgb.
        source = bitmap.convertToFormat(QImage::Format_RGB32);
    }
    const int width = source.width(), height = source.height();
    const size_t colors = bits <= 8 ? (size_t { 1 } << bits) : 0;
    const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
    const size_t rows = kInfoHeaderSize + colors * 4;
    // Zero filling supplies what is not written below: compression, colours used (0 means the full
    // 2 or 256 entries), row padding and table entries the image lacks.
    auto dib = std::make_unique<DibBlock>(rows + stride * static_cast<size_t>(height), BYTE { 0 });
    DibBlock& b = *dib;
    Put32(b, 0, kInfoHeaderSize);
    Put32(b, 4, static_cast<uint32_t>(width));
    Put32(b, 8, static_cast<uint32_t>(height));
    Put16(b, 12, 1);
    Put16(b, 14, static_cast<uint32_t>(bits));
    Put32(b, 20, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
    const QList<QRgb> table = source.colorTable();
    for (size_t i = 0; i < colors && i < static_cast<size_t>(table.size()); ++i) {
        const QRgb c = table[static_cast<qsizetype>(i)];
        b[kInfoHeaderSize + 4 * i] = static_cast<BYTE>(qBlue(c));
        b[kInfoHeaderSize + 4 * i + 1] = static_cast<BYTE>(qGreen(c));
        b[kInfoHeaderSize + 4 * i + 2] = static_cast<BYTE>(qRed(c));
    }
    for (int y = 0; y < height; ++y) {
        BYTE* out = b.data() + rows + static_cast<size_t>(height - 1 - y) * stride;
        const uchar* in = source.constScanLine(y);
        if (bits <= 8) {
            // The shorter of the two row lengths keeps the copy inside both buffers.
            std::memcpy(out, in, std::min(stride, static_cast<size_t>(source.bytesPerLine())));
            continue;
        }
        const auto* px = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < width; ++x) {
            out[3 * x] = static_cast<BYTE>(qBlue(px[x]));
            out[3 * x + 1] = static_cast<BYTE>(qGreen(px[x]));
            out[3 * x + 2] = static_cast<BYTE>(qRed(px[x]));
        }
    }
    return dib;
}

void CDibImage::Free()
{
    hOwnDib.reset();
    pPalette.reset();
}

BOOL CDibImage::SetDib(const DibBlock* dib)
{
    if (!dib)
        return FALSE;
    // The pointer and the flag must be set before Prepare, which works on whatever Current
    // returns.
    hExtDib = dib;
    bExternal = 1;
    return Prepare();
}

BOOL CDibImage::Prepare()
{
    // Dropped first, so that a failure below cannot leave the palette of an earlier DIB.
    pPalette.reset();
    const DibBlock* dib = Current();
    if (!dib)
        return FALSE;
    DibLayout l;
    if (!ReadLayout(*dib, l)) {
        // Only the current DIB is forgotten, in the way its ownership asks: the caller's pointer
        // is cleared, an own block is freed.
        if (bExternal)
            hExtDib = nullptr;
        else
            hOwnDib.reset();
        nWidth = nHeight = 0;
        return FALSE;
    }
    nWidth = static_cast<int>(l.header.width);
    nHeight = static_cast<int>(l.header.height);
    pPalette = std::make_unique<CPalette>();
    // A DIB without colours, such as a plain 24-bit one, is still valid; it just has no palette.
    if (!CreateDibPalette(dib, pPalette.get()))
        pPalette.reset();
    return TRUE;
}

void CDibImage::Draw(CDC& dc, int x, int y, int right, int bottom, BOOL bStretch)
{
    const DibBlock* dib = Current();
    if (!dib)
        return;
    if (bStretch) {
        const RECT dest { x, y, right, bottom }, source { 0, 0, nWidth, nHeight };
        DrawDib(dc, &dest, dib, &source, pPalette.get());
        return;
    }
    // At its own size, cut at (right, bottom): never enlarged, never squeezed.
    const RECT dest { x, y, std::min(x + nWidth, right), std::min(y + nHeight, bottom) };
    if (dest.IsEmpty())
        return;
    const RECT source { 0, 0, dest.Width(), dest.Height() };
    DrawDib(dc, &dest, dib, &source, pPalette.get());
}

void CDibImage::DrawBitmap(CDC& dc, const RECT* prc, const QImage& bitmap)
{
    std::unique_ptr<DibBlock> dib = ConvertBitmapToDib(bitmap);
    if (!dib || !prc)
        return;
    // The converted DIB becomes the current one in place of any earlier DIB, a handed-in one
    // included. After the Free below, Current returns null.
    hOwnDib = std::move(dib);
    bExternal = 0;
    if (Prepare())
        Draw(dc, prc->left, prc->top, prc->right, prc->bottom, TRUE);
    Free();
}

void CDibImage::MakeRectImage(
    CDC& dc, int cx, int cy, const RECT* prcDest, COLORREF clrFill, int nPenWidth, COLORREF clrPen)
{
    constexpr int kMaxSide = 32767;
    // The limit applies before 1 is added, so a bitmap side is at most 32767 pixels.
    if (!prcDest || cx < 0 || cy < 0 || cx >= kMaxSide || cy >= kMaxSide)
        return;
    QImage bitmap(cx + 1, cy + 1, QImage::Format_RGB32);
    if (bitmap.isNull())
        return;
    bitmap.fill(Qt::black);
    {
        // The inner block ends this context, and with it the painting, before the bitmap is
        // converted and drawn.
        CImageDC memory(bitmap);
        memory.SelectObject(CPen(PS_SOLID, nPenWidth, clrPen));
        memory.SelectObject(CBrush(clrFill));
        memory.Rectangle(0, 0, bitmap.width(), bitmap.height());
    }
    DrawBitmap(dc, prcDest, bitmap);
}
