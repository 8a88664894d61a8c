#pragma once
// What the database facade calls in the heart-rate edit screen above it, which holds
// the raw records of the session being saved.
#include "platform/WinTypes.h"

class IEcgStore {
public:
    virtual ~IEcgStore() = default;
    // The trial's row has just been written: its raw record is stored and the row's
    // intervals are rewritten from the beats found again in it. FALSE when a write failed
    // (the engine's message reported); TRUE also when the trial has no raw record.
    virtual BOOL SaveEcgData(int client, int session, int protocol, int trial) = 0;
};
