#pragma once
// A look for a sensor on several serial ports at once: each port of the port map is tried
// on a thread of its own, and the lowest COM whose sensor answered wins, so the whole look
// takes as long as the slowest port below the winner rather than the sum of all ports.
// Another thread may cancel it.
#include "platform/SerialPort.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CPortScan {
public:
    // Tries one port: gets a closed port object, the COM (1 to 8) and its device path
    // (empty for an unmapped COM), opens and tries the port, and leaves it open when its
    // sensor answered (true). Called on a thread of its own for each COM at once.
    using Probe = std::function<bool(SerialPort& port, int com, const std::string& path)>;

    // Tries the COMs of the port map that `name` asks for ("COM3": that one; nullptr:
    // all). The winner's port is swapped into `chosen` (closed before), every other port
    // is closed; ports above a winner are interrupted once each port below it has ended.
    // The COM found; 0 when none answered or the scan was cancelled.
    int Run(const char* name, SerialPort& chosen, const Probe& probe);

    // Interrupts the ports under way: Run ends soon, finding nothing (any thread). Holds
    // until Clear, which the owner calls before the next Run.
    void Cancel();
    void Clear();
    bool Cancelled() const { return bCancelled.load(); }

private:
    std::atomic<bool> bCancelled { false };
    std::mutex lock;
    std::vector<SerialPort*> underWay; // the ports of the running scan
};
