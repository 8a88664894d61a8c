#include "analysis/Fft.h"

#include "analysis/FftTables.h"

#include <algorithm>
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
                const double cost = perPoint * static_cast<double>(v);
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

// Two doubles processed as one (the compiler's vector extension; SSE2 on x86-64).
using Pair = double __attribute__((vector_size(16)));

template <typename T> inline T Load(const double* p)
{
    if constexpr (std::is_same_v<T, double>) {
        return *p;
    } else {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

template <typename T> inline void Store(double* p, T v)
{
    if constexpr (std::is_same_v<T, double>)
        *p = v;
    else
        std::memcpy(p, &v, sizeof v);
}

// The unscaled transform of r points, kernel e^(-2 pi i / r), on split parts.
template <int R, typename T> inline void SmallDft(const T* ar, const T* ai, T* br, T* bi)
{
    if constexpr (R == 2) {
        br[0] = ar[0] + ar[1];
        bi[0] = ai[0] + ai[1];
        br[1] = ar[0] - ar[1];
        bi[1] = ai[0] - ai[1];
    } else if constexpr (R == 3) {
        constexpr double h = 0.86602540378443864676; // sin 60 degrees
        const T tr = ar[1] + ar[2], ti = ai[1] + ai[2];
        const T dr = h * (ar[1] - ar[2]), di = h * (ai[1] - ai[2]);
        const T mr = ar[0] - 0.5 * tr, mi = ai[0] - 0.5 * ti;
        br[0] = ar[0] + tr;
        bi[0] = ai[0] + ti;
        br[1] = mr + di; // m - i d
        bi[1] = mi - dr;
        br[2] = mr - di;
        bi[2] = mi + dr;
    } else if constexpr (R == 4) {
        const T t0r = ar[0] + ar[2], t0i = ai[0] + ai[2];
        const T t1r = ar[0] - ar[2], t1i = ai[0] - ai[2];
        const T t2r = ar[1] + ar[3], t2i = ai[1] + ai[3];
        const T t3r = ar[1] - ar[3], t3i = ai[1] - ai[3];
        br[0] = t0r + t2r;
        bi[0] = t0i + t2i;
        br[2] = t0r - t2r;
        bi[2] = t0i - t2i;
        br[1] = t1r + t3i; // t1 - i t3
        bi[1] = t1i - t3r;
        br[3] = t1r - t3i; // t1 + i t3
        bi[3] = t1i + t3r;
    } else {
        static_assert(R == 5);
        constexpr double c1 = 0.30901699437494742410;  // cos 72 degrees
        constexpr double c2 = -0.80901699437494742410; // cos 144 degrees
        constexpr double s1 = 0.95105651629515357212;  // sin 72 degrees
        constexpr double s2 = 0.58778525229247312917;  // sin 144 degrees
        const T t1r = ar[1] + ar[4], t1i = ai[1] + ai[4];
        const T t2r = ar[2] + ar[3], t2i = ai[2] + ai[3];
        const T t3r = ar[1] - ar[4], t3i = ai[1] - ai[4];
        const T t4r = ar[2] - ar[3], t4i = ai[2] - ai[3];
        const T m1r = ar[0] + c1 * t1r + c2 * t2r, m1i = ai[0] + c1 * t1i + c2 * t2i;
        const T m2r = ar[0] + c2 * t1r + c1 * t2r, m2i = ai[0] + c2 * t1i + c1 * t2i;
        const T n1r = s1 * t3r + s2 * t4r, n1i = s1 * t3i + s2 * t4i;
        const T n2r = s2 * t3r - s1 * t4r, n2i = s2 * t3i - s1 * t4i;
        br[0] = ar[0] + t1r + t2r;
        bi[0] = ai[0] + t1i + t2i;
        br[1] = m1r + n1i; // m1 - i n1
        bi[1] = m1i - n1r;
        br[4] = m1r - n1i; // m1 + i n1
        bi[4] = m1i + n1r;
        br[2] = m2r + n2i;
        bi[2] = m2i - n2r;
        br[3] = m2r - n2i;
        bi[3] = m2i + n2r;
    }
}

// One butterfly of a stage (two side by side when T is a Pair): the r values at
// in[j * step] (j < r) go through the r-point transform, and its output k, turned by
// w_k = (c_k, s_k) of the positive angle, goes to out[k * stride].
template <int R, typename T>
inline void Butterfly(const double* inR, const double* inI, long long step, double* outR, double* outI,
    long long stride, const T* c, const T* s)
{
    T ar[R], ai[R], br[R], bi[R];
    for (int j = 0; j < R; ++j) {
        ar[j] = Load<T>(inR + step * j);
        ai[j] = Load<T>(inI + step * j);
    }
    SmallDft<R, T>(ar, ai, br, bi);
    Store(outR, br[0]);
    Store(outI, bi[0]);
    for (int k = 1; k < R; ++k) {
        Store(outR + stride * k, br[k] * c[k - 1] + bi[k] * s[k - 1]);
        Store(outI + stride * k, bi[k] * c[k - 1] - br[k] * s[k - 1]);
    }
}

// One stage of the self-sorting transform (decimation in frequency): blocks of len
// points at stride s are cut into r interleaved parts, each part's r-point transforms
// turned by the stage's twiddles land next to each other. x is read, y written; they do
// not overlap.
template <int R>
void Stage(const double* xr, const double* xi, double* yr, double* yi, long long len, long long s, const double* tw)
{
    const long long m = len / R;
    const long long step = s * m;
    if (s == 1) { // the first stage: a twiddle of its own for each butterfly, two at a time
        long long p = 0;
        for (; p + 1 < m; p += 2) {
            const double* w = tw + 2 * (R - 1) * p;
            Pair c[R - 1], sn[R - 1];
            for (int k = 0; k < R - 1; ++k) {
                c[k] = Pair { w[2 * k], w[2 * (R - 1) + 2 * k] };
                sn[k] = Pair { w[2 * k + 1], w[2 * (R - 1) + 2 * k + 1] };
            }
            Pair ar[R], ai[R], br[R], bi[R];
            for (int j = 0; j < R; ++j) {
                ar[j] = Load<Pair>(xr + p + step * j);
                ai[j] = Load<Pair>(xi + p + step * j);
            }
            SmallDft<R, Pair>(ar, ai, br, bi);
            double* outR = yr + R * p;
            double* outI = yi + R * p;
            for (int k = 0; k < R; ++k) {
                const Pair re = k == 0 ? br[0] : br[k] * c[k - 1] + bi[k] * sn[k - 1];
                const Pair im = k == 0 ? bi[0] : bi[k] * c[k - 1] - br[k] * sn[k - 1];
                outR[k] = re[0];
                outI[k] = im[0];
                outR[R + k] = re[1];
                outI[R + k] = im[1];
            }
        }
        for (; p < m; ++p) {
            const double* w = tw + 2 * (R - 1) * p;
            double c[R - 1], sn[R - 1];
            for (int k = 0; k < R - 1; ++k) {
                c[k] = w[2 * k];
                sn[k] = w[2 * k + 1];
            }
            Butterfly<R, double>(xr + p, xi + p, step, yr + R * p, yi + R * p, 1, c, sn);
        }
        return;
    }
    for (long long p = 0; p < m; ++p) {
        const double* w = tw + 2 * (R - 1) * p;
        double c[R - 1], sn[R - 1];
        Pair cc[R - 1], ss[R - 1];
        for (int k = 0; k < R - 1; ++k) {
            c[k] = w[2 * k];
            sn[k] = w[2 * k + 1];
            cc[k] = Pair { c[k], c[k] };
            ss[k] = Pair { sn[k], sn[k] };
        }
        const double* inR = xr + s * p;
        const double* inI = xi + s * p;
        double* outR = yr + s * R * p;
        double* outI = yi + s * R * p;
        long long q = 0;
        for (; q + 1 < s; q += 2)
            Butterfly<R, Pair>(inR + q, inI + q, step, outR + q, outI + q, s, cc, ss);
        for (; q < s; ++q)
            Butterfly<R, double>(inR + q, inI + q, step, outR + q, outI + q, s, c, sn);
    }
}

// The split parts of a complex series.
struct Parts {
    double* re;
    double* im;
};

// The forward transform X_k = sum_t x_t e^(-2 pi i k t / n) of n (Radices(n) not empty)
// complex values, natural order in and out. data is read and overwritten, work is n more
// of each part; the result lands in one of the two, which is returned. Called with the
// real and imaginary parts swapped it gives the inverse transform times n, with the parts
// swapped back.
Parts Transform(Parts data, Parts work, long long n)
{
    const CTableCache::Table table = ComplexTwiddles(n);
    const double* tw = table->data();
    long long len = n, s = 1;
    for (const int r : Radices(n)) {
        switch (r) {
        case 2:
            Stage<2>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        case 3:
            Stage<3>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        case 4:
            Stage<4>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        default:
            Stage<5>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        }
        tw += 2 * (r - 1) * (len / r);
        len /= r;
        s *= r;
        std::swap(data, work);
    }
    return data;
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

// The ordinates of an odd n: the transform of the real series as a complex one.
void OddPeriodogram(const float* x, long long n, double centre, double* ordinates)
{
    const long long length = WorkLength(TableChirp, n);
    TransformWork& work = Work();
    const auto [a, b] = work.Get(length);
    for (long long t = 0; t < n; ++t) {
        a.re[t] = static_cast<double>(x[t]) - centre;
        a.im[t] = 0.0;
    }
    const Parts z = Radices(n).empty() ? ChirpZ(TableChirp, n, a, b, false) : Transform(a, b, n);
    const double scale = 2.0 / static_cast<double>(n);
    for (long long k = 0; k <= n / 2; ++k)
        ordinates[k] = scale * (z.re[k] * z.re[k] + z.im[k] * z.im[k]);
    work.Release();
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
