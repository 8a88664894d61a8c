#include "analysis/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

void BitReverse(double* x, long long n)
{
    long long j = 0;
    for (long long i = 0; i < n - 1; ++i) {
        if (i < j)
            std::swap(x[i], x[j]);
        long long k = n >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
}

// The starts of the blocks of length len in the split-radix tree of a transform of n
// points: a multiple q of len whose binary form ends in 0 followed by an even number of
// 1s (the first half of a block halves its length, each last quarter quarters it).
template <typename F> void ForEachBlock(long long n, long long len, F&& body)
{
    long long first = 0, step = 2 * len;
    while (first < n) {
        for (long long b = first; b < n; b += step)
            body(b);
        first = 2 * step - len;
        step *= 4;
    }
}

// Packs the transform of a block of length len from the transforms of its first half
// (evens) and its two last quarters (indices 1 and 3 mod 4), each packed in place.
struct Combine {
    double* x;
    long long q1, q2, q3;   // offsets of the quarter points: len/4, len/2, 3 len/4

    // Frequency 0 with len/4 and len/2.
    void AtZero(long long b) const
    {
        const double e0 = x[b], o1 = x[b + q2], o3 = x[b + q3];
        const double s = o1 + o3;
        x[b] = e0 + s;
        x[b + q2] = e0 - s;
        x[b + q3] = o3 - o1;   // Im X_(len/4) = -(o1 - o3); Re X_(len/4) = E_(len/4) stays
    }
    // Frequency len/8 with 3 len/8 (twiddles at 45 and 135 degrees).
    void AtEighth(long long b, long long q8) const
    {
        const double half = std::numbers::sqrt2 / 2.0;
        double* p = x + b + q8;
        const double reE = p[0], imE = p[q1], a = p[q2], c = p[q3];
        const double sum = (a + c) * half, diff = (a - c) * half;
        p[0] = reE + diff;
        p[q1] = reE - diff;
        p[q2] = -imE - sum;
        p[q3] = imE - sum;
    }
    // Frequencies k, len/4 - k, len/4 + k and len/2 - k for 0 < k < len/8.
    void At(long long b, long long k, double c1, double s1, double c3, double s3) const
    {
        double* p = x + b;
        const long long iE = k, iEc = q2 - k;          // E_k: Re, Im
        const long long iF = q1 - k, iFc = q1 + k;     // E_(len/4 - k): Re, Im
        const long long iP = q2 + k, iQ = q3 - k;      // O1_k: Re, Im
        const long long iU = q3 + k, iV = 2 * q2 - k;  // O3_k: Re, Im
        const double pr = p[iP], pi = p[iQ], ur = p[iU], ui = p[iV];
        const double ar = c1 * pr + s1 * pi, ai = c1 * pi - s1 * pr;   // W^k O1_k
        const double br = c3 * ur + s3 * ui, bi = c3 * ui - s3 * ur;   // W^3k O3_k
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const double reE = p[iE], imE = p[iEc], reF = p[iF], imF = p[iFc];
        p[iE] = reE + sr;             // Re X_k
        p[iV] = imE + si;             // Im X_k
        p[iEc] = reE - sr;            // Re X_(len/2 - k)
        p[iP] = si - imE;             // Im X_(len/2 - k)
        p[iFc] = reF + di;            // Re X_(len/4 + k)
        p[iQ] = -imF - dr;            // Im X_(len/4 + k)
        p[iF] = reF - di;             // Re X_(len/4 - k)
        p[iU] = imF - dr;             // Im X_(len/4 - k)
    }
};

// Transforms a complex series held as real and imaginary parts of length n = 2^m, in
// place, through two real transforms.
void ComplexFFT(double* re, double* im, int m)
{
    const long long n = 1LL << m;
    RealFFT(re, m);
    RealFFT(im, m);
    for (long long k = 1; k < n / 2; ++k) {
        const double a = re[k], b = re[n - k], c = im[k], d = im[n - k];
        re[k] = a - d;
        re[n - k] = a + d;
        im[k] = b + c;
        im[n - k] = c - b;
    }
}

} // namespace

int PowerOfTwoExponent(long long n)
{
    if (n < 1 || (n & (n - 1)) != 0)
        return -1;
    int m = 0;
    while ((1LL << m) < n)
        ++m;
    return m;
}

void RealFFT(double* x, int m)
{
    if (m < 1 || m > 40)
        return;
    const long long n = 1LL << m;
    BitReverse(x, n);
    ForEachBlock(n, 2, [x](long long b) {
        const double t = x[b];
        x[b] = t + x[b + 1];
        x[b + 1] = t - x[b + 1];
    });
    for (long long len = 4; len <= n; len *= 2) {
        const Combine c{x, len / 4, len / 2, 3 * len / 4};
        const long long q8 = len / 8;
        ForEachBlock(n, len, [&](long long b) {
            c.AtZero(b);
            if (q8 > 0)
                c.AtEighth(b, q8);
        });
        const double step = 2.0 * std::numbers::pi / static_cast<double>(len);
        for (long long k = 1; k < q8; ++k) {
            const double a = step * static_cast<double>(k);
            const double c1 = std::cos(a), s1 = std::sin(a);
            const double c3 = c1 * (4.0 * c1 * c1 - 3.0), s3 = s1 * (3.0 - 4.0 * s1 * s1);   // triple angle
            ForEachBlock(n, len, [&](long long b) { c.At(b, k, c1, s1, c3, s3); });
        }
    }
}

void ComplexSpectrum(std::complex<double>* buffer, int m)
{
    if (m < 0 || m > 40)
        return;
    const long long n = 1LL << m;
    std::vector<double> packed(static_cast<size_t>(n));
    for (long long t = 0; t < n; ++t)
        packed[static_cast<size_t>(t)] = buffer[t].real();
    RealFFT(packed.data(), m);
    buffer[0] = {packed[0], 0.0};
    if (n == 1)
        return;
    buffer[n / 2] = {packed[static_cast<size_t>(n / 2)], 0.0};
    for (long long k = 1; k < n / 2; ++k) {
        const std::complex<double> v{packed[static_cast<size_t>(k)], packed[static_cast<size_t>(n - k)]};
        buffer[k] = v;
        buffer[n - k] = std::conj(v);
    }
}

void Periodogram(const float* x, int n, float centre, std::vector<double>& ordinates)
{
    ordinates.clear();
    if (n < 1)
        return;
    const long long half = n / 2;
    ordinates.resize(static_cast<size_t>(half + 1));
    const double scale = 2.0 / n;

    if (const int m = PowerOfTwoExponent(n); m >= 0) {
        std::vector<double> y(static_cast<size_t>(n));
        for (int t = 0; t < n; ++t)
            y[static_cast<size_t>(t)] = static_cast<double>(x[t]) - centre;
        RealFFT(y.data(), m);
        ordinates[0] = scale * y[0] * y[0];
        for (long long k = 1; k <= half; ++k) {
            const double re = y[static_cast<size_t>(k)];
            const double im = (k == half) ? 0.0 : y[static_cast<size_t>(n - k)];
            ordinates[static_cast<size_t>(k)] = scale * (re * re + im * im);
        }
        return;
    }

    // Bluestein: X_k = w_k sum_t (x_t w_t) conj(w_(k-t)) with w_j = e^(-i pi j^2 / n), a
    // circular convolution of length M >= n + K - 1 for the K = n/2 + 1 outputs. |w_k| = 1,
    // so the outputs' magnitudes need no final chirp.
    const long long outputs = half + 1;
    long long size = 1;
    int m = 0;
    while (size < n + outputs - 1) {
        size *= 2;
        ++m;
    }
    const size_t M = static_cast<size_t>(size);
    std::vector<double> aRe(M, 0.0), aIm(M, 0.0), hRe(M, 0.0), hIm(M, 0.0);
    const long long period = 2LL * n;
    for (long long j = 0; j < n; ++j) {
        const long long phase = (j * j) % period;
        const double angle = std::numbers::pi * static_cast<double>(phase) / static_cast<double>(n);
        const double c = std::cos(angle), s = -std::sin(angle);   // w_j = c + i s
        const double v = static_cast<double>(x[j]) - centre;
        aRe[static_cast<size_t>(j)] = v * c;
        aIm[static_cast<size_t>(j)] = v * s;
        if (j < outputs) {   // conj(w_j) at j and at -j
            hRe[static_cast<size_t>(j)] = c;
            hIm[static_cast<size_t>(j)] = -s;
        }
        if (j > 0) {
            hRe[M - static_cast<size_t>(j)] = c;
            hIm[M - static_cast<size_t>(j)] = -s;
        }
    }
    ComplexFFT(aRe.data(), aIm.data(), m);
    ComplexFFT(hRe.data(), hIm.data(), m);
    // The product, conjugated, transformed forward: the inverse up to conjugation and 1/M.
    for (size_t i = 0; i < M; ++i) {
        const double re = aRe[i] * hRe[i] - aIm[i] * hIm[i];
        const double im = aRe[i] * hIm[i] + aIm[i] * hRe[i];
        aRe[i] = re;
        aIm[i] = -im;
    }
    std::vector<double>().swap(hRe);
    std::vector<double>().swap(hIm);
    ComplexFFT(aRe.data(), aIm.data(), m);
    const double norm = 1.0 / static_cast<double>(size);
    for (long long k = 0; k < outputs; ++k) {
        const double re = aRe[static_cast<size_t>(k)] * norm, im = aIm[static_cast<size_t>(k)] * norm;
        ordinates[static_cast<size_t>(k)] = scale * (re * re + im * im);
    }
}
