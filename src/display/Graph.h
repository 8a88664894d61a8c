#pragma once
// The one graph object: a buffer of values, a view (the visible X and Y ranges and their
// limits), display options that its owner sets directly, an off-screen picture of the
// plot and a list of marks. It draws trends, live polylines, numbered bars, a value box,
// a return map and the autonomic balance diagram into a device context.
#include "display/GraphRecords.h"
#include "platform/gui/Dc.h"

#include <memory>
#include <string>
#include <vector>

// The plot area.
struct PlotRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

struct GraphMark {
    int nIndex = 0;
    COLORREF clr = 0;
};

class CGraph {
public:
    // nScaleMode 1: numeric X axis; 0 and 2: time X axis.
    explicit CGraph(int nScaleMode = 2);
    ~CGraph();
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    // ---- Set-up and values
    void Setup(CDC* pDC, RECT rcPlot, float fXSpan, float fStep, float fYBase, float fYSpan, const char* xTitle,
        const char* name, float fXStart, BOOL bClear, BOOL bSelected);
    void AllocValues();
    void FreeValues();
    void AddValue(float v);
    float GetValue(int i) const;
    void ApplySettings(const GraphSettings* s);
    void GetSettings(GraphSettings* out);
    void SetValueStrip(CDC* pDC, int height);

    // ---- Scaling and mapping
    int AutoScale(CDC* pDC);
    void FollowValue(CDC* pDC);
    int ValueToY(float v) const;
    int XToPixel(float x, BOOL* pClipped) const;
    float IndexToX(int i) const;

    // ---- Marks and pens
    void AddMark(int index, COLORREF clr);
    void ClearMarks();
    void ShiftMarks(int origin);
    BOOL FindMark(int i, COLORREF* pClr) const;
    void PreparePens();

    // ---- Drawing
    void DrawFrame(CDC* pDC);
    void DrawGrid(CDC* pDC);
    void DrawValues(CDC* pDC, int mode, BOOL bRescale);
    void DrawPolyline(CDC* pDC);
    void DrawTrend(CDC* pDC);
    void ClearStrip(CDC* pDC);
    void DrawStripLabel(CDC* pDC, int x, const std::string& text);
    void DrawValueLabel(CDC* pDC, float value, BOOL bShow);
    void DrawReturnMap(CDC* pDC, int mode, int lag, COLORREF clr);
    void DrawBalanceDiagram(CDC* pDC, int mode, int, int);
    void DrawBalancePoints(CDC* pDC, int mode, float lfLow, float lfHigh, float hfLow, float hfHigh);

    // ---- Helpers that use no graph member (the legend and the reports call them too)
    static void DrawLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr, int penStyle);
    static void DrawLabel(CDC* pDC, int x, int y, COLORREF clr, COLORREF clr2, const std::string& text, int fontHeight,
        int bkMode, BOOL bItalic);
    static void DrawShadowText(CDC* pDC, int x, int y, COLORREF clr, COLORREF shadow, const std::string& text,
        int maxWidth, int fontHeight, BOOL bItalic);
    static void DrawCenteredTitle(CDC* pDC, int x, int y, COLORREF clr, COLORREF shadow, const std::string& text,
        int maxWidth, int fontHeight, int bandHeight);
    static void DrawRotatedText(CDC* pDC, RECT rc, const std::string& text, COLORREF clr, COLORREF shadow, BOOL bBold,
        BOOL bItalic, int reserved, int fontHeight, int escapement, const char* face, int align);
    static void FillShadedRect(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr, BOOL bFromBottom, float factor);
    static COLORREF GetTrialColor(int i);
    static COLORREF GetParamColor(int i);
    static void DrawColorZones(CDC* pDC, int x1, int y1, int x2, int y2, int ox, int oy, int ow, int oh, BOOL bLines);
    static void RampColor(int n, int k, int* r, int* g, int* b);
    // The fonts of the graph's texts: labels are bold "MS Sans Serif" of character width 4,
    // titles bold "Arial".
    static CFont LabelFont(int height, BOOL bItalic);
    static CFont TitleFont(int height);
    // The largest title font height up to `height` at which the text, with its one-pixel
    // shadow, is no wider than `maxWidth` in the context (1 when none is).
    static int FitTitleHeight(CDC* pDC, const std::string& text, int height, int maxWidth);
    // The gap between a title left of the plot (nTitlePos 1) and the plot.
    static constexpr int kTitleGap = 16;

    // ---- Members, in the order of the object's layout
    float fYMin = 0, fYMax = 0;
    float fXMin = 0, fXMax = 0;
    float fYBase = 0, fYSpan = 0;
    float fXSpan = 10.0f;
    float fXStart = 0;
    int nYRound = 0, bAutoScale = 0, bAnchor = 0;
    std::vector<POINT> aPoints;
    int bMovingGrid = 0;
    int bTimeLabels = 0;
    float fStep = 0;
    int bValueStrip = 0, nStripHeight = 0;
    int nTotalAdded = 0;
    int nStripFontHeight = 0;
    int bHalt = 0;
    int bAdjusted = 0;
    GraphSettings Settings;
    float fMinYSpan = 1.0f;
    int bVerticalTitle = 0;
    int bXYDiagram = 0;
    int bCanScale = 1;
    std::string strVerticalTitle;
    RECT rcGraph {};
    int bMarks = 0;
    int bParamColor = 0, nParamColor = 0;
    int bGridLines = 1;
    int bInnerFrame = 0;
    int nTitleFontHeight = 16;
    std::vector<GraphMark> aMarks;
    int nMarkOrigin = 0;
    int bOneDecimal = 0;
    int nTitlePos = 0;
    int nScaleMode = 2;
    int bXLabels = 1, bYLabels = 1;
    int bFillPlot = 1;
    int bViewReset = 0;
    int bForceRescale = 0;
    int bYScale = 1, bXScale = 1;
    std::unique_ptr<CPen> pLinePen;
    std::unique_ptr<CBrush> pFillBrush;
    int nCapacity = 100;
    int nWantedCapacity = 100;
    int nCount = 0;
    float fPxPerValue = 0;
    PlotRect rcPlot;
    COLORREF clrFill = 0x00003F;
    COLORREF clrLine = 0x0000FF;
    COLORREF clrGrid = 0x808080;
    COLORREF clrText = 0x000000;
    int nPenStyle = PS_SOLID, nPenWidth = 1;
    std::vector<float> pValues;
    std::string strXTitle, strName;
    int bPensDirty = 0;
    int nYDivisions = 4, nXDivisions = 4;
    int nGridPenStyle = PS_SOLID, nGridPenWidth = 1;
    int bSelected = 0;
    std::unique_ptr<CDC> dcOffscreen; // holds its own bitmap
    int bSliding = 1;

private:
    struct MovingLine {
        int x = 0; // on the plot
        bool drawn = false;
        bool labelled = false;
        std::string label;
    };
    struct XDivision {
        int valuesPerDivision = 0;
        float elapsed = 0;
        int secondsPerDivision = 0;
    };
    XDivision Divisions() const;
    MovingLine MovingGridLine(CDC* pDC, int x, const XDivision& div) const;
    void DrawXLabels(CDC* pDC, const XDivision& div);
    void RedrawFrame(CDC* pDC)
    {
        if (pDC)
            DrawFrame(pDC);
    }
    // Prepares the pens, saves both contexts, moves the plot to the bitmap's origin, draws
    // the grid into the bitmap when asked and selects the line pen; false without a bitmap.
    // A drawing that is not mending the last curve or return map makes the next one whole.
    bool BeginOffscreen(CDC* pDC, bool grid, bool mending = false);
    // Puts the plot back, copies it to the screen when asked and restores both contexts.
    void EndOffscreen(CDC* pDC, bool copyPlot);
    void RecreatePen();

    // The plot's background (the pens and brush of the plot's colour) and its grid lines;
    // the moving ones' boxes are added to movingLines when given.
    void FillPlot(CDC* pDC);
    void DrawGridLines(CDC* pDC, std::vector<RECT>* movingLines);
    void UpdateYDivisions();

    // The live curve and the return map are drawn on every tick. Between two drawings of
    // the same kind only their changing parts move (the curve, the points, the moving
    // grid lines): the next drawing erases the old ones, draws the new ones and copies
    // just those boxes to the screen. Whatever else the picture depends on is in the key;
    // a different key draws and copies the plot whole.
    enum PictureKind { PictureCurve = 1, PictureReturnMap = 2 };
    struct PictureKey {
        int kind = 0;
        const void* target = nullptr; // the image the plot is copied to
        const CDC* offscreen = nullptr;
        int left = 0, top = 0, width = 0, height = 0;
        COLORREF plot = 0, grid = 0;
        int gridStyle = 0, gridWidth = 0, gridLines = 0, yDivisions = 0, xDivisions = 0;
        int xScale = 0, yScale = 0, movingGrid = 0;
        bool operator==(const PictureKey&) const = default;
    };
    struct DrawnParts {
        bool valid = false;
        PictureKey key;
        std::vector<RECT> boxes;  // bitmap coordinates, by columns
        std::vector<RECT> next;   // the drawing's new boxes, taking the old ones' room
        std::vector<RECT> merged; // room for the old and the new boxes together
    };
    PictureKey KeyOf(int kind, const CDC* pDC) const;
    // After BeginOffscreen: the background and grid of the bitmap, whole or only where the
    // last drawing's changing parts were; true for the latter. The moving grid lines'
    // boxes start drawnParts.next, to which the drawing adds its own.
    bool PrepareChanges(int kind, CDC* pDC);
    // Copies the changed boxes (or, when whole, the area) of the bitmap to the screen
    // (the plot back in screen coordinates) and keeps the new boxes of drawnParts.next.
    void CopyChanges(CDC* pDC, bool changesOnly, const RECT& area);
    void ForgetDrawnParts();
    DrawnParts drawnParts;

    // The value box: its large digits are the costly part, so the digits of the last
    // few texts are kept and copied onto the plain box when a value comes again (digits
    // that reach beyond the box are not kept).
    static constexpr size_t kValueBoxPictures = 16;
    struct ValueBoxPicture {
        std::string key;
        bool kept = false;           // false: drawn each time
        RECT ink {};                 // the digits' box within the value box
        std::unique_ptr<CDC> digits; // its pixels; null without digits
    };
    void DrawValueBox(CDC* pDC, const std::string& text, int fontHeight);
    bool CopyValueBox(CDC* pDC, const std::string& text, int fontHeight);
    ValueBoxPicture MakeValueBox(CDC* pDC, const std::string& key, const std::string& text, int fontHeight);
    std::vector<ValueBoxPicture> aValueBoxes; // most recent first

    int nSavedScreen = 0, nSavedOffscreen = 0;
    PlotRect rcSavedPlot;
    float fFollowSpan = 0;    // span that the recentring started from
    float fFollowSetSpan = 0; // span the last recentring left
    bool bFollowing = false;
};
