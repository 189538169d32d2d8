#pragma once
// sin and exp for both lanes at once, for callers that round the result to
// float. A packed polynomial gives the value to about 2^-50; it is used only
// where every value within a generous bound of it (one that covers the
// library's own error too) rounds to the same float, so the float is the
// one the C library's result rounds to. Anything else (large arguments,
// NaN, a value close to a rounding boundary, a rounding mode other than to
// nearest) takes the library's function, so the bits never change.
#include <cmath>

#include "StereoLanes.h"

#if VEVARA_STEREO_LANES
namespace stereo {

namespace detail {

// Both lanes of p round to the same float as anything within `bound`.
inline bool roundingSettled(__m128d p, __m128d bound)
{
    const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(p, bound));
    const __m128 high = _mm_cvtpd_ps(_mm_add_pd(p, bound));
    return (_mm_movemask_ps(_mm_cmpeq_ps(low, high)) & 3) == 3;
}

inline __m128d magnitude(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// Round to an integer by the 1.5 * 2^52 shift (needs round to nearest).
constexpr double shifter = 0x1.8p52;

}  // namespace detail

// A double whose rounding to float equals that of std::sin(a), per lane.
// `skip` lanes (all ones) are not needed by the caller and never force the
// library path.
inline __m128d sineForFloat(__m128d a, __m128d skip, bool nearest)
{
    using namespace detail;
    // Cody-Waite reduction by pi/2 in three parts, exact products for
    // |n| < 2^20 (the first two parts have 33 significant bits).
    const __m128d pio2_1 = _mm_set1_pd(1.57079632673412561417e+00);
    const __m128d pio2_2 = _mm_set1_pd(6.07710050630396597660e-11);
    const __m128d pio2_2t = _mm_set1_pd(2.02226624879595063154e-21);
    const __m128d inRange = _mm_or_pd(_mm_cmple_pd(magnitude(a), _mm_set1_pd(0x1p19)), skip);
    if (nearest && _mm_movemask_pd(inRange) == 3) {
        const __m128d t = _mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(6.36619772367581382433e-01)), _mm_set1_pd(shifter));
        const __m128d n = _mm_sub_pd(t, _mm_set1_pd(shifter));
        const __m128i quadrant = _mm_castpd_si128(t);  // n mod 4 in the low bits
        __m128d r = _mm_sub_pd(a, _mm_mul_pd(n, pio2_1));
        r = _mm_sub_pd(r, _mm_mul_pd(n, pio2_2));
        r = _mm_sub_pd(r, _mm_mul_pd(n, pio2_2t));
        const __m128d z = _mm_mul_pd(r, r);
        // Minimax kernels on [-pi/4, pi/4], error below 2^-58.
        __m128d s = _mm_set1_pd(1.58969099521155010221e-10);
        s = _mm_add_pd(_mm_mul_pd(s, z), _mm_set1_pd(-2.50507602534068634195e-08));
        s = _mm_add_pd(_mm_mul_pd(s, z), _mm_set1_pd(2.75573137070700676789e-06));
        s = _mm_add_pd(_mm_mul_pd(s, z), _mm_set1_pd(-1.98412698298579493134e-04));
        s = _mm_add_pd(_mm_mul_pd(s, z), _mm_set1_pd(8.33333333332248946124e-03));
        s = _mm_add_pd(_mm_mul_pd(s, z), _mm_set1_pd(-1.66666666666666324348e-01));
        s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(z, r), s));
        __m128d c = _mm_set1_pd(-1.13596475577881948265e-11);
        c = _mm_add_pd(_mm_mul_pd(c, z), _mm_set1_pd(2.08757232129817482790e-09));
        c = _mm_add_pd(_mm_mul_pd(c, z), _mm_set1_pd(-2.75573143513906633035e-07));
        c = _mm_add_pd(_mm_mul_pd(c, z), _mm_set1_pd(2.48015872894767294178e-05));
        c = _mm_add_pd(_mm_mul_pd(c, z), _mm_set1_pd(-1.38888888888741095749e-03));
        c = _mm_add_pd(_mm_mul_pd(c, z), _mm_set1_pd(4.16666666666666019037e-02));
        c = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), z)),
                       _mm_mul_pd(_mm_mul_pd(z, z), c));
        // Quadrant 1 and 3 take the cosine, 2 and 3 flip the sign.
        const __m128i q = _mm_shuffle_epi32(quadrant, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128d useCosine = _mm_castsi128_pd(
            _mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
        const __m128d flip = _mm_castsi128_pd(
            _mm_slli_epi64(_mm_srli_epi64(_mm_and_si128(quadrant, _mm_set_epi32(0, 2, 0, 2)), 1), 63));
        // sin(+-0) is +-0, exactly, in the library too; silence stays fast.
        const __m128d zero = _mm_cmpeq_pd(a, _mm_setzero_pd());
        const __m128d p = select(zero, a, _mm_xor_pd(select(useCosine, c, s), flip));
        // Reduction error below 2^-66 absolute for |n| < 2^20; polynomial
        // and library each below 2^-51 relative.
        const __m128d exact = _mm_or_pd(skip, zero);
        const __m128d bound = _mm_andnot_pd(
            exact, _mm_add_pd(_mm_mul_pd(magnitude(p), _mm_set1_pd(0x1p-46)), _mm_set1_pd(0x1p-64)));
        if (roundingSettled(select(skip, _mm_set1_pd(1.0), p), bound))
            return p;
    }
    return pair(std::sin(left(a)), std::sin(right(a)));
}

// A double d per lane such that float(d * sigma) equals
// float((1 - std::exp(e)) * sigma) for sigma = +-1, with e <= 0 or NaN.
inline __m128d oneMinusExpForFloat(__m128d e, bool nearest)
{
    using namespace detail;
    const __m128d inRange = _mm_cmpge_pd(e, _mm_set1_pd(-700.0));
    if (nearest && _mm_movemask_pd(inRange) == 3) {
        // e = k ln2 + r, |r| <= ln2 / 2; the high part of ln2 has trailing
        // zeros so k * ln2hi is exact.
        const __m128d t = _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(1.44269504088896338700e+00)), _mm_set1_pd(shifter));
        const __m128d k = _mm_sub_pd(t, _mm_set1_pd(shifter));
        __m128d r = _mm_sub_pd(e, _mm_mul_pd(k, _mm_set1_pd(6.93147180369123816490e-01)));
        r = _mm_sub_pd(r, _mm_mul_pd(k, _mm_set1_pd(1.90821492927058770002e-10)));
        // Taylor to r^12 (truncation below 2^-52 relative), in Estrin's
        // order: short chains, so that frames overlap.
        const auto term = [](double c0, double c1, __m128d x) {
            return _mm_add_pd(_mm_set1_pd(c0), _mm_mul_pd(_mm_set1_pd(c1), x));
        };
        const __m128d r2 = _mm_mul_pd(r, r);
        const __m128d r4 = _mm_mul_pd(r2, r2);
        const __m128d r8 = _mm_mul_pd(r4, r4);
        const __m128d p01 = term(1.0, 1.0, r);
        const __m128d p23 = term(1.0 / 2, 1.0 / 6, r);
        const __m128d p45 = term(1.0 / 24, 1.0 / 120, r);
        const __m128d p67 = term(1.0 / 720, 1.0 / 5040, r);
        const __m128d p89 = term(1.0 / 40320, 1.0 / 362880, r);
        const __m128d p1011 = term(1.0 / 3628800, 1.0 / 39916800, r);
        const __m128d p03 = _mm_add_pd(p01, _mm_mul_pd(p23, r2));
        const __m128d p47 = _mm_add_pd(p45, _mm_mul_pd(p67, r2));
        const __m128d p811 = _mm_add_pd(p89, _mm_mul_pd(p1011, r2));
        const __m128d p07 = _mm_add_pd(p03, _mm_mul_pd(p47, r4));
        const __m128d p812 = _mm_add_pd(p811, _mm_mul_pd(_mm_set1_pd(1.0 / 479001600), r4));
        const __m128d p = _mm_add_pd(p07, _mm_mul_pd(p812, r8));
        // 2^k from the shifted integer: k >= -1010 keeps it normal.
        const __m128i kBits = _mm_sub_epi64(_mm_castpd_si128(t), _mm_castpd_si128(_mm_set1_pd(shifter)));
        const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(_mm_slli_epi64(kBits, 52), _mm_set1_epi64x(1023ll << 52)));
        const __m128d expValue = _mm_mul_pd(p, scale);
        const __m128d d = _mm_sub_pd(_mm_set1_pd(1.0), expValue);
        // exp(0) is exactly 1 in the library too: silence stays exact.
        const __m128d exact = _mm_cmpeq_pd(e, _mm_setzero_pd());
        const __m128d bound = _mm_andnot_pd(
            exact, _mm_add_pd(_mm_mul_pd(expValue, _mm_set1_pd(0x1p-45)), _mm_mul_pd(magnitude(d), _mm_set1_pd(0x1p-50))));
        if (roundingSettled(d, bound))
            return roundToFloat(d);
    }
    return pair(1.0 - std::exp(left(e)), 1.0 - std::exp(right(e)));
}

}  // namespace stereo
#endif
