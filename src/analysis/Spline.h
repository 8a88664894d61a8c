#pragma once
// Cubic-spline interpolation with the not-a-knot end condition.

// The spline through the ndata points (xdata_i, fdata_i) evaluated at the n points
// xvec_j into value_j (outside the data the end pieces are extended). Two points give the
// line through them, three the parabola, four or more the not-a-knot cubic spline. The
// xdata must be finite and strictly increasing; otherwise, and for ndata < 2, every value
// is 0 and the result is false.
bool SplineInterpolate(int ndata, const float* xdata, const float* fdata, int n, const float* xvec, float* value);
