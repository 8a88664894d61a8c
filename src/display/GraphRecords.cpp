/*
 * Moves the scale records between memory and a block of fixed size, one little-endian int32 at a
 * time, so that what a reader finds at an offset is what the writer put there.
 */
#include "display/GraphRecords.h"

#include <algorithm>

void WriteAxisScale(BlockWriter& w, size_t offset, const AxisScale& s)
{
    w.PutI32(offset, s.nMin);
    w.PutI32(offset + 4, s.nMax);
    w.PutI32(offset + 8, s.nSteps);
    // All 20 entries travel, used or not, so the block takes 12 + 4 * 20 = 92 bytes whatever
    // nSteps says.
    for (size_t i = 0; i < 20; ++i)
        w.PutI32(offset + 12 + 4 * i, s.aSteps[i]);
}

AxisScale ReadAxisScale(BlockReader& r, size_t offset)
{
    AxisScale s;
    s.nMin = r.I32(offset);
    s.nMax = r.I32(offset + 4);
    // Readers take at most 20 steps; a damaged count never reaches them.
    s.nSteps = std::clamp<int32_t>(r.I32(offset + 8), 0, 20);
    for (size_t i = 0; i < 20; ++i)
        s.aSteps[i] = r.I32(offset + 12 + 4 * i);
    return s;
}

void WriteGraphAdjustRecord(BlockWriter& w, size_t offset, const GraphAdjustRecord& rec)
{
    const int32_t fields[8]
        = { rec.nYSpan, rec.nYBase, rec.nYRound, rec.bAutoScale, rec.bAnchor, rec.nXSpan, rec.nXStart, rec.nReserved };
    for (size_t i = 0; i < 8; ++i)
        w.PutI32(offset + 4 * i, fields[i]);
    WriteAxisScale(w, offset + 32, rec.TimeScale);
}

GraphAdjustRecord ReadGraphAdjustRecord(BlockReader& r, size_t offset)
{
    GraphAdjustRecord rec;
    // The order must match the array in WriteGraphAdjustRecord, since the index alone gives the
    // offset.
    int32_t* fields[8] = { &rec.nYSpan, &rec.nYBase, &rec.nYRound, &rec.bAutoScale, &rec.bAnchor, &rec.nXSpan,
        &rec.nXStart, &rec.nReserved };
    for (size_t i = 0; i < 8; ++i)
        *fields[i] = r.I32(offset + 4 * i);
    rec.TimeScale = ReadAxisScale(r, offset + 32);
    return rec;
}
