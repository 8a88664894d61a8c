#pragma once
// The stages of a complex transform with AVX's four doubles a vector (see FftStages.h).

// True when the processor and the system let this program use AVX (and it is allowed).
bool HasAvxStages();
// Tests and benchmarks turn the AVX stages off and on again; they are on at the start.
void AllowAvxStages(bool allowed);

// The stages of `batch` transforms of n points side by side (the parts re, im and two
// more of work, as RunStages in FftStages.h); true when the result is in the work parts.
// Only to be called when HasAvxStages() is true.
bool RunStagesAvx(double* re, double* im, double* workRe, double* workIm, long long n, long long batch, const int* radices,
    int count, const double* twiddles);
