#pragma once
// The device detection program "qxdev": started beside the program, it looks for an
// attached sensor and answers once with a 12-byte reply on its standard output, which
// reaches the main frame as a CopyDataEvent with the data word 55.
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

class CopyDataEvent;
class QObject;

struct DevHelperReply {
    int nReplyDeviceType = 0;   // the device type found
    int nReplyOptionA = 0;      // type 0: short port time-outs; type 3: no gain calibration
    int nReplyOptionB = 0;      // non-zero: automatic hardware search off
};

class CDevHelper {
public:
    static constexpr uintptr_t kReplyId = 55;
    static constexpr int kReplySize = 12;
    static constexpr int kTimeoutMs = 5000;

    CDevHelper();

    // Starts the program by its absolute path with the main window's id as its first
    // argument and returns at once; the process belongs to `receiver`, which gets the
    // reply. The child is killed when it has not ended after kTimeoutMs. One child at a
    // time: while one runs, its answer is awaited instead of starting another. FALSE
    // when the program cannot be started.
    BOOL Launch(QObject* receiver, uint64_t mainWndId);
    // TRUE and the three values copied when the event carries a reply; else out is left.
    static BOOL ReadReply(const CopyDataEvent& data, DevHelperReply* out);

    std::string strProgram;   // the program's path (beside this program)
    int nTimeoutMs = kTimeoutMs;
};

// What the main frame does with an accepted reply: the automatic search and the device
// type follow it. TRUE when the session start goes on; a reply of the simulator starts
// nothing, and `refusal` (when given) then holds what the user is told: that no sensor
// answered (nothing has been shown).
BOOL ApplyDevHelperReply(const DevHelperReply& reply, std::string* refusal = nullptr);
