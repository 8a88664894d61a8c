#pragma once
// Normative low, high and mean values of the heart-rate-variability parameters for a
// client's age and sex and the trial length, from the normative-data library.
#include "platform/WinTypes.h"

#include <array>
#include <string>

// Element 0 heart rate (bpm), 1 SDNN (ms), 3 RMS-SD (ms once loaded), 4 ln total power,
// 5 ln VLF, 6 ln LF, 8 ln HF, 10 LF/HF; 2, 7, 9 and 11 unused.
using NormRecord = std::array<float, 12>;

enum NormIndex : int {
    NORM_HR = 0,
    NORM_SDNN = 1,
    NORM_RMSSD = 3,
    NORM_LN_TP = 4,
    NORM_LN_VLF = 5,
    NORM_LN_LF = 6,
    NORM_LN_HF = 8,
    NORM_LF_HF = 10,
};

class CNormData {
public:
    // The library is loaded by this file name from `folder` (the program's folder when
    // empty), and only from there.
    explicit CNormData(const std::string& libraryName, const std::string& folder = {});
    virtual ~CNormData();

    // mode: the edition number; seconds: the trial length; isMale TRUE for sex 0. Loads the
    // library, takes the typed exports when all three exist, else the untyped ones, and
    // frees it again. Valid when low[8], high[6] and mean[4] are not 0 (nor not a number).
    void Load(int mode, int seconds, int age, BOOL isMale);

    NormRecord GetLow() const { return Low; }
    NormRecord GetHigh() const { return High; }
    NormRecord GetMean() const { return Mean; }
    BOOL IsValid() const { return bValid ? TRUE : FALSE; }

private:
    BYTE bValid = 0;
    NormRecord Low{};
    NormRecord High{};
    NormRecord Mean{};
    std::string strLibrary;
    std::string strFolder;
};
