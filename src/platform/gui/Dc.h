#pragma once
// The device context every drawing routine of the program draws through: screen windows,
// memory bitmaps, printers and PDF files, and a recording target for layout tests.
//
// The rules the layouts were written for hold on every target:
// - coordinates are integer device units; a rectangle (l, t, r, b) covers r - l by b - t
//   pixels; LineTo draws from the current position and leaves out its end point;
// - text is placed by the edges of its cell (TA_* flags, DrawText formats) and drawn
//   with an opaque background unless the background mode is TRANSPARENT;
// - a font with an escapement of 900 is drawn rotated by 90 degrees, reading upwards;
// - SaveDC / RestoreDC keep the whole state: pen, brush, font, colours, alignment,
//   background mode, current position, viewport origin;
// - shapes are never antialiased (the heart-rate edit screen finds its dots by colour).
#include "platform/gui/GdiObjects.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

// One drawing call as the recording target saw it (device coordinates, after the
// viewport origin).
struct DcRecord {
    // "Line" x1 y1 x2 y2 (the end point left out), "Polyline" and "Polygon" x y pairs,
    // "Rectangle" and "Ellipse" l t r b, "Fill" l t r b, "Text" x y (the reference point),
    // "DrawText" l t r b, "Pixel" x y, "Blt" x y w h sx sy, "Image" l t r b.
    std::string op;
    std::vector<int> v;
    RECT box {}; // texts: the cell of the (first) line; others: v's bounds
    std::string text;
    COLORREF color = CLR_INVALID; // pen (lines, outlines), fill colour, text colour
    COLORREF fill = CLR_INVALID;  // brush of shapes, background of opaque texts
    int style = 0;                // pen style; text alignment or DrawText format
    int width = 0;                // pen width; font cell height of texts
    int target = 0;               // 0 the recording context, n its n-th memory context
    int source = -1;              // Blt: the target the pixels came from
    int escapement = 0;
    int weight = 0;
    bool italic = false;
    std::string face;

    std::string ToString() const;
};

class DcLog {
public:
    std::vector<DcRecord> records;

    // Records of one operation, of one target (-1: any).
    std::vector<const DcRecord*> Find(const std::string& op, int target = -1) const;
    void Clear() { records.clear(); }

    int nextTarget = 1;
};

class CDC {
public:
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // ---- The target
    BOOL IsPrinting() const;
    int GetDeviceCaps(int index) const;
    const DeviceCaps& Caps() const;
    // A memory context with its own bitmap of width x height pixels, filled black; it has
    // this context's capabilities (it never prints). A recording target's memory contexts
    // record into the same log under their own target number.
    std::unique_ptr<CDC> CreateCompatibleDC(int width, int height) const;
    // The pixels of an image target; null for printers and recording targets.
    QImage* GetImage() const;
    int GetTargetNumber() const;

    // ---- State
    int SaveDC();
    // n > 0 the state SaveDC returned n for, n < 0 the n-th last saved one.
    BOOL RestoreDC(int saved);
    CPen SelectObject(const CPen& pen);
    CBrush SelectObject(const CBrush& brush);
    CFont SelectObject(const CFont& font);
    void SelectStockObject(int index);
    const CPen& GetCurrentPen() const;
    const CBrush& GetCurrentBrush() const;
    const CFont& GetCurrentFont() const;
    COLORREF SetTextColor(COLORREF clr);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF clr);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const;
    int SetROP2(int mode);
    int GetROP2() const;
    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const;
    // The drawable area in logical coordinates.
    RECT GetClipBox() const;

    // ---- Lines and shapes (current pen and brush)
    POINT MoveTo(int x, int y);
    POINT GetCurrentPosition() const;
    BOOL LineTo(int x, int y);
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT& rc) { return Rectangle(rc.left, rc.top, rc.right, rc.bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void FillSolidRect(const RECT& rc, COLORREF clr) { FillSolidRect(rc.left, rc.top, rc.Width(), rc.Height(), clr); }
    // Top row and left column in the first colour, right column and bottom row in the second.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(const RECT& rc, COLORREF topLeft, COLORREF bottomRight)
    {
        Draw3dRect(rc.left, rc.top, rc.Width(), rc.Height(), topLeft, bottomRight);
    }

    // ---- Text (current font, text colour, background mode and colour)
    BOOL TextOut(int x, int y, const std::string& text);
    // Returns the height of the text; DT_CALCRECT only measures and sets right and bottom.
    int DrawText(const std::string& text, RECT* rect, UINT format);
    SIZE GetTextExtent(const std::string& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* out) const;
    // Calls proc once with the description of the face when it is installed; returns the
    // callback's result, 0 when the face is not installed.
    using FontEnumProc = std::function<int(const LOGFONT&, const TEXTMETRIC&, DWORD fontType)>;
    int EnumFontFamilies(const std::string& face, const FontEnumProc& proc) const;
    // The font a new context starts with: bold, 16 pixels high at 96 dots per inch.
    CFont DefaultFont() const;

    // ---- Pixels and images
    COLORREF SetPixel(int x, int y, COLORREF clr);
    // CLR_INVALID outside the bitmap and on targets without pixels.
    COLORREF GetPixel(int x, int y) const;
    BOOL BitBlt(int x, int y, int width, int height, const CDC* source, int sx, int sy, DWORD rop);
    // Copies the source part of an image into the destination rectangle, stretched when
    // the sizes differ.
    BOOL DrawImage(const RECT& dest, const QImage& image, const RECT& source);

    // ---- Documents; contexts that do not print accept these and do nothing.
    virtual int StartDoc(const std::string& name);
    virtual int StartPage();
    virtual int EndPage();
    virtual int EndDoc();

    struct Impl;

protected:
    CDC(const DeviceCaps& caps, bool printing);
    Impl& Target() { return *d; }
    void BindImage(QImage* image);
    void BindPainter(QPainter* painter);
    void BindLog(std::shared_ptr<DcLog> log, int target);

private:
    struct State {
        CPen pen;
        CBrush brush;
        CFont font;
        COLORREF textColor = 0x000000;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        UINT textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        POINT current;
        POINT origin;
    };
    void StrokeLine(int x1, int y1, int x2, int y2);
    void TextCell(int x, int y, const std::string& text, UINT align, DcRecord* rec);
    DcRecord* Record(const char* op);
    void PenFields(DcRecord* rec) const;
    RECT ShapeBox(const char* op, int left, int top, int right, int bottom);

    std::unique_ptr<Impl> d;
    State state;
    std::vector<State> saved;
};

// A context on an image owned by someone else: a window's backing image or a bitmap.
// The image must stay alive and keep its size while the context exists.
class CImageDC : public CDC {
public:
    explicit CImageDC(QImage& image);
    CImageDC(QImage& image, const DeviceCaps& caps);
    ~CImageDC() override;

private:
    std::unique_ptr<QPainter> painter;
};

// A context on a painter that is already drawing, such as a widget's in its paint event:
// what it draws goes on top of what the painter drew before. It reads no pixels.
class CPaintDC : public CDC {
public:
    CPaintDC(QPainter& painter, const DeviceCaps& caps);
    ~CPaintDC() override;
};

// A memory context that owns its bitmap.
class CMemoryDC : public CDC {
public:
    CMemoryDC(int width, int height, const DeviceCaps& caps);
    ~CMemoryDC() override;

private:
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;
};

// A printer's pages keep to the area it prints: margins no smaller than those the printer
// reports as unprintable, or, where it reports none (a PDF, a driver that does not say),
// than kMinimumPrintMarginMm on every side; larger margins chosen by the user stay.
inline constexpr double kMinimumPrintMarginMm = 6.35;
void KeepToPrintableArea(QPrinter& printer);

// Paper: a QPrinter (kept to its printable area) or a QPdfWriter. The drawing's origin is
// the printable area's corner. StartDoc begins the document, StartPage from the
// second page on starts a new sheet, EndDoc finishes the file.
class CPrinterDC : public CDC {
public:
    explicit CPrinterDC(QPagedPaintDevice& device);
    ~CPrinterDC() override;

    int StartDoc(const std::string& name) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc() override;

private:
    bool Begin();
    QPagedPaintDevice& device;
    std::unique_ptr<QPainter> painter;
    int pages = 0;
};

// Draws nothing and logs every call; measures text with the same fonts as the others.
class CRecordingDC : public CDC {
public:
    explicit CRecordingDC(const DeviceCaps& caps = DeviceCaps::Display(1024, 768), bool printing = false);
    DcLog& Log() { return *log; }

private:
    std::shared_ptr<DcLog> log;
};

// The capabilities of a screen context: the primary screen's size and dots per inch.
DeviceCaps ScreenCaps();

// The text less as many characters from its end as make its extent in the context's
// font no wider than maxExtent (empty when nothing fits).
std::string ShortenToExtent(const CDC& dc, std::string text, int maxExtent);
