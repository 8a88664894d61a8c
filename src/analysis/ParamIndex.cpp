/*
 * Looks up the display texts of result parameters by index in one constant table. The primary
 * signal has no row there: its long name depends on the chosen device type, and its short name and
 * unit stay empty.
 */
#include "analysis/ParamIndex.h"

#include "context/DeviceTypes.h"
#include "context/ZelApp.h"

namespace {

struct ParamNames {
    const char* name;
    const char* shortName;
    const char* unit;     // with the Ln display option off
    const char* lnUnit;   // with it on
};

// Rows are found by position, so their order must follow ParamIndex. The size is fixed by
// kResultCount: a row left out would compile but leave null pointers that the getters assign to
// strings.
constexpr ParamNames kParams[kResultCount] = {
    {"HR", "HR", "bpm", "bpm"},
    {"GSR", "GSR", "MHo", "MHo"},
    {"TMP", "TMP", "F", "F"},
    {"Mean NN", "IBI", "ms", "ms"},
    {"SDNN", "SDNN", "ms", "ms"},
    {"RMS-SD", "RMS", "ms", "ms"},
    {"HF", "HF", "ms^2/Hz", "ln(ms^2/Hz)"},
    {"LF", "LF", "ms^2/Hz", "ln(ms^2/Hz)"},
    {"VLF", "VLF", "ms^2/Hz", "ln(ms^2/Hz)"},
    {"Total Power", "Tot.Pwr.", "ms^2/Hz", "ln(ms^2/Hz)"},
    {"LF/HF Ratio", "LF/HF", "n.u.", "ln(n.u.)"},
    {"LF Norm", "LF(N)", "n.u.", "n.u."},
    {"HF Norm", "HF(N)", "n.u.", "n.u."},
};

const ParamNames* Find(int index)
{
    // Null for anything outside 0 to 12, which includes PARAM_PRIMARY_SIGNAL (15); each caller
    // tests for it.
    return index >= 0 && index < kResultCount ? &kParams[index] : nullptr;
}

} // namespace

void GetParamName(int index, std::string& name)
{
    name.clear();
    if (const ParamNames* p = Find(index)) {
        name = p->name;
    } else if (index == PARAM_PRIMARY_SIGNAL) {
        name = DeviceTypes::Chosen().ecg ? "ECG" : "Pulse Wave";
    }
}

void GetParamShortName(int index, std::string& name)
{
    name.clear();
    if (const ParamNames* p = Find(index))
        name = p->shortName;
}

void GetParamUnit(int index, std::string& unit, BOOL bBracketed)
{
    unit.clear();
    if (const ParamNames* p = Find(index))
        unit = theApp.IsLnDisplay() ? p->lnUnit : p->unit;
    // Outside the test above, so an index without a unit gives " []".
    if (bBracketed)
        unit = " [" + unit + "]";
}
