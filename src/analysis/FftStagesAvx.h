#pragma once
// The stages of a complex transform with AVX's four doubles a vector (see FftStages.h).

// True when the processor and the system let this program use AVX (and it is allowed).
bool HasAvxStages();
// Tests and benchmarks turn the AVX stages off and on again; they are on at the start.
void AllowAvxStages(bool allowed);

// The stages of a transform of n points (the parts re, im and two more of work); true
// when the result is in the work parts. Only to be called when HasAvxStages() is true.
bool RunStagesAvx(double* re, double* im, double* workRe, double* workIm, long long n, const int* radices, int count,
    const double* twiddles);
