/*
 * Answers questions about a device type from one constant table, so callers need no switch on the
 * code. Of finds a row by using the code as the index, which means the row at position n must be
 * the row of code n. Chosen applies Of to the code currently held by theApp. The Options functions
 * also go the other way, from a radio to a row, by searching the table.
 */
#include "context/DeviceTypes.h"

#include "context/ZelApp.h"

#include <array>

namespace {

using F = DeviceFamily;

// Its `set` stays false, so a step given this range changes nothing; Range below turns `set` on,
// even with a rate of 0.
constexpr SignalRange kNone {};
constexpr SignalRange Range(short minValue, short maxValue, short rate)
{
    return { true, minValue, maxValue, rate };
}

// clang-format off
// code, name, family, opens,
//   signal at open, signal at each trial start, default rate, calibrates, uncalibrated rate, averaged,
//   ecg, electrode check, beats from signal, records from start, detectable,
//   on-line range, edit range, edit screen's signal line, Options radio, written, selectable
constexpr std::array<DeviceTypeRow, DeviceTypes::kCodes> kRows { {
    { DevPulseSensor, "DevPulseSensor", F::SerialPulse, true,
      kNone, Range(0, 1000, 62), 62, false, 0, 1,
      false, false, false, false, true,
      0, 1000, 0, 1000, false, 0, DevPulseSensor, true },
    { DevEcgArdo, "DevEcgArdo", F::DriverEcg, true,
      kNone, Range(-2000, 2000, 256), 256, false, 0, 1,
      true, true, true, false, true,
      -1000, 1000, -2000, 2000, true, 1, DevEcgArdo, true },
    { DevActiveEcg, "DevActiveEcg", F::SerialEcg, true,
      kNone, Range(0, 1023, 250), 250, false, 0, 1,
      true, true, true, false, true,
      0, 1000, 0, 1023, true, 2, DevActiveEcg, true },
    { DevPulseWave, "DevPulseWave", F::DriverPulse, true,
      kNone, Range(-127, 128, 125), 125, true, 120, 1,
      false, false, false, false, true,
      -127, 127, 0, 1000, false, 3, DevPulseWave, true },
    { DevEcgBemo, "DevEcgBemo", F::DriverEcg, true,
      Range(-2000, 2000, 256), Range(-2000, 2000, 256), 256, false, 0, 1,
      true, true, true, false, true,
      -1000, 1000, -2000, 2000, true, 4, DevEcgBemo, true },
    { DevSimulator, "DevSimulator", F::Simulator, true,
      kNone, Range(0, 1000, 62), 62, false, 0, 1,
      false, false, false, true, true,
      0, 1000, 0, 1000, true, 5, DevSimulator, false },
    { DevBluetoothEcg, "DevBluetoothEcg", F::Reserved, false,
      kNone, Range(-2000, 2000, 0), 62, false, 0, 1,
      false, false, true, false, false,
      0, 1000, 0, 1000, true, 6, DevSimulator, false },
    { DevType7, "DevType7", F::Reserved, false,
      Range(-5, 5, 500), Range(-5, 5, 500), 62, false, 0, 1,
      false, false, true, false, false,
      0, 1000, 0, 1000, true, 7, DevEcgCirro, true },
    { 8, "8", F::Reserved, false,
      kNone, kNone, 62, false, 0, 1,
      false, false, true, false, false,
      0, 1000, 0, 1000, true, -1, DevSimulator, false },
    { 9, "9", F::Reserved, false,
      kNone, kNone, 62, false, 0, 1,
      false, false, true, false, false,
      0, 1000, 0, 1000, true, -1, DevSimulator, false },
    { DevType10, "DevType10", F::Reserved, false,
      Range(-5, 5, 500), Range(-5, 5, 500), 62, false, 0, 1,
      true, true, true, false, true,
      0, 1000, -5, 5, true, -1, DevSimulator, false },
    { DevEcgCirro, "DevEcgCirro", F::DriverEcg, true,
      Range(-2000, 2000, 256), Range(-2000, 2000, 256), 256, false, 0, 4,
      true, false, true, false, true,
      -1000, 1000, -2000, 2000, true, 7, DevEcgCirro, true },
} };

// Any other code: as the codes without a device that nothing prepares.
constexpr DeviceTypeRow kUnknown {
    -1, "unknown", F::Reserved, false,
    kNone, kNone, 62, false, 0, 1,
    false, false, true, false, false,
    0, 1000, 0, 1000, true, -1, DevSimulator, false };
// clang-format on

// The first row of a radio (a radio shared by two codes belongs to the lower one).
const DeviceTypeRow* RowOfRadio(int radio)
{
    // Table order decides shared radios: radio 7 stands in the rows of codes 7 and 11, and row 7
    // is found first. That row's own optionsWrites and optionsSelectable then apply to the radio.
    for (const DeviceTypeRow& row : kRows)
        if (row.optionsRadio == radio)
            return &row;
    return nullptr;
}

} // namespace

namespace DeviceTypes {

const DeviceTypeRow& Of(int code)
{
    // The range is checked before the cast, so -1 and 12 both give kUnknown instead of an index
    // outside the table. That row's code is -1, so the code asked for cannot be read back from it.
    return code >= 0 && code < kCodes ? kRows[static_cast<size_t>(code)] : kUnknown;
}

int ChosenCode()
{
    return theApp.pDeviceType ? theApp.pDeviceType->GetDeviceType() : DevPulseSensor;
}

const DeviceTypeRow& Chosen()
{
    // The row is looked up afresh on each call. A reference kept by the caller stays valid, since
    // the table is constant, but goes on describing the old type after another is chosen.
    return Of(ChosenCode());
}

short DefaultRate(int code, bool calibrationSkipped)
{
    const DeviceTypeRow& row = Of(code);
    // Only a row that calibrates heeds the flag: code 3 gives 125, or 120 when calibration was
    // skipped, while code 1 gives 256 either way.
    return row.calibrates && calibrationSkipped ? row.uncalibratedRate : row.defaultRate;
}

int OptionsRadioOf(int code)
{
    return Of(code).optionsRadio;
}

int CodeOfOptionsRadio(int radio)
{
    const DeviceTypeRow* row = RowOfRadio(radio);
    // The code written may differ from the one that checked the radio: code 7 checks radio 7,
    // which writes 11, and code 6 checks radio 6, which writes the simulator's 5. A radio of -1
    // matches row 8, which also writes the simulator.
    return row ? row->optionsWrites : DevSimulator;
}

bool OptionsRadioSelectable(int radio)
{
    const DeviceTypeRow* row = RowOfRadio(radio);
    // A radio found in no row counts as not selectable.
    return row && row->optionsSelectable;
}

} // namespace DeviceTypes
