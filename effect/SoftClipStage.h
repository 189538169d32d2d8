#pragma once
#include <cmath>

#include "FlushDenormal.h"
#include "SnapshotCell.h"
#include "StereoLanes.h"

// Odd soft-saturation curve x (c + 1) / (|x| c + 1), c from the threshold.
// setThreshold() may run on control threads while processPair() runs on the
// audio thread; the two constants always arrive together.
class SoftClipStage {
public:
    struct Constants {
        float curve, curvePlusOne;
    };

    SoftClipStage();

    // Any thread. The threshold is limited to [0, 1] so the curve stays
    // finite and positive (no pole, no NaN output).
    void setThreshold(float t);
    static Constants compute(float t);

    // Audio thread.
    void processPair(float inLeft, float inRight);

    // Active constants, reader side (audio thread or while no audio runs).
    Constants constants();

    float outLeft = 0.0f;
    float outRight = 0.0f;

#if VEVARA_STEREO_LANES
    class Lanes;
#endif

private:
    void adoptPublished()
    {
        Constants c;
        if (published.take(c)) {
            curve = c.curve;
            curvePlusOne = c.curvePlusOne;
        }
    }

    float shape(float x) const
    {
        const double xd = x;
        return flushDenormal(static_cast<float>(xd * static_cast<double>(curvePlusOne)
                                                / (std::fabs(xd) * static_cast<double>(curve) + 1.0)));
    }

    float curve;
    float curvePlusOne;
    SnapshotCell<Constants> published;
};

inline void SoftClipStage::processPair(float inLeft, float inRight)
{
    if (published.pending())
        adoptPublished();
    outLeft = shape(inLeft);
    outRight = shape(inRight);
}

#if VEVARA_STEREO_LANES
// processPair on both channels at once for the length of one processing
// call, the constants kept widened until a new set arrives.
class SoftClipStage::Lanes {
public:
    explicit Lanes(SoftClipStage& s) : stage(s), last(_mm_setr_ps(s.outLeft, s.outRight, 0.0f, 0.0f))
    {
        widen();
    }
    ~Lanes() { stereo::storePair(last, &stage.outLeft, &stage.outRight); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // x: the two inputs, exact floats widened. Returns the two outputs.
    __m128 process(__m128d x)
    {
        if (stage.published.pending()) {
            stage.adoptPublished();
            widen();
        }
        const __m128d magnitude = _mm_andnot_pd(stereo::constant(stereo::c::signBit), x);
        const __m128d y = _mm_div_pd(_mm_mul_pd(x, curvePlusOne),
                                     _mm_add_pd(_mm_mul_pd(magnitude, curve), stereo::constant(stereo::c::one)));
        last = stereo::flush(_mm_cvtpd_ps(y));
        return last;
    }

private:
    void widen()
    {
        curve = _mm_set1_pd(stage.curve);
        curvePlusOne = _mm_set1_pd(stage.curvePlusOne);
    }

    SoftClipStage& stage;
    __m128 last;
    __m128d curve, curvePlusOne;
};
#endif
