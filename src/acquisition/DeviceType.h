#pragma once
// The codes that select a sensor (stored in ZEL.CFG, chosen in the Options dialog or by
// the device detection program).
enum DeviceType : int {
    DevPulseSensor = 0,    // pulse-wave sensor on a serial port
    DevEcgArdo = 1,        // ECG unit through the driver library
    DevActiveEcg = 2,      // ECG unit on a serial port
    DevPulseWave = 3,      // pulse-wave sensor through its driver library
    DevEcgBemo = 4,        // ECG unit through the driver library
    DevSimulator = 5,
    DevBluetoothEcg = 6,   // reserved: no device behind the code
    DevType7 = 7,          // reserved
    DevType10 = 10,        // reserved
    DevEcgCirro = 11,      // ECG unit through the driver library, four samples averaged into one
};
