#pragma once
#include <atomic>
#include <cstdint>

#include "FilterType.h"
#include "SnapshotCell.h"

// Second-order recursive filter, one coefficient set shared by two channels
// (0 = left, 1 = right) with separate histories.
//
// design() and reset() may run on control threads while the lanes run on
// the audio thread: a design reaches the audio side as one whole set, and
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

    // The set last published. Reader side: call it on the audio thread or
    // while no audio runs (tests, displays fed from the audio thread).
    Coefficients coefficients();

    // The design arithmetic alone, for callers that want the numbers
    // without publishing them.
    static Coefficients compute(float f, float q, float fs, FilterType type);

    // Both channels over a stretch of frames, on a one-frame pack (BiquadFilterLanes.h).
    template <class P>
    class Lanes;

private:
    static constexpr std::uint32_t newCoefficients = 1u;
    static constexpr std::uint32_t resetHistories = 2u;

    void takeRequests();
    void adopt(const Coefficients& c);

    // The active set, widened once when it changes (exact: they are floats).
    double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    // Single-precision 2 pi (0x40C90FDB).
    static constexpr float twoPi = 6.28318548f;
    // [0] one sample back, [1] two back, each {left, right}: the pair the
    // stereo lanes load and store at once. Stored widened; every value is a
    // float (inputs as they came, outputs after the flush).
    double inputHistory[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    double outputHistory[2][2] = {{0.0, 0.0}, {0.0, 0.0}};

    std::atomic<std::uint32_t> requests{0u};
    SnapshotCell<Coefficients> published;
};
