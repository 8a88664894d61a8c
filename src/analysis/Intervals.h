#pragma once
// Preparing a stored interval series for the analysis.
#include "platform/CheckedArray.h"

#include <vector>

// With flags (emptied first, one per value): a negative value is an artifact, made
// positive and flagged 0; a 0 is flagged 0 too; every other value is flagged 1. Then, when
// more than a quarter of the values (count > size / 4) lie strictly between 0 and 200, the
// series held heart rates in beats per minute and every x becomes 60000 / x (ms); a 0
// stays 0. Without flags negative values keep their sign.
void NormalizeIntervals(CCheckedArray<float>& series, std::vector<BYTE>* flags);

// Seconds from the first to the last beat of a stored interval series as the analysis
// lays its beats out: the intervals after the first, normalised as above (artifacts by
// their magnitude, heart rates as intervals). The analysis takes no trial beyond
// kMaxBeatSeconds (analysis/PowerSpectrum.h).
double StoredTrialSeconds(const CCheckedArray<float>& series);
