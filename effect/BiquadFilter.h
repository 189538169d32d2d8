#pragma once
#include <atomic>
#include <cstdint>

#include "FilterType.h"
#include "FlushDenormal.h"
#include "SnapshotCell.h"
#include "StereoLanes.h"

// Second-order recursive filter, one coefficient set shared by two channels
// (0 = left, 1 = right) with separate histories.
//
// design() and reset() may run on control threads while processSample() runs
// on the audio thread: a design reaches the audio side as one whole set, and
// a reset is a request that the audio side honours before its next sample.
class BiquadFilter {
public:
    struct Coefficients {
        float a1, a2, b0, b1, b2;
    };

    BiquadFilter();
    virtual ~BiquadFilter();
    BiquadFilter(const BiquadFilter&) = delete;
    BiquadFilter& operator=(const BiquadFilter&) = delete;

    // Any thread. Histories are kept.
    void design(float f, float q, float fs, FilterType type);
    // Any thread. Coefficients are kept.
    void reset();

    // Audio thread.
    float processSample(int channel, float x);

    // The set last published. Reader side: call it on the audio thread or
    // while no audio runs (tests, displays fed from the audio thread).
    Coefficients coefficients();

    // The design arithmetic alone, for callers that want the numbers
    // without publishing them.
    static Coefficients compute(float f, float q, float fs, FilterType type);

#if VEVARA_STEREO_LANES
    class Lanes;
#endif

private:
    static constexpr std::uint32_t newCoefficients = 1u;
    static constexpr std::uint32_t resetHistories = 2u;

    void takeRequests();
    void adopt(const Coefficients& c);

    // The active set, widened once when it changes (exact: they are floats).
    double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    // Single-precision 2 pi (0x40C90FDB).
    static constexpr float twoPi = 6.28318548f;
    // [0] one sample back, [1] two back. Stored widened; every value is a
    // float (inputs as they came, outputs after the flush).
    double inputHistoryLeft[2] = {0.0, 0.0};
    double inputHistoryRight[2] = {0.0, 0.0};
    double outputHistoryLeft[2] = {0.0, 0.0};
    double outputHistoryRight[2] = {0.0, 0.0};

    std::atomic<std::uint32_t> requests{0u};
    SnapshotCell<Coefficients> published;
};

inline float BiquadFilter::processSample(int channel, float x)
{
    if (requests.load(std::memory_order_relaxed) != 0u)
        takeRequests();
    double* xh = channel == 0 ? inputHistoryLeft : inputHistoryRight;
    double* yh = channel == 0 ? outputHistoryLeft : outputHistoryRight;
    const double xd = x;
    const float y = flushDenormal(
        static_cast<float>(b2 * xh[1] + b0 * xd + b1 * xh[0] - a1 * yh[0] - a2 * yh[1]));
    xh[1] = xh[0];
    xh[0] = xd;
    yh[1] = yh[0];
    yh[0] = y;
    return y;
}

#if VEVARA_STEREO_LANES
// Both channels at once for the length of one processing call: histories
// and coefficients stay in registers and go back to the filter when the
// Lanes object ends. Requests are still honoured before every frame.
class BiquadFilter::Lanes {
public:
    explicit Lanes(BiquadFilter& f) : filter(f) { load(); }
    ~Lanes() { save(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // One frame, x = (left, right) in the low float lanes. Leaves the
    // flushed outputs in `out` (floats) and `outWide` (the same, widened).
    void step(__m128 x)
    {
        if (filter.requests.load(std::memory_order_relaxed) != 0u) {
            save();
            filter.takeRequests();
            load();
        }
        const __m128d xd = _mm_cvtps_pd(x);
        // Left to right, one rounding per operation, as processSample.
        __m128d sum = _mm_mul_pd(b2, x2);
        sum = _mm_add_pd(sum, _mm_mul_pd(b0, xd));
        sum = _mm_add_pd(sum, _mm_mul_pd(b1, x1));
        sum = _mm_sub_pd(sum, _mm_mul_pd(a1, y1));
        sum = _mm_sub_pd(sum, _mm_mul_pd(a2, y2));
        x2 = x1;
        x1 = xd;
        y2 = y1;
        if (nearest && stereo::bothRoundToNormal(sum)) {
            // Normal results: nothing to flush, and the rounding stays in
            // the integer unit.
            y1 = stereo::roundNormal(sum);
            out = _mm_cvtpd_ps(y1);
        } else {
            const __m128 y = _mm_cvtpd_ps(sum);
            const __m128i tiny = stereo::tinyMask(y);
            y1 = _mm_andnot_pd(stereo::widenMask(tiny), _mm_cvtps_pd(y));
            out = _mm_andnot_ps(_mm_castsi128_ps(tiny), y);
        }
        outWide = y1;
    }

    __m128 out;
    __m128d outWide;

private:
    void load()
    {
        b0 = _mm_set1_pd(filter.b0);
        b1 = _mm_set1_pd(filter.b1);
        b2 = _mm_set1_pd(filter.b2);
        a1 = _mm_set1_pd(filter.a1);
        a2 = _mm_set1_pd(filter.a2);
        x1 = stereo::pair(filter.inputHistoryLeft[0], filter.inputHistoryRight[0]);
        x2 = stereo::pair(filter.inputHistoryLeft[1], filter.inputHistoryRight[1]);
        y1 = stereo::pair(filter.outputHistoryLeft[0], filter.outputHistoryRight[0]);
        y2 = stereo::pair(filter.outputHistoryLeft[1], filter.outputHistoryRight[1]);
    }
    void save()
    {
        filter.inputHistoryLeft[0] = stereo::left(x1);
        filter.inputHistoryRight[0] = stereo::right(x1);
        filter.inputHistoryLeft[1] = stereo::left(x2);
        filter.inputHistoryRight[1] = stereo::right(x2);
        filter.outputHistoryLeft[0] = stereo::left(y1);
        filter.outputHistoryRight[0] = stereo::right(y1);
        filter.outputHistoryLeft[1] = stereo::left(y2);
        filter.outputHistoryRight[1] = stereo::right(y2);
    }

    BiquadFilter& filter;
    const bool nearest = stereo::roundsToNearest();
    __m128d b0, b1, b2, a1, a2;
    __m128d x1, x2, y1, y2;
};
#endif
