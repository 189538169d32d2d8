#pragma once
#include <cmath>

#include "FuzzNormalise.h"

// Adaptive fuzz with an exponential curve; inverts the polarity.
// All fields belong to the audio thread.
class ExpFuzzStage {
public:
    void processPair(float inLeft, float inRight, float drive);

    // The stage for one stretch of frames, on a pack of lanes (ExpFuzzLanes.h).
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
    float shapedRecipLeft = 0.0f;
    float shapedRecipRight = 0.0f;
    float normRecipLeft = 0.0f;
    float normRecipRight = 0.0f;

private:
    static float shape(float x, float p, float drive) {
        const float v =
            static_cast<float>(static_cast<double>(x) * static_cast<double>(drive) / static_cast<double>(p));
        // A multiplication keeps a NaN as it is; the compiler may turn one
        // by a known +-1 into a negation, which would flip its sign.
        if (v != v)
            return v;
        const double sigma = v < 0.0f ? 1.0 : -1.0;
        return static_cast<float>((1.0 - std::exp(sigma * static_cast<double>(v))) * sigma);
    }
};

inline void ExpFuzzStage::processPair(float inLeft, float inRight, float drive) {
    fuzzProcessPair(*this, inLeft, inRight, drive, [](float x, float p, float d) { return shape(x, p, d); });
}
