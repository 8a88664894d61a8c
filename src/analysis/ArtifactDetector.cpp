/*
 * Finds implausible beat intervals in two independent ways. Detect judges a whole series: it takes
 * the mean and standard deviation, optionally after removing a linear trend, and flags values too
 * far out unless they are close to a good predecessor. CheckInterval judges one value by its two
 * neighbours and a fixed range, and overwrites it. Neither reads the settings that Load and
 * SetDefaults fill.
 */
#include "analysis/ArtifactDetector.h"

#include "analysis/Kernels.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"

#include <cmath>

namespace {

struct Critical {
    int count;
    double z;
};

// Two-sided 5 % quantiles of Student's t for count - 1 degrees of freedom times
// sqrt(1 + 1/count), by increasing count; the normal quantile for 1000.
constexpr Critical kCritical[] = {
    {5, 3.04},    {6, 2.78},    {7, 2.62},    {8, 2.51},    {9, 2.43},    {10, 2.37},   {11, 2.33},
    {12, 2.29},   {13, 2.26},   {14, 2.24},   {15, 2.22},   {16, 2.20},   {17, 2.18},   {18, 2.17},
    {20, 2.145},  {25, 2.105},  {30, 2.079},  {35, 2.061},  {40, 2.048},  {45, 2.038},  {50, 2.030},
    {60, 2.018},  {70, 2.009},  {80, 2.003},  {90, 1.998},  {100, 1.994}, {1000, 1.96},
};
// Beyond the table: the two-sided 1 % normal quantile.
constexpr double kCriticalBeyond = 2.576;

} // namespace

CArtifactDetector::CArtifactDetector() { SetDefaults(); }

CArtifactDetector::~CArtifactDetector() = default;

void CArtifactDetector::SetDefaults()
{
    // Assigning a fresh ArtifactSettings would set the switch to 0, so it is carried across.
    const int keep = Settings.bEnableRejection;
    Settings = ArtifactSettings{};
    Settings.bEnableRejection = keep;
}

void CArtifactDetector::Load()
{
    Bytes data;
    const std::string path = strFileName.find('/') == std::string::npos ? Files::Find(strFileName) : strFileName;
    if (strFileName.empty() || path.empty() || !Files::Read(path, data, ArtifactSettings::kSize, nullptr, Files::Links::Refuse)
        || data.size() < ArtifactSettings::kSize) {
        // After a failed read the rejection switch stays as it was; a successful read takes it
        // from the file's first word.
        SetDefaults();
        return;
    }
    BlockReader r(data);
    ArtifactSettings& s = Settings;
    s.bEnableRejection = r.I32(0);
    s.nWord1 = r.I32(4);
    s.nWord2 = r.I32(8);
    s.nWord3 = r.I32(12);
    s.nWord4 = r.I32(16);
    s.ABMAX = r.F32(20);
    s.ABMIN = r.F32(24);
    s.Alen = r.I32(28);
    s.LASTEVENTS = r.I32(32);
    s.LASTTIME = r.I32(36);
    s.NUMEVENTS = r.I32(40);
    s.PERMAX = r.I32(44);
    s.PERMIN = r.I32(48);
}

void CArtifactDetector::Reset()
{
    nCounter = 0;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<DWORD>().swap(historyWords);
    std::vector<float>().swap(historyValues);
}

double CArtifactDetector::CriticalValue(int n)
{
    const int c = n - 1;
    // Takes the first row that reaches c, so the rows must stay in ascending order: n = 22 gives c
    // = 21, which falls to the row for 25 and yields 2.105. Up to n = 6 the first row applies,
    // above n = 1001 none does.
    for (const Critical& row : kCritical)
        if (c <= row.count)
            return row.z;
    return kCriticalBeyond;
}

BOOL CArtifactDetector::IsOutlier(float x, float mean, float sd, int n) const
{
    // When sd is 0 and x equals the mean, this is NaN, the comparison below is false and x is no
    // outlier.
    const double z = std::fabs(static_cast<double>(x) - mean) / sd;
    return z > CriticalValue(n) ? TRUE : FALSE;
}

BOOL CArtifactDetector::Detect(const std::vector<float>& values, std::vector<BYTE>& flags, BOOL detrend)
{
    flags.clear();
    const int n = static_cast<int>(values.size());
    if (n == 0)
        return FALSE;
    flags.reserve(values.size());

    std::vector<float> w(values);
    if (detrend) {
        std::vector<float> index(values.size());
        for (int i = 0; i < n; ++i)
            index[static_cast<size_t>(i)] = static_cast<float>(i);
        float slope = 0, intercept = 0, r = 0, seSlope = 0, seIntercept = 0;
        LinReg(index.data(), values.data(), &slope, &intercept, &r, &seSlope, &seIntercept, n);
        for (int i = 0; i < n; ++i)
            w[static_cast<size_t>(i)] = values[static_cast<size_t>(i)] - (slope * static_cast<float>(i) + intercept);
    }
    float mean = 0, sd = 0;
    MeanSD(w.data(), &mean, &sd, n);

    BOOL found = FALSE;
    for (int i = 0; i < n; ++i) {
        const size_t u = static_cast<size_t>(i);
        BYTE flag = 1;
        if (IsOutlier(w[u], mean, sd, n)) {
            // An outlier right after a flagged value is flagged without the comparison below,
            // because that neighbour is no reference.
            if (i == 0 || flags[u - 1] == 0) {
                flag = 0;
            } else {
                const float prev = values[u - 1];
                // The change is measured on the original values, not the residuals: from 800 to
                // 950 is 18.75 % and stays good, from 800 to 1000 is 25 % and is flagged. A
                // previous value of 0 gives infinity or NaN, which also flags.
                const float change = std::fabs(prev - values[u]) * 100.0f / prev;
                flag = change < 20.0f ? 1 : 0;
            }
        }
        flags.push_back(flag);
        if (flag == 0)
            found = TRUE;
    }
    return found;
}

BOOL CArtifactDetector::CheckInterval(float* p, float* x, float* q, BOOL inBeatsPerMinute) const
{
    const float third = 1.0f / 3.0f;
    const float fourThirds = 4.0f / 3.0f;
    const float prev = *p, value = *x, next = *q;
    auto twoThirdsOf = [third](float y) { return y - y * third; };

    const bool below = value < twoThirdsOf(prev) && value < twoThirdsOf(next);
    const bool above = value > prev * fourThirds && value > next * fourThirds;
    // The neighbours must agree with each other, or a lasting change of rate would pass for a
    // single bad beat. With 800, 1200, 820 the middle value exceeds 1066.7 and 1093.3, 820 lies
    // within 533.3 to 1066.7, and x becomes 810.
    const bool nextNearPrev = next >= twoThirdsOf(prev) && next <= prev * fourThirds;
    if ((below || above) && nextNearPrev) {
        *x = (prev + next) / 2.0f;
        return TRUE;
    }
    // Both ranges are the same limits, since 60000 / 30 = 2000 and 60000 / 200 = 300; the limits
    // themselves pass. The mean put in place of x is not tested again.
    const bool implausible = inBeatsPerMinute ? (value < 30.0f || value > 200.0f) : (value < 300.0f || value > 2000.0f);
    if (implausible) {
        *x = (prev + next) / 2.0f;
        return TRUE;
    }
    return FALSE;
}
