#pragma once
// Words of the audio path, used in this sense everywhere:
//   frame    one sample per channel at one instant: a left and a right.
//   lane     one double in a pack: one channel of one frame.
//   pack     a type of `frames` frames in lanes, with the operations on
//            them (Scalar, Sse2, Avx2Frame: one frame; Avx2: two).
//   group    the frames of one pack, shaped by a stage at once.
//   stretch  up to `stretchFrames` frames the filter runs over before the
//            stage shapes them, group by group (StretchProcessing.h).
//   block    the frames of one process call, worked in stretches.
//
// Packs of double lanes for the batched audio path: each holds `frames`
// stereo frames, left and right side by side, every value a float widened
// (or a double on its way to one). The stage and filter code is written
// once against these operations; a pack only says how each is done.
//
//   Scalar: one frame in two plain doubles, for any processor.
//   Sse2:   one frame in an SSE2 register.
//   Avx2Frame, Avx2 (Avx2Pack.h): one frame with fused multiply-add, and
//           two frames in an AVX2 register; chosen at run time.
//
// Packed double operations are the same IEEE operations as the scalar
// ones, so a lane computes exactly what scalar code computes. Masks are
// all ones in a lane where a comparison holds.
// VEVARA_NO_STEREO_LANES leaves only Scalar, so that the path other
// processors take is built and tested on x86 as well.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FlushDenormal.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(VEVARA_NO_STEREO_LANES)
#include <immintrin.h>
#define VEVARA_X86_PACKS 1
#if defined(__GNUC__)
// Avx2Pack.h, compiled in a file of its own for that target.
#define VEVARA_AVX2_PATH 1
#endif
#endif

namespace packs {

inline double bitsToDouble(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}
inline std::uint64_t doubleToBits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

struct Scalar {
    struct D {
        double l, r;
    };
    using Frame = Scalar;
    static constexpr int frames = 1;
    // Frames the filter runs over before the stage shapes them. Short: with
    // no lanes to fill, what pays is the processor overlapping the stage of
    // one stretch with the filter's chain through the next (128 frames cost
    // the soft and fuzz atan stages 10 % here).
    static constexpr int stretchFrames = 4;
    // No packed sine or exponential: the library's functions serve.
    static constexpr bool packedMath = false;
    // Rounding to float takes the conversion every time.
    static constexpr bool fastRounding = false;

    static D broadcast(double c) { return {c, c}; }
    static D pairOf(double left, double right) { return {left, right}; }
    static D zero() { return {0.0, 0.0}; }
    static D add(D a, D b) { return {a.l + b.l, a.r + b.r}; }
    static D sub(D a, D b) { return {a.l - b.l, a.r - b.r}; }
    static D mul(D a, D b) { return {a.l * b.l, a.r * b.r}; }
    static D div(D a, D b) { return {a.l / b.l, a.r / b.r}; }
    // c + a b and c - a b where a b is exact (two floats).
    static D mulAddExact(D a, D b, D c) { return add(c, mul(a, b)); }
    // a b + c, fused or not: for approximations whose error bound holds either way.
    static D mulAdd(D a, D b, D c) { return add(mul(a, b), c); }
    static D mulSubExact(D a, D b, D c) { return sub(c, mul(a, b)); }
    static D absolute(D a) { return {std::fabs(a.l), std::fabs(a.r)}; }

    static D maskOf(bool l, bool r) { return {bitsToDouble(l ? ~0ull : 0ull), bitsToDouble(r ? ~0ull : 0ull)}; }
    static D gt(D a, D b) { return maskOf(a.l > b.l, a.r > b.r); }
    static D lt(D a, D b) { return maskOf(a.l < b.l, a.r < b.r); }
    static D ge(D a, D b) { return maskOf(a.l >= b.l, a.r >= b.r); }
    static D le(D a, D b) { return maskOf(a.l <= b.l, a.r <= b.r); }
    static D eq(D a, D b) { return maskOf(a.l == b.l, a.r == b.r); }
    static D bitOr(D a, D b) {
        return {bitsToDouble(doubleToBits(a.l) | doubleToBits(b.l)),
                bitsToDouble(doubleToBits(a.r) | doubleToBits(b.r))};
    }
    static bool any(D m) { return (doubleToBits(m.l) | doubleToBits(m.r)) != 0u; }
    static bool all(D m) { return (doubleToBits(m.l) & doubleToBits(m.r)) == ~0ull; }
    static D select(D m, D a, D b) {
        return {doubleToBits(m.l) != 0u ? a.l : b.l, doubleToBits(m.r) != 0u ? a.r : b.r};
    }
    // v where m is clear, +0 where it is set.
    static D clearWhere(D m, D v) { return select(m, zero(), v); }
    static D negateWhere(D m, D v) { return select(m, D{-v.l, -v.r}, v); }

    static D roundToFloat(D v) {
        return {static_cast<double>(static_cast<float>(v.l)), static_cast<double>(static_cast<float>(v.r))};
    }
    // roundToFloat, then +0, -0 and subnormals to +0: on the float's bits,
    // which compiles to less than comparing doubles lane by lane.
    static D roundToFlushedFloat(D v) {
        return {static_cast<double>(flushDenormal(static_cast<float>(v.l))),
                static_cast<double>(flushDenormal(static_cast<float>(v.r)))};
    }
    // Rounding only matters to callers that can use it; never taken here.
    static bool fastRoundable(D) { return false; }
    static D roundFast(D v) { return v; }

    static double lane(D v, int i) { return i == 0 ? v.l : v.r; }
    template <class Fn>
    static D map(D v, Fn f) {
        return {f(v.l), f(v.r)};
    }
    template <class Fn>
    static D map2(D a, D b, Fn f) {
        return {f(a.l, b.l), f(a.r, b.r)};
    }

    static D loadInput(const float* left, const float* right) { return {*left, *right}; }
    static D loadFrames(const double* p, int) { return {p[0], p[1]}; }
    static void storeFrame(double* p, D v) {
        p[0] = v.l;
        p[1] = v.r;
    }
    // The stage's results as floats: what the gain multiplies.
    struct F {
        float l, r;
    };
    static F toFloats(D v) { return {static_cast<float>(v.l), static_cast<float>(v.r)}; }
    static F flushFloats(F v) { return {flushDenormal(v.l), flushDenormal(v.r)}; }
    static float floatLane(F v, int i) { return i == 0 ? v.l : v.r; }
    static bool sameFloats(D a, D b) {
        return static_cast<float>(a.l) == static_cast<float>(b.l) && static_cast<float>(a.r) == static_cast<float>(b.r);
    }
    // out = v gain (one float product), or float(out + v gain) with the sum
    // formed in double and rounded once.
    template <bool accumulate>
    static void writeOutput(F v, float gain, float* left, float* right, int) {
        if (accumulate) {
            *left = static_cast<float>(static_cast<double>(*left) + static_cast<double>(v.l) * gain);
            *right = static_cast<float>(static_cast<double>(*right) + static_cast<double>(v.r) * gain);
        } else {
            *left = v.l * gain;
            *right = v.r * gain;
        }
    }
};

// Rounding to nearest is in force, as the packed approximations and the
// integer rounding need.
inline bool roundsToNearest() {
#if VEVARA_X86_PACKS
    return (_mm_getcsr() & 0x6000u) == 0u;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

#if VEVARA_X86_PACKS

struct Sse2 {
    using D = __m128d;
    using Frame = Sse2;
    static constexpr int frames = 1;
    // Long: the stage's groups of a stretch overlap each other.
    static constexpr int stretchFrames = 128;
    static constexpr bool packedMath = true;
    // The filter rounds in the integer unit (roundFast, checked there); the
    // stages convert, since checking it costs more than it saves in them.
    static constexpr bool fastRounding = true;

    static D broadcast(double c) { return _mm_set1_pd(c); }
    static D pairOf(double left, double right) { return _mm_set_pd(right, left); }
    static D zero() { return _mm_setzero_pd(); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D div(D a, D b) { return _mm_div_pd(a, b); }
    static D mulAddExact(D a, D b, D c) { return _mm_add_pd(c, _mm_mul_pd(a, b)); }
    static D mulAdd(D a, D b, D c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static D mulSubExact(D a, D b, D c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
    static D absolute(D a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }

    static D gt(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static D lt(D a, D b) { return _mm_cmplt_pd(a, b); }
    static D ge(D a, D b) { return _mm_cmpge_pd(a, b); }
    static D le(D a, D b) { return _mm_cmple_pd(a, b); }
    static D eq(D a, D b) { return _mm_cmpeq_pd(a, b); }
    static D bitOr(D a, D b) { return _mm_or_pd(a, b); }
    static D bitAnd(D a, D b) { return _mm_and_pd(a, b); }
    static bool any(D m) { return _mm_movemask_pd(m) != 0; }
    static bool all(D m) { return _mm_movemask_pd(m) == 3; }
    static D select(D m, D a, D b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    static D clearWhere(D m, D v) { return _mm_andnot_pd(m, v); }
    static D negateWhere(D m, D v) { return _mm_xor_pd(v, _mm_and_pd(m, _mm_set1_pd(-0.0))); }

    static D roundToFloat(D v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }
    // roundToFloat, then +0, -0 and subnormals to +0.
    static D roundToFlushedFloat(D v) {
        const D rounded = roundToFloat(v);
        return clearWhere(_mm_cmplt_pd(absolute(rounded), _mm_set1_pd(0x1p-126)), rounded);
    }

    // Both lanes round to normal floats (FLT_MIN <= |v| below the midpoint
    // between FLT_MAX and 2^128) and neither is a tie that rounds down.
    static bool fastRoundable(D v) {
        const D magnitude = absolute(v);
        const D inRange = _mm_and_pd(_mm_cmpge_pd(magnitude, _mm_set1_pd(0x1p-126)),
                                     _mm_cmplt_pd(magnitude, _mm_set1_pd(0x1.ffffffp127)));
        // Discarded bits exactly half and the kept lowest bit clear: ties
        // to even round down, which roundFast does not do.
        const __m128i low = _mm_and_si128(_mm_castpd_si128(v), _mm_set1_epi32(0x3FFFFFFF));
        const __m128i tie = _mm_cmpeq_epi32(low, _mm_set1_epi32(0x10000000));
        return _mm_movemask_pd(inRange) == 3 && (_mm_movemask_ps(_mm_castsi128_ps(tie)) & 5) == 0;
    }
    // The 53-bit significands rounded to 24 bits in the integer unit: half
    // up, which is to nearest even wherever fastRoundable holds. Two
    // integer operations instead of the conversions' latency; a carry out
    // of the significand steps the exponent up, as it should.
    static D roundFast(D v) {
        const __m128i up = _mm_add_epi64(_mm_castpd_si128(v), _mm_set1_epi64x(0x10000000));
        return _mm_castsi128_pd(_mm_and_si128(up, _mm_set1_epi64x(~static_cast<long long>(0x1FFFFFFF))));
    }

    static double lane(D v, int i) {
        alignas(16) double d[2];
        _mm_store_pd(d, v);
        return d[i];
    }
    template <class Fn>
    static D map(D v, Fn f) {
        alignas(16) double d[2];
        _mm_store_pd(d, v);
        return _mm_set_pd(f(d[1]), f(d[0]));
    }
    template <class Fn>
    static D map2(D a, D b, Fn f) {
        alignas(16) double x[2], y[2];
        _mm_store_pd(x, a);
        _mm_store_pd(y, b);
        return _mm_set_pd(f(x[1], y[1]), f(x[0], y[0]));
    }

    static D loadInput(const float* left, const float* right) {
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
    }
    static D loadFrames(const double* p, int) { return _mm_loadu_pd(p); }
    static void storeFrame(double* p, D v) { _mm_storeu_pd(p, v); }
    using F = __m128;  // left, right in the low lanes
    static F toFloats(D v) { return _mm_cvtpd_ps(v); }
    // flushDenormal on every float lane, without a branch.
    static F flushFloats(F v) {
        const __m128i tiny =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7F800000)), _mm_setzero_si128());
        return _mm_andnot_ps(_mm_castsi128_ps(tiny), v);
    }
    static float floatLane(F v, int i) {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return f[i];
    }
    // Every lane of a and b rounds to the same float.
    static bool sameFloats(D a, D b) {
        return (_mm_movemask_ps(_mm_cmpeq_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b))) & 3) == 3;
    }
    template <bool accumulate>
    static void writeOutput(F v, float gain, float* left, float* right, int) {
        __m128 out;
        if (accumulate) {
            // The product of two floats is exact in double: one rounding.
            const D product = _mm_mul_pd(_mm_cvtps_pd(v), _mm_set1_pd(gain));
            const __m128 held = _mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right));
            out = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(held), product));
        } else {
            out = _mm_mul_ps(v, _mm_set1_ps(gain));
        }
        _mm_store_ss(left, out);
        _mm_store_ss(right, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    }

    // The sign bit where n is odd, from t = n + 1.5 * 2^52.
    static D oddFlip(D t) { return _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(t), 63)); }
    static D bitXor(D a, D b) { return _mm_xor_pd(a, b); }
    // 2^k from t = k + 1.5 * 2^52 (k >= -1022).
    static D powerOfTwo(D t, D shifter) {
        const __m128i k = _mm_sub_epi64(_mm_castpd_si128(t), _mm_castpd_si128(shifter));
        return _mm_castsi128_pd(_mm_add_epi64(_mm_slli_epi64(k, 52), _mm_set1_epi64x(1023ll << 52)));
    }
};
#endif

}  // namespace packs
