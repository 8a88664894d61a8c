/*
 * Stores a graph's values and its axis ranges, and maps both to pixels. Setup derives the buffer's
 * capacity from span and step, allocates it, draws the empty graph and creates the offscreen DC;
 * AddValue then fills the buffer. AutoScale or FollowValue moves the vertical range to fit the
 * values and redraws the frame when it changes. ValueToY and XToPixel use the range of the moment,
 * so positions computed before a rescale no longer fit. Ranges taken over by ApplySettings are
 * kept by later Setup calls.
 */
#include "display/Graph.h"

#include "context/ZelApp.h"
#include "display/GraphMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// More values than any graph shows (two hours at ten values a second are 72,000); a
// larger capacity comes only from a damaged scale and is refused like a failed
// allocation.
constexpr int kMaxValues = 1 << 22;

// Whole values of `step` in `span`; 0 for a span or step that gives none.
int ValuesIn(float span, float step)
{
    // A zero step gives infinity or NaN here, which the next test turns into 0. A span of 60 with
    // step 0.5 gives 120.
    const float q = span / step;
    if (!std::isfinite(q) || q <= 0.0f)
        return 0;
    return TruncToInt(q);
}

// The base rounded down to a multiple of the granule; a negative base one granule
// further, which the caller makes up for by growing the span by two granules.
float RoundBase(float base, int granule, bool* negative)
{
    // 64 bits leave room for going one granule below the smallest int.
    const long long g = granule < 1 ? 1 : granule;
    long long b = TruncToInt(base);
    *negative = b < 0;
    // With granule 10, 47 becomes 40, -3 becomes -10 and -20 becomes -30: a negative multiple
    // moves down as well.
    b = b >= 0 ? (b / g) * g : (b / g - 1) * g;
    return static_cast<float>(b);
}

int Granule(int nYRound)
{
    return nYRound < 1 ? 1 : nYRound;
}

} // namespace

CGraph::CGraph(int scaleMode)
    : nScaleMode(scaleMode)
{
    AllocValues();
}

CGraph::~CGraph() = default;

// ---------------------------------------------------------------- values

void CGraph::AllocValues()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<float>().swap(pValues);
    nCapacity = 0;
    nCount = 0;
    nTotalAdded = 0;
    // The capacity stays 0, and AddValue then merely counts.
    if (nWantedCapacity <= 0 || nWantedCapacity > kMaxValues)
        return;
    try {
        // Built aside and then swapped in, so a failed allocation leaves the buffer empty and
        // nCapacity matching its size.
        std::vector<float>(static_cast<size_t>(nWantedCapacity), 0.0f).swap(pValues);
        nCapacity = nWantedCapacity;
    } catch (const std::bad_alloc&) {
        nCapacity = 0;
    }
}

void CGraph::FreeValues()
{
    // Unlike AllocValues, this leaves nTotalAdded as it is.
    std::vector<float>().swap(pValues);
    nCapacity = 0;
    nCount = 0;
}

void CGraph::AddValue(float v)
{
    if (nCapacity > 0) {
        // A full buffer drops its oldest value if sliding (1, 2, 3 plus 4 becomes 2, 3, 4);
        // otherwise the new value is not stored. It is counted either way.
        if (nCount < nCapacity) {
            pValues[static_cast<size_t>(nCount++)] = v;
        } else if (bSliding) {
            std::memmove(pValues.data(), pValues.data() + 1, static_cast<size_t>(nCapacity - 1) * sizeof(float));
            pValues[static_cast<size_t>(nCapacity - 1)] = v;
        }
    }
    // Stops at the largest int instead of overflowing.
    if (nTotalAdded < std::numeric_limits<int>::max())
        ++nTotalAdded;
}

float CGraph::GetValue(int i) const
{
    // Checked against the capacity, not nCount: a slot not yet filled reads 0, or an old value
    // after Setup has reset the count.
    if (i < 0 || i >= nCapacity || pValues.empty())
        return 0.0f;
    return pValues[static_cast<size_t>(i)];
}

void CGraph::SetValueStrip(CDC*, int height)
{
    bValueStrip = 1;
    nStripHeight = height;
    nStripFontHeight = 8;
}

// ---------------------------------------------------------------- settings

void CGraph::ApplySettings(const GraphSettings* s)
{
    if (!s)
        return;
    Settings = *s;
    const GraphAdjustRecord& r = s->Record;
    fXStart = static_cast<float>(r.nXStart);
    fXSpan = static_cast<float>(r.nXSpan);
    fYBase = static_cast<float>(r.nYBase);
    fYSpan = static_cast<float>(r.nYSpan);
    bAutoScale = r.bAutoScale;
    bAnchor = r.bAnchor;
    nYRound = r.nYRound;
    fXMin = fXStart;
    fXMax = fXStart + fXSpan;
    fYMin = static_cast<float>(s->YScale.nMin);
    fYMax = static_cast<float>(s->YScale.nMax);
    // The horizontal view takes the vertical range, while fXMin and fXMax keep the limits computed
    // above.
    if (bXYDiagram) {
        fXSpan = fYSpan;
        fXStart = fYBase;
    }
    // Makes Setup keep these ranges instead of taking its arguments.
    bAdjusted = 1;
}

void CGraph::GetSettings(GraphSettings* out)
{
    // Writes the live ranges into the stored settings, cut to whole numbers; this happens even
    // when out is null.
    GraphAdjustRecord& r = Settings.Record;
    r.nXStart = TruncToInt(fXStart);
    r.nXSpan = TruncToInt(fXSpan);
    r.nYBase = TruncToInt(fYBase);
    r.nYSpan = TruncToInt(fYSpan);
    r.bAnchor = bAnchor;
    r.bAutoScale = bAutoScale;
    r.nYRound = nYRound;
    if (out)
        *out = Settings;
}

// ---------------------------------------------------------------- set-up

void CGraph::Setup(CDC* pDC, RECT rc, float xSpan, float step, float yBase, float ySpan, const char* xTitle,
    const char* name, float xStart, BOOL bClear, BOOL sel)
{
    fStep = step;
    bSelected = sel;
    rcGraph = rc;
    rcPlot = { rc.left, rc.top, std::max(0, rc.right - rc.left), std::max(0, rc.bottom - rc.top) };

    // The arguments set the view on the first call after a reset; later calls keep what scaling or
    // the user's settings made of it.
    if (bViewReset && !bAdjusted) {
        fXStart = fXMin = xStart;
        fXSpan = xSpan;
        fXMax = xStart + xSpan;
        fYBase = fYMin = yBase;
        fYSpan = ySpan;
        fYMax = yBase + ySpan;
    }
    bViewReset = 0;

    if (nScaleMode == 1) {
        // In this mode the buffer covers the full range and the width per value follows the
        // visible span: range 7200, span 600, step 1 and 600 pixels give 7200 values at 1 pixel
        // each.
        nWantedCapacity = ValuesIn(fXMax - fXMin, fStep);
        const int shown = ValuesIn(fXSpan, fStep);
        fPxPerValue = shown > 0 ? static_cast<float>(rcPlot.width) / static_cast<float>(shown) : 0.0f;
    } else {
        nWantedCapacity = ValuesIn(fXSpan, fStep);
        fPxPerValue
            = nWantedCapacity > 0 ? static_cast<float>(rcPlot.width) / static_cast<float>(nWantedCapacity) : 0.0f;
    }
    // Replaces the capacity after fPxPerValue was derived from the span, which therefore stays as
    // computed.
    if (bXYDiagram)
        nWantedCapacity = 400;

    if (nWantedCapacity != nCapacity) {
        // The values are copied first because AllocValues empties the buffer. Adding them again
        // fits them to the new capacity: a smaller one keeps the newest if sliding, else the
        // first. nTotalAdded restarts at the number kept.
        if (theApp.bAdjustDlgOnline) {
            const std::vector<float> kept(pValues.begin(), pValues.begin() + nCount);
            AllocValues();
            for (float v : kept)
                AddValue(v);
        } else {
            AllocValues();
        }
    }

    DrawGrid(pDC);
    strXTitle = xTitle ? xTitle : "";
    strName = name ? name : "";
    ClearStrip(pDC);
    DrawFrame(pDC);

    ForgetDrawnParts();
    dcOffscreen.reset();
    if (pDC) {
        // Covers the plot and, if shown, the value strip below it. Without a DC there is no
        // offscreen picture.
        dcOffscreen
            = pDC->CreateCompatibleDC(rcPlot.width, rcPlot.height + (bValueStrip ? std::max(0, nStripHeight) : 0));
        dcOffscreen->FillSolidRect(0, 0, rcPlot.width, rcPlot.height + (bValueStrip ? nStripHeight : 0), 0x000000);
    }

    if (bClear) {
        // Resets the counts; the slots keep their old numbers until overwritten.
        nCount = 0;
        nTotalAdded = 0;
    }
}

// ---------------------------------------------------------------- scaling

int CGraph::AutoScale(CDC* pDC)
{
    if (!bAutoScale && !bForceRescale)
        return 0;
    if (nCount <= 0 || pValues.empty())
        return 0;
    const float oldBase = fYBase, oldSpan = fYSpan;

    bool any = false;
    float lo = 0, hi = 0;
    for (int i = 0; i < nCount; ++i) {
        const float v = pValues[static_cast<size_t>(i)];
        // A NaN or infinite value would spoil the minimum and maximum.
        if (!std::isfinite(v))
            continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!any)
        return 0;

    // The range stays while the values fit and fill at least half of it, which avoids constant
    // rescaling. In 0 to 100, values from 20 to 80 keep it; 20 to 60 do not.
    if (!bForceRescale && lo >= fYBase && hi <= fYBase + fYSpan && hi - lo >= fYSpan / 2) {
        bForceRescale = 0;
        return 0;
    }

    // An anchored base does not move, so the span is measured from it.
    if (bAnchor)
        lo = fYBase;
    fYSpan = hi - lo;
    // A flat curve has no extent, but ValueToY needs a positive span. Unanchored, a value of 50
    // then gets 45 to 55.
    if (fYSpan == 0.0f)
        fYSpan = 10.0f;
    if (!bAnchor)
        fYBase = (lo + hi) / 2 - fYSpan / 2;

    const int steps = StepCount(Settings.YScale);
    for (int j = 0; j < steps; ++j) {
        // Takes the first step strictly above the extent: with 20, 50 and 100, an extent of 50
        // gives 100. If none is larger, the extent itself stays.
        if (static_cast<float>(Settings.YScale.aSteps[j]) > fYSpan) {
            fYSpan = static_cast<float>(Settings.YScale.aSteps[j]);
            break;
        }
    }
    if (fYBase > lo)
        fYBase = lo;

    // A span as wide as the limits allow becomes the whole permitted range.
    if (fYMax - fYMin <= fYSpan) {
        fYSpan = fYMax - fYMin;
        fYBase = fYMin;
    }
    if (fYBase + fYSpan > fYMax)
        fYBase = fYMax - fYSpan;
    // Tested last, so the lower limit wins over the upper one.
    if (fYBase < fYMin)
        fYBase = fYMin;

    bool negative = false;
    fYBase = RoundBase(fYBase, nYRound, &negative);
    // Makes up for the extra lowering: base -3, span 50 and granule 10 give -10 to 60, which still
    // covers -3 to 47.
    if (negative)
        fYSpan += 2.0f * static_cast<float>(Granule(nYRound));

    // Rounding the base down must not leave the largest value above the top.
    const float top = std::min(hi, fYMax);
    if (fYBase + fYSpan < top) {
        // With steps 20, 50 and 100 and granule 10, values 47 to 93 first get span 50 and base 40,
        // whose top of 90 is too low. The need of 53 then selects 100. An exact fit is enough
        // here.
        const float need = top - fYBase;
        float span = need;
        for (int j = 0; j < steps; ++j) {
            if (static_cast<float>(Settings.YScale.aSteps[j]) >= need) {
                span = static_cast<float>(Settings.YScale.aSteps[j]);
                break;
            }
        }
        if (fYBase + span > fYMax)
            span = fYMax - fYBase;
        fYSpan = std::max(fYSpan, span);
    }

    bForceRescale = 0;
    if (fYSpan != oldSpan || fYBase != oldBase)
        RedrawFrame(pDC);
    // Reports that a rescale was carried out, even if it arrived at the same range.
    return 1;
}

void CGraph::FollowValue(CDC* pDC)
{
    if (bAnchor || nCount <= 0 || pValues.empty() || bAutoScale)
        return;
    const float newest = pValues[static_cast<size_t>(nCount - 1)];
    if (!std::isfinite(newest))
        return;
    if (newest >= fYBase && newest <= fYBase + fYSpan)
        return;
    const float oldBase = fYBase;
    // Recentring keeps the span it started from; only the rounding of a negative base
    // adds its two granules once.
    const float span = (bFollowing && fYSpan == fFollowSetSpan) ? fFollowSpan : fYSpan;
    bool negative = false;
    // Puts the newest value in the middle: 20 with span 100 and granule 10 gives -30, rounded to
    // -40, and a span of 120. The next recentring starts from 100 again.
    fYBase = RoundBase(newest - span / 2, nYRound, &negative);
    fYSpan = negative ? span + 2.0f * static_cast<float>(Granule(nYRound)) : span;
    fFollowSpan = span;
    fFollowSetSpan = fYSpan;
    bFollowing = true;
    if (fYBase + fYSpan > fYMax)
        fYBase = fYMax - fYSpan;
    if (fYBase < fYMin)
        fYBase = fYMin;
    if (fYBase != oldBase)
        RedrawFrame(pDC);
}

// ---------------------------------------------------------------- mapping

int CGraph::ValueToY(float v) const
{
    const int top = rcPlot.top;
    const int bottom = rcPlot.top + rcPlot.height;
    // Written as a negation so that a NaN span is caught as well.
    if (!(fYSpan > 0.0f))
        return bottom;
    // Pixels grow downwards: top 20, height 200, base 0 and span 100 put the value 75 at 220 - 150
    // = 70.
    const float y = static_cast<float>(bottom) - (v - fYBase) * static_cast<float>(rcPlot.height) / fYSpan;
    return std::clamp(TruncToInt(y, bottom), top, bottom);
}

int CGraph::XToPixel(float x, BOOL* pClipped) const
{
    if (pClipped)
        *pClipped = 0;
    const int left = rcPlot.left;
    const int right = rcPlot.left + rcPlot.width;
    // An empty span gives the right edge and does not report clipping.
    if (!(fXSpan > 0.0f))
        return right;
    const float px = (x - fXStart) * static_cast<float>(rcPlot.width) / fXSpan + static_cast<float>(left);
    int p = TruncToInt(px, left);
    // A NaN position goes to the left edge and counts as clipped.
    if (std::isnan(px) || p < left) {
        p = left;
        if (pClipped)
            *pClipped = 1;
    } else if (p > right) {
        p = right;
        if (pClipped)
            *pClipped = 1;
    }
    return p;
}

float CGraph::IndexToX(int i) const
{
    if (nCount == 0)
        return fXMin;
    // Spreads the stored values over the full range, whatever their number: index 30 of 120 in 0
    // to 60 lies at 15. The last index stays one step short of fXMax.
    return fXMin + (fXMax - fXMin) * static_cast<float>(i) / static_cast<float>(nCount);
}

// ---------------------------------------------------------------- marks and pens

void CGraph::AddMark(int index, COLORREF clr)
{
    aMarks.push_back({ index, clr });
}

void CGraph::ClearMarks()
{
    aMarks.clear();
    aMarks.reserve(10);
    nMarkOrigin = 0;
}

void CGraph::ShiftMarks(int origin)
{
    // Records the latest shift alone, while the marks add up successive shifts. With origin 100,
    // mark 130 becomes 30 and mark 80 becomes -20; it stays in the list.
    nMarkOrigin = origin;
    for (GraphMark& m : aMarks)
        m.nIndex -= origin;
}

BOOL CGraph::FindMark(int i, COLORREF* pClr) const
{
    for (const GraphMark& m : aMarks) {
        // If two marks share an index, the one added first gives the colour.
        if (m.nIndex == i) {
            if (pClr)
                *pClr = m.clr;
            return TRUE;
        }
    }
    return FALSE;
}

void CGraph::PreparePens()
{
    // Style, width and colour are read when the objects are built, so a change shows here only
    // once bPensDirty is set.
    if (bPensDirty) {
        pLinePen.reset();
        pFillBrush.reset();
        bPensDirty = 0;
    }
    if (!pLinePen)
        pLinePen = std::make_unique<CPen>(nPenStyle, nPenWidth, clrLine);
    if (!pFillBrush)
        pFillBrush = std::make_unique<CBrush>(clrFill);
}

void CGraph::RecreatePen()
{
    // Replaces the pen at once, leaving the brush and bPensDirty untouched.
    pLinePen = std::make_unique<CPen>(nPenStyle, nPenWidth, clrLine);
}
