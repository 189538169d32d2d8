#pragma once
// Left and right side by side in one SSE2 register, left in the low lane.
// Packed double and float operations are the same IEEE operations as the
// scalar ones, so a lane computes exactly what the scalar code computes.
// VEVARA_NO_STEREO_LANES builds the portable scalar path on x86 as well,
// so that the path other processors take is tested too.
#if defined(__SSE2__) && !defined(VEVARA_NO_STEREO_LANES)
#include <emmintrin.h>
#define VEVARA_STEREO_LANES 1

namespace stereo {

// Constants for both lanes. GCC rebuilds _mm_set1_pd(c) from 8 bytes and a
// shuffle at every use when registers are short; a pair defined out of line
// (StereoConstants.cpp) is read by the instruction that uses it.
struct alignas(16) LanePair {
    double lane[2];
};
inline __m128d constant(const LanePair& c) { return _mm_load_pd(c.lane); }

namespace c {
extern const LanePair roundingShifter;
extern const LanePair one;
extern const LanePair signBit;
extern const LanePair sine2;
extern const LanePair ln2High;
extern const LanePair twoOverPi;
extern const LanePair piOverTwo2;
extern const LanePair cosine1;
extern const LanePair sine4;
extern const LanePair cosine3;
extern const LanePair cosine5;
extern const LanePair piOverTwo3;
extern const LanePair ln2Low;
extern const LanePair sine6;
extern const LanePair piOverTwo1;
extern const LanePair log2e;
extern const LanePair inverseFactorial12;
extern const LanePair inverseFactorial2;
extern const LanePair inverseFactorial3;
extern const LanePair inverseFactorial4;
extern const LanePair inverseFactorial5;
extern const LanePair inverseFactorial6;
extern const LanePair inverseFactorial7;
extern const LanePair inverseFactorial8;
extern const LanePair inverseFactorial9;
extern const LanePair inverseFactorial10;
extern const LanePair inverseFactorial11;
extern const LanePair sineRangeLimit;
extern const LanePair sineAbsoluteError;
extern const LanePair twoPowMinus50;
extern const LanePair sineRelativeError;
extern const LanePair sineReductionError;
extern const LanePair expRelativeError;
extern const LanePair half;
extern const LanePair expRangeLimit;
extern const LanePair cosine4;
extern const LanePair sine5;
extern const LanePair sine3;
extern const LanePair sine1;
extern const LanePair cosine2;
extern const LanePair cosine6;
extern const LanePair floatMin;
extern const LanePair floatOverflow;
extern const LanePair quotientError;
extern const LanePair minusOne;
extern const LanePair atanOffset;
}  // namespace c

inline __m128 loadPair(const float* left, const float* right)
{
    return _mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right));
}

inline void storePair(__m128 v, float* left, float* right)
{
    _mm_store_ss(left, v);
    _mm_store_ss(right, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

// All ones in each 32-bit lane holding +0, -0 or a subnormal.
inline __m128i tinyMask(__m128 v)
{
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7F800000)),
                           _mm_setzero_si128());
}

// flushDenormal on both lanes, without a branch.
inline __m128 flush(__m128 v) { return _mm_andnot_ps(_mm_castsi128_ps(tinyMask(v)), v); }

// The float lanes 0 and 1 of a mask, stretched over the two double lanes.
inline __m128d widenMask(__m128i m) { return _mm_castsi128_pd(_mm_shuffle_epi32(m, _MM_SHUFFLE(1, 1, 0, 0))); }

inline __m128d select(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// A store to float and the read back.
inline __m128d roundToFloat(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// Rounding mode round-to-nearest in the control register, as roundNormal needs.
inline bool roundsToNearest() { return (_mm_getcsr() & 0x6000u) == 0u; }

// True when both lanes round to normal floats (not zero, subnormal,
// infinite or NaN): FLT_MIN <= |v| < the midpoint between FLT_MAX and 2^128.
inline bool bothRoundToNormal(__m128d v)
{
    const __m128d magnitude = _mm_andnot_pd(constant(c::signBit), v);
    const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(magnitude, constant(c::floatMin)),
                                       _mm_cmplt_pd(magnitude, constant(c::floatOverflow)));
    return _mm_movemask_pd(inRange) == 3;
}

// Rounds the 53-bit significands to 24 bits, ties to even, in the integer
// unit: the same value as roundToFloat wherever bothRoundToNormal holds and
// the rounding mode is to nearest, in a third of the latency. A carry out of
// the significand steps the exponent up, as it should.
inline __m128d roundNormal(__m128d v)
{
    const __m128i bits = _mm_castpd_si128(v);
    const __m128i keptLowestBit = _mm_and_si128(_mm_srli_epi64(bits, 29), _mm_set1_epi64x(1));
    const __m128i biased = _mm_add_epi64(bits, _mm_set1_epi64x(0x0FFFFFFF));
    const __m128i rounded = _mm_add_epi64(biased, keptLowestBit);
    return _mm_castsi128_pd(_mm_and_si128(rounded, _mm_set1_epi64x(~static_cast<long long>(0x1FFFFFFF))));
}

inline __m128d pair(double left, double right) { return _mm_set_pd(right, left); }
inline double left(__m128d v) { return _mm_cvtsd_f64(v); }
inline double right(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

}  // namespace stereo
#endif
