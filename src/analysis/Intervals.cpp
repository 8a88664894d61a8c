/*
 * Brings a stored series to interval lengths in milliseconds, in place, and measures a trial by
 * adding up the intervals of a normalised copy.
 */
#include "analysis/Intervals.h"

#include <cmath>

void NormalizeIntervals(CCheckedArray<float>& series, std::vector<BYTE>* flags)
{
    const int n = series.GetSize();
    float* v = series.GetData();
    if (flags) {
        flags->clear();
        flags->reserve(static_cast<size_t>(n));
    }
    int rates = 0;
    for (int i = 0; i < n; ++i) {
        if (flags) {
            BYTE flag = 1;
            if (v[i] < 0.0f) {
                v[i] = -v[i];
                flag = 0;
            } else if (v[i] == 0.0f) {
                flag = 0;
            }
            flags->push_back(flag);
        }
        if (v[i] > 0.0f && v[i] < 200.0f)
            ++rates;
    }
    // Integer division sets the limit: of 10 values at least 3 must look like rates, since 10 / 4
    // is 2. A rate of 75 then becomes 60000 / 75 = 800 ms.
    if (rates <= n / 4)
        return;
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0f)
            v[i] = 60000.0f / v[i];
}

double StoredTrialSeconds(const CCheckedArray<float>& series)
{
    CCheckedArray<float> normal;
    normal.Copy(series);
    std::vector<BYTE> flags;
    // The flags are not read afterwards; passing them is what turns negative values positive, so
    // that artifacts add their magnitude.
    NormalizeIntervals(normal, &flags);
    double seconds = 0.0;
    for (int i = 1; i < normal.GetSize(); ++i) {
        const float v = normal[i];
        if (std::isfinite(v) && v > 0.0f)
            seconds += static_cast<double>(v) * 0.001;
    }
    return seconds;
}
