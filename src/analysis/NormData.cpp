/*
 * Fetches three records of normative values from a library that is open only while Load runs. Load
 * clears the valid mark, looks up the exports, copies the returned values into the object and then
 * judges and converts them. The records can hold unusable values after a failed check, so callers
 * must ask IsValid before reading them.
 */
#include "analysis/NormData.h"

#include "interfaces/NormExports.h"
#include "platform/DynamicLibrary.h"

#include <algorithm>
#include <cmath>

namespace {

// Copies every element without a bounds check, so values.v must not be longer than the record's 12
// elements.
NormRecord ToRecord(const NormValues& values)
{
    NormRecord r;
    std::copy(std::begin(values.v), std::end(values.v), r.begin());
    return r;
}

bool NonZero(float v) { return !std::isnan(v) && v != 0.0f; }

} // namespace

CNormData::CNormData(const std::string& libraryName, const std::string& folder)
    : strLibrary(libraryName), strFolder(folder)
{
}

CNormData::~CNormData() = default;

void CNormData::Load(int mode, int seconds, int age, BOOL isMale)
{
    // Cleared first, so that each early return leaves the object invalid, even when records from
    // an earlier load remain.
    bValid = 0;
    if (seconds == 0 || age == 0)
        return;
    DynamicLibrary lib;
    if (!lib.Load(strLibrary, strFolder))
        return;
    const auto lowByType = lib.Function<NormByTypeFn>("GetNormLowByType");
    const auto highByType = lib.Function<NormByTypeFn>("GetNormHighByType");
    const auto meanByType = lib.Function<NormByTypeFn>("GetNormMeanByType");
    const auto low = lib.Function<NormFn>("GetNormLow");
    const auto high = lib.Function<NormHighFn>("GetNormHigh");
    const auto mean = lib.Function<NormFn>("GetNormMean");

    // Only the low byte of the flag is handed on; TRUE arrives as 1.
    const int male = isMale & 0xFF;
    const bool typed = lowByType && highByType && meanByType;
    if (typed) {
        Low = ToRecord(lowByType(mode, age, male, seconds));
        High = ToRecord(highByType(mode, age, male, seconds));
        Mean = ToRecord(meanByType(mode, age, male, seconds));
    } else if (low && high && mean) {
        Low = ToRecord(low(age, male, seconds));
        High = ToRecord(high(age, male, seconds, 0));
        Mean = ToRecord(mean(age, male, seconds));
    } else {
        return;
    }
    // Checked before the conversion below, so a rejected record keeps its RMS-SD as the library
    // gave it.
    if (!NonZero(Low[NORM_LN_HF]) || !NonZero(High[NORM_LN_LF]) || !NonZero(Mean[NORM_LN_TP]))
        return;
    // As an example of the conversion that follows, a logarithm of 3.4 becomes about 30 ms.
    bValid = 1;
    // The library gives RMS-SD as its natural logarithm, except the typed exports outside
    // mode 0, which give it in ms.
    if (!typed || mode == 0)
        for (NormRecord* r : {&Low, &High, &Mean})
            (*r)[NORM_RMSSD] = std::exp((*r)[NORM_RMSSD]);
}
