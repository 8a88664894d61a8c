// The normative-data library "norm.dll": short-term (5-minute, resting) heart rate
// variability of healthy adults by age band, and heart rate by sex.
//
// Sources:
// - Sinnreich R, Kark JD, Friedlander Y, Sapoznikov D, Luria MH. Five minute recordings of
//   heart rate variability for population studies: repeatability and age-sex
//   characteristics. Heart 1998;80(2):156-162. Medians (mean row) and 25th/75th
//   percentiles (low/high rows) of ln SD, ln RMSSD, ln VLF, ln LF, ln HF, ln total power and
//   ln(100 LF/HF), by age group, men and women pooled.
// - Dantas EM, Kemp AH, Andreao RV, et al. Reference values for short-term resting-state
//   heart rate variability in healthy adults: results from the Brazilian Longitudinal
//   Study of Adult Health (ELSA-Brasil). Psychophysiology 2018;55(6):e13052. Heart rate,
//   men 64 +/- 8 bpm, women 68 +/- 8 bpm (low = mean - SD, high = mean + SD).
//
// SDNN is e^(ln SD) and LF/HF is e^(ratio column) / 100. The powers are returned as the
// published ln values plus ln(3/8): the program's periodogram of the Hann-windowed series
// carries 3/8 of the variance-based power. RMS-SD is returned as its natural logarithm
// (the callers exponentiate it in mode 0); the typed exports give it in ms in any other
// mode. Every age below the first band uses the first band, every age above the last the
// last; every trial length receives the 5-minute values.
#include "interfaces/NormExports.h"

#include <cmath>

namespace {

enum Statistic { Low = 0, High = 1, Mean = 2 };

struct BandRow {
    float hrMen, hrWomen, sdnn, lnRmssd, lnTp, lnVlf, lnLf, lnHf, lfHf;
};

// Age bands 35-44, 45-54, 55-65; rows low, high, mean.
constexpr BandRow kNorms[3][3] = {
    {
        {56, 60, 37.3f, 3.14f, 5.49f, 4.54f, 4.09f, 3.64f, 0.94f},
        {72, 76, 68.0f, 3.80f, 6.69f, 5.65f, 5.55f, 4.95f, 2.84f},
        {64, 68, 46.5f, 3.49f, 5.81f, 5.05f, 4.90f, 4.31f, 1.58f},
    },
    {
        {56, 60, 27.7f, 2.80f, 4.85f, 4.12f, 3.56f, 2.98f, 0.95f},
        {72, 76, 47.9f, 3.45f, 6.05f, 5.20f, 5.03f, 4.33f, 2.99f},
        {64, 68, 38.5f, 3.20f, 5.49f, 4.65f, 4.23f, 3.72f, 1.67f},
    },
    {
        {56, 60, 25.3f, 2.69f, 4.68f, 4.11f, 3.31f, 2.64f, 1.45f},
        {72, 76, 58.0f, 3.46f, 6.32f, 5.39f, 5.20f, 4.25f, 3.47f},
        {64, 68, 35.9f, 3.08f, 5.40f, 4.66f, 4.15f, 3.49f, 2.06f},
    },
};

int AgeBand(int age)
{
    if (age <= 44)
        return 0;
    if (age <= 54)
        return 1;
    return 2;
}

NormValues Record(Statistic s, int age, int isMale, bool rmssdInMs)
{
    const BandRow& r = kNorms[AgeBand(age)][s];
    NormValues out = {};
    out.v[0] = (isMale & 0xFF) ? r.hrMen : r.hrWomen;
    out.v[1] = r.sdnn;
    out.v[3] = rmssdInMs ? std::exp(r.lnRmssd) : r.lnRmssd;
    out.v[4] = r.lnTp;
    out.v[5] = r.lnVlf;
    out.v[6] = r.lnLf;
    out.v[8] = r.lnHf;
    out.v[10] = r.lfHf;
    return out;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) NormValues GetNormLowByType(int mode, int age, int isMale, int)
{
    return Record(Low, age, isMale, mode != 0);
}

__attribute__((visibility("default"))) NormValues GetNormHighByType(int mode, int age, int isMale, int)
{
    return Record(High, age, isMale, mode != 0);
}

__attribute__((visibility("default"))) NormValues GetNormMeanByType(int mode, int age, int isMale, int)
{
    return Record(Mean, age, isMale, mode != 0);
}

__attribute__((visibility("default"))) NormValues GetNormLow(int age, int isMale, int)
{
    return Record(Low, age, isMale, false);
}

__attribute__((visibility("default"))) NormValues GetNormHigh(int age, int isMale, int, int)
{
    return Record(High, age, isMale, false);
}

__attribute__((visibility("default"))) NormValues GetNormMean(int age, int isMale, int)
{
    return Record(Mean, age, isMale, false);
}

} // extern "C"
