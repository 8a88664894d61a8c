#include "analysis/Fft.h"

#include "analysis/FftStages.h"
#include "analysis/FftStagesAvx.h"
#include "analysis/FftTables.h"

#include <algorithm>
#include <atomic>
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

// A complex transform of n = 2^a 3^b 5^c points: its radices and twiddles, fetched once
// for the many transforms of one length that a longer transform runs.
struct Plan {
    long long n = 0;
    std::vector<int> radices;
    CTableCache::Table twiddles;
};

Plan PlanOf(long long n)
{
    return { n, Radices(n), ComplexTwiddles(n) };
}

// The forward transform X_k = sum_t x_t e^(-2 pi i k t / n) of the plan's n complex values,
// natural order in and out, by the widest vectors the processor has; of `batch` series
// side by side, value t of series r at t batch + r. data is read and overwritten, work is
// as long; the result lands in one of the two, which is returned. Called with the real
// and imaginary parts swapped it gives the inverse transform times n, with the parts
// swapped back.
Parts Run(const Plan& plan, Parts data, Parts work, long long batch = 1)
{
    const int count = static_cast<int>(plan.radices.size());
    const double* tw = plan.twiddles->data();
    if (HasAvxStages()) {
        const bool inWork
            = RunStagesAvx(data.re, data.im, work.re, work.im, plan.n, batch, plan.radices.data(), count, tw);
        return inWork ? work : data;
    }
    return RunStages<Pair>(data, work, plan.n, batch, plan.radices.data(), count, tw);
}

// The same for a length whose plan is not at hand (Radices(n) not empty).
Parts Transform(Parts data, Parts work, long long n)
{
    return Run(PlanOf(n), data, work);
}

// ---- Chirp-z transform of any length (Bluestein)

// Its padded length for n values and as many results: the circular convolution must hold
// both without wrapping onto them.
long long ChirpLength(long long n)
{
    return ChirpLengthAtOrAbove(2 * n - 1);
}

// The chirp-z tables of n inputs, padded to M = ChirpLength: the chirp w_j =
// e^(-i pi j^2 / n) for j < n (n cosines, then n sines of the positive angle), then the
// forward transform of the convolution kernel conj(w_j) at j and at -j (M real parts, then
// M imaginary parts).
CTableCache::Table ChirpTables(long long n)
{
    return CTableCache::Transforms().Get(TableChirp, n, [n](std::vector<double>& t) {
        const long long M = ChirpLength(n);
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
            hr[j] = c[j];
            hi[j] = s[j];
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

// A chirp-z transform of n values: its padded length, tables and plan.
struct Chirp {
    long long n = 0, M = 0;
    CTableCache::Table table;
    Plan plan;
};

Chirp ChirpOf(long long n)
{
    const long long M = ChirpLength(n);
    return { n, M, ChirpTables(n), PlanOf(M) };
}

// The forward transform of the n values that a holds (a and b are M long) by the chirp-z:
// X_k for k < n, or only their magnitudes (each X_k times conj(w_k)) without
// `phases`; of `batch` series side by side as Run takes them. Returns where they are.
Parts ChirpZ(const Chirp& chirp, Parts a, Parts b, bool phases, long long batch = 1)
{
    const long long n = chirp.n, M = chirp.M;
    const double* c = chirp.table->data();
    const double* s = c + n;
    const double* hr = s + n;
    const double* hi = hr + M;
    for (long long j = 0; j < n; ++j) { // times w_j = c_j - i s_j
        double* __restrict re = a.re + j * batch;
        double* __restrict im = a.im + j * batch;
        for (long long r = 0; r < batch; ++r) {
            const double xr = re[r], xi = im[r];
            re[r] = xr * c[j] + xi * s[j];
            im[r] = xi * c[j] - xr * s[j];
        }
    }
    std::fill(a.re + n * batch, a.re + M * batch, 0.0);
    std::fill(a.im + n * batch, a.im + M * batch, 0.0);
    Parts f = Run(chirp.plan, a, b, batch);
    for (long long i = 0; i < M; ++i) {
        double* __restrict fr = f.re + i * batch;
        double* __restrict fi = f.im + i * batch;
        for (long long r = 0; r < batch; ++r) {
            const double re = fr[r] * hr[i] - fi[r] * hi[i];
            const double im = fr[r] * hi[i] + fi[r] * hr[i];
            fr[r] = re;
            fi[r] = im;
        }
    }
    const Parts other = f.re == a.re ? b : a;
    const Parts g = Run(chirp.plan, { f.im, f.re }, { other.im, other.re }, batch);
    const Parts out { g.im, g.re };
    const double norm = 1.0 / static_cast<double>(M);
    for (long long k = 0; k < n; ++k) {
        double* __restrict re = out.re + k * batch;
        double* __restrict im = out.im + k * batch;
        for (long long r = 0; r < batch; ++r) {
            const double xr = re[r] * norm, xi = im[r] * norm;
            re[r] = phases ? xr * c[k] + xi * s[k] : xr;
            im[r] = phases ? xi * c[k] - xr * s[k] : xi;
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

// The buffers' size for a transform of n values, directly or by the chirp-z.
long long WorkLength(long long n)
{
    return Radices(n).empty() ? ChirpLength(n) : n;
}

// The ordinates of an even n: the n/2 pairs (y_2t, y_2t+1) are the real and imaginary
// parts of one complex series, whose transform Z unfolds into the real one:
// X_k = (Z_k + conj Z_(h-k)) / 2 - i e^(-2 pi i k / n) (Z_k - conj Z_(h-k)) / 2.
void EvenPeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    const long long h = n / 2;
    const long long length = WorkLength(h);
    TransformWork& work = Work();
    const auto [a, b] = work.Get(length);
    for (long long t = 0; t < h; ++t) {
        a.re[t] = static_cast<double>(x[2 * t]) - centre;
        a.im[t] = static_cast<double>(x[2 * t + 1]) - centre;
    }
    const Parts z = Radices(h).empty() ? ChirpZ(ChirpOf(h), a, b, true) : Transform(a, b, h);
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

// The kernels' spectra kept of a padded length M: j = 0 .. M / 2.
long long RaderHalf(long long M)
{
    return M / 2 + 1;
}

// The tables of a prime n: L gather positions g^q mod n, h output frequencies g^-m mod n,
// then the two kernels' spectra P = (Kr + Ki) / 2M and Q = (Kr - Ki) / 2M at j <= M / 2
// (M / 2 + 1 real parts, as many imaginary parts each), Kr and Ki the transforms of Re b
// and Im b at -e for e of -h < e < h, placed circularly. Both kernels are real, so P and Q
// at M - j are the conjugates of those at j.
CTableCache::Table RaderTables(long long n)
{
    return CTableCache::Transforms().Get(TableRader, n, [n](std::vector<double>& t) {
        const long long L = n - 1, h = L / 2, M = RaderLength(n);
        const long long g = PrimitiveRoot(n), inverse = PowerMod(g, n - 2, n);
        t.assign(static_cast<size_t>(L + h + 4 * RaderHalf(M)), 0.0);
        double* gather = t.data();
        double* frequency = gather + L;
        long long r = 1;
        for (long long q = 0; q < L; ++q, r = r * g % n)
            gather[q] = static_cast<double>(r);
        r = 1;
        for (long long m = 0; m < h; ++m, r = r * inverse % n)
            frequency[m] = static_cast<double>(r);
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
        const long long H = RaderHalf(M);
        double* P = frequency + h;
        double* Q = P + 2 * H;
        for (long long j = 0; j < H; ++j) {
            P[j] = half * (fr.re[j] + fi.re[j]);
            P[H + j] = half * (fr.im[j] + fi.im[j]);
            Q[j] = half * (fr.re[j] - fi.re[j]);
            Q[H + j] = half * (fr.im[j] - fi.im[j]);
        }
    });
}

// The transform of a real series of prime length n by the correlations above: its tables
// and the plan of their padded length.
struct Rader {
    long long n = 0, h = 0, M = 0;
    CTableCache::Table table;
    Plan plan;

    const double* Gather() const { return table->data(); }
    const double* Frequency() const { return Gather() + (n - 1); }
};

Rader RaderOf(long long n)
{
    const long long M = RaderLength(n);
    return { n, (n - 1) / 2, M, RaderTables(n), PlanOf(M) };
}

// The sums c_m (m < h) of `batch` series side by side, the value of series r at t < n
// being at(r, t), with a and b M batch long: c_m of series r at m batch + r. Returns where
// they are; totals[r] gets the sum of series r over all t (X_0, which the forward
// transform holds at j = 0 besides x_0).
template <typename At>
Parts RaderSums(const Rader& rader, Parts a, Parts b, long long batch, const At& at, double* totals)
{
    const long long h = rader.h, M = rader.M;
    const double* gather = rader.Gather();
    const long long H = RaderHalf(M);
    const double* P = rader.Frequency() + h;
    const double* Q = P + 2 * H;
    for (long long q = 0; q < h; ++q) {
        const long long g0 = static_cast<long long>(gather[q]), g1 = static_cast<long long>(gather[q + h]);
        double* __restrict re = a.re + q * batch;
        double* __restrict im = a.im + q * batch;
        for (long long r = 0; r < batch; ++r) {
            const double u = at(r, g0), v = at(r, g1);
            re[r] = u + v;
            im[r] = u - v;
        }
    }
    std::fill(a.re + h * batch, a.re + M * batch, 0.0);
    std::fill(a.im + h * batch, a.im + M * batch, 0.0);
    const Parts z = Run(rader.plan, a, b, batch);
    for (long long r = 0; r < batch; ++r)
        totals[r] = at(r, 0) + z.re[r];
    // U_j = Z_j P_j + conj(Z_(-j)) Q_j, the pairs j and k = M - j together (P_k = conj P_j,
    // Q_k = conj Q_j).
    for (long long j = 0; j < H; ++j) {
        const long long k = j == 0 ? 0 : M - j;
        const double pjr = P[j], pji = P[H + j], qjr = Q[j], qji = Q[H + j];
        const double pkr = pjr, pki = -pji, qkr = qjr, qki = -qji;
        double* __restrict jr = z.re + j * batch;
        double* __restrict ji = z.im + j * batch;
        if (k == j) {
            for (long long r = 0; r < batch; ++r) {
                const double zr = jr[r], zi = ji[r], yr = jr[r], yi = -ji[r];
                jr[r] = zr * pjr - zi * pji + yr * qjr - yi * qji;
                ji[r] = zr * pji + zi * pjr + yr * qji + yi * qjr;
            }
            continue;
        }
        double* __restrict kr = z.re + k * batch;
        double* __restrict ki = z.im + k * batch;
        for (long long r = 0; r < batch; ++r) {
            const double zr = jr[r], zi = ji[r], yr = kr[r], yi = -ki[r]; // Z_j, conj Z_(-j)
            const double wr = kr[r], wi = ki[r], vr = jr[r], vi = -ji[r]; // Z_(-j), conj Z_j
            jr[r] = zr * pjr - zi * pji + yr * qjr - yi * qji;
            ji[r] = zr * pji + zi * pjr + yr * qji + yi * qjr;
            kr[r] = wr * pkr - wi * pki + vr * qkr - vi * qki;
            ki[r] = wr * pki + wi * pkr + vr * qki + vi * qkr;
        }
    }
    const Parts other = z.re == a.re ? b : a;
    const Parts back = Run(rader.plan, { z.im, z.re }, { other.im, other.re }, batch);
    return { back.im, back.re };
}

// The ordinates of an odd prime n through the two correlations above.
void PrimePeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    const Rader rader = RaderOf(n);
    const double* frequency = rader.Frequency();
    TransformWork& work = Work();
    const auto [a, b] = work.Get(rader.M);
    const auto at = [&](long long, long long t) { return static_cast<double>(x[t]) - centre; };
    double sum = 0.0;
    const Parts c = RaderSums(rader, a, b, 1, at, &sum);
    const double x0 = at(0, 0);
    const double scale = 2.0 / static_cast<double>(n);
    ordinates[0] = scale * sum * sum;
    for (long long m = 0; m < rader.h; ++m) {
        const double re = x0 + c.re[m], im = c.im[m];
        const long long k = static_cast<long long>(frequency[m]);
        ordinates[std::min(k, n - k)] = scale * (re * re + im * im); // a conjugate's magnitude is the same
    }
    work.Release();
}

// ---- Odd lengths with a prime factor above 5 (Cooley-Tukey)

// With n = A B, B a prime, t = A t2 + t1 and k = k2 + B k1 (t1, k1 < A; t2, k2 < B):
// X_k = sum_t1 W_A^(t1 k1) [W_n^(t1 k2) Y_t1(k2)], Y_t1 the transform of the real row
// x_(A t2 + t1) of B values. So the A rows go through the correlations of the prime B,
// and for each k2 <= (B - 1) / 2 the column of their turned outputs through a transform of
// A points; the other k2 give the conjugates X_(n-k) of these.

// Below this many points the columns' transforms are taken by their definition, all
// columns side by side.
constexpr long long kDirectColumns = 16;

// The rows or columns transformed side by side: about this many points in all.
constexpr long long kBatchPoints = 4096;

long long BatchOf(long long length)
{
    return std::clamp<long long>(kBatchPoints / length / 4 * 4, 4, 16);
}

// The turns of the columns: e^(-2 pi i t1 k2 / n) for t1 < A and k2 <= (B - 1) / 2 (at
// t1 columns + k2, the cosines of the positive angle, then the sines), then cos and sin
// of 2 pi j / A for j < A.
CTableCache::Table ColumnTurns(long long n, long long B)
{
    return CTableCache::Transforms().Get(TableColumnTurns, n, [n, B](std::vector<double>& t) {
        const long long A = n / B, columns = (B - 1) / 2 + 1, size = A * columns;
        t.resize(static_cast<size_t>(2 * (size + A)));
        for (long long t1 = 0; t1 < A; ++t1)
            for (long long k2 = 0; k2 < columns; ++k2) {
                const double a = 2.0 * std::numbers::pi * static_cast<double>((t1 * k2) % n) / static_cast<double>(n);
                t[static_cast<size_t>(t1 * columns + k2)] = std::cos(a);
                t[static_cast<size_t>(size + t1 * columns + k2)] = std::sin(a);
            }
        for (long long j = 0; j < A; ++j) {
            const double a = 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(A);
            t[static_cast<size_t>(2 * (size + j))] = std::cos(a);
            t[static_cast<size_t>(2 * (size + j) + 1)] = std::sin(a);
        }
    });
}

// The ordinates of an odd n = A B as above.
void SplitPeriodogram(const float* x, long long n, long long B, double centre, double* ordinates)
{
    const long long A = n / B, columns = (B - 1) / 2 + 1, size = A * columns;
    const Rader rader = RaderOf(B);
    const double* frequency = rader.Frequency();
    const CTableCache::Table turns = ColumnTurns(n, B);
    const double* cw = turns->data();
    const double* sw = cw + size;
    const bool direct = A < kDirectColumns, smooth = !Radices(A).empty();
    Plan plan;
    Chirp chirp;
    long long length = A;
    if (!direct && smooth)
        plan = PlanOf(A);
    else if (!direct) {
        chirp = ChirpOf(A);
        length = chirp.M;
    }
    const long long rowBatch = BatchOf(rader.M), columnBatch = BatchOf(length);
    TransformWork& work = Work();
    const auto [a, b] = work.Get(std::max(rader.M * rowBatch, length * columnBatch));
    // The turned row transforms W_n^(t1 k2) Y_t1(k2) at t1 columns + k2, then for direct
    // columns their transforms X_(k2 + B k1) at k1 columns + k2.
    thread_local std::vector<double> store;
    store.resize(static_cast<size_t>(direct ? 4 * size : 2 * size));
    const Parts y { store.data(), store.data() + size };

    std::vector<double> sums(static_cast<size_t>(rowBatch));
    for (long long t0 = 0; t0 < A; t0 += rowBatch) {
        const long long rows = std::min(rowBatch, A - t0);
        const float* base = x + t0;
        const auto at = [&](long long r, long long t2) { return static_cast<double>(base[A * t2 + r]) - centre; };
        const Parts c = RaderSums(rader, a, b, rows, at, sums.data());
        for (long long r = 0; r < rows; ++r) {
            y.re[(t0 + r) * columns] = sums[static_cast<size_t>(r)];
            y.im[(t0 + r) * columns] = 0.0;
        }
        for (long long m = 0; m < rader.h; ++m) {
            const long long f = static_cast<long long>(frequency[m]);
            const bool low = 2 * f < B;
            const double sign = low ? 1.0 : -1.0;
            const double* cr = c.re + m * rows;
            const double* ci = c.im + m * rows;
            for (long long r = 0, at2 = t0 * columns + (low ? f : B - f); r < rows; ++r, at2 += columns) {
                const double re = at(r, 0) + cr[r], im = sign * ci[r];
                y.re[at2] = re * cw[at2] + im * sw[at2];
                y.im[at2] = im * cw[at2] - re * sw[at2];
            }
        }
    }

    const double scale = 2.0 / static_cast<double>(n);
    const auto put = [&](long long k2, long long k1, double re, double im) {
        const long long k = k2 + B * k1;
        ordinates[std::min(k, n - k)] = scale * (re * re + im * im); // a conjugate's magnitude is the same
    };
    if (direct) {
        const double* unit = sw + size;
        const Parts z { store.data() + 2 * size, store.data() + 3 * size };
        std::fill(z.re, z.re + 2 * size, 0.0);
        for (long long k1 = 0; k1 < A; ++k1) {
            double* zr = z.re + k1 * columns;
            double* zi = z.im + k1 * columns;
            for (long long t1 = 0, j = 0; t1 < A; ++t1, j = (j + k1) % A) {
                const double c = unit[2 * j], s = unit[2 * j + 1];
                const double* yr = y.re + t1 * columns;
                const double* yi = y.im + t1 * columns;
                for (long long k2 = 0; k2 < columns; ++k2) {
                    zr[k2] += yr[k2] * c + yi[k2] * s;
                    zi[k2] += yi[k2] * c - yr[k2] * s;
                }
            }
            for (long long k2 = 0; k2 < columns; ++k2)
                put(k2, k1, zr[k2], zi[k2]);
        }
    } else {
        for (long long k0 = 0; k0 < columns; k0 += columnBatch) {
            const long long cols = std::min(columnBatch, columns - k0);
            for (long long t1 = 0; t1 < A; ++t1) {
                std::copy(y.re + t1 * columns + k0, y.re + t1 * columns + k0 + cols, a.re + t1 * cols);
                std::copy(y.im + t1 * columns + k0, y.im + t1 * columns + k0 + cols, a.im + t1 * cols);
            }
            const Parts z = smooth ? Run(plan, a, b, cols) : ChirpZ(chirp, a, b, false, cols);
            for (long long k1 = 0; k1 < A; ++k1)
                for (long long r = 0; r < cols; ++r)
                    put(k0 + r, k1, z.re[k1 * cols + r], z.im[k1 * cols + r]);
        }
    }
    ReleaseIfLarge(store);
    work.Release();
}

// The largest prime factor of an odd n > 1: the prime of its rows when n is split (their
// transforms then carry most of the work, and the columns' are shortest).
long long LargestPrimeFactor(long long n)
{
    long long m = n, largest = 1;
    for (long long p = 3; p * p <= m; p += 2)
        while (m % p == 0) {
            largest = p;
            m /= p;
        }
    return std::max(largest, m);
}

// The ordinates of an odd n: n = 3^b 5^c by the transform of the real series as a complex
// one, any other prime by the correlations above, any other n by the rows and columns of
// its largest prime factor.
void OddPeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    if (Radices(n).empty()) {
        if (IsPrime(n))
            PrimePeriodogram(x, n, centre, ordinates);
        else
            SplitPeriodogram(x, n, LargestPrimeFactor(n), centre, ordinates);
        return;
    }
    TransformWork& work = Work();
    const auto [a, b] = work.Get(n);
    for (long long t = 0; t < n; ++t) {
        a.re[t] = static_cast<double>(x[t]) - centre;
        a.im[t] = 0.0;
    }
    const Parts z = Transform(a, b, n);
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
