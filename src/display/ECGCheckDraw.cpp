// The heart-rate edit screen's plot: the rate curve of the whole record in the top strip,
// the visible span's signal with one dot per beat below it, and their scales.
#include "context/DeviceTypes.h"
#include "display/ECGCheck.h"
#include "display/GraphMath.h"
#include "platform/gui/Dc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGridColor = 0xC0C0C0;
constexpr COLORREF kTraceColor = 0x000080; // RGB(128, 0, 0)
constexpr int kDotRadius = 5;
constexpr int kTickLength = 5;
constexpr int kScaleFontHeight = 10;
constexpr int kTextFontHeight = 12;

// Float to pixel by truncation (the graphs' conversion: clamped, never undefined).
int Px(double v)
{
    return TruncToInt(v, 0);
}

// Cuts the text at 31 characters. The longest use, two full-range numbers and a colon, needs 23. A
// format with one %d ignores the surplus b, which printf allows.
std::string Printed(const char* format, int a, int b = 0)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// The screen's texts: "MS Sans Serif" of that cell height.
CFont TextFont(int height, BOOL bBold, BYTE bItalic)
{
    CFont font;
    font.CreateFont(height, 0, 0, 0, bBold ? FW_BOLD : FW_DONTCARE, bItalic, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    return font;
}

// Pixels per unit of a range drawn over `pixels`; 0 for an empty range.
double Scale(int pixels, float lo, float hi)
{
    // Widened before subtracting, so two large floats of opposite sign cannot overflow the span.
    const double span = static_cast<double>(hi) - lo;
    return span != 0.0 ? pixels / span : 0.0;
}

} // namespace

bool CECGCheck::DrawsLine() const
{
    // Without a current record the device type's setting alone decides.
    const EcgRecord* r = GetRecord(nCurRecord);
    return (r && r->source.bFromSignal) || DeviceTypes::Chosen().editLine;
}

void CECGCheck::SetLayout(RECT client, int cy)
{
    rcClient = client;
    const int h = client.Height();
    // A client of 800 by 600 with a text height of 15 gives a rate strip 40,20 to 780,140 and a
    // trace 40,170 to 780,535. The trace hangs from the strip's bottom, so the strip must be set
    // first.
    rcRate = RECT { client.left + 40, client.top + 20, client.right - 20, client.top + 20 + h / 5 };
    rcTrace = RECT { client.left + 40, rcRate.bottom + 2 * cy, client.right - 20, client.bottom - 2 * cy - 35 };
}

void CECGCheck::DrawAll(CDC* dc)
{
    if (!dc)
        return;
    // The parts may leave pens, alignment and colours selected; the caller gets its DC back as it
    // was.
    const int saved = dc->SaveDC();
    DrawBackground(dc);
    // Also draws the top strip's curve as its last step, and stores the position of the beats it
    // shows. It must follow the background, which fills the whole client area.
    DrawTrace(dc);
    DrawRateScales(dc);
    DrawTimeScales(dc);
    dc->RestoreDC(saved);
}

void CECGCheck::DrawBackground(CDC* dc)
{
    dc->FillSolidRect(rcClient, kScreenGrey);
    const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, 1, kBlack));
    const CBrush oldBrush = dc->SelectObject(CBrush(kWhite));
    dc->Rectangle(rcRate);
    dc->Rectangle(rcTrace);
    if (bGrid) {
        dc->SelectObject(CPen(PS_SOLID, 1, kGridColor));
        const double w = rcTrace.Width(), h = rcTrace.Height();
        // Counted from the right edge, leaving out both borders. With 0 or 1 divisions the loop
        // does not run, so there is no division by zero.
        for (int i = 1; i < nVertDivs; ++i) {
            const int x = rcTrace.right - Px(i * w / nVertDivs);
            // Starting and ending inside the frame keeps the grey line off the black border.
            dc->MoveTo(x, rcTrace.top + 1);
            dc->LineTo(x, rcTrace.bottom - 1);
        }
        for (int i = 1; i < nHorzDivs; ++i) {
            const int y = rcTrace.top + Px(i * h / nHorzDivs);
            dc->MoveTo(rcTrace.left + 1, y);
            dc->LineTo(rcTrace.right - 1, y);
        }
    }
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

int CECGCheck::ScrollOffset() const
{
    // The trace shows 2 * StepSamples() samples, so half its width stands for StepSamples() of
    // them. The result is the distance in pixels from the record's start to the first visible
    // sample: a width of 740, 1000 step samples and first sample 3000 give 370 * 3000 / 1000 =
    // 1110.
    const double offset = std::floor(static_cast<double>(rcTrace.Width() / 2) * nFirstSample / StepSamples());
    // Converting a double outside the int range is undefined, hence the clamp before the cast.
    return static_cast<int>(std::clamp(offset, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Finds the beat by binary search, so beats must stay sorted by nSample. If several share the
// sample, the first takes the position. Returns the beat's flag, or 1, the value of a normal beat,
// when no beat lies on that sample.
BYTE CECGCheck::SetDotPosition(int nSample, int x, int y)
{
    const auto it = std::lower_bound(
        beats.begin(), beats.end(), nSample, [](const BeatRecord& b, int sample) { return b.nSample < sample; });
    if (it == beats.end() || it->nSample != nSample)
        return 1;
    it->x = x;
    it->y = y;
    return it->bFlag;
}

void CECGCheck::DrawTrace(CDC* dc)
{
    const EcgRecord* r = GetRecord(nCurRecord);
    const int64_t n = r ? static_cast<int64_t>(r->samples.size()) : 0;
    const double sps = StepSamples();
    // Set before the early return, so it is valid even when nothing is drawn: -1 without samples.
    // The sum is formed in 64 bits and held to the last sample; first sample 0, 1000 step samples
    // and 1500 samples give 1499.
    nLastSample = static_cast<int>(std::min<int64_t>(nFirstSample + static_cast<int64_t>(2 * sps), n - 1));
    if (n == 0 || nFirstSample >= n)
        return;
    const EcgSampleArray& samples = r->samples;
    const int w = rcTrace.Width(), h = rcTrace.Height();
    // Pixels per sample: 740 pixels over 2000 samples give 0.37.
    const double px = w / (2.0 * sps);
    const int offset = ScrollOffset();
    const double signalScale = Scale(h, fSignalMin, fSignalMax);
    const double rateScale = Scale(h, fRateMin, fRateMax);
    const bool line = DrawsLine();
    const CPen tracePen(PS_SOLID, 1, kTraceColor);
    const CPen artifactPen(PS_SOLID, 1, kArtifactDot);
    const CBrush normalFill(kNormalDot), artifactFill(kArtifactDot);
    const CPen oldPen = dc->SelectObject(tracePen);
    const CBrush oldBrush = dc->SelectObject(normalFill);

    // Height above the bottom edge; the added half makes the later truncation round to the nearest
    // pixel.
    auto signalY = [&](int64_t i) {
        return (static_cast<double>(samples[static_cast<size_t>(i)].value) - fSignalMin) * signalScale + 0.5;
    };
    // The line runs from dot to dot as one polyline, so each dot is drawn over the line
    // that reaches it, as sample by sample.
    std::vector<POINT> path;
    auto flush = [&] {
        if (path.size() >= 2) {
            // Selected again here because an artifact's pen may still be active from the previous
            // dot.
            dc->SelectObject(tracePen);
            dc->Polyline(path.data(), static_cast<int>(path.size()));
        }
        // The last point stays as the start of the next section, so the line has no gap at a beat.
        if (!path.empty())
            path.erase(path.begin(), path.end() - 1);
    };
    double yPrev = signalY(nFirstSample);
    double xa = 1.0;
    // The beats are in sample order: one moving index finds the beat of each sample.
    auto beat = std::upper_bound(
        beats.begin(), beats.end(), nFirstSample, [](int sample, const BeatRecord& b) { return sample < b.nSample; });
    for (int64_t i = nFirstSample + 1; i < nLastSample; ++i) {
        const double y = signalY(i);
        if (line) {
            const POINT from { rcTrace.left + Px(xa - px + 0.5), rcTrace.bottom - Px(yPrev) };
            if (path.empty())
                path.push_back(from);
            path.push_back(POINT { rcTrace.left + Px(xa + 0.5), rcTrace.bottom - Px(y) });
        }
        yPrev = y;
        while (beat != beats.end() && beat->nSample < i)
            ++beat;
        if (beat != beats.end() && beat->nSample == i) {
            flush();
            // The dot's height shows the beat's rate on the rate scale, not the signal under it.
            const int yb = Px((static_cast<double>(beat->value) - fRateMin) * rateScale + 0.5);
            const int xb = Px(static_cast<double>(i - nFirstSample) * px + 0.5);
            // The dot's centre: where a click on the dot finds its beat, however few
            // samples the span holds.
            beat->x = rcTrace.left + xb + offset;
            beat->y = rcTrace.bottom - yb;
            const bool normal = beat->bFlag != 0;
            // A normal dot is outlined in the trace colour, which does not count as a dot colour
            // when the window searches the picture; an artifact's outline does count.
            dc->SelectObject(normal ? tracePen : artifactPen);
            dc->SelectObject(normal ? normalFill : artifactFill);
            // Drawn at the window position, without the scroll offset that the stored x carries.
            const int cx = rcTrace.left + xb, cy = rcTrace.bottom - yb;
            dc->Ellipse(cx - kDotRadius, cy - kDotRadius, cx + kDotRadius, cy + kDotRadius);
            // Further beats on the same sample are passed over: the first alone is drawn and
            // positioned, as SetDotPosition does.
            while (beat != beats.end() && beat->nSample == i)
                ++beat;
        }
        xa += px;
    }
    // Draws the rest after the last beat, or the whole line if the span holds no beat.
    flush();
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    DrawRateCurve(dc);
}

// Copies normal beats and bridges a run of artifacts by a straight line between its normal
// neighbours: 60, artifact, artifact, 90 becomes 60, 70, 80, 90. Artifacts at either end are
// dropped, so the result can be shorter than beats, and is empty if no beat is normal.
void CECGCheck::BuildRateSeries(std::vector<float>& out) const
{
    out.clear();
    out.reserve(beats.size());
    size_t k = 0;
    while (k < beats.size()) {
        if (beats[k].bFlag) {
            out.push_back(beats[k].value);
            ++k;
            continue;
        }
        size_t next = k;
        while (next < beats.size() && !beats[next].bFlag)
            ++next;
        // Leading and trailing artifacts have no value on one side.
        if (!out.empty() && next < beats.size()) {
            // The last output value is the normal beat before the run, because a filled run is
            // followed by its closing normal beat before another run can start.
            const double prev = out.back(), to = beats[next].value;
            const size_t runs = next - k;
            for (size_t m = 1; m <= runs; ++m)
                out.push_back(static_cast<float>(prev + static_cast<double>(m) * (to - prev) / (runs + 1)));
        }
        k = next;
    }
}

void CECGCheck::DrawRateCurve(CDC* dc)
{
    if (beats.empty())
        return;
    std::vector<float> series;
    BuildRateSeries(series);
    if (series.empty())
        return;
    // Spaced by the number of beats, not by the series length: 10 beats over 740 pixels lie 74
    // apart and the tenth is at 666.
    const double xs = static_cast<double>(rcRate.Width()) / static_cast<double>(beats.size());
    const double rateScale = Scale(rcRate.Height(), fRateMin, fRateMax);
    std::vector<POINT> points;
    points.reserve(series.size());
    for (size_t i = 0; i < series.size(); ++i) {
        const int x = rcRate.left + Px(static_cast<double>(i) * xs + 0.5);
        const int y = rcRate.bottom - Px((static_cast<double>(series[i]) - fRateMin) * rateScale + 0.5);
        // Rates outside the scale run along the strip's edge instead of leaving it.
        points.push_back({ x, std::clamp(y, rcRate.top, rcRate.bottom) });
    }
    const CPen old = dc->SelectObject(CPen(PS_SOLID, 1, kBlack));
    dc->Polyline(points.data(), static_cast<int>(points.size()));
    dc->SelectObject(old);
}

void CECGCheck::DrawRateScales(CDC* dc)
{
    const int saved = dc->SaveDC();
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SelectObject(CPen(PS_SOLID, 1, kBlack));
    // Whole units per quarter: a range of 0 to 200 gives 50 and the labels 50, 100, 150 and 200.
    // Both strips take these labels because the dots in the trace use the rate scale too.
    const int step = Px((static_cast<double>(fRateMax) - fRateMin) / 4.0);
    for (const RECT* rc : { &rcTrace, &rcRate }) {
        const int h = rc->Height();
        for (int j = 1; j <= 4; ++j) {
            const std::string label = Printed("%d", Px(static_cast<double>(fRateMin) + j * step));
            const int y = rc->bottom - static_cast<int>(static_cast<int64_t>(j) * h / 4);
            const int cx = dc->GetTextExtent(label).cx;
            dc->MoveTo(rc->left, y);
            dc->LineTo(rc->left - kTickLength, y);
            dc->FillSolidRect(RECT { rc->left - cx - 10, y - 5, rc->left, y + 12 }, kScreenGrey);
            DrawLabel(dc, rc->left - cx, y - 5, label, kBlack, kWhite, FALSE, 0, kScaleFontHeight, 0);
        }
    }
    dc->RestoreDC(saved);
}

void CECGCheck::DrawTimeScales(CDC* dc)
{
    const int saved = dc->SaveDC();
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->SelectObject(CPen(PS_SOLID, 1, kBlack));
    const EcgRecord* r = GetRecord(nCurRecord);
    // Whole seconds of the record. The small addend keeps a quotient that falls just under a whole
    // number from losing a second.
    const int64_t duration
        = r ? static_cast<int64_t>(static_cast<double>(r->samples.size()) / GetRecordRate() + 1e-9) : 0;
    struct Axis {
        const RECT* rc;
        int64_t start, step;
    };
    // Five whole-second steps per axis: 60 to 70 seconds gives a step of 2 and labels from 01:00
    // to 01:10. The trace shows the visible span, the top strip the whole record.
    const Axis axes[] = {
        { &rcTrace, nStartSec, (static_cast<int64_t>(nEndSec) - nStartSec) / 5 },
        { &rcRate, 0, duration / 5 },
    };
    for (const Axis& a : axes) {
        const int w = a.rc->Width();
        for (int j = 0; j <= 5; ++j) {
            const int x = a.rc->left + static_cast<int>(static_cast<int64_t>(j) * w / 5);
            const int t = static_cast<int>(std::clamp<int64_t>(a.start + j * a.step, INT_MIN, INT_MAX));
            // Minutes run on past 59, so 3700 seconds reads 61:40.
            const std::string label = Printed("%02d:%02d", t / 60, t % 60);
            dc->MoveTo(x, a.rc->bottom);
            dc->LineTo(x, a.rc->bottom + kTickLength);
            // The text must be measured in the font DrawLabel will use; the old font goes back
            // because DrawLabel selects its own.
            const CFont old = dc->SelectObject(TextFont(kScaleFontHeight, FALSE, 0));
            const SIZE size = dc->GetTextExtent(label);
            dc->SelectObject(old);
            const int top = a.rc->bottom + kTickLength;
            // Starts below the tick, so the tick stays visible.
            dc->FillSolidRect(RECT { x - size.cx, top, x + size.cx, top + size.cy }, kScreenGrey);
            DrawLabel(dc, x, top, label, kBlack, kWhite, FALSE, 0, kScaleFontHeight, 0);
        }
    }
    dc->RestoreDC(saved);
}

void CECGCheck::DrawTexts(CDC* dc)
{
    // Not part of DrawAll: these texts are drawn on the DC the caller passes, separately from the
    // plot.
    const int saved = dc->SaveDC();
    dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    DrawLabel(dc, rcTrace.right, rcTrace.top - 5, strTitle, kBlack, kWhite, TRUE, 0, kTextFontHeight, 0);
    dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
    // Equal text and shadow colours make DrawLabel leave out the shadow.
    DrawLabel(dc, rcTrace.left, rcClient.bottom - 5, kHint, kBlack, kBlack, TRUE, 0, kTextFontHeight, 0);
    DrawLabel(dc, rcTrace.left, rcTrace.top - 5, strCaption, kBlack, kBlack, TRUE, 0, kTextFontHeight, 0);
    dc->RestoreDC(saved);
}

void CECGCheck::DrawLabel(CDC* dc, int x, int y, const std::string& text, COLORREF colour, COLORREF shadow, BOOL bBold,
    BYTE bItalic, int nHeight, int nMaxWidth)
{
    // Selected before measuring, since the shortening below depends on this font's widths.
    const CFont oldFont = dc->SelectObject(TextFont(nHeight, bBold, bItalic));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->GetTextColor();
    // A maximum width of 0 means no limit.
    const std::string shown
        = nMaxWidth != 0 && dc->GetTextExtent(text).cx > nMaxWidth ? ShortenToExtent(*dc, text, nMaxWidth) : text;
    // The shadow goes one pixel right and down, and first, so that the text covers it.
    if (shadow != colour) {
        dc->SetTextColor(shadow);
        dc->TextOut(x + 1, y + 1, shown);
    }
    dc->SetTextColor(colour);
    dc->TextOut(x, y, shown);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}
