/*
 * Probes serial ports in parallel and hands the lowest numbered one that answered to the caller.
 * Run lists its ports in underWay, where Cancel can reach them from another thread, waits until
 * the winner is settled, interrupts the ports above it and joins the threads before it swaps or
 * closes a port. The member lock guards that list; a second mutex, local to Run, guards the
 * outcomes.
 */
#include "acquisition/serial/PortScan.h"

#include "platform/SerialPortMap.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace {

enum class Outcome { UnderWay, Found, NotFound };

// Whether a scan asked for COM`digit`: a port name ("COM3") asks for that port alone,
// nullptr for every port.
bool Asked(const char* name, int digit)
{
    return !name || std::strncmp(name, ("COM" + std::to_string(digit)).c_str(), 4) == 0;
}

} // namespace

void CPortScan::Cancel()
{
    // The flag is set before the lock is taken, and Run tests it after listing its ports under
    // that lock, so a cancel during the listing is noticed by one side or the other.
    bCancelled = true;
    std::lock_guard<std::mutex> hold(lock);
    for (SerialPort* port : underWay)
        port->Interrupt();
}

void CPortScan::Clear()
{
    bCancelled = false;
}

int CPortScan::Run(const char* name, SerialPort& chosen, const Probe& probe)
{
    struct Try {
        int com = 0;
        std::string path;
        std::unique_ptr<SerialPort> port;
        Outcome outcome = Outcome::UnderWay;
        std::thread thread;
    };
    const SerialPortMap map = SerialPortMap::Current();
    std::vector<Try> tries;
    for (int com = 1; com <= SerialPortMap::kPorts; ++com) {
        if (!Asked(name, com))
            continue;
        Try t;
        t.com = com;
        t.path = map.Path(com);
        t.port = std::make_unique<SerialPort>();
        t.port->RecordLines(chosen.IsRecordingLines());
        tries.push_back(std::move(t));
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        for (Try& t : tries)
            underWay.push_back(t.port.get());
        if (bCancelled)
            for (Try& t : tries)
                t.port->Interrupt();
    }

    std::mutex doneLock;
    std::condition_variable ended;
    // No Try may be added from here on: the threads hold references to the elements, which a
    // growing vector would move.
    for (Try& t : tries) {
        const auto run = [&probe, &doneLock, &ended, &t] {
            const bool found = probe(*t.port, t.com, t.path);
            {
                std::lock_guard<std::mutex> hold(doneLock);
                t.outcome = found ? Outcome::Found : Outcome::NotFound;
            }
            ended.notify_all();
        };
        try {
            t.thread = std::thread(run);
        } catch (const std::system_error&) {
            run(); // no thread to spare: this port is tried here
        }
    }

    // The winner is known once a port has found its sensor and every port below it has
    // ended; the ports above it need not finish.
    int winner = 0;
    {
        std::unique_lock<std::mutex> hold(doneLock);
        // The tries are in ascending COM order: while COM2 is under way an answer from COM5
        // settles nothing, since COM2 would win.
        ended.wait(hold, [&] {
            for (const Try& t : tries) {
                if (t.outcome == Outcome::UnderWay)
                    return false;
                if (t.outcome == Outcome::Found) {
                    winner = t.com;
                    return true;
                }
            }
            return true;
        });
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        for (Try& t : tries)
            if (winner != 0 && t.com > winner)
                t.port->Interrupt();
    }
    for (Try& t : tries)
        if (t.thread.joinable())
            t.thread.join();
    {
        // Emptied before the ports are swapped, closed and destroyed, so that a late Cancel finds
        // no pointer to them.
        std::lock_guard<std::mutex> hold(lock);
        underWay.clear();
    }
    if (bCancelled)
        winner = 0;
    for (Try& t : tries) {
        if (t.com == winner) {
            chosen.Swap(*t.port);
        } else if (t.port->IsOpen()) {
            // Also reached by a port above the winner that answered too, and by each port that
            // answered before a cancel.
            t.port->SetRts(false);
            t.port->Close();
        }
    }
    return winner;
}
