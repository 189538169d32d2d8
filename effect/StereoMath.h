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

// Both lanes of p round to the same float as anything within `bound`.
inline bool roundingSettled(__m128d p, __m128d bound)
{
    const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(p, bound));
    const __m128 high = _mm_cvtpd_ps(_mm_add_pd(p, bound));
    return (_mm_movemask_ps(_mm_cmpeq_ps(low, high)) & 3) == 3;
}

inline __m128d magnitude(__m128d v) { return _mm_andnot_pd(constant(c::signBit), v); }



// A double whose rounding to float equals that of std::sin(a), per lane.
// `skip` lanes (all ones) are not needed by the caller and never force the
// library path.
inline __m128d sineForFloat(__m128d a, __m128d skip, bool nearest)
{
    // Cody-Waite reduction by pi/2 in three parts, exact products for
    // |n| < 2^20 (the first two parts have 33 significant bits).
    const __m128d pio2_1 = constant(c::piOverTwo1);
    const __m128d pio2_2 = constant(c::piOverTwo2);
    const __m128d pio2_2t = constant(c::piOverTwo3);
    const __m128d inRange = _mm_or_pd(_mm_cmple_pd(magnitude(a), constant(c::sineRangeLimit)), skip);
    if (nearest && _mm_movemask_pd(inRange) == 3) {
        const __m128d t = _mm_add_pd(_mm_mul_pd(a, constant(c::twoOverPi)), constant(c::roundingShifter));
        const __m128d n = _mm_sub_pd(t, constant(c::roundingShifter));
        const __m128i quadrant = _mm_castpd_si128(t);  // n mod 4 in the low bits
        __m128d r = _mm_sub_pd(a, _mm_mul_pd(n, pio2_1));
        r = _mm_sub_pd(r, _mm_mul_pd(n, pio2_2));
        r = _mm_sub_pd(r, _mm_mul_pd(n, pio2_2t));
        const __m128d z = _mm_mul_pd(r, r);
        // Minimax kernels on [-pi/4, pi/4], error below 2^-58.
        __m128d s = constant(c::sine6);
        s = _mm_add_pd(_mm_mul_pd(s, z), constant(c::sine5));
        s = _mm_add_pd(_mm_mul_pd(s, z), constant(c::sine4));
        s = _mm_add_pd(_mm_mul_pd(s, z), constant(c::sine3));
        s = _mm_add_pd(_mm_mul_pd(s, z), constant(c::sine2));
        s = _mm_add_pd(_mm_mul_pd(s, z), constant(c::sine1));
        s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(z, r), s));
        __m128d c = constant(c::cosine6);
        c = _mm_add_pd(_mm_mul_pd(c, z), constant(c::cosine5));
        c = _mm_add_pd(_mm_mul_pd(c, z), constant(c::cosine4));
        c = _mm_add_pd(_mm_mul_pd(c, z), constant(c::cosine3));
        c = _mm_add_pd(_mm_mul_pd(c, z), constant(c::cosine2));
        c = _mm_add_pd(_mm_mul_pd(c, z), constant(c::cosine1));
        c = _mm_add_pd(_mm_sub_pd(constant(c::one), _mm_mul_pd(constant(c::half), z)),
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
        __m128d error = _mm_add_pd(_mm_mul_pd(magnitude(p), constant(c::sineRelativeError)), constant(c::sineAbsoluteError));
#ifdef _WIN32
        // The Windows runtime's sin is the x87 unit's, which reduces by a
        // pi of 66 bits: off by up to about |a| 2^-69 absolute, far more
        // than its relative error where the result is tiny (a near k pi).
        error = _mm_add_pd(error, _mm_mul_pd(magnitude(a), constant(c::sineReductionError)));
#endif
        const __m128d bound = _mm_andnot_pd(exact, error);
        if (roundingSettled(select(skip, constant(c::one), p), bound))
            return p;
    }
    return pair(std::sin(left(a)), std::sin(right(a)));
}

// float((1 - std::exp(sigma * v)) * sigma) per lane, widened, for
// sigma = +1 where v < 0 and -1 elsewhere (the exponent is then -|v|).
inline __m128d signedOneMinusExp(__m128d v, __m128d sigma, bool nearest)
{
    // -|v| at once instead of a multiplication after sigma is known.
    const __m128d e = _mm_or_pd(v, constant(c::signBit));
    const __m128d inRange = _mm_cmpge_pd(e, constant(c::expRangeLimit));
    if (nearest && _mm_movemask_pd(inRange) == 3) {
        // e = k ln2 + r, |r| <= ln2 / 2; the high part of ln2 has trailing
        // zeros so k * ln2hi is exact.
        const __m128d t = _mm_add_pd(_mm_mul_pd(e, constant(c::log2e)), constant(c::roundingShifter));
        const __m128d k = _mm_sub_pd(t, constant(c::roundingShifter));
        __m128d r = _mm_sub_pd(e, _mm_mul_pd(k, constant(c::ln2High)));
        r = _mm_sub_pd(r, _mm_mul_pd(k, constant(c::ln2Low)));
        // Taylor to r^12 (truncation below 2^-52 relative), in Estrin's
        // order: short chains, so that frames overlap.
        const auto term = [r](const LanePair& c0, const LanePair& c1) {
            return _mm_add_pd(constant(c0), _mm_mul_pd(constant(c1), r));
        };
        const __m128d r2 = _mm_mul_pd(r, r);
        const __m128d r4 = _mm_mul_pd(r2, r2);
        const __m128d r8 = _mm_mul_pd(r4, r4);
        const __m128d p01 = _mm_add_pd(constant(c::one), r);
        const __m128d p23 = term(c::inverseFactorial2, c::inverseFactorial3);
        const __m128d p45 = term(c::inverseFactorial4, c::inverseFactorial5);
        const __m128d p67 = term(c::inverseFactorial6, c::inverseFactorial7);
        const __m128d p89 = term(c::inverseFactorial8, c::inverseFactorial9);
        const __m128d p1011 = term(c::inverseFactorial10, c::inverseFactorial11);
        const __m128d p03 = _mm_add_pd(p01, _mm_mul_pd(p23, r2));
        const __m128d p47 = _mm_add_pd(p45, _mm_mul_pd(p67, r2));
        const __m128d p811 = _mm_add_pd(p89, _mm_mul_pd(p1011, r2));
        const __m128d p07 = _mm_add_pd(p03, _mm_mul_pd(p47, r4));
        const __m128d p812 = _mm_add_pd(p811, _mm_mul_pd(constant(c::inverseFactorial12), r4));
        const __m128d p = _mm_add_pd(p07, _mm_mul_pd(p812, r8));
        // 2^k from the shifted integer: k >= -1010 keeps it normal.
        const __m128i kBits = _mm_sub_epi64(_mm_castpd_si128(t), _mm_castpd_si128(constant(c::roundingShifter)));
        const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(_mm_slli_epi64(kBits, 52), _mm_set1_epi64x(1023ll << 52)));
        const __m128d expValue = _mm_mul_pd(p, scale);
        const __m128d d = _mm_sub_pd(constant(c::one), expValue);
        // exp(0) is exactly 1 in the library too: silence stays exact.
        const __m128d exact = _mm_cmpeq_pd(e, _mm_setzero_pd());
        const __m128d bound = _mm_andnot_pd(exact, _mm_add_pd(_mm_mul_pd(expValue, constant(c::expRelativeError)),
                                                              _mm_mul_pd(magnitude(d), constant(c::twoPowMinus50))));
        // Rounding to nearest is symmetric, so sigma may come after it.
        if (roundingSettled(d, bound))
            return _mm_mul_pd(roundToFloat(d), sigma);
    }
    const __m128d exponent = _mm_mul_pd(sigma, v);
    const __m128d d = pair(1.0 - std::exp(left(exponent)), 1.0 - std::exp(right(exponent)));
    return roundToFloat(_mm_mul_pd(d, sigma));
}

}  // namespace stereo
#endif
