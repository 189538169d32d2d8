#pragma once
#include "SnapshotCell.h"

// Odd soft-saturation curve x (c + 1) / (|x| c + 1), c from the threshold.
// setThreshold() may run on control threads while the lanes run on the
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

    // Active constants, reader side (audio thread or while no audio runs).
    Constants constants();

    // The stage for one stretch of frames, on a pack of lanes (SoftClipLanes.h).
    template <class P>
    class Lanes;

private:
    void adoptPublished() {
        Constants c;
        if (published.take(c)) {
            curve = c.curve;
            curvePlusOne = c.curvePlusOne;
        }
    }

    float curve;
    float curvePlusOne;
    SnapshotCell<Constants> published;
};
