#include "analysis/Fft.h"

#include "analysis/FftTables.h"

#include <algorithm>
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
    long long q1, q2, q3; // offsets of the quarter points: len/4, len/2, 3 len/4

    // Frequency 0 with len/4 and len/2.
    void AtZero(long long b) const
    {
        const double e0 = x[b], o1 = x[b + q2], o3 = x[b + q3];
        const double s = o1 + o3;
        x[b] = e0 + s;
        x[b + q2] = e0 - s;
        x[b + q3] = o3 - o1; // Im X_(len/4) = -(o1 - o3); Re X_(len/4) = E_(len/4) stays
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
        const long long iE = k, iEc = q2 - k;         // E_k: Re, Im
        const long long iF = q1 - k, iFc = q1 + k;    // E_(len/4 - k): Re, Im
        const long long iP = q2 + k, iQ = q3 - k;     // O1_k: Re, Im
        const long long iU = q3 + k, iV = 2 * q2 - k; // O3_k: Re, Im
        const double pr = p[iP], pi = p[iQ], ur = p[iU], ui = p[iV];
        const double ar = c1 * pr + s1 * pi, ai = c1 * pi - s1 * pr; // W^k O1_k
        const double br = c3 * ur + s3 * ui, bi = c3 * ui - s3 * ur; // W^3k O3_k
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const double reE = p[iE], imE = p[iEc], reF = p[iF], imF = p[iFc];
        p[iE] = reE + sr;  // Re X_k
        p[iV] = imE + si;  // Im X_k
        p[iEc] = reE - sr; // Re X_(len/2 - k)
        p[iP] = si - imE;  // Im X_(len/2 - k)
        p[iFc] = reF + di; // Re X_(len/4 + k)
        p[iQ] = -imF - dr; // Im X_(len/4 + k)
        p[iF] = reF - di;  // Re X_(len/4 - k)
        p[iU] = imF - dr;  // Im X_(len/4 - k)
    }
};

// cos and sin of 2 pi k / n and of three times that angle for k = 0 .. n/8 - 1, four
// doubles each: the twiddles of every stage of a real transform of n = 2^m points.
CTableCache::Table RealTwiddles(long long n)
{
    return CTableCache::Transforms().Get(TableRealTwiddles, n, [n](std::vector<double>& t) {
        const long long count = n / 8;
        t.resize(static_cast<size_t>(4 * count));
        for (long long k = 0; k < count; ++k) {
            const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
            double* p = t.data() + 4 * k;
            p[0] = std::cos(a);
            p[1] = std::sin(a);
            p[2] = std::cos(3.0 * a);
            p[3] = std::sin(3.0 * a);
        }
    });
}

// The twiddles of a complex transform of n = 2^m points, stage by stage for the half
// block lengths h = n/2 down to 2: h cosines of pi j / h, then h sines, from 2 (n - 2h)
// doubles on. The first stage's angles up to 45 degrees are computed, the rest of the
// half circle follows by symmetry, and each later stage takes every other value of the
// stage before it.
CTableCache::Table ComplexTwiddles(long long n)
{
    return CTableCache::Transforms().Get(TableComplexTwiddles, n, [n](std::vector<double>& t) {
        t.resize(static_cast<size_t>(std::max(0LL, 2 * (n - 2))));
        const long long half = n / 2, quarter = n / 4, eighth = n / 8;
        if (half < 2)
            return;
        double* c = t.data();
        double* s = c + half;
        for (long long j = 0; j <= eighth; ++j) {
            const double a = 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
            c[j] = std::cos(a);
            s[j] = std::sin(a);
        }
        for (long long j = eighth + 1; j <= quarter; ++j) { // 90 degrees less the angle
            c[j] = s[quarter - j];
            s[j] = c[quarter - j];
        }
        for (long long j = quarter + 1; j < half; ++j) { // 180 degrees less the angle
            c[j] = -c[half - j];
            s[j] = s[half - j];
        }
        for (long long h = half / 2; h >= 2; h /= 2) {
            const double* from = t.data() + 2 * (n - 4 * h);
            double* to = t.data() + 2 * (n - 2 * h);
            for (long long j = 0; j < h; ++j) {
                to[j] = from[2 * j];
                to[h + j] = from[2 * h + 2 * j];
            }
        }
    });
}

const double* StageTwiddles(const double* twiddles, long long n, long long h)
{
    return twiddles + 2 * (n - 2 * h);
}

// Stages of this many points and fewer run block by block, so that a block stays in the
// processor's cache through all of them.
constexpr long long kCacheBlock = 2048;

// One stage on len points (a multiple of 2h), in blocks of 2h; twiddles are those of the
// transform of n points. Forward (decimation in frequency): the halves' sum stays, their
// difference is turned by e^(-i pi j / h). Inverse (decimation in time): the second half,
// turned by e^(i pi j / h), is added to and taken from the first.
template <bool inverse>
void Stage(double* re, double* im, long long len, long long h, const double* twiddles, long long n)
{
    if (h == 1) { // the twiddle is 1 either way
        for (long long b = 0; b + 1 < len; b += 2) {
            const double xr = re[b], xi = im[b];
            re[b] = xr + re[b + 1];
            im[b] = xi + im[b + 1];
            re[b + 1] = xr - re[b + 1];
            im[b + 1] = xi - im[b + 1];
        }
        return;
    }
    const double* __restrict wc = StageTwiddles(twiddles, n, h);
    const double* __restrict ws = wc + h;
    for (long long b = 0; b < len; b += 2 * h) {
        double* __restrict ar = re + b;
        double* __restrict ai = im + b;
        double* __restrict cr = ar + h;
        double* __restrict ci = ai + h;
        for (long long j = 0; j < h; ++j) {
            const double c = wc[j], s = ws[j];
            const double xr = ar[j], xi = ai[j], yr = cr[j], yi = ci[j];
            if constexpr (inverse) {
                const double tr = yr * c - yi * s, ti = yr * s + yi * c;
                ar[j] = xr + tr;
                ai[j] = xi + ti;
                cr[j] = xr - tr;
                ci[j] = xi - ti;
            } else {
                const double dr = xr - yr, di = xi - yi;
                ar[j] = xr + yr;
                ai[j] = xi + yi;
                cr[j] = dr * c + di * s;
                ci[j] = di * c - dr * s;
            }
        }
    }
}

// In place, the forward transform of n = 2^m complex values (n >= 2) held as real and
// imaginary parts, by decimation in frequency: natural order in, bit-reversed order out.
// twiddles as ComplexTwiddles gives them.
void ForwardDif(double* re, double* im, long long n, const double* twiddles)
{
    long long h = n / 2;
    for (; 2 * h > kCacheBlock; h /= 2)
        Stage<false>(re, im, n, h, twiddles, n);
    const long long block = 2 * h;
    for (long long b = 0; b < n; b += block)
        for (long long k = h; k >= 1; k /= 2)
            Stage<false>(re + b, im + b, block, k, twiddles, n);
}

// The inverse of ForwardDif times n, by decimation in time: bit-reversed order in,
// natural order out.
void InverseDit(double* re, double* im, long long n, const double* twiddles)
{
    const long long block = std::min(n, kCacheBlock);
    for (long long b = 0; b < n; b += block)
        for (long long h = 1; 2 * h <= block; h *= 2)
            Stage<true>(re + b, im + b, block, h, twiddles, n);
    for (long long h = block; h < n; h *= 2)
        Stage<true>(re, im, n, h, twiddles, n);
}

// The padded length of the chirp-z transform of n points: the circular convolution must
// hold the n inputs and the n/2 + 1 outputs without wrapping onto them.
long long ChirpLength(long long n)
{
    long long size = 1;
    while (size < n + n / 2)
        size *= 2;
    return size;
}

// The chirp-z tables of a series of n points, padded to M = ChirpLength(n): the chirp
// w_j = e^(-i pi j^2 / n) for j < n (n cosines, then n sines), then the transform by
// ForwardDif of the convolution kernel conj(w_j) at j and at -j (M real parts, then M
// imaginary parts).
CTableCache::Table ChirpTables(long long n)
{
    return CTableCache::Transforms().Get(TableChirp, n, [n](std::vector<double>& t) {
        const long long M = ChirpLength(n), outputs = n / 2 + 1;
        t.assign(static_cast<size_t>(2 * n + 2 * M), 0.0);
        double* c = t.data();
        double* s = c + n;
        double* hr = s + n;
        double* hi = hr + M;
        const long long period = 2 * n;
        for (long long j = 0; j < n; ++j) {
            const long long phase = (j * j) % period;
            const double angle = std::numbers::pi * static_cast<double>(phase) / static_cast<double>(n);
            c[j] = std::cos(angle);
            s[j] = -std::sin(angle);
            if (j < outputs) {
                hr[j] = c[j];
                hi[j] = -s[j];
            }
            if (j > 0) {
                hr[M - j] = c[j];
                hi[M - j] = -s[j];
            }
        }
        ForwardDif(hr, hi, M, ComplexTwiddles(M)->data());
    });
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
    // Stages of 16 points and more need twiddles beyond 45 degrees.
    const CTableCache::Table table = n >= 16 ? RealTwiddles(n) : nullptr;
    const double* twiddles = table ? table->data() : nullptr;
    BitReverse(x, n);
    ForEachBlock(n, 2, [x](long long b) {
        const double t = x[b];
        x[b] = t + x[b + 1];
        x[b + 1] = t - x[b + 1];
    });
    for (long long len = 4; len <= n; len *= 2) {
        const Combine c { x, len / 4, len / 2, 3 * len / 4 };
        const long long q8 = len / 8;
        ForEachBlock(n, len, [&](long long b) {
            c.AtZero(b);
            if (q8 > 0)
                c.AtEighth(b, q8);
        });
        // The twiddles of angle 2 pi k / len sit at k (n / len) in the table of n points.
        const long long stride = n / len;
        for (long long k = 1; k < q8; ++k) {
            const double* w = twiddles + 4 * k * stride;
            const double c1 = w[0], s1 = w[1], c3 = w[2], s3 = w[3];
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
    buffer[0] = { packed[0], 0.0 };
    if (n == 1)
        return;
    buffer[n / 2] = { packed[static_cast<size_t>(n / 2)], 0.0 };
    for (long long k = 1; k < n / 2; ++k) {
        const std::complex<double> v { packed[static_cast<size_t>(k)], packed[static_cast<size_t>(n - k)] };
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
        thread_local std::vector<double> y;
        y.resize(static_cast<size_t>(n));
        for (int t = 0; t < n; ++t)
            y[static_cast<size_t>(t)] = static_cast<double>(x[t]) - centre;
        RealFFT(y.data(), m);
        ordinates[0] = scale * y[0] * y[0];
        for (long long k = 1; k <= half; ++k) {
            const double re = y[static_cast<size_t>(k)];
            const double im = (k == half) ? 0.0 : y[static_cast<size_t>(n - k)];
            ordinates[static_cast<size_t>(k)] = scale * (re * re + im * im);
        }
        ReleaseIfLarge(y);
        return;
    }

    // Bluestein: X_k = w_k sum_t (x_t w_t) conj(w_(k-t)) with w_j = e^(-i pi j^2 / n), a
    // circular convolution of length M >= n + K - 1 for the K = n/2 + 1 outputs, done as a
    // product of transforms. |w_k| = 1, so the outputs' magnitudes need no final chirp.
    const long long outputs = half + 1;
    const long long M = ChirpLength(n);
    const CTableCache::Table chirp = ChirpTables(n);
    const CTableCache::Table table = ComplexTwiddles(M);
    const double* c = chirp->data();
    const double* s = c + n;
    const double* hr = s + n;
    const double* hi = hr + M;
    const double* twiddles = table->data();
    thread_local std::vector<double> aRe, aIm;
    aRe.assign(static_cast<size_t>(M), 0.0);
    aIm.assign(static_cast<size_t>(M), 0.0);
    for (long long j = 0; j < n; ++j) {
        const double v = static_cast<double>(x[j]) - centre;
        aRe[static_cast<size_t>(j)] = v * c[j];
        aIm[static_cast<size_t>(j)] = v * s[j];
    }
    ForwardDif(aRe.data(), aIm.data(), M, twiddles);
    for (size_t i = 0; i < static_cast<size_t>(M); ++i) {
        const double re = aRe[i] * hr[i] - aIm[i] * hi[i];
        const double im = aRe[i] * hi[i] + aIm[i] * hr[i];
        aRe[i] = re;
        aIm[i] = im;
    }
    InverseDit(aRe.data(), aIm.data(), M, twiddles);
    const double norm = 1.0 / static_cast<double>(M);
    for (long long k = 0; k < outputs; ++k) {
        const double re = aRe[static_cast<size_t>(k)] * norm, im = aIm[static_cast<size_t>(k)] * norm;
        ordinates[static_cast<size_t>(k)] = scale * (re * re + im * im);
    }
    ReleaseIfLarge(aRe);
    ReleaseIfLarge(aIm);
}
