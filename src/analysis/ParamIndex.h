#pragma once
// The parameters of a trial's results, shared with displays, reports, exports and the
// normative data, with their long names, short names and units.
#include "platform/WinTypes.h"

#include <string>

enum ParamIndex : int {
    PARAM_HR = 0,
    PARAM_GSR = 1,
    PARAM_TMP = 2,
    PARAM_MEAN_NN = 3,
    PARAM_SDNN = 4,
    PARAM_RMSSD = 5,
    PARAM_HF = 6,
    PARAM_LF = 7,
    PARAM_VLF = 8,
    PARAM_TOTAL_POWER = 9,
    PARAM_LF_HF = 10,
    PARAM_LF_NORM = 11,
    PARAM_HF_NORM = 12,
    PARAM_PRIMARY_SIGNAL = 15,   // "ECG" or "Pulse Wave", by the device type
};

// The number of results a trial holds (indices 0 to 12).
constexpr int kResultCount = 13;

// Each sets the string empty first; an index without a name leaves it empty.
void GetParamName(int index, std::string& name);
void GetParamShortName(int index, std::string& name);
// Units of the powers and of LF/HF follow the Ln display option. With bBracketed the unit
// comes as " [unit]", also when it is empty.
void GetParamUnit(int index, std::string& unit, BOOL bBracketed);
