#pragma once
#include <cmath>

#include "SnapshotCell.h"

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

    // The stage for one stretch of frames, on a pack of lanes (StageLanes.h).
    template <class P>
    class Lanes;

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

