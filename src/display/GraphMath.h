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

// The pixels a line of the pen's width may touch beyond its end points' box.
inline int PenMargin(int penWidth)
{
    return penWidth <= 1 ? 0 : penWidth;
}

// The box that holds every pixel of a line from a to b drawn with a pen of that width.
inline RECT SegmentBox(POINT a, POINT b, int penWidth)
{
    const int m = PenMargin(penWidth);
    return { std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m + 1, std::max(a.y, b.y) + m + 1 };
}

// The step of a run of numbered labels whose neighbours stand `pitch` apart for each unit
// of their numbers: `step` when labels that far apart leave each one its `room` (the
// widest label and a gap), else the first of 5, 10, 25, 50, 100, 250, ... above it that
// does, so that the labels never run into one another.
inline long long LabelStep(long long step, double pitch, int room)
{
    if (!(pitch > 0.0) || static_cast<double>(step) * pitch >= room)
        return step;
    long long s = 5;
    for (int k = 0; (static_cast<double>(s) * pitch < room || s <= step) && s < (1LL << 50); ++k)
        s = k % 3 == 1 ? s / 2 * 5 : s * 2;
    return s;
}
