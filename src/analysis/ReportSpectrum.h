#pragma once
// The report pages' helpers: the power spectrum of the last power-of-two block of a
// heart-rate series, and a cubic spline through an interval series on a uniform grid.
#include "platform/CheckedArray.h"

#include <vector>

class CFftSpectrum {
public:
    // The arguments are kept for the callers; the computation uses none of them.
    CFftSpectrum(int rate, int seconds, BOOL flag);
    virtual ~CFftSpectrum();

    // Fewer than 128 values: nothing happens. Otherwise the block is the last N values
    // (N = 128 up to 256 values, else the largest power of two below the count), each
    // truncated toward zero; power receives |X_k|^2 for k = 0 .. N/2 - 1, unscaled.
    void Compute(const CCheckedArray<float>& series, CCheckedArray<float>& power);
    // The frequency axis, k / (N/2) for k = 0 .. N/2 (fractions of the Nyquist frequency).
    void GetFrequencies(std::vector<float>& out) const;

private:
    CCheckedArray<float> Axis;
};

class CSplineResampler {
public:
    CSplineResampler();
    virtual ~CSplineResampler();

    // Keeps references to both arrays (they must outlive Compute); the number of source
    // points is the count of the times now.
    void SetData(const std::vector<float>& times, const std::vector<float>& values);
    // The spline through the source points at every grid time. With fewer than 2 source
    // or grid points the result is zeros of the grid's length (empty without sources).
    void Compute(const std::vector<float>& grid);
    const std::vector<float>& GetResult() const { return Result; }

private:
    int nSource = 0;
    int nGrid = 0;
    const std::vector<float>* pTimes = nullptr;
    const std::vector<float>* pValues = nullptr;
    std::vector<float> Result;
};
