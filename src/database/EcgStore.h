#pragma once
// What the database facade calls in the heart-rate edit screen above it, which holds
// the raw records of the session being saved.
class IEcgStore {
public:
    virtual ~IEcgStore() = default;
    // The trial's row has just been written: its raw record is stored and the row's
    // intervals are rewritten from the beats found again in it.
    virtual void SaveEcgData(int client, int session, int protocol, int trial) = 0;
};
