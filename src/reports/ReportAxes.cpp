/*
 * Does the arithmetic the report charts share: axis steps and their labels, time ticks, activity
 * levels with their sentence, and the change from computed values to device coordinates. The
 * functions keep no state between calls. A chart takes the step and the decimals from
 * ReportAxisStep and passes those decimals to ReportAxisLabel, so both have to come from the same
 * call. Levels from ActivityLevel are the indexes BalanceInterpretation expects. ReportPixel
 * stands between floating-point results and integer drawing, and its result has to be checked
 * before the coordinate is used.
 */
#include "reports/ReportAxes.h"

#include "platform/gui/Dc.h"
#include "reports/ReportRows.h"

#include <algorithm>
#include <cmath>

bool ReportRangeUsable(float range)
{
    // Below the normal floats nothing would show on any scale.
    return std::isnormal(range) && range > 0.0f;
}

// A range of 796 with 5 ticks gives a raw step of 199, cut to its leading digit as 100. Five steps
// of 100 do not reach 796, so the step grows by 50 to 200. A range of 2 gives 0.5 with two
// decimals.
float ReportAxisStep(float range, int ticks, int* decimals)
{
    int up = 0;
    float step = 1.0f;
    if (ReportRangeUsable(range) && ticks > 1) {
        // Scale the raw step up to two whole digits, counting the shifts.
        double s = static_cast<double>(range) / (ticks - 1);
        // Ends because a usable range is above zero. Without a shift s is already 10 or more, so
        // the step stays a whole number.
        while (std::floor(s) < 10.0) {
            s *= 10.0;
            ++up;
        }
        int e = 0;
        for (double x = s; std::floor(x) > 9.0; x *= 0.1)
            ++e;
        // The small addition lifts a quotient just under the next digit: 99.95 gives 9.995 + 0.09,
        // so m is 10 and the step 100.
        const double m = std::floor(s / std::pow(10.0, e) + 9.0 / std::pow(10.0, e + 1));
        double st = m * std::pow(10.0, e);
        if (up != 0)
            st *= std::pow(10.0, -up);
        // Growth is five units of the last decimal shown, so a grown step still fits its label.
        const double grow = up != 0 ? 5.0 * std::pow(10.0, -up) : 5.0 * std::pow(10.0, e - 1);
        while (static_cast<double>(ticks) * st < static_cast<double>(range))
            st += grow;
        step = static_cast<float>(st);
    }
    if (decimals)
        *decimals = up;
    return step;
}

std::string ReportAxisLabel(float value, int decimals)
{
    std::string text = ReportPrintf("%f", static_cast<double>(value));
    const size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    if (decimals <= 0)
        return text.substr(0, point);
    // The bound keeps a request for more decimals than the text holds within the text: 12.345678
    // with two decimals gives 12.34.
    return text.substr(0, std::min(text.size(), point + 1 + static_cast<size_t>(decimals)));
}

int ActivityLevel(float value, float low, float high)
{
    if (value < low)
        return ActivityBelow;
    if (value > high)
        return ActivityAbove;
    return ActivityWithin;
}

// Rows are the sympathetic level, columns the parasympathetic. Balance lies on the diagonal, and
// dominance grows with the distance from it: levels 3 and 1 pick the significant sympathetic
// sentence.
std::string BalanceInterpretation(int sympathetic, int parasympathetic)
{
    static const char* const sentences[3][3] = {
        { "Maintaining balance between sympathetic and parasympathetic branches at their low levels of regulatory "
          "activity",
            "Moderate dominance of the parasympathetic nervous system with low levels of sympathetic and normal "
            "levels of parasympathetic regulation",
            "Significant dominance of the parasympathetic nervous system with low levels of sympathetic and high "
            "levels of parasympathetic regulation" },
        { "Moderate dominance of the sympathetic nervous system with normal levels of sympathetic and low levels of "
          "parasympathetic regulation",
            "Maintaining balance between sympathetic and parasympathetic branches at their normal levels of "
            "regulatory activity",
            "Moderate dominance of the parasympathetic nervous system with normal levels of sympathetic and high "
            "levels of parasympathetic regulation" },
        { "Significant dominance of the sympathetic nervous system with high levels of sympathetic and low levels "
          "of parasympathetic regulation",
            "Moderate dominance of the sympathetic nervous system with high levels of sympathetic and normal levels "
            "of parasympathetic regulation",
            "Maintaining balance between sympathetic and parasympathetic branches at their high levels of "
            "regulatory activity" },
    };
    const int s = std::clamp(sympathetic, 1, 3) - 1;
    const int p = std::clamp(parasympathetic, 1, 3) - 1;
    return sentences[s][p];
}

int ReportTimeIntervals(long long seconds)
{
    // The minimum is taken before the narrowing, so a very long record cannot overflow the int.
    return seconds <= 0 ? 0 : static_cast<int>(std::min<long long>(seconds, 10));
}

long long ReportTimeAt(long long seconds, int k, int intervals)
{
    // Dividing first keeps the ticks evenly apart: 59 s in ten intervals reads 5, 10 and so on to
    // 50.
    return intervals <= 0 ? 0 : k * (seconds / intervals);
}

int ReportPerMillimetre(const CDC* dc, int res, int size)
{
    return dc->GetDeviceCaps(res) / std::max(1, dc->GetDeviceCaps(size));
}

void ReportDrawFrame(CDC* dc, const RECT* r)
{
    if (!dc || !r)
        return;
    const int saved = dc->SaveDC();
    dc->SelectObject(CPen(PS_SOLID, 1, 0x000000));
    dc->MoveTo(r->left, r->top);
    dc->LineTo(r->right, r->top);
    dc->LineTo(r->right, r->bottom);
    dc->LineTo(r->left, r->bottom);
    dc->LineTo(r->left, r->top);
    dc->RestoreDC(saved);
}

bool ReportPixel(double value, int& out)
{
    if (!std::isfinite(value))
        return false;
    constexpr double limit = 268435456.0; // 2^28
    // Held within the limit before the cast, because converting a double outside the int range is
    // undefined.
    out = static_cast<int>(std::clamp(value, -limit, limit));
    return true;
}

int ReportCurveWidth(const CDC* dc)
{
    const int size = dc->GetDeviceCaps(HORZSIZE);
    if (size <= 0)
        return 2;
    const double perMm = static_cast<double>(dc->GetDeviceCaps(HORZRES)) / size;
    // A device with 4800 units over 203 mm has about 23.6 per millimetre, so 0.3 mm rounds up to a
    // width of 8.
    return std::max(2, static_cast<int>(std::ceil(0.3 * perMm)));
}
