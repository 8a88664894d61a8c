#pragma once
// The frequency bands of the analysis and the band set the acquisition window keeps.
#include <memory>
#include <string>
#include <vector>

struct SpectralBand {
    std::string strName;
    float fLow = 0.0f;    // Hz, included
    float fHigh = 0.0f;   // Hz, excluded
    float fPower = 0.0f;  // sum of the spectrum values of the band's frequencies
};

// "HF" 0.15-0.4 Hz, "LF" 0.04-0.15 Hz, "VLF" 0.0033-0.04 Hz, "TP" 0-0.4 Hz, in this order.
std::vector<SpectralBand> MakeBandTable();

// The power of the band of that name in the table; 0 when there is none.
float BandPower(const std::vector<SpectralBand>& bands, const char* name);

// An object a band set may own; the program has none of its own yet.
class CBandAux {
public:
    virtual ~CBandAux() = default;
};

// A copy of the band table, held by the acquisition window.
class CBandSet {
public:
    CBandSet();
    virtual ~CBandSet();
    CBandSet(const CBandSet&) = delete;
    CBandSet& operator=(const CBandSet&) = delete;

    // Deletes the auxiliary objects when present (called when the acquisition stops).
    void Clear();

    std::vector<SpectralBand> Bands;
    std::unique_ptr<CBandAux> pAux1;
    std::unique_ptr<CBandAux> pAux2;
};
