/*
 * Turns a band-pass specification into second-order sections in four calls, each reading the set
 * filled by the one before. ComputeSPlane places Butterworth poles, TransformSPlane moves them to
 * the pass band, ComputeZPlane maps them to the z-plane and MakeSections groups them. A step that
 * ends in Fail clears its output and sets the error flag, which the following steps test and which
 * stops them as well. Root entries and polynomial order are counted separately throughout, because
 * one entry can stand for two roots.
 */
#include "acquisition/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double Pi = std::numbers::pi;
// A part smaller than this share of the other counts as zero.
constexpr double RootTolerance = 1e-6;

BOOL AddRoot(RootEntry* list, int& count, int& order, int kind, FilterComplex value)
{
    if (count >= MaxRootEntries)
        return FALSE;
    // count is the number of entries, order the polynomial degree: one RootPair raises count by 1
    // and order by 2.
    list[count] = {kind, value};
    order += RootOrder(list[count]);
    ++count;
    return TRUE;
}

bool Finite(FilterComplex z)
{
    return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// A step failed: the set is cleared and carries the error flag.
BOOL Fail(PoleZeroSet& set, int carried)
{
    // Clear wipes nErrors too, so the earlier flags come in by value and are put back afterwards.
    set.Clear();
    set.nErrors = carried | FilterErrorFailed;
    return FALSE;
}

// A finished step: the header it starts from, and what the set before it carries on.
void CarryOver(PoleZeroSet& set, const FilterSpec& header, const PoleZeroSet& from)
{
    set.header = header;
    set.fReference = from.fReference;
    set.fGain = from.fGain;
    set.nErrors = from.nErrors;
}

// The roots of s^2 - B r s + w0^2 = 0 that a root r becomes in the band-pass.
BOOL AddBandPassRoots(const RootEntry& entry, double width, double centre,
                      BOOL (PoleZeroSet::*add)(int, FilterComplex), PoleZeroSet& out)
{
    // Each root r of the prototype becomes two roots, so the order doubles. They are h + d and h -
    // d with h = B r / 2 and d = sqrt(h^2 - w0^2).
    const FilterComplex r = entry.value;
    const double w0sq = centre * centre;
    if (entry.nKind == RootPair) {
        const double re = std::fabs(r.real());
        const double im = std::fabs(r.imag());
        // A pair lying almost on the real or the imaginary axis is refused, and the whole
        // transformation fails with it.
        if (re <= RootTolerance * im || im <= RootTolerance * re)
            return FALSE;
        const FilterComplex h = width * r / 2.0;
        const FilterComplex d = PolarSqrt(h * h - w0sq);
        // The conjugate of r would give the conjugates of these two roots, so two pairs cover all
        // four.
        return (out.*add)(RootPair, h + d) && (out.*add)(RootPair, h - d);
    }
    if (!IsSingleRoot(entry))
        return FALSE;
    // A real root gives a conjugate pair or two real roots.
    const double h = width * r.real() / 2.0;
    // With r = -1, B = 6 and w0 = 4, h is -3 and disc is 9 - 16 = -7, which gives the pair -3 +/-
    // 2.646i. A disc of exactly 0 gives two equal single roots.
    const double disc = h * h - w0sq;
    if (disc < 0)
        return (out.*add)(RootPair, FilterComplex(h, std::sqrt(-disc)));
    const double d = std::sqrt(disc);
    return (out.*add)(RootSingle, FilterComplex(h + d, 0)) && (out.*add)(RootSingle, FilterComplex(h - d, 0));
}

int RepeatedRootKind(FilterComplex r)
{
    // The origin satisfies the test as 0 <= 0 and becomes a RootDouble.
    return std::fabs(r.real()) <= RootTolerance * std::fabs(r.imag()) ? RootDouble : RootPair;
}

// Product of (z - root) over the roots, each pair with its conjugate, each double root twice.
FilterComplex RootProduct(const RootEntry* roots, int count, FilterComplex z)
{
    FilterComplex p = 1.0;
    for (int i = 0; i < count; ++i) {
        const FilterComplex r = roots[i].value;
        switch (roots[i].nKind) {
        case RootPair:
            p *= (z - r) * (z - std::conj(r));
            break;
        case RootDouble:
            p *= (z - r) * (z - r);
            break;
        default:
            p *= z - r;
            break;
        }
    }
    return p;
}

// Single roots first, then by decreasing distance to the nearer band edge.
std::vector<RootEntry> SortedForSections(const RootEntry* roots, int count, FilterComplex z1, FilterComplex z2)
{
    std::vector<RootEntry> sorted(roots, roots + count);
    auto distance = [&](const RootEntry& e) { return std::min(std::abs(e.value - z1), std::abs(e.value - z2)); };
    // Roots closest to a band edge end up last. The stable sort keeps equal distances in input
    // order, so the grouping is repeatable.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const RootEntry& a, const RootEntry& b) {
        const bool sa = IsSingleRoot(a);
        const bool sb = IsSingleRoot(b);
        if (sa != sb)
            return sa;
        return distance(a) > distance(b);
    });
    return sorted;
}
} // namespace

int RootOrder(const RootEntry& entry)
{
    return entry.nKind == RootPair || entry.nKind == RootDouble ? 2 : 1;
}

bool IsSingleRoot(const RootEntry& entry)
{
    return entry.nKind == RootSingle || entry.nKind == RootSingleAlt;
}

FilterComplex PolarSqrt(FilterComplex z)
{
    double angle = std::arg(z);
    // std::arg gives -pi for a negative real number whose imaginary part is -0.0. Moving it to pi
    // makes the root of -4 come out as +2i whatever the sign of that zero.
    if (angle <= -Pi)
        angle = Pi;
    return std::polar(std::sqrt(std::abs(z)), angle / 2.0);
}

void PoleZeroSet::Clear()
{
    *this = PoleZeroSet{};
}

BOOL PoleZeroSet::AddPole(int kind, FilterComplex value)
{
    return AddRoot(Poles, nPoles, nPoleOrder, kind, value);
}

BOOL PoleZeroSet::AddZero(int kind, FilterComplex value)
{
    return AddRoot(Zeros, nZeros, nZeroOrder, kind, value);
}

BOOL DesignButterworthPoles(int n, PoleZeroSet& prototype)
{
    // One entry holds two poles, so order n needs (n + 1) / 2 entries and 60 is the highest order
    // that fits. This check is why the AddPole results below can be ignored. TransformSPlane
    // doubles the pairs and therefore runs out of entries above order 30.
    if (n < 1 || (n + 1) / 2 > MaxRootEntries)
        return FALSE;
    const double step = Pi / n;
    if (n % 2 == 1)
        prototype.AddPole(RootSingle, FilterComplex(-1.0, 0.0));
    for (int k = 1; k <= n / 2; ++k) {
        // The angles lie in the left half-plane. Order 4 has a step of 45 degrees and gives 157.5
        // and 112.5; order 3 has a step of 60 and gives 120, besides the real pole at -1.
        const double phi = n % 2 == 0 ? Pi - (2 * k - 1) * step / 2.0 : Pi - k * step;
        prototype.AddPole(RootPair, std::polar(1.0, phi));
    }
    prototype.fReference = 1.0;
    prototype.fGain = 1.0;
    return TRUE;
}

int ComputeSPlane(const FilterSpec& target, PoleZeroSet& prototype)
{
    prototype.Clear();
    prototype.header = target;
    prototype.header.nDomain = DomainPrototype;
    prototype.header.nTransform = TransformNone;
    prototype.fReference = 1.0;
    prototype.fGain = 1.0;
    switch (target.nPrototype) {
    case PrototypeNone:
        // No error flag is set here, but fReference is back to 0, which TransformSPlane refuses.
        prototype.Clear();
        return 0;
    case PrototypeButterworth:
        if (DesignButterworthPoles(target.nOrder, prototype))
            return prototype.nPoleOrder;
        break;
    default:
        break;
    }
    Fail(prototype, 0);
    return 0;
}

BOOL TransformSPlane(const FilterSpec& target, const PoleZeroSet& prototype, PoleZeroSet& transformed)
{
    const int carried = prototype.nErrors;
    // The input is read after this Clear, so prototype and transformed must be different objects.
    transformed.Clear();
    if (carried != 0 || target.nTransform != TransformBandPass)
        return Fail(transformed, carried);

    const double w1 = target.fOmega1;
    const double w2 = target.fOmega2;
    // The negated comparison also catches a NaN, for which every ordered comparison is false.
    if (!std::isfinite(w1) || !std::isfinite(w2) || w1 <= 0 || w2 <= w1 || !(prototype.fReference > 0))
        return Fail(transformed, carried);
    // Band edges of 2 and 8 rad/s with a reference of 1 give a centre of 4 and a width of 6.
    const double centre = std::sqrt(w1 * w2);
    const double width = (w2 - w1) / prototype.fReference;

    for (int i = 0; i < prototype.nPoles; ++i)
        if (!AddBandPassRoots(prototype.Poles[i], width, centre, &PoleZeroSet::AddPole, transformed))
            return Fail(transformed, carried);
    for (int i = 0; i < prototype.nZeros; ++i)
        if (!AddBandPassRoots(prototype.Zeros[i], width, centre, &PoleZeroSet::AddZero, transformed))
            return Fail(transformed, carried);

    // The zeros the prototype has at infinity come to s = 0.
    int missing = prototype.nPoleOrder - prototype.nZeroOrder;
    // A prototype of order 4 without zeros has 4 missing, and its 8 transformed poles leave room
    // for them: two double zeros go to the origin. The other 4 stay at infinity until
    // ZPlaneBilinear places them.
    missing = std::min(missing, transformed.nPoleOrder - transformed.nZeroOrder);
    const FilterComplex origin(0.0, 0.0);
    for (; missing >= 2; missing -= 2)
        if (!transformed.AddZero(RepeatedRootKind(origin), origin))
            return Fail(transformed, carried);
    if (missing == 1 && !transformed.AddZero(RootSingle, origin))
        return Fail(transformed, carried);

    CarryOver(transformed, target, prototype);
    transformed.header.nDomain = DomainAnalog;
    transformed.header.nTransform = TransformBandPass;
    return TRUE;
}

BOOL ZPlaneBilinear(const FilterSpec& target, const PoleZeroSet& transformed, PoleZeroSet& digital)
{
    const int carried = transformed.nErrors;
    digital.Clear();
    if (carried != 0 || target.nResponse != ResponseBandPass)
        return Fail(digital, carried);

    // Matched at the geometric band centre.
    const double analog = std::sqrt(transformed.header.fOmega1 * transformed.header.fOmega2);
    const double fs = target.fSampleRate;
    const double half = std::sqrt(target.fOmega1 * target.fOmega2) / (2.0 * fs);
    // half below pi / 2 means that the band centre lies below half the sample rate. A sample rate
    // of 0 or NaN is caught here too, after the division.
    if (!(fs > 0) || !(half > 0) || !(half < Pi / 2))
        return Fail(digital, carried);
    // The mapping takes s = jw to the angle 2 atan(w / c) on the unit circle. This c sends the
    // analog centre to exactly the digital centre, while the band edges shift a little through the
    // tangent.
    const double c = analog / std::tan(half);
    if (!std::isfinite(c) || !(c > 0))
        return Fail(digital, carried);
    // For c > 0 the left half-plane lands inside the unit circle, so stable poles stay stable. A
    // root at s = c divides by zero, which the Finite tests below turn into a failure.
    auto map = [c](FilterComplex s) { return (c + s) / (c - s); };

    for (int i = 0; i < transformed.nPoles; ++i) {
        const RootEntry& e = transformed.Poles[i];
        if (!IsSingleRoot(e) && e.nKind != RootPair)
            return Fail(digital, carried);
        const FilterComplex z = map(e.value);
        if (!Finite(z) || !digital.AddPole(e.nKind, z))
            return Fail(digital, carried);
    }
    for (int i = 0; i < transformed.nZeros; ++i) {
        const RootEntry& e = transformed.Zeros[i];
        if (!IsSingleRoot(e) && e.nKind != RootPair && e.nKind != RootDouble)
            return Fail(digital, carried);
        const FilterComplex z = map(e.value);
        // A double zero at s = 0 maps to z = 1, which is its own conjugate, so a RootPair there
        // still means the same zero twice.
        if (!Finite(z) || !digital.AddZero(e.nKind == RootDouble ? RootPair : e.nKind, z))
            return Fail(digital, carried);
    }
    // The zeros at infinity come to z = -1.
    const FilterComplex nyquist(-1.0, 0.0);
    // With 8 poles and 4 zeros from an order 4 design, two pairs are added here. An odd difference
    // ends with one single zero.
    while (digital.nZeroOrder < digital.nPoleOrder) {
        const int kind = digital.nPoleOrder - digital.nZeroOrder >= 2 ? RootPair : RootSingle;
        if (!digital.AddZero(kind, nyquist))
            return Fail(digital, carried);
    }

    // The header comes from the transformed set, so the band edges MakeSections works with are
    // those of the analog step; only the sample rate is taken from target.
    CarryOver(digital, transformed.header, transformed);
    digital.header.nDomain = DomainDigital;
    digital.header.nMapping = MappingBilinear;
    digital.header.fSampleRate = fs;
    return TRUE;
}

BOOL ComputeZPlane(const FilterSpec& target, const PoleZeroSet& transformed, PoleZeroSet& digital)
{
    // This return leaves digital as it was, unlike the ones below, which clear it and set the
    // error flag.
    if ((target.nResponse == 0) != (transformed.header.nResponse == 0))
        return FALSE;
    if (target.nResponse < ResponseLowPass || target.nResponse > ResponseBandStop)
        return Fail(digital, transformed.nErrors);
    if (target.nMapping != MappingBilinear)
        return Fail(digital, transformed.nErrors);
    return ZPlaneBilinear(target, transformed, digital);
}

int ExpandRoots(const RootEntry* roots, int count, double coeffs[3])
{
    FilterComplex poly[3] = {1.0, 0.0, 0.0};
    int degree = 0;
    auto multiply = [&](FilterComplex r) {
        // A third root would not fit the three coefficients; the function then returns -1 and
        // leaves coeffs unwritten.
        if (degree >= 2)
            return false;
        // Runs downwards because each coefficient needs the old value of the one below it. Roots 2
        // and 3 give -2, 1 after the first step and 6, -5, 1 after the second.
        for (int k = degree + 1; k > 0; --k)
            poly[k] = poly[k - 1] - r * poly[k];
        poly[0] = -r * poly[0];
        ++degree;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        const FilterComplex r = roots[i].value;
        bool ok = multiply(r);
        if (roots[i].nKind == RootPair)
            ok = ok && multiply(std::conj(r));
        else if (roots[i].nKind == RootDouble)
            ok = ok && multiply(r);
        if (!ok)
            return -1;
    }
    // The imaginary parts of a pair cancel, so only the real parts are kept.
    for (int k = 0; k < 3; ++k)
        coeffs[k] = poly[k].real();
    return degree;
}

int MakeSections(const PoleZeroSet& digital, SosSet& sections)
{
    sections = SosSet{};
    sections.header = digital.header;
    const FilterSpec& h = digital.header;
    if (digital.nErrors != 0 || h.nResponse != ResponseBandPass || !(h.fSampleRate > 0))
        return 0;

    const double fs = h.fSampleRate;
    // The band edges and the centre become points on the unit circle, at the angle w / fs.
    const FilterComplex z1 = std::polar(1.0, h.fOmega1 / fs);
    const FilterComplex z2 = std::polar(1.0, h.fOmega2 / fs);
    const FilterComplex zr = std::polar(1.0, std::sqrt(h.fOmega1 * h.fOmega2) / fs);
    const std::vector<RootEntry> poles = SortedForSections(digital.Poles, digital.nPoles, z1, z2);
    const std::vector<RootEntry> zeros = SortedForSections(digital.Zeros, digital.nZeros, z1, z2);

    size_t nextPole = 0;
    size_t nextZero = 0;
    while (nextPole < poles.size()) {
        if (sections.nSections >= MaxSosSections) {
            sections.nSections = 0;
            return 0;
        }
        SosSection& s = sections.Sections[sections.nSections++];
        // Two attempts fill a section with one pair or two single roots. A pair that follows a
        // lone single root does not fit and opens the next section.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (nextPole < poles.size() && s.nPoleOrder + RootOrder(poles[nextPole]) <= 2) {
                s.nPoleOrder += RootOrder(poles[nextPole]);
                s.Poles[s.nPoles++] = poles[nextPole++];
            }
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The zero order of a section may not exceed its pole order. In an order 3 design
            // whose poles are all pairs, the single zeros at 1 and -1 sort first and share the
            // first section.
            if (nextZero < zeros.size() && s.nZeroOrder + RootOrder(zeros[nextZero]) <= s.nPoleOrder) {
                s.nZeroOrder += RootOrder(zeros[nextZero]);
                s.Zeros[s.nZeros++] = zeros[nextZero++];
            }
        }
        ExpandRoots(s.Zeros, s.nZeros, s.ZeroCoeffs);
        ExpandRoots(s.Poles, s.nPoles, s.PoleCoeffs);
        // The gain makes the section's magnitude 1 at the band centre. A zero or a pole lying
        // exactly there gives no finite positive gain, and the whole set is dropped.
        const double magnitude = std::abs(RootProduct(s.Zeros, s.nZeros, zr) / RootProduct(s.Poles, s.nPoles, zr));
        s.fGain = 1.0 / magnitude;
        if (!std::isfinite(s.fGain) || !(s.fGain > 0)) {
            sections.nSections = 0;
            return 0;
        }
    }
    if (sections.nSections > 0) {
        // The overall gain goes into the last section alone, so the others keep magnitude 1 at the
        // centre. A gain of 20 dB is a factor of 10.
        const double factor = std::pow(10.0, h.fGainDb / 20.0);
        sections.Sections[sections.nSections - 1].fGain *= factor;
        sections.header.fGainDb = 20.0 * std::log10(factor);
    }
    return sections.nSections;
}
