#pragma once
// The common operations of the sensors the device manager reads. A sensor class replaces
// the operations it has; the others answer with these base values.
#include "platform/WinTypes.h"

#include <atomic>
#include <cstdint>

class CSignalDevice {
public:
    CSignalDevice() = default;
    virtual ~CSignalDevice() = default;
    CSignalDevice(const CSignalDevice&) = delete;
    CSignalDevice& operator=(const CSignalDevice&) = delete;

    // Takes over what the device has collected since the last call.
    virtual void Update() { }
    virtual void SetOptionA(int) { }
    virtual void SetOptionB(int) { }
    virtual int GetIntValue() { return 0; }
    virtual float GetSample(int /*channel*/, int /*index*/) { return 0.0f; }
    virtual float GetFloatValue(int /*index*/) { return 0.0f; }
    virtual float GetSignalRate(int /*channel*/) { return 1.0f; }
    virtual int GetSampleCount(int /*channel*/) { return 0; }
    virtual int Read() { return 0; }
    virtual BOOL StartThread() { return TRUE; }
    virtual BOOL StopThread() { return TRUE; }
    virtual BOOL Close() { return TRUE; }
    // A port name, or nullptr to search the ports.
    virtual BOOL OpenPort(const char* /*portName*/) { return TRUE; }
    virtual BOOL OpenDriver(int /*mode*/) { return TRUE; }
    // OpenPort's search, which may run on another thread and shows nothing; the messages
    // it kept are shown on the window's thread by ShowSearchMessages.
    virtual BOOL SearchPort(const char* portName) { return OpenPort(portName); }
    virtual void ShowSearchMessages() { }
    // true: a search under way on another thread ends soon, finding nothing (from any
    // thread); false, before the next search: it runs.
    virtual void CancelSearch(bool /*cancel*/) { }
    // The beeps the device's reader has asked for since the last call (the user interface
    // thread sounds them).
    virtual int TakeBeeps() { return 0; }
    // The bytes the device's line has brought since its reader started; -1 for a device
    // without a line of its own.
    virtual int64_t BytesReceived() const { return -1; }

    int bPortOpen = 0;               // port or library open
    std::atomic<int> bReading { 0 }; // reader thread running, or library reading
};
