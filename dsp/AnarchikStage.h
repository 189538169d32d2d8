#pragma once
#include "SnapshotCell.h"

// Sine fold sin(x sineScale), positive inputs above clipLevel pinned to 1.
// setThreshold() may run on control threads while the lanes run on the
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

    // Active constants, reader side (audio thread or while no audio runs).
    Constants constants();

    // The stage for one stretch of frames, on a pack of lanes (AnarchikLanes.h).
    template <class P>
    class Lanes;

private:
    void adoptPublished() {
        Constants c;
        if (published.take(c)) {
            clipLevel = c.clipLevel;
            sineScale = c.sineScale;
        }
    }

    float clipLevel;
    float sineScale;
    SnapshotCell<Constants> published;
};
