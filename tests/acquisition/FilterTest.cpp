/*
 * Checks a band-pass design step by step, then the running filter that uses such designs. The
 * design tests pass a target through ComputeSPlane, TransformSPlane, ComputeZPlane and
 * MakeSections, in that order, since each step reads the set the one before it filled. The filter
 * tests hand settings to CIirFilter::Set and compare its coefficients and its output with the
 * Butterworth formula computed here on its own. The filter remembers past samples, so a
 * measurement that follows other input needs a Reset first.
 */
#include "acquisition/FilterDesign.h"
#include "acquisition/IirFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double Pi = std::numbers::pi;
// The fields are approximation, response, order, lower and upper corner in Hz, and f3.
// Approximation 5 with response 2 is the one pairing these tests expect to yield sections.
constexpr IirSettings DetectorBandPass{5, 2, 2, 5.0f, 40.0f, 0.1f};

IirSettings BandPass(int order, float f1 = 5.0f, float f2 = 40.0f)
{
    return {5, 2, order, f1, f2, 0.1f};
}

// |H| of the cascade at f Hz, from its coefficients.
double Magnitude(const CIirFilter& filter, double f)
{
    // A frequency is a point on the unit circle: 0 Hz is z = 1 and half the sample rate is z = -1,
    // which is where the band-pass has its zeros.
    const FilterComplex z = std::polar(1.0, 2.0 * Pi * f / filter.GetSampleRate());
    FilterComplex h = 1.0;
    for (int i = 0; i < filter.GetSectionCount(); ++i) {
        const CIirFilter::Section& s = filter.GetSection(i);
        // The feedback coefficients are stored already negated, hence the minus signs in the
        // denominator. The z squared terms have an implied coefficient of 1, and g scales the
        // section.
        h *= s.g * (z * z + s.b1 * z + s.b0) / (z * z - s.negA1 * z - s.negA0);
    }
    return std::abs(h);
}

// Steady-state gain for a sine of f Hz, measured by running the filter: the output's RMS
// over ten seconds after two seconds of settling.
double MeasuredGain(CIirFilter& filter, double f)
{
    // Starts from whatever memory the filter holds, so callers Reset it first. At 250 Hz it runs
    // 3000 samples and drops the first 500.
    const int rate = filter.GetSampleRate();
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 12 * rate; ++i) {
        const double y = filter.Filter(static_cast<float>(std::sin(2.0 * Pi * f * i / rate)));
        if (i >= 2 * rate) {
            sum += y * y;
            ++count;
        }
    }
    // A sine of amplitude 1 has a mean square of 1/2, so doubling the output's mean square before
    // the root gives the amplitude ratio.
    return std::sqrt(2.0 * sum / count);
}

// The analog Butterworth band-pass of order n at w rad/s.
double AnalogBandPass(int n, double w1, double w2, double w)
{
    // Maps the band onto the low-pass prototype: x is 0 at sqrt(w1 * w2), -1 at w1 and +1 at w2,
    // so the gain is 1 at the centre and sqrt(1/2) at both edges for every order.
    const double x = (w * w - w1 * w2) / ((w2 - w1) * w);
    return 1.0 / std::sqrt(1.0 + std::pow(x, 2 * n));
}

// Keeps the result of each step, so that a test can check or spoil one of them and run the later
// steps again.
struct Designed {
    FilterSpec target;
    PoleZeroSet prototype, transformed, digital;
    SosSet sos;
    int sections = 0;
};

Designed DesignBandPass(int order, double rate, double f1 = 5.0, double f2 = 40.0)
{
    Designed d;
    d.target.nOrder = order;
    d.target.nDomain = DomainDigital;
    d.target.nResponse = ResponseBandPass;
    d.target.nPrototype = PrototypeButterworth;
    d.target.nTransform = TransformBandPass;
    d.target.nMapping = MappingBilinear;
    d.target.fSampleRate = rate;
    // The design takes its corners in rad/s, while the filter's settings take them in Hz.
    d.target.fOmega1 = 2 * Pi * f1;
    d.target.fOmega2 = 2 * Pi * f2;
    // The chain stops at the first step that fails, which leaves sections at 0.
    if (ComputeSPlane(d.target, d.prototype) > 0 && TransformSPlane(d.target, d.prototype, d.transformed)
        && ComputeZPlane(d.target, d.transformed, d.digital))
        d.sections = MakeSections(d.digital, d.sos);
    return d;
}

// Counts entries, not roots: a double zero stored as one RootPair entry counts once, and an entry
// of another kind at the same place does not count.
int CountRoots(const RootEntry* roots, int count, int kind, FilterComplex value)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (roots[i].nKind == kind && std::abs(roots[i].value - value) < 1e-9)
            ++n;
    return n;
}
} // namespace

TEST(FilterDesign, ButterworthPrototypePoles)
{
    struct Case {
        int order;
        std::vector<RootEntry> poles;
    };
    // Butterworth poles lie on the unit circle's left half, evenly spaced. A pair is stored once,
    // by its upper member, and the entries run from the real axis outwards: order 4 gives 157.5
    // degrees, then 112.5.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {1, {{RootSingle, {-1, 0}}}},
        {2, {{RootPair, {-h, h}}}},
        {3, {{RootSingle, {-1, 0}}, {RootPair, {-0.5, std::sqrt(0.75)}}}},
        {4, {{RootPair, std::polar(1.0, 7 * Pi / 8)}, {RootPair, std::polar(1.0, 5 * Pi / 8)}}},
    };
    for (const Case& c : cases) {
        FilterSpec target;
        target.nOrder = c.order;
        target.nPrototype = PrototypeButterworth;
        PoleZeroSet set;
        // The return value counts poles and nPoles counts entries: order 3 returns 3 but holds two
        // entries, a single and a pair.
        EXPECT_EQ(ComputeSPlane(target, set), c.order);
        EXPECT_EQ(set.header.nDomain, DomainPrototype);
        EXPECT_EQ(set.nZeros, 0);
        EXPECT_DOUBLE_EQ(set.fReference, 1.0);
        // Must stop the test on a mismatch, because the loop below indexes the expected poles by
        // the set's count.
        ASSERT_EQ(set.nPoles, static_cast<int>(c.poles.size())) << "order " << c.order;
        for (int i = 0; i < set.nPoles; ++i) {
            EXPECT_EQ(set.Poles[i].nKind, c.poles[i].nKind) << "order " << c.order;
            EXPECT_NEAR(std::abs(set.Poles[i].value - c.poles[i].value), 0.0, 1e-12) << "order " << c.order;
        }
    }
}

TEST(FilterDesign, PrototypeCodesThatGiveNoPoles)
{
    struct Case {
        const char* what;
        int prototype;
        int order;
        int errors;
    };
    const Case cases[] = {
        {"no prototype clears the set", PrototypeNone, 2, 0},
        {"elliptic is not built", PrototypeElliptic, 2, FilterErrorFailed},
        {"unknown code", 9, 2, FilterErrorFailed},
        {"order 0", PrototypeButterworth, 0, FilterErrorFailed},
        {"order beyond the root entries", PrototypeButterworth, 61, FilterErrorFailed},
    };
    for (const Case& c : cases) {
        FilterSpec target;
        target.nPrototype = c.prototype;
        target.nOrder = c.order;
        PoleZeroSet set;
        // A leftover pole shows that the set is emptied in the failing cases too, not merely left
        // alone.
        set.AddPole(RootSingle, {-3, 0});
        EXPECT_EQ(ComputeSPlane(target, set), 0) << c.what;
        EXPECT_EQ(set.nPoles, 0) << c.what;
        EXPECT_EQ(set.nErrors, c.errors) << c.what;
    }
}

TEST(FilterDesign, OrderTwoBandPassHasTwoSectionsWithDoubleZerosAtOneAndMinusOne)
{
    const Designed d = DesignBandPass(2, 250);
    // The transform doubles the order: the prototype's one pair becomes two pairs, which are two
    // entries but four poles.
    EXPECT_EQ(d.transformed.nPoles, 2);
    EXPECT_EQ(d.transformed.nPoleOrder, 4);
    // The double zero at s = 0 lands on z = 1. The zeros the analog filter has at infinity land on
    // z = -1, so the digital set has one more zero entry.
    EXPECT_EQ(CountRoots(d.transformed.Zeros, d.transformed.nZeros, RootDouble, 0.0), 1);
    EXPECT_EQ(d.digital.header.nDomain, DomainDigital);
    EXPECT_EQ(CountRoots(d.digital.Zeros, d.digital.nZeros, RootPair, 1.0), 1);
    EXPECT_EQ(CountRoots(d.digital.Zeros, d.digital.nZeros, RootPair, -1.0), 1);
    ASSERT_EQ(d.sections, 2);
    double b1 = 0;
    for (int i = 0; i < 2; ++i) {
        const SosSection& s = d.sos.Sections[i];
        EXPECT_EQ(s.nPoleOrder, 2);
        EXPECT_EQ(s.nZeroOrder, 2);
        // Coefficients run from the constant up to z squared, so (z - 1)^2 is 1, -2, 1 and (z +
        // 1)^2 is 1, 2, 1. The absolute value leaves open which section gets which.
        EXPECT_NEAR(std::fabs(s.ZeroCoeffs[1]), 2.0, 1e-12);
        EXPECT_NEAR(s.ZeroCoeffs[0], 1.0, 1e-12);
        EXPECT_DOUBLE_EQ(s.ZeroCoeffs[2], 1.0);
        EXPECT_DOUBLE_EQ(s.PoleCoeffs[2], 1.0);
        b1 += s.ZeroCoeffs[1];
    }
    EXPECT_NEAR(b1, 0.0, 1e-12); // one (z - 1)^2 and one (z + 1)^2
}

TEST(FilterDesign, OrderFourBandPass)
{
    const Designed d = DesignBandPass(4, 250);
    EXPECT_EQ(d.digital.nPoles, 4);
    for (int i = 0; i < d.digital.nPoles; ++i) {
        EXPECT_EQ(d.digital.Poles[i].nKind, RootPair);
        EXPECT_LT(std::abs(d.digital.Poles[i].value), 1.0); // stable
    }
    EXPECT_EQ(CountRoots(d.digital.Zeros, d.digital.nZeros, RootPair, 1.0), 2);
    EXPECT_EQ(CountRoots(d.digital.Zeros, d.digital.nZeros, RootPair, -1.0), 2);
    EXPECT_EQ(d.digital.nZeros, 4);
    ASSERT_EQ(d.sections, 4);
    int atOne = 0;
    int atMinusOne = 0;
    for (int i = 0; i < 4; ++i) {
        const double* b = d.sos.Sections[i].ZeroCoeffs;
        EXPECT_NEAR(b[0], 1.0, 1e-12);
        // Each comparison adds 0 or 1: b[1] is -2 for a double zero at z = 1 and +2 for one at z =
        // -1.
        atOne += std::fabs(b[1] + 2.0) < 1e-12;
        atMinusOne += std::fabs(b[1] - 2.0) < 1e-12;
    }
    EXPECT_EQ(atOne, 2);
    EXPECT_EQ(atMinusOne, 2);
}

TEST(FilterDesign, EverySectionHasUnitGainAtTheCentreWhateverTheRate)
{
    for (double rate : {100.0, 250.0, 256.0, 360.0, 500.0, 1000.0}) {
        for (int order : {2, 3, 4}) {
            const Designed d = DesignBandPass(order, rate);
            ASSERT_GT(d.sections, 0) << rate;
            // The centre is the geometric mean of the corners, as an angle per sample: for 5 and
            // 40 Hz at 250 Hz it is 88.9 / 250 = 0.355 rad.
            const FilterComplex zr = std::polar(1.0, std::sqrt(d.target.fOmega1 * d.target.fOmega2) / rate);
            for (int i = 0; i < d.sections; ++i) {
                const SosSection& s = d.sos.Sections[i];
                auto poly = [zr](const double* c) { return c[0] + c[1] * zr + c[2] * zr * zr; };
                // Each section is scaled on its own, so checking only the whole cascade would miss
                // gains that are wrong but cancel out.
                EXPECT_NEAR(s.fGain * std::abs(poly(s.ZeroCoeffs) / poly(s.PoleCoeffs)), 1.0, 1e-9)
                    << rate << " Hz order " << order << " section " << i;
            }
            EXPECT_DOUBLE_EQ(d.sos.header.fGainDb, 0.0);
        }
    }
}

TEST(FilterDesign, FailingStepsLeaveNoSections)
{
    Designed d = DesignBandPass(2, 250);

    // The response kinds of the target and of the set disagree on being zero: no work.
    FilterSpec none = d.target;
    none.nResponse = 0;
    PoleZeroSet untouched;
    // The pole put in beforehand must survive, which tells a refused call from one that clears its
    // output.
    untouched.AddPole(RootSingle, 0.5);
    EXPECT_FALSE(ComputeZPlane(none, d.transformed, untouched));
    EXPECT_EQ(untouched.nPoles, 1);

    // A pole of a kind the mapping does not expect.
    PoleZeroSet odd = d.transformed;
    odd.Poles[0].nKind = RootDouble;
    PoleZeroSet digital;
    EXPECT_FALSE(ComputeZPlane(d.target, odd, digital));
    EXPECT_EQ(digital.nPoles, 0);
    // Masked, so that further error bits may be set beside this one.
    EXPECT_EQ(digital.nErrors & FilterErrorFailed, FilterErrorFailed);
    EXPECT_EQ(MakeSections(digital, d.sos), 0);

    // A pair entry that is not truly complex.
    PoleZeroSet flat = d.prototype;
    // The imaginary part is tiny but not zero, so the step has to compare it with a tolerance.
    flat.Poles[0].value = {-1.0, 1e-7};
    PoleZeroSet transformed;
    EXPECT_FALSE(TransformSPlane(d.target, flat, transformed));
    EXPECT_EQ(transformed.nErrors, FilterErrorFailed);

    // An error of an earlier step is carried and stops the later ones.
    PoleZeroSet failed = d.prototype;
    failed.nErrors = FilterErrorFailed;
    EXPECT_FALSE(TransformSPlane(d.target, failed, transformed));
    EXPECT_FALSE(ComputeZPlane(d.target, transformed, digital));
    EXPECT_NE(digital.nErrors, 0);
}

TEST(FilterDesign, ExpandRoots)
{
    double c[3];
    const RootEntry pair[] = {{RootPair, {0.5, 0.5}}};
    EXPECT_EQ(ExpandRoots(pair, 1, c), 2);
    EXPECT_DOUBLE_EQ(c[0], 0.5);  // |r|^2
    EXPECT_DOUBLE_EQ(c[1], -1.0); // -2 Re r
    EXPECT_DOUBLE_EQ(c[2], 1.0);
    // (z - 2)(z + 3) = z^2 + z - 6, so both single kinds multiply in alike.
    const RootEntry singles[] = {{RootSingle, 2.0}, {RootSingleAlt, -3.0}};
    EXPECT_EQ(ExpandRoots(singles, 2, c), 2);
    EXPECT_DOUBLE_EQ(c[0], -6.0);
    EXPECT_DOUBLE_EQ(c[1], 1.0);
    // One root fills only two coefficients. The third must be set to 0, as c still holds the 1
    // from the call before.
    EXPECT_EQ(ExpandRoots(singles, 1, c), 1);
    EXPECT_DOUBLE_EQ(c[0], -2.0);
    EXPECT_DOUBLE_EQ(c[1], 1.0);
    EXPECT_DOUBLE_EQ(c[2], 0.0);
    // A pair and a single make degree 3, which three coefficients cannot hold.
    const RootEntry tooMany[] = {{RootPair, {0.5, 0.5}}, {RootSingle, 1.0}};
    EXPECT_EQ(ExpandRoots(tooMany, 2, c), -1);
}

TEST(FilterDesign, PolarSquareRootTakesTheAngleInMinusPiToPi)
{
    EXPECT_NEAR(std::abs(PolarSqrt({-4.0, 0.0}) - FilterComplex(0, 2)), 0, 1e-15);
    // The sign of a zero imaginary part must not matter: std::sqrt would give -2i here, on the
    // other side of the branch cut.
    EXPECT_NEAR(std::abs(PolarSqrt({-4.0, -0.0}) - FilterComplex(0, 2)), 0, 1e-15);
    // Magnitude 2 at -90 degrees becomes sqrt(2) at -45 degrees, which is 1 - i.
    EXPECT_NEAR(std::abs(PolarSqrt({0.0, -2.0}) - FilterComplex(1, -1)), 0, 1e-15);
}

TEST(IirFilter, DefaultFilterIsTheIdentity)
{
    CIirFilter filter;
    EXPECT_EQ(filter.GetSectionCount(), 0);
    EXPECT_EQ(filter.GetSampleRate(), 32);
    // The clamp is skipped without a prototype.
    EXPECT_FLOAT_EQ(filter.GetSettings().f2, 1000.0f);
    for (float x : {0.0f, 1.0f, -3.5f, 1e6f, 123.25f, -0.001f})
        EXPECT_EQ(filter.Filter(x), static_cast<double>(x));
}

TEST(IirFilter, DetectorBandPassRemovesDcAndPassesTheCentre)
{
    CIirFilter filter;
    filter.Set(DetectorBandPass, 250);
    ASSERT_EQ(filter.GetSectionCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(filter.GetSection(i).b0, 1.0, 1e-12);

    double y = 0;
    // Two seconds of a constant input, long enough for the step's transient to die away.
    for (int i = 0; i < 500; ++i)
        y = filter.Filter(100.0f);
    EXPECT_NEAR(y, 0.0, 1e-6);

    const double centre = std::sqrt(5.0 * 40.0);
    EXPECT_NEAR(Magnitude(filter, centre), 1.0, 1e-9);
    EXPECT_NEAR(Magnitude(filter, 0.0), 0.0, 1e-12);
    EXPECT_NEAR(Magnitude(filter, 125.0), 0.0, 1e-9);
    filter.Reset();
    EXPECT_NEAR(MeasuredGain(filter, centre), 1.0, 1e-3);
    filter.Reset();
    EXPECT_NEAR(MeasuredGain(filter, 15.0), 1.0, 0.01);
}

TEST(IirFilter, MatchesTheAnalogPrototypeAtThePrewarpedFrequencies)
{
    for (int rate : {250, 256, 500, 1000}) {
        for (int order : {2, 3, 4}) {
            CIirFilter filter;
            filter.Set(BandPass(order), rate);
            ASSERT_EQ(filter.GetSectionCount(), order) << rate << " Hz order " << order;
            const double w1 = 2 * Pi * 5.0;
            const double w2 = 2 * Pi * 40.0;
            // The bilinear constant is chosen so that analog and digital agree exactly at the
            // centre. At 250 Hz it is about 494.7 instead of the plain 2 * rate = 500.
            const double c = std::sqrt(w1 * w2) / std::tan(std::sqrt(w1 * w2) / (2.0 * rate));
            // Starting above 0 Hz keeps w off zero, by which AnalogBandPass divides.
            for (double f = 0.5; f < rate / 2.0; f += rate / 97.0) {
                const double analog = c * std::tan(Pi * f / rate);
                EXPECT_NEAR(Magnitude(filter, f), AnalogBandPass(order, w1, w2, analog), 1e-3)
                    << rate << " Hz order " << order << " at " << f << " Hz";
            }
            // The edges themselves are not pre-warped: they lie off their nominal -3 dB.
            EXPECT_GT(std::fabs(Magnitude(filter, 40.0) - std::sqrt(0.5)), 1e-3) << rate << " order " << order;
        }
    }
}

TEST(IirFilter, ClampedSettings)
{
    struct Case {
        int rate;
        IirSettings settings;
        float f1, f2, f3;
    };
    // The upper corner is held to half the rate in whole numbers (7 gives 3), the lower one to
    // 0.999 of the upper, and f3 is raised to at least 1 % of a corner: 0.4 for 40 Hz, while 0.1
    // stays for 3 Hz.
    const Case cases[] = {
        {250, DetectorBandPass, 5.0f, 40.0f, 0.4f},
        {60, DetectorBandPass, 5.0f, 30.0f, 0.3f},
        {7, DetectorBandPass, 0.999f * 3.0f, 3.0f, 0.1f},
        {250, {5, 3, 2, 5.0f, 40.0f, 0.01f}, 5.0f, 40.0f, 0.05f}, // high-pass: 1 % of f1
        {250, {1, 2, 2, 5.0f, 400.0f, 0.1f}, 5.0f, 400.0f, 0.1f}, // no prototype: not clamped
    };
    for (const Case& c : cases) {
        CIirFilter filter;
        filter.Set(c.settings, c.rate);
        EXPECT_FLOAT_EQ(filter.GetSettings().f1, c.f1) << c.rate;
        EXPECT_FLOAT_EQ(filter.GetSettings().f2, c.f2) << c.rate;
        EXPECT_FLOAT_EQ(filter.GetSettings().f3, c.f3) << c.rate;
    }
    CIirFilter slow;
    slow.Set(DetectorBandPass, 60);
    EXPECT_EQ(slow.GetSectionCount(), 2);
    // The centre follows the clamped corner: sqrt(5 * 30) is about 12.2 Hz, not the 14.1 Hz of the
    // settings asked for.
    EXPECT_NEAR(Magnitude(slow, std::sqrt(5.0 * 30.0)), 1.0, 1e-9);
}

TEST(IirFilter, SettingsWithoutABuiltDesignPassTheSignal)
{
    struct Case {
        const char* what;
        IirSettings settings;
        int rate;
    };
    // An order-n band-pass needs n sections, so order 11 is the first one over the limit of ten.
    const Case cases[] = {
        {"approximation 0: no prototype", {0, 2, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"elliptic", {4, 2, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"low-pass", {5, 1, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"high-pass", {5, 3, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"band-stop", {5, 4, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"no response", {5, 0, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"approximation index out of the table", {9, 2, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"response index out of the table", {5, -1, 2, 5.0f, 40.0f, 0.1f}, 250},
        {"order 0", {5, 2, 0, 5.0f, 40.0f, 0.1f}, 250},
        {"more than ten sections", {5, 2, 11, 5.0f, 40.0f, 0.1f}, 250},
        {"rate 1: no band left", DetectorBandPass, 1},
        {"rate 0", DetectorBandPass, 0},
        {"negative rate", DetectorBandPass, -250},
        {"lower corner at 0 Hz", {5, 2, 2, 0.0f, 40.0f, 0.1f}, 250},
    };
    for (const Case& c : cases) {
        CIirFilter filter;
        filter.Set(c.settings, c.rate);
        EXPECT_EQ(filter.GetSectionCount(), 0) << c.what;
        // Compared exactly, since without sections the sample must come through with no arithmetic
        // done on it.
        for (float x : {1.0f, -7.5f, 300.0f})
            EXPECT_EQ(filter.Filter(x), static_cast<double>(x)) << c.what;
    }
    // The largest order that still fits, so the limit itself is accepted.
    CIirFilter ten;
    ten.Set(BandPass(10), 1000);
    EXPECT_EQ(ten.GetSectionCount(), 10);
}

TEST(IirFilter, ResetClearsTheMemory)
{
    CIirFilter used;
    used.Set(DetectorBandPass, 250);
    for (int i = 0; i < 137; ++i)
        used.Filter(static_cast<float>(500.0 * std::sin(i * 0.3)));
    used.Reset();
    CIirFilter fresh;
    fresh.Set(DetectorBandPass, 250);
    // With empty memory a section returns just g times its input, so the first output is the input
    // times both gains.
    const double gains = fresh.GetSection(0).g * fresh.GetSection(1).g;
    EXPECT_DOUBLE_EQ(used.Filter(2.0f), 2.0 * gains); // only the new input counts
    // Gives the fresh filter the same first sample, so that both hold the same memory when the
    // comparison starts.
    fresh.Filter(2.0f);
    for (int i = 0; i < 50; ++i) {
        const float x = static_cast<float>(i % 7) - 3.0f;
        EXPECT_DOUBLE_EQ(used.Filter(x), fresh.Filter(x));
    }
}
