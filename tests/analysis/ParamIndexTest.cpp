/*
 * Checks the texts that parameter indexes map to: name, short name and unit. Two globals in theApp
 * steer the result: bShowLn selects logarithmic or linear units, and pDeviceType decides how the
 * primary signal is named. The tests change both, so each must be put back before the test ends.
 */
#include "analysis/ParamIndex.h"

#include "context/ZelApp.h"

#include <gtest/gtest.h>

namespace {

struct FakeDevice : IDeviceTypeHolder {
    int GetDeviceType() const override { return type; }
    void SetDeviceType(int t) override { type = t; }
    int type = 0;
};

// Saves the flag on construction and restores it on scope exit, so it must be declared before the
// first write to bShowLn.
struct LnGuard {
    BYTE saved = theApp.bShowLn;
    ~LnGuard() { theApp.bShowLn = saved; }
};

} // namespace

TEST(ParamIndex, NamesShortNamesAndUnitsByIndex)
{
    LnGuard guard;
    struct Row {
        int index;
        const char* name;
        const char* shortName;
        const char* unitLn;
        const char* unitLinear;
    };
    // Only indexes 6 to 10 change unit with bShowLn; the normalized values at 11 and 12 stay
    // linear. Indexes without a parameter give empty texts.
    const Row rows[] = {
        {0, "HR", "HR", "bpm", "bpm"},
        {1, "GSR", "GSR", "MHo", "MHo"},
        {2, "TMP", "TMP", "F", "F"},
        {3, "Mean NN", "IBI", "ms", "ms"},
        {4, "SDNN", "SDNN", "ms", "ms"},
        {5, "RMS-SD", "RMS", "ms", "ms"},
        {6, "HF", "HF", "ln(ms^2/Hz)", "ms^2/Hz"},
        {7, "LF", "LF", "ln(ms^2/Hz)", "ms^2/Hz"},
        {8, "VLF", "VLF", "ln(ms^2/Hz)", "ms^2/Hz"},
        {9, "Total Power", "Tot.Pwr.", "ln(ms^2/Hz)", "ms^2/Hz"},
        {10, "LF/HF Ratio", "LF/HF", "ln(n.u.)", "n.u."},
        {11, "LF Norm", "LF(N)", "n.u.", "n.u."},
        {12, "HF Norm", "HF(N)", "n.u.", "n.u."},
        {13, "", "", "", ""},
        {14, "", "", "", ""},
        {-1, "", "", "", ""},
        {16, "", "", "", ""},
    };
    // The preset shows that an unknown index clears the string instead of leaving the old text in
    // place.
    std::string s = "stale";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        GetParamName(r.index, s);
        EXPECT_EQ(s, r.name);
        s = "stale";
        GetParamShortName(r.index, s);
        EXPECT_EQ(s, r.shortName);
        theApp.bShowLn = 1;
        GetParamUnit(r.index, s, FALSE);
        EXPECT_EQ(s, r.unitLn);
        theApp.bShowLn = 0;
        GetParamUnit(r.index, s, FALSE);
        EXPECT_EQ(s, r.unitLinear);
        // bShowLn is still 0 here, so the bracketed form carries the linear unit. An unknown index
        // yields \" []\", not an empty string.
        GetParamUnit(r.index, s, TRUE);
        EXPECT_EQ(s, std::string(" [") + r.unitLinear + "]");
    }
}

TEST(ParamIndex, PrimarySignalIsNamedByTheDeviceType)
{
    FakeDevice device;
    theApp.pDeviceType = &device;
    std::string s;
    for (int type = 0; type <= 12; ++type) {
        device.type = type;
        GetParamName(PARAM_PRIMARY_SIGNAL, s);
        const bool ecg = type == 1 || type == 2 || type == 4 || type == 10 || type == 11;
        EXPECT_EQ(s, ecg ? "ECG" : "Pulse Wave") << type;
        GetParamShortName(PARAM_PRIMARY_SIGNAL, s);
        EXPECT_EQ(s, "");
        GetParamUnit(PARAM_PRIMARY_SIGNAL, s, TRUE);
        EXPECT_EQ(s, " []");
    }
    // The device is a local object, so the global must let go of it before the test returns. The
    // null pointer also serves as a case: the name falls back to the non-ECG one.
    theApp.pDeviceType = nullptr;
    GetParamName(PARAM_PRIMARY_SIGNAL, s);
    EXPECT_EQ(s, "Pulse Wave");
}
