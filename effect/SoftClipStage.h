#pragma once
#include <cmath>

#include "FlushDenormal.h"
#include "SnapshotCell.h"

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

    // The stage for one stretch of frames, on a pack of lanes (StageLanes.h).
    template <class P>
    class Lanes;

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

