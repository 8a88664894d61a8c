/*
 * Builds the band table with all powers at zero and looks a power up by exact name; a band set
 * starts from its own fresh table.
 */
#include "analysis/SpectralBand.h"

#include <cstring>

std::vector<SpectralBand> MakeBandTable()
{
    std::vector<SpectralBand> bands;
    bands.reserve(4);
    bands.push_back({"HF", 0.15f, 0.4f, 0.0f});
    bands.push_back({"LF", 0.04f, 0.15f, 0.0f});
    bands.push_back({"VLF", 0.0033f, 0.04f, 0.0f});
    // TP overlaps the others, so 0.1 Hz belongs to both LF and TP.
    bands.push_back({"TP", 0.0f, 0.4f, 0.0f});
    return bands;
}

float BandPower(const std::vector<SpectralBand>& bands, const char* name)
{
    for (const SpectralBand& b : bands)
        if (b.strName == name)
            return b.fPower;
    return 0.0f;
}

CBandSet::CBandSet() : Bands(MakeBandTable()) {}

CBandSet::~CBandSet() { Clear(); }

void CBandSet::Clear()
{
    pAux1.reset();
    pAux2.reset();
}
