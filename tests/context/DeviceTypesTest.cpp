// The table of device types, row by row: every decision the program takes by the device
// type reads one of these fields, so a change here is a change of behaviour.
#include "context/DeviceTypes.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point at a
// family added without a word here. A value outside the enumerators falls through to "?", which
// matches none of the expected rows.
const char* FamilyName(DeviceFamily f)
{
    switch (f) {
    case DeviceFamily::SerialPulse:
        return "serial-pulse";
    case DeviceFamily::SerialEcg:
        return "serial-ecg";
    case DeviceFamily::DriverEcg:
        return "driver-ecg";
    case DeviceFamily::DriverPulse:
        return "driver-pulse";
    case DeviceFamily::Simulator:
        return "simulator";
    case DeviceFamily::Reserved:
        return "reserved";
    }
    return "?";
}

// A range that is not set prints as "-", whatever its numbers hold. One that is set prints even
// with a rate of 0, as row 6 shows with -2000..2000@0.
std::string Signal(const SignalRange& s)
{
    if (!s.set)
        return "-";
    std::ostringstream out;
    out << s.minValue << ".." << s.maxValue << "@" << s.rate;
    return out.str();
}

// One line per row: what opens it, its signal at the open and at each trial, its rates,
// the flags, the two display ranges and the Options radio.
std::string Line(const DeviceTypeRow& r)
{
    std::ostringstream out;
    out << r.code << " " << r.name << " " << FamilyName(r.family) << (r.opens ? " opens" : " none")
        << " open=" << Signal(r.openSignal) << " trial=" << Signal(r.trialSignal) << " rate=" << r.defaultRate;
    // The second rate appears just for a row that calibrates, as in "125/120 calibrates" for code
    // 3. A change of uncalibratedRate in another row does not show in this text.
    if (r.calibrates)
        out << "/" << r.uncalibratedRate << " calibrates";
    // Counts of 0 and 1 print alike, as nothing; code 11 prints " avg4".
    if (r.averaged > 1)
        out << " avg" << r.averaged;
    // Two of the words stand for a flag that is off: " dots" means editLine is false and " fixed"
    // means optionsSelectable is false. The radio reads as position, then code written: code 7
    // gives "7->11", so checking the radio at position 7 stores code 11.
    out << (r.ecg ? " ecg" : " pulse") << (r.electrodeCheck ? " electrodes" : "")
        << (r.beatsFromSignal ? " beats-from-signal" : " fed-beats") << (r.recordsFromStart ? " records" : "")
        << (r.detectable ? " detectable" : "") << " online=" << r.onlineMin << ".." << r.onlineMax
        << " edit=" << r.editMin << ".." << r.editMax << (r.editLine ? "" : " dots") << " radio=" << r.optionsRadio
        << "->" << r.optionsWrites << (r.optionsSelectable ? "" : " fixed");
    return out.str();
}

// The position in the array is the code. Adjacent literals are joined, so the comma closing each
// row matters: without it two rows would merge and those after them would move down by one. Rows
// split over two lines carry the separating space at the end of the first piece.
TEST(DeviceTypes, EveryCodeWithItsRow)
{
    // To regenerate after a deliberate change: print Line() of each row.
    const char* const expected[DeviceTypes::kCodes] = {
        "0 DevPulseSensor serial-pulse opens open=- trial=0..1000@62 rate=62 pulse fed-beats detectable "
        "online=0..1000 edit=0..1000 dots radio=0->0",
        "1 DevEcgArdo driver-ecg opens open=- trial=-2000..2000@256 rate=256 ecg electrodes beats-from-signal "
        "detectable online=-1000..1000 edit=-2000..2000 radio=1->1",
        "2 DevActiveEcg serial-ecg opens open=- trial=0..1023@250 rate=250 ecg electrodes beats-from-signal "
        "detectable online=0..1000 edit=0..1023 radio=2->2",
        "3 DevPulseWave driver-pulse opens open=- trial=-127..128@125 rate=125/120 calibrates pulse fed-beats "
        "detectable online=-127..127 edit=0..1000 dots radio=3->3",
        "4 DevEcgBemo driver-ecg opens open=-2000..2000@256 trial=-2000..2000@256 rate=256 ecg electrodes "
        "beats-from-signal detectable online=-1000..1000 edit=-2000..2000 radio=4->4",
        "5 DevSimulator simulator opens open=- trial=0..1000@62 rate=62 pulse fed-beats records detectable "
        "online=0..1000 edit=0..1000 radio=5->5 fixed",
        "6 DevBluetoothEcg reserved none open=- trial=-2000..2000@0 rate=62 pulse beats-from-signal "
        "online=0..1000 edit=0..1000 radio=6->5 fixed",
        "7 DevType7 reserved none open=-5..5@500 trial=-5..5@500 rate=62 pulse beats-from-signal "
        "online=0..1000 edit=0..1000 radio=7->11",
        "8 8 reserved none open=- trial=- rate=62 pulse beats-from-signal online=0..1000 edit=0..1000 "
        "radio=-1->5 fixed",
        "9 9 reserved none open=- trial=- rate=62 pulse beats-from-signal online=0..1000 edit=0..1000 "
        "radio=-1->5 fixed",
        "10 DevType10 reserved none open=-5..5@500 trial=-5..5@500 rate=62 ecg electrodes beats-from-signal "
        "detectable online=0..1000 edit=-5..5 radio=-1->5 fixed",
        "11 DevEcgCirro driver-ecg opens open=-2000..2000@256 trial=-2000..2000@256 rate=256 avg4 ecg "
        "beats-from-signal detectable online=-1000..1000 edit=-2000..2000 radio=7->11",
    };
    for (int code = 0; code < DeviceTypes::kCodes; ++code) {
        // Checked apart from the text so that a row standing in the wrong place is reported as two
        // numbers, not just as a long string that differs.
        EXPECT_EQ(DeviceTypes::Of(code).code, code);
        EXPECT_EQ(Line(DeviceTypes::Of(code)), expected[code]);
    }
}

TEST(DeviceTypes, OtherCodesAreReservedAndOnlyTheReservedHaveNoDevice)
{
    // One code below the table, the first one past it and one far beyond. Each must come back as a
    // reserved row with nothing to open, no signal, no radio (-1) and the rate 62, so a stored
    // code outside the table needs no check by the caller.
    for (const int code : { -3, 12, 42 }) {
        const DeviceTypeRow& r = DeviceTypes::Of(code);
        EXPECT_EQ(r.family, DeviceFamily::Reserved) << code;
        EXPECT_FALSE(r.opens || r.detectable || r.openSignal.set || r.trialSignal.set) << code;
        EXPECT_EQ(DeviceTypes::OptionsRadioOf(code), -1) << code;
        EXPECT_EQ(DeviceTypes::DefaultRate(code, true), 62) << code;
    }
    // The comparison works both ways: a reserved row that opens fails, and so does a row of
    // another family that does not.
    for (int code = 0; code < DeviceTypes::kCodes; ++code)
        EXPECT_EQ(DeviceTypes::Of(code).opens, DeviceTypes::Of(code).family != DeviceFamily::Reserved) << code;
    // True asks for the uncalibrated rate, which differs only where the row calibrates: code 3
    // gives 120 instead of 125, while code 11 stays at its 256.
    EXPECT_EQ(DeviceTypes::DefaultRate(DevPulseWave, true), 120);
    EXPECT_EQ(DeviceTypes::DefaultRate(DevPulseWave, false), 125);
    EXPECT_EQ(DeviceTypes::DefaultRate(DevEcgCirro, true), 256);
}

TEST(DeviceTypes, TheOptionsRadiosAndTheCodesTheyWrite)
{
    struct Radio {
        int writes;
        bool selectable;
    };
    // Indexed by radio position. Positions 5 and 6 both write code 5 and cannot be selected.
    // Position 7 writes 11 and not 7, because code 7 is a reserved row that opens nothing.
    const Radio radios[DeviceTypes::kOptionsRadios]
        = { { 0, true }, { 1, true }, { 2, true }, { 3, true }, { 4, true }, { 5, false }, { 5, false }, { 11, true } };
    for (int radio = 0; radio < DeviceTypes::kOptionsRadios; ++radio) {
        EXPECT_EQ(DeviceTypes::CodeOfOptionsRadio(radio), radios[radio].writes) << radio;
        EXPECT_EQ(DeviceTypes::OptionsRadioSelectable(radio), radios[radio].selectable) << radio;
    }
    // No radio checked writes the simulator; a code written comes back on its radio.
    EXPECT_EQ(DeviceTypes::CodeOfOptionsRadio(-1), DevSimulator);
    // The positions listed above end at 7, so 8 is the first one past them and must read as not
    // selectable.
    EXPECT_FALSE(DeviceTypes::OptionsRadioSelectable(8));
    // Goes from radio to code and back. Position 7 writes 11, whose row names radio 7 again;
    // position 6 writes 5, whose row names radio 5, so it is the one position that does not return
    // to itself.
    for (int radio = 0; radio < DeviceTypes::kOptionsRadios; ++radio)
        EXPECT_EQ(DeviceTypes::OptionsRadioOf(DeviceTypes::CodeOfOptionsRadio(radio)), radio == 6 ? 5 : radio) << radio;
}

} // namespace
