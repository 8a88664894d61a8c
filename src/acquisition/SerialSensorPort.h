#pragma once
// What the serial sensors' port classes share: their port, the look for it on COM1 to
// COM8 of the port map, the reader thread and the beeps it asks for. `Device` is the
// family's interface; the class fills in its channels and its reader.
#include "acquisition/serial/PortScan.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortMap.h"
#include "platform/WinTypes.h"

#include <array>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

template <typename Device> class CSerialSensorPort : public Device {
public:
    // Ends the reader: bReading cleared, its reads interrupted and the thread joined (also
    // one that has ended on its own) before this returns; the port readable again and the
    // channels empty.
    BOOL StopThread() override
    {
        this->bReading = 0;
        if (hThread.joinable()) {
            hPort.Interrupt();
            hThread.join();
            hPort.Resume();
        }
        ClearChannels();
        return TRUE;
    }
    BOOL Close() override
    {
        StopThread();
        ClosePort();
        return TRUE;
    }
    // Lowers RTS and closes the port (only once its reader has been joined).
    void ClosePort()
    {
        if (!this->bPortOpen)
            return;
        hPort.SetRts(false);
        hPort.Close();
        this->bPortOpen = 0;
    }
    // Ends a look for the port under way (any thread); false before the next look.
    void CancelSearch(bool cancel) override
    {
        if (cancel)
            scan.Cancel();
        else
            scan.Clear();
    }
    int TakeBeeps() override { return nBeeps.exchange(0); }
    int64_t BytesReceived() const override { return nBytesRead.load(); }

    int nPortNumber = 0; // 1 to 8, the COM in use
    SerialPort hPort;

protected:
    // The reader's channels emptied.
    virtual void ClearChannels() = 0;

    // Tries the COMs `name` asks for ("COM3": that one; nullptr: all at once), each opened
    // (read-only when asked) and handed to `tryPort`(port, com, error), which leaves it
    // open when the sensor answered. An unmapped COM, or one another program holds, is a
    // missing port (error 1). The COM found, 0 for none; `lastError` takes the error that
    // trying one port after the other up to the one found would leave.
    template <typename Try> int LookForPort(const char* name, bool readOnly, int& lastError, Try&& tryPort)
    {
        // What the try of each COM found, each written by the thread of its own COM.
        std::array<int, SerialPortMap::kPorts + 1> errors {};
        const int found = scan.Run(name, hPort, [&](SerialPort& port, int com, const std::string& path) {
            int& error = errors[static_cast<size_t>(com)];
            if (path.empty() || !port.Open(path, readOnly)) {
                error = 1;
                return false;
            }
            return tryPort(port, com, error);
        });
        for (int com = 1; com <= SerialPortMap::kPorts && (found == 0 || com <= found); ++com)
            if (errors[static_cast<size_t>(com)] != 0)
                lastError = errors[static_cast<size_t>(com)];
        return found;
    }

    // The start of a reader: FALSE while one is there, else bReading set and the channels
    // empty.
    BOOL PrepareReader()
    {
        if (hThread.joinable())
            return FALSE;
        this->bReading = 1;
        nBytesRead = 0;
        ClearChannels();
        return TRUE;
    }
    // The reader thread on `body`, the port readable; FALSE (bReading cleared) when the
    // system has no thread to give.
    template <typename Body> BOOL StartReader(Body&& body)
    {
        hPort.Resume();
        try {
            hThread = std::thread(std::forward<Body>(body));
        } catch (const std::system_error&) {
            this->bReading = 0;
            return FALSE;
        }
        return TRUE;
    }

    std::thread hThread;
    CPortScan scan;
    std::atomic<int> nBeeps { 0 };
    // Counted by the reader as it reads.
    std::atomic<int64_t> nBytesRead { 0 };
};
