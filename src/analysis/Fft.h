#pragma once
// Discrete Fourier transforms of the analysis, in double precision.
#include <complex>
#include <vector>

// In place, the unnormalised transform X_k = sum_t x_t e^(-2 pi i k t / N) of N = 2^m real
// values by the split-radix real-valued algorithm: bit-reversal permutation, length-2
// butterflies, then the L-shaped butterflies stage by stage. The result is packed:
// x[0] = Re X_0, x[k] = Re X_k for k = 1 .. N/2, x[N - k] = Im X_k for k = 1 .. N/2 - 1.
// Needs no work storage; the twiddles come from a table kept per size. m < 0 does nothing.
void RealFFT(double* x, int m);

// The full spectrum of N = 2^m real samples given as the real parts of the buffer
// (imaginary parts are ignored): entry k becomes X_k for k = 0 .. N - 1.
void ComplexSpectrum(std::complex<double>* buffer, int m);

// The periodogram ordinates I_k = (2/n) |sum_t (x_t - centre) e^(-2 pi i k t / n)|^2 for
// k = 0 .. n/2 (n/2 + 1 values) of a series of any length n >= 1, without padding. A power
// of two goes through RealFFT. Any other even length is taken as the complex series of its
// n/2 pairs, whose transform unfolds into the real one; an odd prime (other than 3 and 5)
// by Rader's reordering, as two real correlations of (n - 1) / 2 values; any other odd
// length with a prime factor above 5 as n = A B, B the largest, A rows of B values each by
// those correlations and columns of A points (Cooley-Tukey); an odd 3^b 5^c as a complex
// series of n values. Those complex transforms run in radix-4, 2, 3 and 5 stages when their
// length has no other factor, else as Bluestein's chirp-z, the correlations always, over
// such a length chosen for its cost; rows and columns go through them side by side, and
// their tables are kept per length. The stages use AVX where the processor has it, with
// the same results. Safe to call from several threads at once. n < 1 gives no ordinates.
void Periodogram(const float* x, int n, float centre, std::vector<double>& ordinates);

// log2 of n when n is a power of two (n >= 1), else -1.
int PowerOfTwoExponent(long long n);
