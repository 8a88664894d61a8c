#pragma once
// Replays a list of values in place of a sensor: R-R intervals released as their
// running sum passes the trial's elapsed time, or raw pulse-wave values one by one.
// The list comes from a file of the working folder (found regardless of case): text with
// one interval per line, or raw 32-bit floats, low byte first. When a file gives
// nothing, a built-in series of sine-modulated 750 ms intervals takes its place.
#include "platform/WinTypes.h"

#include <string>
#include <vector>

class CSimulator {
public:
    CSimulator(BOOL bText, const std::string& fileName);
    virtual ~CSimulator() = default;

    // The next value of the list, round and round (0.0 for an empty list).
    float GetNext();
    // Empties out, then appends every value whose running sum stays below t (ms),
    // starting over at the end of the list while the sum keeps counting.
    void TakeUntil(float t, std::vector<float>* out);
    void Reset();

    static std::vector<float> BuiltInSeries();
    // The interval of one text line, as the C library's conversion reads its leading
    // number; false when the line has no usable interval (none, not finite, or outside
    // what a beat's 16-bit interval can hold).
    static bool ParseInterval(const std::string& line, float* value);

    float fElapsed = 0.0f;
    int nTakePos = 0;
    std::string strSimFile;
    int nNextPos = 0;
    std::vector<float> SimValues;

private:
    void LoadText();
    void LoadBinary();
};
