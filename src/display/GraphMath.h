#pragma once
// Float to int as the graph's pixel arithmetic needs it: truncation toward zero, with
// values outside the int range clamped and NaN replaced by a given value, so no
// conversion is ever undefined.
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
