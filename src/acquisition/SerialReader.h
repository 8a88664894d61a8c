#pragma once
// What the serial sensors' ports do alike around their reader thread and port.
#include "acquisition/SignalDevice.h"
#include "platform/SerialPort.h"

#include <cstring>
#include <string>
#include <thread>

namespace SerialReader {

// Whether a scan asked for COM`digit`: a port name ("COM3") asks for that port alone,
// nullptr for every port.
inline bool Asked(const char* name, int digit)
{
    return !name || std::strncmp(name, ("COM" + std::to_string(digit)).c_str(), 4) == 0;
}

// Ends the reader: bReading cleared, its read interrupted and the thread joined (also one
// that has ended on its own), the port readable again.
inline void Stop(CSignalDevice& device, SerialPort& port, std::thread& reader)
{
    device.bReading = 0;
    if (reader.joinable()) {
        port.Interrupt();
        reader.join();
        port.Resume();
    }
}

// Lowers RTS and closes the port (only once its reader has been joined).
inline void ClosePort(CSignalDevice& device, SerialPort& port)
{
    if (!device.bPortOpen)
        return;
    port.SetRts(false);
    port.Close();
    device.bPortOpen = 0;
}

} // namespace SerialReader
