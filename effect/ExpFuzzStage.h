#pragma once
#include <cmath>

#include "FuzzNormalise.h"
#include "StereoMath.h"

// Adaptive fuzz with an exponential curve; inverts the polarity.
// All fields belong to the audio thread.
class ExpFuzzStage {
public:
    ExpFuzzStage();

    void processPair(float inLeft, float inRight, float drive);

#if VEVARA_STEREO_LANES
    class Lanes;
#endif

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
    static float shape(float x, float p, float drive)
    {
        const float v = static_cast<float>(static_cast<double>(x) * static_cast<double>(drive)
                                           / static_cast<double>(p));
        const double sigma = v < 0.0f ? 1.0 : -1.0;
        return static_cast<float>((1.0 - std::exp(sigma * static_cast<double>(v))) * sigma);
    }
};

inline void ExpFuzzStage::processPair(float inLeft, float inRight, float drive)
{
    fuzzProcessPair(*this, inLeft, inRight, drive, [](float x, float p, float d) { return shape(x, p, d); });
}

#if VEVARA_STEREO_LANES
// processPair on both channels at once for the length of one processing call.
class ExpFuzzStage::Lanes {
public:
    explicit Lanes(ExpFuzzStage& s) : fuzz(s), peakRecip(_mm_div_pd(stereo::constant(stereo::c::one), fuzz.inputPeak())) {}
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // x: the two inputs, exact floats widened.
    __m128 process(__m128d x, const FuzzDriveLanes& drive)
    {
        if (fuzz.raiseInPeak(x))
            peakRecip = _mm_div_pd(stereo::constant(stereo::c::one), fuzz.inputPeak());
        // x * drive / p through the reciprocal, off the division's latency;
        // it is within 2^-51 of the quotient, so where everything within
        // 2^-49 of it rounds to one float, the quotient rounds there too.
        const __m128d product = _mm_mul_pd(x, drive.wide);
        __m128d quotient = _mm_mul_pd(product, peakRecip);
        const __m128d quotientBound = _mm_mul_pd(stereo::magnitude(quotient), stereo::constant(stereo::c::quotientError));
        if (!stereo::roundingSettled(quotient, quotientBound))
            quotient = _mm_div_pd(product, fuzz.inputPeak());
        const __m128d v = stereo::roundToFloat(quotient);
        const __m128d sigma = stereo::select(_mm_cmplt_pd(v, _mm_setzero_pd()), stereo::constant(stereo::c::one),
                                             stereo::constant(stereo::c::minusOne));
        return fuzz.normalise(stereo::signedOneMinusExp(v, sigma, nearest));
    }

private:
    FuzzLanes<ExpFuzzStage> fuzz;
    __m128d peakRecip;
    const bool nearest = stereo::roundsToNearest();
};
#endif
