// Stand-ins of the normative-data library for the tests, one per build definition:
// STANDIN_TYPED (the three typed exports), STANDIN_UNTYPED (the three untyped ones and one
// typed), STANDIN_PARTIAL (one of each), STANDIN_MEAN4_ZERO (typed, mean[4] = 0).
// Each record carries its kind in element 0 (1 low, 2 high, 3 mean), the arguments in
// elements 9 and 11, and 2.7 in element 3.
#include "interfaces/NormExports.h"

namespace {

NormValues Make(int kind, int mode, int age, int isMale, int seconds)
{
    NormValues r = {};
    r.v[0] = static_cast<float>(kind);
    r.v[1] = static_cast<float>(mode);
    r.v[3] = 2.7f;
    r.v[4] = 5.0f;
    r.v[6] = 4.0f;
    r.v[8] = 3.0f;
    r.v[9] = static_cast<float>(age * 10 + (isMale & 0xFF));
    r.v[11] = static_cast<float>(seconds);
#ifdef STANDIN_MEAN4_ZERO
    if (kind == 3)
        r.v[4] = 0.0f;
#endif
    return r;
}

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(STANDIN_TYPED) || defined(STANDIN_MEAN4_ZERO) || defined(STANDIN_UNTYPED) || defined(STANDIN_PARTIAL)
EXPORT NormValues GetNormLowByType(int mode, int age, int isMale, int seconds) { return Make(1, mode, age, isMale, seconds); }
#endif
#if defined(STANDIN_TYPED) || defined(STANDIN_MEAN4_ZERO)
EXPORT NormValues GetNormHighByType(int mode, int age, int isMale, int seconds) { return Make(2, mode, age, isMale, seconds); }
EXPORT NormValues GetNormMeanByType(int mode, int age, int isMale, int seconds) { return Make(3, mode, age, isMale, seconds); }
#endif
#if defined(STANDIN_UNTYPED) || defined(STANDIN_PARTIAL)
EXPORT NormValues GetNormLow(int age, int isMale, int seconds) { return Make(1, -1, age, isMale, seconds); }
#endif
#if defined(STANDIN_UNTYPED)
EXPORT NormValues GetNormHigh(int age, int isMale, int seconds, int zero) { return Make(2, -1 - zero, age, isMale, seconds); }
EXPORT NormValues GetNormMean(int age, int isMale, int seconds) { return Make(3, -1, age, isMale, seconds); }
#endif
