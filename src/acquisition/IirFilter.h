#pragma once
// A recursive filter of up to ten second-order sections in cascade, designed from a small
// settings block and run sample by sample. A filter without sections passes its input.
#include "acquisition/FilterDesign.h"

// The settings block.
struct IirSettings {
    int nApproximation = 1; // 0..5, mapped to the prototype code (1: none)
    int nResponse = 1;      // 0..4: 1 low-pass, 2 band-pass, 3 high-pass, 4 band-stop
    int nOrder = 2;         // order of the analog prototype
    float f1 = 10.0f;       // lower corner, Hz
    float f2 = 1000.0f;     // upper corner, Hz
    float f3 = 10.0f;       // transition width, Hz
};

class CIirFilter {
public:
    static constexpr int MaxSections = 10;

    // One section: H(z) = g (1 + b1 z^-1 + b0 z^-2) / (1 + a1 z^-1 + a0 z^-2), with the
    // denominator kept negated and the two previous intermediate values.
    struct Section {
        double negA1 = 0;
        double negA0 = 0;
        double b1 = 0;
        double b0 = 0;
        double g = 0;
        double w1 = 0;
        double w2 = 0;
    };

    CIirFilter();
    virtual ~CIirFilter() = default;

    void SetDefaults();
    void Set(const IirSettings& settings, int rate);
    // Clears the state of every section and designs the filter again.
    void Reset();
    double Filter(float sample);

    int GetSectionCount() const { return nSections; }
    const Section& GetSection(int index) const { return Sections[index]; }
    // The settings as the last design clamped them.
    const IirSettings& GetSettings() const { return Settings; }
    int GetSampleRate() const { return nRate; }

private:
    void Design();
    void ClampSettings();
    int DesignSections();

    PoleZeroSet Prototype;
    PoleZeroSet Transformed;
    PoleZeroSet Digital;
    SosSet Sos;
    FilterSpec Target;
    IirSettings Settings;
    int nSections = 0;
    int nRate = 32;
    Section Sections[MaxSections];
};
