#pragma once
// Pixel arithmetic of the graphs and pages. Float to int by truncation toward zero, with
// values outside the int range clamped and NaN replaced by a given value, so no
// conversion is ever undefined; rectangles that never have crossed edges.
#include "platform/gui/GdiTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

inline int TruncToInt(double v, int nanValue = 0)
{
    if (std::isnan(v))
        return nanValue;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A rectangle whose edges crossed collapses onto its left and top edges.
inline RECT Collapsed(RECT rc)
{
    rc.right = std::max(rc.right, rc.left);
    rc.bottom = std::max(rc.bottom, rc.top);
    return rc;
}

// The part two rectangles share; empty (possibly with crossed edges) when they do not meet.
inline RECT Intersect(const RECT& a, const RECT& b)
{
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}
