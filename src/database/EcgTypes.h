#pragma once
// The records of the ECG database: one raw sample, and the keys of a raw record's row.
#include "platform/WinTypes.h"

#include <cstddef>
#include <vector>

// One raw sample as the ECG column stores it: 12 bytes, little-endian.
struct EcgSample {
    static constexpr size_t kSize = 12;

    float value = 0.0f; // the raw sample in the device's units
    float beat = 0.0f;  // 0, or the value its producer put at a beat (a heart rate)
    BYTE state = 1;     // 1 normal, 0 marked as an artifact
};
using EcgSampleArray = std::vector<EcgSample>;

// The keys of a Primary Data row, in the order of its filter.
struct EcgInfo {
    int ClientRecID = 0;
    int ProtocolRecID = 0;
    int SessionRecID = 0;
    int TrialNmb = 0;
};

struct EcgTrialRef {
    int ECGID = 0;
    int SessionRecID = 0;
    int TrialNmb = 0;
};
