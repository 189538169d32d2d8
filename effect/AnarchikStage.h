#pragma once
#include <cmath>

#include "SnapshotCell.h"
#include "StereoLanes.h"
#include "StereoMath.h"

// Sine fold sin(x sineScale), positive inputs above clipLevel pinned to 1.
// setThreshold() may run on control threads while processPair() runs on the
// audio thread; the two constants always arrive together.
class AnarchikStage {
public:
    struct Constants {
        float clipLevel, sineScale;
    };

    AnarchikStage();

    // Any thread. The raw threshold is used (only nudged off the sine's zeros).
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
            clipLevel = c.clipLevel;
            sineScale = c.sineScale;
        }
    }

    float shape(float x) const
    {
        if (x > clipLevel)
            return 1.0f;
        return static_cast<float>(std::sin(static_cast<double>(x) * static_cast<double>(sineScale)));
    }

    float clipLevel;
    float sineScale;
    SnapshotCell<Constants> published;
};

inline void AnarchikStage::processPair(float inLeft, float inRight)
{
    if (published.pending())
        adoptPublished();
    outLeft = shape(inLeft);
    outRight = shape(inRight);
}

#if VEVARA_STEREO_LANES
// processPair on both channels at once for the length of one processing
// call, the constants kept widened until a new set arrives.
class AnarchikStage::Lanes {
public:
    explicit Lanes(AnarchikStage& s) : stage(s), last(_mm_setr_ps(s.outLeft, s.outRight, 0.0f, 0.0f))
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
        // A product of two floats: exact in double, so packing changes nothing.
        const __m128d angle = _mm_mul_pd(x, sineScale);
        const __m128d clipped = _mm_cmpgt_pd(x, clipLevel);
        const __m128d sine = stereo::sineForFloat(angle, clipped, nearest);
        last = _mm_cvtpd_ps(stereo::select(clipped, stereo::constant(stereo::c::one), sine));
        return last;
    }

private:
    void widen()
    {
        clipLevel = _mm_set1_pd(stage.clipLevel);
        sineScale = _mm_set1_pd(stage.sineScale);
    }

    AnarchikStage& stage;
    __m128 last;
    __m128d clipLevel, sineScale;
    const bool nearest = stereo::roundsToNearest();
};
#endif
