#pragma once
// The table of device types. A device-type code (stored in ZEL.CFG, chosen in the Options
// dialog or by the device detection program's reply) selects one row; every decision the
// program takes by the device type reads it here. Adding a sensor type means one row and
// the device class of its family.

// The codes.
enum DeviceType : int {
    DevPulseSensor = 0, // pulse-wave sensor on a serial port
    DevEcgArdo = 1,     // ECG unit through the driver library
    DevActiveEcg = 2,   // ECG unit on a serial port
    DevPulseWave = 3,   // pulse-wave sensor through its driver library
    DevEcgBemo = 4,     // ECG unit through the driver library
    DevSimulator = 5,
    DevBluetoothEcg = 6, // reserved: no device behind the code
    DevType7 = 7,        // reserved
    DevType10 = 10,      // reserved
    DevEcgCirro = 11,    // ECG unit through the driver library, four samples averaged into one
};

// The device class that serves a code, and so how it opens, reads and closes.
enum class DeviceFamily {
    SerialPulse, // pulse-wave sensor on a serial port: wave and interval channels
    SerialEcg,   // ECG unit on a serial port: beats found in its signal
    DriverEcg,   // ECG unit through the driver library: beats found in its signal
    DriverPulse, // pulse-wave sensor through its driver library, with gain calibration
    Simulator,   // replays its interval and pulse-wave files
    Reserved,    // a code without a device
};

// A raw signal's display range and samples per second; `set` false: the step leaves
// them as they are, a rate of 0 leaves the rate.
struct SignalRange {
    bool set = false;
    short minValue = 0;
    short maxValue = 0;
    short rate = 0;
};

struct DeviceTypeRow {
    int code;
    const char* name;
    DeviceFamily family;
    // A device can answer: a run that cannot open it does not start (only the simulator
    // runs without one).
    bool opens;
    // The range and rate the device manager sets when the device opens, and at the start
    // of every trial.
    SignalRange openSignal;
    SignalRange trialSignal;
    // Samples per second of the raw signal before the first trial start.
    short defaultRate;
    // The sensor calibrates its gain when it opens; without the calibration its rate
    // before the first read is `uncalibratedRate`.
    bool calibrates;
    short uncalibratedRate;
    // Raw samples averaged into one recorded sample.
    int averaged;
    // The primary signal is an ECG ("ECG"; else "Pulse Wave"): the name the analysis and
    // the on-line page give the signal, and the electrode's amplitude axis.
    bool ecg;
    // The electrodes are checked (impedance) before a session.
    bool electrodeCheck;
    // The beats of a stored record are found again in its raw signal; otherwise the beats
    // the live feed marked are kept (the sensor or the simulator delivered them).
    bool beatsFromSignal;
    // The run records from its first trial on, without Start Trial.
    bool recordsFromStart;
    // The device detection program's reply may choose it.
    bool detectable;
    // The on-line page's signal range, and the heart-rate edit screen's.
    float onlineMin, onlineMax;
    float editMin, editMax;
    // The heart-rate edit screen joins the samples by a line; otherwise (pulse-wave
    // sensors) it shows the beat dots only.
    bool editLine;
    // The Options dialog: the signal-source radio checked for the code (-1: none), and
    // the code that radio writes back on OK.
    int optionsRadio;
    int optionsWrites;
    bool optionsSelectable;
};

namespace DeviceTypes {

inline constexpr int kCodes = 12;        // 0 .. 11
inline constexpr int kOptionsRadios = 8; // the Options dialog's signal-source radios

// The row of a code; a code outside 0 .. 11 has the row of a reserved code.
const DeviceTypeRow& Of(int code);

// The device type chosen for the next open (the acquisition window's; 0 without it), and
// its row.
int ChosenCode();
const DeviceTypeRow& Chosen();

// Samples per second of a code's raw signal before its device is first read.
short DefaultRate(int code, bool calibrationSkipped);

// The Options dialog's radio of a code (-1: none checked), the code a radio writes (the
// simulator for none), and whether the user may choose the radio.
int OptionsRadioOf(int code);
int CodeOfOptionsRadio(int radio);
bool OptionsRadioSelectable(int radio);

} // namespace DeviceTypes
