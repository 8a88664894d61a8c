#pragma once
// Design of digital recursive filters the classical way: the poles of an analog prototype,
// an analog frequency transformation, a mapping from the s-plane to the z-plane, and a
// grouping of the digital roots into second-order sections of unit gain.
//
// Built: the Butterworth prototype (any order), the band-pass transformation and the
// bilinear mapping matched at the band centre. The other codes are recognised and make the
// design fail, which leaves the caller without sections.
#include "platform/WinTypes.h"

#include <complex>

using FilterComplex = std::complex<double>;

// Codes of the FilterSpec fields.
enum FilterCode : int {
    DomainPrototype = 1,
    DomainAnalog = 2,
    DomainDigital = 3,

    ResponseLowPass = 1,
    ResponseBandPass = 2,
    ResponseHighPass = 3,
    ResponseBandStop = 4,

    PrototypeNone = 0,
    PrototypeButterworth = 3,
    PrototypeElliptic = 5,

    TransformNone = 0,
    TransformLowPass = 1,
    TransformBandPass = 3,
    TransformHighPass = 5,
    TransformBandStop = 7,

    MappingBilinear = 1,
    MappingMatchedZ = 2,
};

struct FilterSpec {
    int nOrder = 0;        // order of the analog prototype
    int nDomain = 0;       // 1 prototype, 2 transformed analog, 3 digital
    int nResponse = 0;     // 1 low-pass, 2 band-pass, 3 high-pass, 4 band-stop
    int nPrototype = 0;    // 3 Butterworth, 5 elliptic, 0 none
    int nTransform = 0;    // 3 band-pass, 1 low-pass, 5 high-pass, 7 band-stop, 0 none
    int nMapping = 0;      // 1 bilinear, 2 matched z
    double fSampleRate = 0; // Hz
    double fReserved = 0;
    double fOmega1 = 0;    // lower band edge, rad/s
    double fOmega2 = 0;    // upper band edge, rad/s
    double fOmega3 = 0;    // stop-band edge, rad/s
    double fGainDb = 0;    // overall gain
    double fRippleDb = 0;  // pass-band ripple
    double fStopDb = 0;    // stop-band attenuation
};

// Kinds of a root entry.
enum RootKind : int {
    RootSingle = 1,     // a single real root
    RootSingleAlt = 2,  // counts as single too
    RootPair = 3,       // a complex root standing for itself and its conjugate
    RootDouble = 4,     // a root that stands twice
};

struct RootEntry {
    int nKind = 0;
    FilterComplex value;
};

// Order a root entry adds to its polynomial.
int RootOrder(const RootEntry& entry);
bool IsSingleRoot(const RootEntry& entry);

constexpr int MaxRootEntries = 30;

struct PoleZeroSet {
    FilterSpec header;        // the design target as it stands at this stage
    double fReference = 0;    // reference frequency of the prototype (rad/s)
    double fGain = 0;         // overall gain factor
    int nErrors = 0;          // bit 0: a step failed
    int nPoleOrder = 0;
    int nPoles = 0;
    int nZeroOrder = 0;
    int nZeros = 0;
    RootEntry Poles[MaxRootEntries];
    RootEntry Zeros[MaxRootEntries];

    void Clear();
    // FALSE when the set is full.
    BOOL AddPole(int kind, FilterComplex value);
    BOOL AddZero(int kind, FilterComplex value);
};

struct SosSection {
    int nPoleOrder = 0;
    int nPoles = 0;
    int nZeroOrder = 0;
    int nZeros = 0;
    double fGain = 0;
    RootEntry Poles[2];
    RootEntry Zeros[2];
    double ZeroCoeffs[3] = {}; // ascending: constant, linear, quadratic
    double PoleCoeffs[3] = {};
};

constexpr int MaxSosSections = 30;

struct SosSet {
    FilterSpec header; // of the digital set, fGainDb the gain applied to the last section
    int nSections = 0;
    SosSection Sections[MaxSosSections];
};

constexpr int FilterErrorFailed = 1;

// The analog prototype: returns the pole order, 0 for prototype code 0 (the set is cleared)
// or a code that is not built (error flag set).
int ComputeSPlane(const FilterSpec& target, PoleZeroSet& prototype);
// The Butterworth poles of order n on the unit circle; FALSE for n below 1 or too large.
BOOL DesignButterworthPoles(int n, PoleZeroSet& prototype);
// The analog frequency transformation of the prototype.
BOOL TransformSPlane(const FilterSpec& target, const PoleZeroSet& prototype, PoleZeroSet& transformed);
// The mapping to the z-plane.
BOOL ComputeZPlane(const FilterSpec& target, const PoleZeroSet& transformed, PoleZeroSet& digital);
BOOL ZPlaneBilinear(const FilterSpec& target, const PoleZeroSet& transformed, PoleZeroSet& digital);
// Groups the digital roots into gain-normalised sections; returns their number (0 on failure).
int MakeSections(const PoleZeroSet& digital, SosSet& sections);
// Coefficients (ascending, leading 1) of the polynomial with the given roots, pairs with
// their conjugates; returns its degree.
int ExpandRoots(const RootEntry* roots, int count, double coeffs[3]);

// Square root by the polar form, the angle taken in (-pi, pi].
FilterComplex PolarSqrt(FilterComplex z);
