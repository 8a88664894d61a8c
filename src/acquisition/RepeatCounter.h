#pragma once
// Holds a value once it has come more than `limit` times in a row: the pulse sensor's
// interval in latch mode follows only intervals that have been stable for a while.
class CRepeatCounter {
public:
    virtual ~CRepeatCounter() = default;

    void Feed(float x)
    {
        if (x == fLast) {
            ++nCount;
        } else {
            nCount = 1;
            fLast = x;
        }
        if (nCount > nLimit)
            fLatched = x;
    }
    float Get() const { return fLatched; }

    int nLimit = 10;
    int nCount = 0;
    float fLast = -10000.0f;
    float fLatched = 1000.0f;
};
