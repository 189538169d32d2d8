/*
 * Moves samples between interleaved frames and per-channel planar buffers, using SSE2 when the
 * compiler targets it and scalar loops for the rest. The output direction adds each channel's peak
 * magnitude, sum of squares and count of samples above 1.0 to a ChannelStats kept across chunks,
 * so each call adds to what earlier calls gathered.
 */
#include "audio/Interleave.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Stereo is the common case: split and join it four frames at a time.
void deinterleaveStereo(const float* src, float* left, float* right, long long frames) {
    long long i = 0;
#if defined(__SSE2__)
    // Each pass takes four frames as eight floats: from L0 R0 L1 R1 | L2 R2 L3 R3, the even lanes
    // give L0 L1 L2 L3 and the odd lanes R0 R1 R2 R3.
    for (; i + 4 <= frames; i += 4) {
        const __m128 a = _mm_loadu_ps(src + 2 * i), b = _mm_loadu_ps(src + 2 * i + 4);
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    // Takes the last frames % 4 frames, or every frame when SSE2 is off.
    for (; i < frames; ++i) {
        left[i] = src[2 * i];
        right[i] = src[2 * i + 1];
    }
}

// Interleaves one output channel into dst (stride `outs`) and gathers its
// peak (NaN ignored), sum of squares and samples past full scale. Four
// independent chains: one chain of dependent additions would cost more
// than many a plug-in.
void interleaveWithStats(const float* s, float* dst, int outs, long long frames, ChannelStats& stats) {
    // Every chain starts from the peak already stored, so the result is the maximum over all calls
    // so far.
    double pk0 = stats.peak, pk1 = pk0, pk2 = pk0, pk3 = pk0;
    double sq0 = 0, sq1 = 0, sq2 = 0, sq3 = 0;
    long long over = 0;
    auto take = [&](long long i, double& pk, double& sq) {
        const float v = s[i];
        dst[i * outs] = v;
        // std::max keeps pk when the sample is NaN, and a NaN is never counted past full scale,
        // though it makes the sum of squares non-finite.
        pk = std::max(pk, static_cast<double>(std::fabs(v)));
        sq += static_cast<double>(v) * v;
        over += std::fabs(v) > 1.0f;
    };
    long long i = 0;
    for (; i + 4 <= frames; i += 4) {
        take(i, pk0, sq0);
        take(i + 1, pk1, sq1);
        take(i + 2, pk2, sq2);
        take(i + 3, pk3, sq3);
    }
    // The leftover frames all go into chain 0.
    for (; i < frames; ++i)
        take(i, pk0, sq0);
    stats.peak = std::max(std::max(pk0, pk1), std::max(pk2, pk3));
    stats.sumSquares += (sq0 + sq1) + (sq2 + sq3);
    stats.overFullScale += over;
}

#if defined(__SSE2__)
// Both channels of a stereo output at once.
void interleaveStereoWithStats(const float* left, const float* right, float* dst, long long frames,
                               ChannelStats* stats) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 fullScale = _mm_set1_ps(1.0f);
    long long overLeft = 0, overRight = 0;
    // Lane peaks start at zero and meet the stored peak only after the loop.
    __m128 peakLeft = _mm_setzero_ps(), peakRight = _mm_setzero_ps();
    __m128d sumLeft = _mm_setzero_pd(), sumRight = _mm_setzero_pd();
    // Widens the four floats to two pairs of doubles before squaring, as the scalar path sums in
    // double.
    auto square = [](__m128 v, __m128d sum) {
        const __m128d low = _mm_cvtps_pd(v), high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
        return _mm_add_pd(_mm_add_pd(sum, _mm_mul_pd(low, low)), _mm_mul_pd(high, high));
    };
    long long i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(dst + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(dst + 2 * i + 4, _mm_unpackhi_ps(l, r));
        // max_ps hands back its second operand when either is NaN.
        const __m128 al = _mm_and_ps(l, magnitude), ar = _mm_and_ps(r, magnitude);
        peakLeft = _mm_max_ps(al, peakLeft);
        peakRight = _mm_max_ps(ar, peakRight);
        // The compare sets a mask per lane, movemask packs the four sign bits into 0 to 15, and
        // popcount counts the lanes above 1.0.
        overLeft += __builtin_popcount(static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(al, fullScale))));
        overRight += __builtin_popcount(static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(ar, fullScale))));
        sumLeft = square(l, sumLeft);
        sumRight = square(r, sumRight);
    }
    float pl[4], pr[4];
    double sl[2], sr[2];
    _mm_storeu_ps(pl, peakLeft);
    _mm_storeu_ps(pr, peakRight);
    _mm_storeu_pd(sl, sumLeft);
    _mm_storeu_pd(sr, sumRight);
    for (int k = 0; k < 4; ++k) {
        stats[0].peak = std::max(stats[0].peak, static_cast<double>(pl[k]));
        stats[1].peak = std::max(stats[1].peak, static_cast<double>(pr[k]));
    }
    stats[0].sumSquares += sl[0] + sl[1];
    stats[1].sumSquares += sr[0] + sr[1];
    stats[0].overFullScale += overLeft;
    stats[1].overFullScale += overRight;
    // The up to three frames left go through the scalar path at stride 2, which adds to the peak
    // and sums just stored.
    interleaveWithStats(left + i, dst + 2 * i, 2, frames - i, stats[0]);
    interleaveWithStats(right + i, dst + 2 * i + 1, 2, frames - i, stats[1]);
}
#endif
