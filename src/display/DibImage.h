#pragma once
// A device-independent bitmap: a packed DIB (a 40-byte info header or a 12-byte core
// header, its colour table and its pixel rows, bottom row first) in a block of bytes, the
// palette made from its colour table, and drawing on any device context, stretched or at
// its own size. A DIB the drawing cannot take whole (a short or oversized header, more
// than 256 colours, a bit count or compression it cannot draw, sizes that overflow, rows
// beyond the block) is refused: nothing is read beyond the block and nothing is drawn.
#include "platform/WinTypes.h"
#include "platform/gui/GdiTypes.h"

#include <memory>
#include <vector>

class CDC;
class QImage;

// A block of bytes, in place of movable global memory.
using DibBlock = std::vector<BYTE>;

// The colour table of a DIB as a logical palette (nothing to realise).
class CPalette {
public:
    struct Entry {
        BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
    };
    WORD palVersion = 0x300;
    std::vector<Entry> Entries;
};

// The header fields of a DIB as its header size says (40: info header, else core
// header); 0 when the block is too short to hold them.
int GetDibWidth(const DibBlock& dib);
int GetDibHeight(const DibBlock& dib);
int GetDibBitCount(const DibBlock& dib);
// Colours of the colour table: the colours-used field of an info header when not 0,
// else 2, 16 or 256 for 1, 4 and 8 bits per pixel, 0 for any other bit count.
int GetDibColorCount(const DibBlock& dib);
// Bytes of the colour table (4 per colour after an info header, 3 after a core header).
int GetDibPaletteSize(const DibBlock& dib);
// Where the pixel rows start: header size + colour table size.
size_t GetDibBits(const DibBlock& dib);
// The DIB as an image, top row first; a null image when it is refused.
QImage DibToImage(const DibBlock& dib);

// FALSE without a DIB or colours; otherwise the palette holds one entry per colour.
BOOL CreateDibPalette(const DibBlock* dib, CPalette* pal);
// Draws the source part of the DIB into the destination, at its own size when the two
// have the same size, else stretched (nearest pixel, as colour on colour). FALSE without
// a drawable DIB; otherwise the number of rows drawn.
int DrawDib(CDC& dc, const RECT* prcDest, const DibBlock* dib, const RECT* prcSrc, const CPalette* pal);
// A DIB of an image: 1 bit per pixel for a one-bit image, 8 for an indexed one (its own
// colour table), 24 otherwise; null for a null image.
std::unique_ptr<DibBlock> ConvertBitmapToDib(const QImage& bitmap);

class CDibImage {
public:
    CDibImage() = default;
    ~CDibImage() = default;
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    // Frees the DIB the object owns and the palette; a handed-in DIB is left alone.
    void Free();
    // Takes a DIB that stays the caller's (it must stay valid until Free). FALSE for none
    // or a DIB that is refused.
    BOOL SetDib(const DibBlock* dib);
    // Reads the size of the current DIB and makes its palette; a refused DIB is forgotten
    // (an owned one freed). FALSE when there is no DIB left.
    BOOL Prepare();
    // The whole image into (x, y, right, bottom) stretched, or at its own size cut at
    // (right, bottom).
    void Draw(CDC& dc, int x, int y, int right, int bottom, BOOL bStretch);
    // Converts the bitmap into a DIB and draws it stretched into *prc.
    void DrawBitmap(CDC& dc, const RECT* prc, const QImage& bitmap);
    // A box of cx by cy pixels: a (cx + 1) x (cy + 1) bitmap filled with clrFill and
    // outlined with a solid pen, stretched into *prcDest.
    void MakeRectImage(CDC& dc, int cx, int cy, const RECT* prcDest, COLORREF clrFill, int nPenWidth, COLORREF clrPen);

    const DibBlock* Current() const { return bExternal ? hExtDib : hOwnDib.get(); }

    int bExternal = 0;
    std::unique_ptr<DibBlock> hOwnDib;
    const DibBlock* hExtDib = nullptr;
    std::unique_ptr<CPalette> pPalette;
    int nWidth = 0;
    int nHeight = 0;
};
