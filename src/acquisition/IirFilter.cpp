/*
 * Turns a settings block and a sample rate into a cascade of sections and runs samples through it.
 * Set and SetDefaults both end in Reset, which zeroes the section states and calls Design; that
 * clamps the settings, fills Target and has DesignSections carry it through the analog and digital
 * planes into Sos. nSections stays 0 until the last step of Design, so a design that stops early
 * leaves a filter that returns its input.
 */
#include "acquisition/IirFilter.h"

#include <cmath>
#include <numbers>

namespace {
// Settings indices to the codes of the design. An index outside a table selects nothing.
constexpr int PrototypeCodes[] = {PrototypeNone, PrototypeNone, PrototypeButterworth,
                                  PrototypeButterworth, PrototypeElliptic, PrototypeButterworth};
constexpr int TransformCodes[] = {TransformNone, TransformLowPass, TransformBandPass, TransformHighPass,
                                  TransformBandStop};
constexpr int NoPrototypeIndex = 1;

template <size_t N> int Lookup(const int (&table)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : 0;
}
} // namespace

CIirFilter::CIirFilter()
{
    SetDefaults();
}

// Leaves nRate as it is. The default approximation index is NoPrototypeIndex, so the default
// corners are kept even where they exceed half the rate.
void CIirFilter::SetDefaults()
{
    nSections = 0;
    Settings = IirSettings{};
    Reset();
}

void CIirFilter::Set(const IirSettings& settings, int rate)
{
    Settings = settings;
    nRate = rate;
    Reset();
}

void CIirFilter::Reset()
{
    for (Section& s : Sections) {
        s.w1 = 0;
        s.w2 = 0;
    }
    nSections = 0;
    Design();
}

// The order matters, because f1 is limited by the f2 just clamped. At rate 32 the limit is 16 Hz,
// so f2 = 1000 becomes 16 and f1 may be at most 15.984; an odd rate is halved as an integer, 125
// giving 62.
void CIirFilter::ClampSettings()
{
    const float nyquist = static_cast<float>(nRate / 2);
    if (nyquist < Settings.f2)
        Settings.f2 = nyquist;
    if (0.999f * Settings.f2 < Settings.f1)
        Settings.f1 = 0.999f * Settings.f2;
    // The transition width is kept at no less than 1 % of the corner it starts from, so the edge
    // in Design never falls on that corner.
    const float w = 0.01f * (Settings.nResponse == ResponseHighPass ? Settings.f1 : Settings.f2);
    if (w > Settings.f3)
        Settings.f3 = w;
}

void CIirFilter::Design()
{
    if (Settings.nApproximation != NoPrototypeIndex)
        ClampSettings();

    constexpr double TwoPi = 2.0 * std::numbers::pi;
    const double f1 = Settings.f1;
    const double f2 = Settings.f2;
    const double f3 = Settings.f3;
    Target = FilterSpec{};
    Target.nOrder = Settings.nOrder;
    Target.nDomain = DomainDigital;
    Target.nResponse = Settings.nResponse;
    Target.nPrototype = Lookup(PrototypeCodes, Settings.nApproximation);
    Target.nTransform = Lookup(TransformCodes, Settings.nResponse);
    Target.nMapping = MappingBilinear;
    Target.fSampleRate = nRate;
    Target.fOmega1 = TwoPi * f1;
    Target.fOmega2 = TwoPi * f2;
    // The third edge lies one transition width into the stop band: above f2, below f1, or for a
    // band-stop just above f1.
    if (Settings.nResponse == ResponseLowPass || Settings.nResponse == ResponseBandPass)
        Target.fOmega3 = TwoPi * (f2 + f3);
    else if (Settings.nResponse == ResponseHighPass)
        Target.fOmega3 = TwoPi * (f1 - f3);
    else
        Target.fOmega3 = TwoPi * (f1 + f3);
    Target.fGainDb = 0.0;
    Target.fRippleDb = 1.0;
    Target.fStopDb = 60.0;

    const int count = DesignSections();
    if (count <= 0 || count > MaxSections)
        return;
    // Only sections whose numerator has the order of their denominator fit the cascade.
    for (int i = 0; i < count; ++i) {
        const SosSection& s = Sos.Sections[i];
        if (s.nZeroOrder != s.nPoleOrder)
            return;
    }
    for (int i = 0; i < count; ++i) {
        const SosSection& s = Sos.Sections[i];
        Section& c = Sections[i];
        // Coefficients run from the lowest power of z upwards, so z^-1 has index 0 in a
        // first-order section and index 1 in a second-order one. Zeroing the unused pair lets
        // Filter treat both alike.
        if (s.nPoleOrder == 1) {
            c.negA1 = -s.PoleCoeffs[0];
            c.negA0 = 0;
            c.b1 = s.ZeroCoeffs[0];
            c.b0 = 0;
        } else {
            c.negA1 = -s.PoleCoeffs[1];
            c.negA0 = -s.PoleCoeffs[0];
            c.b1 = s.ZeroCoeffs[1];
            c.b0 = s.ZeroCoeffs[0];
        }
        c.g = s.fGain;
    }
    nSections = count;
}

int CIirFilter::DesignSections()
{
    Prototype.Clear();
    if (ComputeSPlane(Target, Prototype) <= 0)
        return 0;
    if (!TransformSPlane(Target, Prototype, Transformed))
        return 0;
    if (!ComputeZPlane(Target, Transformed, Digital))
        return 0;
    return MakeSections(Digital, Sos);
}

// Each section's output is the next one's input. With g = 1, negA1 = 0.5 and the other
// coefficients 0, the input 1, 0, 0 gives 1, 0.5, 0.25. w2 must take the old w1 before w1 is
// overwritten.
double CIirFilter::Filter(float sample)
{
    double u = sample;
    for (int i = 0; i < nSections; ++i) {
        Section& s = Sections[i];
        const double w = u + s.negA1 * s.w1 + s.negA0 * s.w2;
        u = s.g * (w + s.b1 * s.w1 + s.b0 * s.w2);
        s.w2 = s.w1;
        s.w1 = w;
    }
    return u;
}
