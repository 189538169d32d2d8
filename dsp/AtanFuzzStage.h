/*
 * Keeps one channel pair's state for a fuzz that turns each sample into an angle and keeps its
 * sign. processPair runs fuzzProcessPair, which raises each input peak first. shape then turns the
 * sample, that peak and the drive into the angle. fuzzNormalise rescales the angle against the
 * running shaped and normalised peaks and leaves the results in outLeft and outRight.
 */
#pragma once
#include <cmath>

#include "FuzzNormalise.h"

// Adaptive fuzz with an arctangent-like curve that keeps the input's sign.
// All fields belong to the audio thread.
class AtanFuzzStage {
public:
    void processPair(float inLeft, float inRight, float drive);

    // The stage for one stretch of frames, on a pack of lanes (AtanFuzzLanes.h).
    template <class P>
    class Lanes;

    float outLeft = 0.0f;
    float outRight = 0.0f;
    float inPeakLeft = 1e-4f;
    float inPeakRight = 1e-4f;
    float shapedPeakLeft = 1e-4f;
    float shapedPeakRight = 1e-4f;
    float normPeakLeft = 1e-4f;
    float normPeakRight = 1e-4f;
    // Until a shaped value passes its 1e-4 peak these stay 0, so n and the output are 0.
    float shapedRecipLeft = 0.0f;
    float shapedRecipRight = 0.0f;
    float normRecipLeft = 0.0f;
    float normRecipRight = 0.0f;
    float quarterPi = static_cast<float>(3.14159265358979323846 / 4.0);
    float threeQuarterPi = static_cast<float>(3.0 * 3.14159265358979323846 / 4.0);

private:
    float shape(float x, float p, float drive) const {
        const float a = static_cast<float>(static_cast<double>(x) * static_cast<double>(drive));
        // For a = 0 this is about 1e-10 rather than 0, so 1/(y + p) stays finite even where p is
        // 0.
        const float y = static_cast<float>(std::fabs(static_cast<double>(a)) + 1e-10);
        const double yd = y;
        const double pd = p;
        float angle;
        if (p >= 0.0f) {
            // Example, p = 1, drive = 1, x = 0.5: a = 0.5, r = 1/1.5, q = 1/3, angle = (2/3)(pi/4)
            // = pi/6.
            const float r = static_cast<float>(1.0 / (yd + pd));
            const float q = static_cast<float>((pd - yd) * static_cast<double>(r));
            angle = static_cast<float>((1.0 - static_cast<double>(q)) * static_cast<double>(quarterPi));
        } else {
            const float r = static_cast<float>(1.0 / (yd - pd));
            const float q = static_cast<float>((yd + pd) * static_cast<double>(r));
            angle = static_cast<float>(static_cast<double>(threeQuarterPi) -
                                       static_cast<double>(q) * static_cast<double>(quarterPi));
        }
        return a < 0.0f ? -angle : angle;
    }
};

inline void AtanFuzzStage::processPair(float inLeft, float inRight, float drive) {
    fuzzProcessPair(*this, inLeft, inRight, drive, [this](float x, float p, float d) { return shape(x, p, d); });
}
