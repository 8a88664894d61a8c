#include "analysis/Fft.h"

#include "analysis/FftStages.h"
#include "analysis/FftStagesAvx.h"
#include "analysis/FftTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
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

// ---- Complex transforms of n = 2^a 3^b 5^c points

// The radices of a transform of n points in the order of its stages, fours first; empty
// for n = 1 and when n has a prime factor above 5.
std::vector<int> Radices(long long n)
{
    std::vector<int> radices;
    if (n < 1)
        return radices;
    for (const int r : { 4, 2, 3, 5 }) {
        while (n % r == 0 && (r != 2 || n % 4 != 0)) {
            radices.push_back(r);
            n /= r;
        }
    }
    if (n != 1)
        radices.clear();
    return radices;
}

// Instructions per point of a stage of each radix (2, 3, 4, 5; as measured), and of the
// chirp-z transform's work on each padded point besides its two transforms.
constexpr double kStageCost[6] = { 0, 0, 8, 13, 11, 18 };
constexpr double kPaddedPointCost = 12;
// A length with the factor 2^10 puts the streams of every stage a multiple of 2 KiB apart,
// onto a few cache sets that they then share: as measured, such a transform takes about a
// third longer than its instructions say.
constexpr long long kAliasedFactor = 1024;
constexpr double kAliasedCost = 1.35;

// The cheapest length at or above n (n >= 1) for a chirp-z transform: a 2^a 3^b 5^c whose
// two transforms cost the least.
long long ChirpLengthAtOrAbove(long long n)
{
    long long best = 0;
    double bestCost = 0;
    long long limit = 1;
    while (limit < n)
        limit *= 2;
    for (long long p5 = 1; p5 <= limit; p5 *= 5)
        for (long long p35 = p5; p35 <= limit; p35 *= 3)
            for (long long v = p35; v <= limit; v *= 2) {
                if (v < n)
                    continue;
                double perPoint = kPaddedPointCost;
                for (const int r : Radices(v))
                    perPoint += 2 * kStageCost[r];
                const double cost = perPoint * static_cast<double>(v) * (v % kAliasedFactor == 0 ? kAliasedCost : 1.0);
                if (best == 0 || cost < bestCost) {
                    best = v;
                    bestCost = cost;
                }
            }
    return best;
}

// The twiddles of a complex transform of n points, stage by stage: for a stage of radix r
// on blocks of len points, for each p < len / r the factors e^(-2 pi i p k / len) of
// k = 1 .. r - 1 as (cos, sin) of the positive angle.
CTableCache::Table ComplexTwiddles(long long n)
{
    return CTableCache::Transforms().Get(TableComplexTwiddles, n, [n](std::vector<double>& t) {
        t.clear();
        long long len = n;
        for (const int r : Radices(n)) {
            const long long m = len / r;
            for (long long p = 0; p < m; ++p)
                for (int k = 1; k < r; ++k) {
                    const long long turn = (p * k) % len;
                    const double a = 2.0 * std::numbers::pi * static_cast<double>(turn) / static_cast<double>(len);
                    t.push_back(std::cos(a));
                    t.push_back(std::sin(a));
                }
            len = m;
        }
    });
}

// The forward transform X_k = sum_t x_t e^(-2 pi i k t / n) of n (Radices(n) not empty)
// complex values, natural order in and out, by the widest vectors the processor has. data
// is read and overwritten, work is n more of each part; the result lands in one of the
// two, which is returned. Called with the real and imaginary parts swapped it gives the
// inverse transform times n, with the parts swapped back.
Parts Transform(Parts data, Parts work, long long n)
{
    const CTableCache::Table table = ComplexTwiddles(n);
    const std::vector<int> radices = Radices(n);
    const int count = static_cast<int>(radices.size());
    if (HasAvxStages()) {
        const bool inWork = RunStagesAvx(data.re, data.im, work.re, work.im, n, radices.data(), count, table->data());
        return inWork ? work : data;
    }
    return RunStages<Pair>(data, work, n, radices.data(), count, table->data());
}

// ---- Chirp-z transform of any length (Bluestein)

// Its padded length for `inputs` values and `outputs` results: the circular convolution
// must hold both without wrapping onto them.
long long ChirpLength(long long inputs, long long outputs)
{
    return ChirpLengthAtOrAbove(inputs + outputs - 1);
}

// The outputs a chirp-z table of each kind is made for, by the number of inputs.
long long ChirpOutputs(int kind, long long inputs)
{
    return kind == TableChirp ? inputs / 2 + 1 : inputs;
}

// The chirp-z tables of n inputs, padded to M = ChirpLength: the chirp w_j =
// e^(-i pi j^2 / n) for j < n (n cosines, then n sines of the positive angle), then the
// forward transform of the convolution kernel conj(w_j) at j and at -j (M real parts, then
// M imaginary parts).
CTableCache::Table ChirpTables(int kind, long long n)
{
    return CTableCache::Transforms().Get(kind, n, [kind, n](std::vector<double>& t) {
        const long long outputs = ChirpOutputs(kind, n);
        const long long M = ChirpLength(n, outputs);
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
            s[j] = std::sin(angle);
            if (j < outputs) {
                hr[j] = c[j];
                hi[j] = s[j];
            }
            if (j > 0) {
                hr[M - j] = c[j];
                hi[M - j] = s[j];
            }
        }
        std::vector<double> work(static_cast<size_t>(2 * M));
        const Parts out = Transform({ hr, hi }, { work.data(), work.data() + M }, M);
        if (out.re != hr) {
            std::copy(out.re, out.re + M, hr);
            std::copy(out.im, out.im + M, hi);
        }
    });
}

// The work buffers of one thread's transforms: two complex series of n values as four
// parts in one block. The parts lie a little more than n apart, so that the streams of a
// stage on a power of two do not all fall on the same cache sets.
struct TransformWork {
    static constexpr long long kPad = 8;
    std::vector<double> block;

    // Series A and B of n values each.
    std::pair<Parts, Parts> Get(long long n)
    {
        const long long part = n + kPad;
        block.resize(static_cast<size_t>(4 * part));
        double* p = block.data();
        return { Parts { p, p + part }, Parts { p + 2 * part, p + 3 * part } };
    }
    void Release() { ReleaseIfLarge(block); }
};

TransformWork& Work()
{
    thread_local TransformWork work;
    return work;
}

// The forward transform of the n values that a holds (a and b are ChirpLength long) by
// the chirp-z of `kind`: X_k for k < ChirpOutputs(kind, n), or only their magnitudes
// (each X_k times conj(w_k)) without `phases`. Returns where they are.
Parts ChirpZ(int kind, long long n, Parts a, Parts b, bool phases)
{
    const long long outputs = ChirpOutputs(kind, n);
    const long long M = ChirpLength(n, outputs);
    const CTableCache::Table chirp = ChirpTables(kind, n);
    const double* c = chirp->data();
    const double* s = c + n;
    const double* hr = s + n;
    const double* hi = hr + M;
    for (long long j = 0; j < n; ++j) { // times w_j = c_j - i s_j
        const double xr = a.re[j], xi = a.im[j];
        a.re[j] = xr * c[j] + xi * s[j];
        a.im[j] = xi * c[j] - xr * s[j];
    }
    std::fill(a.re + n, a.re + M, 0.0);
    std::fill(a.im + n, a.im + M, 0.0);
    Parts f = Transform(a, b, M);
    for (long long i = 0; i < M; ++i) {
        const double re = f.re[i] * hr[i] - f.im[i] * hi[i];
        const double im = f.re[i] * hi[i] + f.im[i] * hr[i];
        f.re[i] = re;
        f.im[i] = im;
    }
    const Parts other = f.re == a.re ? b : a;
    const Parts g = Transform({ f.im, f.re }, { other.im, other.re }, M);
    const Parts out { g.im, g.re };
    const double norm = 1.0 / static_cast<double>(M);
    for (long long k = 0; k < outputs; ++k) {
        const double re = out.re[k] * norm, im = out.im[k] * norm;
        if (phases) {
            out.re[k] = re * c[k] + im * s[k];
            out.im[k] = im * c[k] - re * s[k];
        } else {
            out.re[k] = re;
            out.im[k] = im;
        }
    }
    return out;
}

// cos and sin of 2 pi k / n for k = 0 .. n/2: the turns that unfold a real transform of n
// points from the complex one of its n/2 pairs.
CTableCache::Table HalfTurns(long long n)
{
    return CTableCache::Transforms().Get(TableHalfTurns, n, [n](std::vector<double>& t) {
        const long long half = n / 2;
        t.resize(static_cast<size_t>(2 * (half + 1)));
        for (long long k = 0; k <= half; ++k) {
            const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
            t[static_cast<size_t>(2 * k)] = std::cos(a);
            t[static_cast<size_t>(2 * k + 1)] = std::sin(a);
        }
    });
}

// The buffers' size for a transform of n values, directly or by the chirp-z of `kind`.
long long WorkLength(int kind, long long n)
{
    return Radices(n).empty() ? ChirpLength(n, ChirpOutputs(kind, n)) : n;
}

// The ordinates of an even n: the n/2 pairs (y_2t, y_2t+1) are the real and imaginary
// parts of one complex series, whose transform Z unfolds into the real one:
// X_k = (Z_k + conj Z_(h-k)) / 2 - i e^(-2 pi i k / n) (Z_k - conj Z_(h-k)) / 2.
void EvenPeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    const long long h = n / 2;
    const long long length = WorkLength(TableChirpPairs, h);
    TransformWork& work = Work();
    const auto [a, b] = work.Get(length);
    for (long long t = 0; t < h; ++t) {
        a.re[t] = static_cast<double>(x[2 * t]) - centre;
        a.im[t] = static_cast<double>(x[2 * t + 1]) - centre;
    }
    const Parts z = Radices(h).empty() ? ChirpZ(TableChirpPairs, h, a, b, true) : Transform(a, b, h);
    const CTableCache::Table table = HalfTurns(n);
    const double* turn = table->data();
    const double scale = 2.0 / static_cast<double>(n);
    for (long long k = 0; k <= h; ++k) {
        const long long i = k == h ? 0 : k, j = k == 0 ? 0 : h - k;
        const double pr = z.re[i], pi = z.im[i], qr = z.re[j], qi = -z.im[j]; // Z_k, conj Z_(h-k)
        const double er = 0.5 * (pr + qr), ei = 0.5 * (pi + qi);
        const double dr = 0.5 * (pi - qi), di = -0.5 * (pr - qr); // -i (Z_k - conj Z_(h-k)) / 2
        const double c = turn[2 * k], s = turn[2 * k + 1];
        const double re = er + dr * c + di * s;
        const double im = ei + di * c - dr * s;
        ordinates[k] = scale * (re * re + im * im);
    }
    work.Release();
}

// ---- Odd prime lengths (Rader)

// (b^e) mod n for 0 <= b < n < 2^31.
long long PowerMod(long long b, long long e, long long n)
{
    long long r = 1 % n;
    for (b %= n; e > 0; e >>= 1) {
        if (e & 1)
            r = r * b % n;
        b = b * b % n;
    }
    return r;
}

bool IsPrime(long long n)
{
    if (n < 2)
        return false;
    for (long long d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// The smallest generator of the nonzero residues modulo the prime n.
long long PrimitiveRoot(long long n)
{
    std::vector<long long> factors;
    long long m = n - 1;
    for (long long d = 2; d * d <= m; ++d)
        if (m % d == 0) {
            factors.push_back(d);
            while (m % d == 0)
                m /= d;
        }
    if (m > 1)
        factors.push_back(m);
    for (long long g = 2;; ++g)
        if (std::all_of(factors.begin(), factors.end(), [&](long long f) { return PowerMod(g, (n - 1) / f, n) != 1; }))
            return g;
}

// With g the generator, L = n - 1 and h = L / 2, the nonzero frequencies g^-m (m < L) of
// a real series x of prime length n are X = x_0 + c_m, c_m = sum_q x_(g^q) b_(q-m), where
// b_d = e^(-2 pi i g^d / n) repeats after L steps and b_(d+h) = conj(b_d). So the real part
// of c_m for m < h is the cyclic correlation of length h of the sums x_(g^q) + x_(g^(q+h))
// with Re b, and its imaginary part the correlation of the differences with Im b (which
// changes sign after h steps): two real correlations of h values, made by one complex
// transform of M >= 2h - 1 padded points and one back. The other h frequencies are the
// conjugates of these.
long long RaderLength(long long n)
{
    return ChirpLengthAtOrAbove(n - 2);
}

// The tables of a prime n: L gather positions g^q mod n, h output frequencies (g^-m mod
// n, or n less it when that is smaller: a conjugate has the same magnitude), then the two kernels' spectra P = (Kr + Ki) / 2M and
// Q = (Kr - Ki) / 2M (M real parts, M imaginary parts each), Kr and Ki the transforms of
// Re b and Im b at -e for e of -h < e < h, placed circularly.
CTableCache::Table RaderTables(long long n)
{
    return CTableCache::Transforms().Get(TableRader, n, [n](std::vector<double>& t) {
        const long long L = n - 1, h = L / 2, M = RaderLength(n);
        const long long g = PrimitiveRoot(n), inverse = PowerMod(g, n - 2, n);
        t.assign(static_cast<size_t>(L + h + 4 * M), 0.0);
        double* gather = t.data();
        double* fold = gather + L;
        long long r = 1;
        for (long long q = 0; q < L; ++q, r = r * g % n)
            gather[q] = static_cast<double>(r);
        r = 1;
        for (long long m = 0; m < h; ++m, r = r * inverse % n)
            fold[m] = static_cast<double>(std::min(r, n - r));
        // The kernels, real parts only, in the first two parts of the padded series.
        std::vector<double> kernels(static_cast<size_t>(4 * M), 0.0);
        const Parts kr { kernels.data(), kernels.data() + M }, ki { kernels.data() + 2 * M, kernels.data() + 3 * M };
        const auto b = [&](long long d, double& re, double& im) {
            const long long power = static_cast<long long>(gather[((d % L) + L) % L]);
            const double a = 2.0 * std::numbers::pi * static_cast<double>(power) / static_cast<double>(n);
            re = std::cos(a);
            im = -std::sin(a);
        };
        for (long long e = -(h - 1); e < h; ++e) {
            const long long at = e >= 0 ? e : M + e;
            b(-e, kr.re[at], ki.re[at]);
        }
        std::vector<double> work(static_cast<size_t>(2 * M));
        const Parts spare { work.data(), work.data() + M };
        const Parts fr = Transform(kr, spare, M);
        const Parts fi = Transform(ki, fr.re == kr.re ? spare : kr, M);
        const double half = 0.5 / static_cast<double>(M);
        double* P = fold + h;
        double* Q = P + 2 * M;
        for (long long j = 0; j < M; ++j) {
            P[j] = half * (fr.re[j] + fi.re[j]);
            P[M + j] = half * (fr.im[j] + fi.im[j]);
            Q[j] = half * (fr.re[j] - fi.re[j]);
            Q[M + j] = half * (fr.im[j] - fi.im[j]);
        }
    });
}

// The ordinates of an odd prime n through the two correlations above.
void PrimePeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    const long long h = (n - 1) / 2, M = RaderLength(n);
    const CTableCache::Table table = RaderTables(n);
    const double* gather = table->data();
    const double* fold = gather + (n - 1);
    const double* P = fold + h;
    const double* Q = P + 2 * M;
    TransformWork& work = Work();
    const auto [a, b] = work.Get(M);
    const auto at = [&](double position) { return static_cast<double>(x[static_cast<long long>(position)]) - centre; };
    double sum = 0.0;
    for (long long t = 0; t < n; ++t)
        sum += static_cast<double>(x[t]) - centre;
    for (long long q = 0; q < h; ++q) {
        const double u = at(gather[q]), v = at(gather[q + h]);
        a.re[q] = u + v;
        a.im[q] = u - v;
    }
    std::fill(a.re + h, a.re + M, 0.0);
    std::fill(a.im + h, a.im + M, 0.0);
    const Parts z = Transform(a, b, M);
    // U_j = Z_j P_j + conj(Z_(-j)) Q_j, the pairs j and M - j together.
    for (long long j = 0; j <= M / 2; ++j) {
        const long long k = j == 0 ? 0 : M - j;
        const double zr = z.re[j], zi = z.im[j], yr = z.re[k], yi = -z.im[k]; // Z_j, conj Z_(-j)
        const double wr = z.re[k], wi = z.im[k], vr = z.re[j], vi = -z.im[j]; // Z_(-j), conj Z_j
        const double* pj = P + j;
        const double* qj = Q + j;
        z.re[j] = zr * pj[0] - zi * pj[M] + yr * qj[0] - yi * qj[M];
        z.im[j] = zr * pj[M] + zi * pj[0] + yr * qj[M] + yi * qj[0];
        if (k != j) {
            const double* pk = P + k;
            const double* qk = Q + k;
            z.re[k] = wr * pk[0] - wi * pk[M] + vr * qk[0] - vi * qk[M];
            z.im[k] = wr * pk[M] + wi * pk[0] + vr * qk[M] + vi * qk[0];
        }
    }
    const Parts other = z.re == a.re ? b : a;
    const Parts back = Transform({ z.im, z.re }, { other.im, other.re }, M);
    const Parts c { back.im, back.re };
    const double x0 = at(0.0);
    const double scale = 2.0 / static_cast<double>(n);
    ordinates[0] = scale * sum * sum;
    for (long long m = 0; m < h; ++m) {
        const double re = x0 + c.re[m], im = c.im[m];
        ordinates[static_cast<long long>(fold[m])] = scale * (re * re + im * im);
    }
    work.Release();
}

// The ordinates of an odd n: the correlations above when n is a prime without the factors
// 3 and 5, else the transform of the real series as a complex one.
void OddPeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    const bool smooth = !Radices(n).empty();
    if (!smooth && IsPrime(n)) {
        PrimePeriodogram(x, n, centre, ordinates);
        return;
    }
    const long long length = WorkLength(TableChirp, n);
    TransformWork& work = Work();
    const auto [a, b] = work.Get(length);
    for (long long t = 0; t < n; ++t) {
        a.re[t] = static_cast<double>(x[t]) - centre;
        a.im[t] = 0.0;
    }
    const Parts z = smooth ? Transform(a, b, n) : ChirpZ(TableChirp, n, a, b, false);
    const double scale = 2.0 / static_cast<double>(n);
    for (long long k = 0; k <= n / 2; ++k)
        ordinates[k] = scale * (z.re[k] * z.re[k] + z.im[k] * z.im[k]);
    work.Release();
}

} // namespace

namespace {
std::atomic<bool> avxAllowed { true };
} // namespace

bool HasAvxStages()
{
#if defined(ZEL_AVX_STAGES)
    static const bool has = __builtin_cpu_supports("avx");
    return has && avxAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void AllowAvxStages(bool allowed)
{
    avxAllowed.store(allowed, std::memory_order_relaxed);
}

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

    if (const int m = PowerOfTwoExponent(n); m >= 0) {
        const double scale = 2.0 / n;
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
    if (n % 2 == 0)
        EvenPeriodogram(x, n, centre, ordinates.data());
    else
        OddPeriodogram(x, n, centre, ordinates.data());
}
