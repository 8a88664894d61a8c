#pragma once
// What the serial sensors' ports do alike around their reader thread and port.
#include "acquisition/SignalDevice.h"
#include "platform/SerialPort.h"

#include <thread>

namespace SerialReader {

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
