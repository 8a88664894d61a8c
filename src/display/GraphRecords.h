#pragma once
// The fixed records of a graph's scales. They travel as little-endian int32 fields in
// ZEL.ADJ and in the Data1 column of table Adjust; GraphSettings is their pair with the
// graph's axis kind and type, held in memory only.
#include "platform/BinaryIO.h"

#include <algorithm>
#include <cstdint>

inline constexpr int kAxisSteps = 20;

struct AxisScale {
    int32_t nMin = 0;
    int32_t nMax = 0;
    int32_t nSteps = 0;              // valid entries of aSteps (1 to 20)
    int32_t aSteps[kAxisSteps] = {}; // ranges the axis may take, ascending
};

// The entries of aSteps that nSteps names, whatever a file put into nSteps.
inline int StepCount(const AxisScale& s)
{
    return std::clamp(s.nSteps, 0, kAxisSteps);
}

struct GraphAdjustRecord {
    int32_t nYSpan = 0;
    int32_t nYBase = 0;
    int32_t nYRound = 0; // automatic scaling rounds the base down to a multiple of it
    int32_t bAutoScale = 0;
    int32_t bAnchor = 0; // the base stays where it is when the range is adjusted
    int32_t nXSpan = 0;
    int32_t nXStart = 0;
    int32_t nReserved = 0;
    AxisScale TimeScale; // seconds
};

struct GraphSettings {
    int32_t nAxisKind = 0;
    int32_t nGraphType = 0;
    AxisScale YScale;
    GraphAdjustRecord Record;
};

static_assert(sizeof(AxisScale) == 92, "AxisScale is 92 bytes in its files");
static_assert(sizeof(GraphAdjustRecord) == 124, "GraphAdjustRecord is 124 bytes in its files");
static_assert(sizeof(GraphSettings) == 224);

constexpr size_t kAxisScaleSize = 92;
constexpr size_t kGraphAdjustRecordSize = 124;

// Field by field at an offset of a block, little-endian.
void WriteAxisScale(BlockWriter& w, size_t offset, const AxisScale& s);
AxisScale ReadAxisScale(BlockReader& r, size_t offset);
void WriteGraphAdjustRecord(BlockWriter& w, size_t offset, const GraphAdjustRecord& rec);
GraphAdjustRecord ReadGraphAdjustRecord(BlockReader& r, size_t offset);
