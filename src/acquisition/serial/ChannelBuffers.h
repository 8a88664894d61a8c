#pragma once
// The buffers between a serial reader thread and the user interface thread, one per
// channel, each with its own lock (a thread never holds two). The reader appends what it
// parses; Take, on the user interface thread, moves what was collected to the taken
// values, which only that thread reads.
#include <cstdint>
#include <mutex>

// A channel of the ECG unit: 1000 values between two takes; a full buffer drops new
// values and keeps the overflow flag until the next take.
class EcgChannelBuffer {
public:
    static constexpr int kCapacity = 1000;

    // False when the buffer was full and the value was dropped.
    bool Append(short value);
    // Returns the count taken.
    int Take();
    void Clear();

    const short* Taken() const { return taken; }
    int TakenCount() const { return nTaken; }
    int Overflow();

private:
    std::mutex lock;
    short collected[kCapacity] = {};
    int nCollected = 0;
    int bOverflow = 0;
    short taken[kCapacity] = {};
    int nTaken = 0;
};

// A channel of the pulse sensor: a ring of 512 values; a full ring overwrites its oldest
// value and counts the loss until the next take.
class PulseChannelRing {
public:
    static constexpr int kCapacity = 512;

    void Write(uint16_t value);
    int Take();
    void Clear();

    // Taken value i (the index wraps at 512).
    uint16_t TakenAt(int i) const { return taken[static_cast<unsigned>(i) % kCapacity]; }
    int TakenCount() const { return nTaken; }
    int Overflow();

private:
    std::mutex lock;
    uint16_t ring[kCapacity] = {};
    int nHead = 0;
    int nCount = 0;
    int nOverflow = 0;
    uint16_t taken[kCapacity] = {};
    int nTaken = 0;
};
