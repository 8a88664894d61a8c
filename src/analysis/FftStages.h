#pragma once
// The stages of the complex transforms of 2^a 3^b 5^c points, written once for any width
// of vector. Fft.cpp builds them with two doubles a vector; FftStagesAvx.cpp builds them
// again with four for processors that have AVX. Every lane does the same operations in
// the same order, so both give the same bits. All of it has internal linkage: each file
// keeps the code built for its own instructions.
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Two doubles processed as one (the compiler's vector extension; SSE2 on x86-64).
using Pair = double __attribute__((vector_size(16)));

// The split parts of a complex series.
struct Parts {
    double* re;
    double* im;
};

template <typename T> inline constexpr int kLanes = static_cast<int>(sizeof(T) / sizeof(double));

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

template <typename T> inline void Store(double* p, const T& v)
{
    if constexpr (std::is_same_v<T, double>)
        *p = v;
    else
        std::memcpy(p, &v, sizeof v);
}

template <typename T> inline double GetLane(const T& v, int lane)
{
    if constexpr (std::is_same_v<T, double>)
        return v;
    else
        return v[lane];
}

template <typename T> inline T Splat(double x)
{
    double lanes[kLanes<T>];
    for (double& v : lanes)
        v = x;
    return Load<T>(lanes);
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

// One butterfly of a stage (side by side when T is a vector): the r values at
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

// The butterflies of the first stage (stride 1) at p .. p + lanes - 1, one lane each,
// each with twiddles of its own; their outputs land R apart.
template <int R, typename T>
inline void FirstStageBlock(const double* xr, const double* xi, double* yr, double* yi, long long p, long long step,
    const double* tw)
{
    double cl[R - 1][kLanes<T>], sl[R - 1][kLanes<T>];
    for (int lane = 0; lane < kLanes<T>; ++lane) {
        const double* w = tw + 2 * (R - 1) * (p + lane);
        for (int k = 0; k < R - 1; ++k) {
            cl[k][lane] = w[2 * k];
            sl[k][lane] = w[2 * k + 1];
        }
    }
    T c[R - 1], sn[R - 1];
    for (int k = 0; k < R - 1; ++k) {
        c[k] = Load<T>(cl[k]);
        sn[k] = Load<T>(sl[k]);
    }
    T ar[R], ai[R], br[R], bi[R];
    for (int j = 0; j < R; ++j) {
        ar[j] = Load<T>(xr + p + step * j);
        ai[j] = Load<T>(xi + p + step * j);
    }
    SmallDft<R, T>(ar, ai, br, bi);
    for (int k = 0; k < R; ++k) {
        const T re = k == 0 ? br[0] : br[k] * c[k - 1] + bi[k] * sn[k - 1];
        const T im = k == 0 ? bi[0] : bi[k] * c[k - 1] - br[k] * sn[k - 1];
        for (int lane = 0; lane < kLanes<T>; ++lane) {
            yr[R * (p + lane) + k] = GetLane(re, lane);
            yi[R * (p + lane) + k] = GetLane(im, lane);
        }
    }
}

// The butterflies of one twiddle set over q = 0 .. s - 1: as many lanes of Wide as fit,
// then pairs, then one at a time.
template <int R, typename Wide>
inline void ButterflyRow(const double* inR, const double* inI, long long step, double* outR, double* outI, long long s,
    const double* c, const double* sn)
{
    long long q = 0;
    if constexpr (kLanes<Wide> > 2) {
        Wide cw[R - 1], sw[R - 1];
        for (int k = 0; k < R - 1; ++k) {
            cw[k] = Splat<Wide>(c[k]);
            sw[k] = Splat<Wide>(sn[k]);
        }
        for (; q + kLanes<Wide> <= s; q += kLanes<Wide>)
            Butterfly<R, Wide>(inR + q, inI + q, step, outR + q, outI + q, s, cw, sw);
    }
    Pair cp[R - 1], sp[R - 1];
    for (int k = 0; k < R - 1; ++k) {
        cp[k] = Splat<Pair>(c[k]);
        sp[k] = Splat<Pair>(sn[k]);
    }
    for (; q + 2 <= s; q += 2)
        Butterfly<R, Pair>(inR + q, inI + q, step, outR + q, outI + q, s, cp, sp);
    for (; q < s; ++q)
        Butterfly<R, double>(inR + q, inI + q, step, outR + q, outI + q, s, c, sn);
}

// One stage of the self-sorting transform (decimation in frequency): blocks of len
// points at stride s are cut into r interleaved parts, each part's r-point transforms
// turned by the stage's twiddles land next to each other. x is read, y written; they do
// not overlap.
template <int R, typename Wide>
void Stage(const double* xr, const double* xi, double* yr, double* yi, long long len, long long s, const double* tw)
{
    const long long m = len / R;
    const long long step = s * m;
    if (s == 1) { // the first stage: a twiddle of its own for each butterfly
        long long p = 0;
        if constexpr (kLanes<Wide> > 2)
            for (; p + kLanes<Wide> <= m; p += kLanes<Wide>)
                FirstStageBlock<R, Wide>(xr, xi, yr, yi, p, step, tw);
        for (; p + 2 <= m; p += 2)
            FirstStageBlock<R, Pair>(xr, xi, yr, yi, p, step, tw);
        for (; p < m; ++p)
            FirstStageBlock<R, double>(xr, xi, yr, yi, p, step, tw);
        return;
    }
    for (long long p = 0; p < m; ++p) {
        const double* w = tw + 2 * (R - 1) * p;
        double c[R - 1], sn[R - 1];
        for (int k = 0; k < R - 1; ++k) {
            c[k] = w[2 * k];
            sn[k] = w[2 * k + 1];
        }
        ButterflyRow<R, Wide>(xr + s * p, xi + s * p, step, yr + s * R * p, yi + s * R * p, s, c, sn);
    }
}

// The stages of `batch` transforms of n points side by side (point t of transform r at
// t batch + r, the results in the same places) with the given radices and twiddles (as
// ComplexTwiddles lays them out): data is read and overwritten, work is as long; returns
// the one of the two that holds the result.
template <typename Wide>
Parts RunStages(Parts data, Parts work, long long n, long long batch, const int* radices, int count, const double* tw)
{
    long long len = n, s = batch;
    for (int i = 0; i < count; ++i) {
        const int r = radices[i];
        switch (r) {
        case 2:
            Stage<2, Wide>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        case 3:
            Stage<3, Wide>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        case 4:
            Stage<4, Wide>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        default:
            Stage<5, Wide>(data.re, data.im, work.re, work.im, len, s, tw);
            break;
        }
        tw += 2 * (r - 1) * (len / r);
        len /= r;
        s *= r;
        std::swap(data, work);
    }
    return data;
}

} // namespace
