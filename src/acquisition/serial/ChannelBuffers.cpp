/*
 * Gathers samples in one array under a lock until Take copies them to a second, which the consumer
 * then reads without the lock while the reader fills the first again.
 */
#include "acquisition/serial/ChannelBuffers.h"

#include <algorithm>

bool EcgChannelBuffer::Append(short value)
{
    std::lock_guard<std::mutex> hold(lock);
    if (nCollected >= kCapacity) {
        bOverflow = 1;
        return false;
    }
    collected[nCollected++] = value;
    return true;
}

int EcgChannelBuffer::Take()
{
    std::lock_guard<std::mutex> hold(lock);
    std::copy(collected, collected + nCollected, taken);
    nTaken = nCollected;
    nCollected = 0;
    bOverflow = 0;
    return nTaken;
}

void EcgChannelBuffer::Clear()
{
    std::lock_guard<std::mutex> hold(lock);
    // nTaken is read without the lock, so Clear belongs on the thread that calls Take.
    nCollected = nTaken = 0;
    bOverflow = 0;
}

int EcgChannelBuffer::Overflow()
{
    std::lock_guard<std::mutex> hold(lock);
    return bOverflow;
}

void PulseChannelRing::Write(uint16_t value)
{
    std::lock_guard<std::mutex> hold(lock);
    // In a full ring this index is nHead itself: with nHead 5 and nCount 512, 517 % 512 is 5, so
    // the oldest value is replaced and nHead moves on to 6.
    ring[(nHead + nCount) % kCapacity] = value;
    if (nCount < kCapacity) {
        ++nCount;
    } else {
        nHead = (nHead + 1) % kCapacity;
        ++nOverflow;
    }
}

int PulseChannelRing::Take()
{
    std::lock_guard<std::mutex> hold(lock);
    for (int i = 0; i < nCount; ++i)
        taken[i] = ring[(nHead + i) % kCapacity];
    nTaken = nCount;
    nHead = (nHead + nCount) % kCapacity;
    nCount = 0;
    nOverflow = 0;
    return nTaken;
}

void PulseChannelRing::Clear()
{
    std::lock_guard<std::mutex> hold(lock);
    nHead = nCount = nTaken = nOverflow = 0;
}

int PulseChannelRing::Overflow()
{
    std::lock_guard<std::mutex> hold(lock);
    return nOverflow;
}
