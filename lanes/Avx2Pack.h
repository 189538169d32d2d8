#pragma once
// The AVX2 packs (see LanePacks.h). Compiled only into AudioPathAvx2.cpp,
// under that file's target switch, and run only where the processor and
// the operating system support AVX2 and FMA (AudioPath.cpp).
#include <immintrin.h>

#include "LanePacks.h"

namespace packs {

// One frame in an SSE register, with fused multiply-add for the filter:
// c - a b in one rounding equals the two-step form where a b is exact.
struct Avx2Frame : Sse2 {
    static D mulAddExact(D a, D b, D c) { return _mm_fmadd_pd(a, b, c); }
    static D mulSubExact(D a, D b, D c) { return _mm_fnmadd_pd(a, b, c); }
};

// Two frames: (left, right) of the first in the low half, of the second in
// the high half.
struct Avx2 {
    using D = __m256d;
    using Frame = Avx2Frame;
    static constexpr int frames = 2;
    static constexpr int stretchFrames = 128;
    static constexpr bool packedMath = true;

    static D broadcast(double c) { return _mm256_set1_pd(c); }
    static D pairOf(double left, double right) { return _mm256_set_pd(right, left, right, left); }
    static D zero() { return _mm256_setzero_pd(); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    static D mulAdd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
    static D absolute(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }

    static D gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static D lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static D ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static D le(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static D eq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static D bitOr(D a, D b) { return _mm256_or_pd(a, b); }
    static D bitXor(D a, D b) { return _mm256_xor_pd(a, b); }
    static bool any(D m) { return _mm256_movemask_pd(m) != 0; }
    static bool all(D m) { return _mm256_movemask_pd(m) == 15; }
    static D select(D m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    static D clearWhere(D m, D v) { return _mm256_andnot_pd(m, v); }
    static D negateWhere(D m, D v) { return _mm256_xor_pd(v, _mm256_and_pd(m, _mm256_set1_pd(-0.0))); }

    static D roundToFloat(D v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

    static double lane(D v, int i) {
        alignas(32) double d[4];
        _mm256_store_pd(d, v);
        return d[i];
    }
    template <class Fn>
    static D map(D v, Fn f) {
        alignas(32) double d[4];
        _mm256_store_pd(d, v);
        return _mm256_set_pd(f(d[3]), f(d[2]), f(d[1]), f(d[0]));
    }
    template <class Fn>
    static D map2(D a, D b, Fn f) {
        alignas(32) double x[4], y[4];
        _mm256_store_pd(x, a);
        _mm256_store_pd(y, b);
        return _mm256_set_pd(f(x[3], y[3]), f(x[2], y[2]), f(x[1], y[1]), f(x[0], y[0]));
    }

    // A lone last frame is doubled: its copy only ever meets the same
    // comparisons, and is never written.
    static D loadFrames(const double* p, int count) {
        if (count == 2)
            return _mm256_loadu_pd(p);
        const __m128d one = _mm_loadu_pd(p);
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(one), one, 1);
    }
    using F = __m128;  // l0 r0 l1 r1
    static F toFloats(D v) { return _mm256_cvtpd_ps(v); }
    static F flushFloats(F v) { return Sse2::flushFloats(v); }
    static float floatLane(F v, int i) { return Sse2::floatLane(v, i); }
    static bool sameFloats(D a, D b) {
        return _mm_movemask_ps(_mm_cmpeq_ps(_mm256_cvtpd_ps(a), _mm256_cvtpd_ps(b))) == 15;
    }
    template <bool accumulate>
    static void writeOutput(F v, float gain, float* left, float* right, int count) {
        __m128 out;  // l0 r0 l1 r1
        if (accumulate) {
            // The product of two floats is exact in double: one rounding.
            const D product = _mm256_mul_pd(_mm256_cvtps_pd(v), _mm256_set1_pd(gain));
            __m128 held;  // l0 r0 l1 r1 from l0 l1 and r0 r1
            if (count == 2)
                held = _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left))),
                                       _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(right))));
            else
                held = _mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right));
            out = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(held), product));
        } else {
            out = _mm_mul_ps(v, _mm_set1_ps(gain));
        }
        if (count == 2) {
            // l0 l1 r0 r1
            const __m128 split = _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 1, 2, 0));
            _mm_storel_pi(reinterpret_cast<__m64*>(left), split);
            _mm_storeh_pi(reinterpret_cast<__m64*>(right), split);
        } else {
            _mm_store_ss(left, out);
            _mm_store_ss(right, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        }
    }

    static D oddFlip(D t) { return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(t), 63)); }
    static D powerOfTwo(D t, D shifter) {
        const __m256i k = _mm256_sub_epi64(_mm256_castpd_si256(t), _mm256_castpd_si256(shifter));
        return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_slli_epi64(k, 52), _mm256_set1_epi64x(1023ll << 52)));
    }
};

}  // namespace packs
