/*
 * Turns the rows of the group statistics into text lines that describe how eight results change
 * with age. For each result it gathers ages and values, lets LinReg fit a line, sums the residuals
 * around it in a second pass, and hands the line and its band to the sink age by age. Both passes
 * read the value through GetParam, so the fit and its residuals rest on the same scale.
 */
#include "reports/StatisticFit.h"

#include "analysis/Kernels.h"
#include "reports/ReportRows.h"

#include <cmath>
#include <limits>

double GetParam(unsigned k, const CStatisticRow& row, std::string& name)
{
    struct Fit {
        const char* name;
        int position;
        bool ln;
    };
    // The position in this table is the number k that callers pass, so the order must match the
    // list in the header.
    static constexpr Fit fits[kStatisticFits] = { { "HR", RV_HR, false }, { "SDNN", RV_SDNN, false },
        { "RMSSD", RV_RMSSD, false }, { "TP", RV_TOTAL_POWER, true }, { "VLF", RV_VLF, true }, { "LF", RV_LF, true },
        { "HF", RV_HF, true }, { "LFHF", RV_LF_HF, true } };
    if (k >= kStatisticFits)
        return 0.0;
    const Fit& f = fits[k];
    name = f.name;
    const double value = row.Values[static_cast<size_t>(f.position)];
    // A value of 0 gives minus infinity here and a negative one a NaN. One such row is enough to
    // make the residual sum, and with it the whole band of that result, not finite.
    return f.ln ? std::log(value) : value;
}

double SpelledValue(double value)
{
    // printf may write a NaN with its sign bit set as "-nan"; the fresh one has no sign.
    // Infinities pass unchanged.
    return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value;
}

bool WriteStatisticFits(const std::vector<CStatisticRow>& rows, const StatisticLineSink& write)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const int n = static_cast<int>(rows.size());
    std::vector<float> x, y;
    x.reserve(rows.size());
    y.reserve(rows.size());
    bool written = true;
    for (unsigned k = 0; k < kStatisticFits; ++k) {
        // The ages and values in row order.
        x.clear();
        y.clear();
        std::string name;
        float ageSum = 0.0f;
        for (const CStatisticRow& row : rows) {
            x.push_back(static_cast<float>(row.Age));
            y.push_back(static_cast<float>(GetParam(k, row, name)));
            ageSum += static_cast<float>(row.Age);
        }
        // The line; LinReg gives a flat one through the mean for a single age.
        float a = 0.0f, b = 0.0f, r = 0.0f, seA = 0.0f, seB = 0.0f;
        LinReg(x.data(), y.data(), &a, &b, &r, &seA, &seB, n);
        // Mean age, the spread of the ages and the residual variance.
        const float m = n > 0 ? ageSum / static_cast<float>(n) : 0.0f;
        double sxx = 0.0, ssRes = 0.0;
        for (const CStatisticRow& row : rows) {
            const double d = static_cast<double>(row.Age) - static_cast<double>(m);
            sxx += d * d;
            const float fitted = a * static_cast<float>(row.Age) + b;
            const double e = GetParam(k, row, name) - static_cast<double>(fitted);
            ssRes += e * e;
        }
        // With fewer than three rows or a single age the band is not defined.
        const bool banded = n > 2 && sxx > 0.0;
        const double s2 = banded ? ssRes / (n - 2) : nan;
        // The fitted value and its band at each age from 10 to 70.
        for (int age = kFitFirstAge; age <= kFitLastAge; ++age) {
            const float fitted = n > 0 ? a * static_cast<float>(age) + b : std::numeric_limits<float>::quiet_NaN();
            double low = nan, high = nan;
            if (banded) {
                const double d = static_cast<double>(age) - static_cast<double>(m);
                // The leading 1 stands for the scatter of a single client, the rest for the doubt
                // about the line, which grows away from the mean age. With n 10, m 40, sxx 1000
                // and s2 4, h is about 4.11 at age 40 and 5.54 at age 70.
                const float h = static_cast<float>(1.96f * std::sqrt(s2 * (1.0 + 1.0 / n + d * d / sxx)));
                low = static_cast<double>(fitted - h);
                high = static_cast<double>(fitted + h);
            }
            const std::string line = name
                + ReportPrintf("|%d|%f|%f|%f|", age, SpelledValue(low), SpelledValue(fitted), SpelledValue(high));
            if (write && !write(line))
                written = false;
        }
    }
    return written;
}
