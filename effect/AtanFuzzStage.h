/*
 * Arctangent-like adaptive fuzz for two channels. processPair raises each channel's input peak,
 * shapes the input against that peak and passes the result to the shared normalisation. shape()
 * gets the angle through a quotient of the magnitude and the peak, rounding each step to float.
 * When built with stereo lanes, Lanes runs both channels at once, keeping the peaks in a FuzzLanes
 * for one processing call and falling back to shape() per channel when a peak is negative.
 */
#pragma once
#include <cmath>

#include "FuzzNormalise.h"

// Adaptive fuzz with an arctangent-like curve that keeps the input's sign.
// All fields belong to the audio thread.
class AtanFuzzStage {
public:
    AtanFuzzStage();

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
    float quarterPi;
    float threeQuarterPi;

private:
    float shape(float x, float p, float drive) const
    {
        const float a = static_cast<float>(static_cast<double>(x) * static_cast<double>(drive));
        // The offset keeps y above zero, so y + p cannot be zero even with a zero peak.
        const float y = static_cast<float>(std::fabs(static_cast<double>(a)) + 1e-10);
        const double yd = y;
        const double pd = p;
        float angle;
        // With q = (p - y) / (p + y), the angle is pi/4 (1 - q) = pi/2 * y / (y + p). For example,
        // y = p gives q = 0 and pi/4; y = 0 gives 0; a large y approaches pi/2.
        if (p >= 0.0f) {
            const float r = static_cast<float>(1.0 / (yd + pd));
            const float q = static_cast<float>((pd - yd) * static_cast<double>(r));
            angle = static_cast<float>((1.0 - static_cast<double>(q)) * static_cast<double>(quarterPi));
        } else {
            const float r = static_cast<float>(1.0 / (yd - pd));
            const float q = static_cast<float>((yd + pd) * static_cast<double>(r));
            angle = static_cast<float>(static_cast<double>(threeQuarterPi)
                                       - static_cast<double>(q) * static_cast<double>(quarterPi));
        }
        // The angle is never negative here, so this puts the sign of x * drive back on it; a
        // negative zero counts as positive.
        return a < 0.0f ? -angle : angle;
    }
};

inline void AtanFuzzStage::processPair(float inLeft, float inRight, float drive)
{
    // Substitutes a usable drive, raises the peaks first and normalises, all in fuzzProcessPair.
    fuzzProcessPair(*this, inLeft, inRight, drive, [this](float x, float p, float d) { return shape(x, p, d); });
}

#if VEVARA_STEREO_LANES
// processPair on both channels at once for the length of one processing call.
class AtanFuzzStage::Lanes {
public:
    // FuzzLanes reads the peaks and last outputs now and writes them back to the stage when this
    // object ends.
    explicit Lanes(AtanFuzzStage& s)
        : stage(s), fuzz(s), quarterPi(_mm_set1_pd(s.quarterPi))
    {
    }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // xf: the two inputs; x: the same widened.
    __m128 process(__m128 xf, __m128d x, const FuzzDriveLanes& drive)
    {
        // The peak is raised before shaping, so each frame is shaped against its own peak, as in
        // processPair.
        fuzz.raiseInPeak(x);
        const __m128d p = fuzz.inputPeak();
        // x * drive is exact in double, so the float product rounds the same.
        const __m128d a = _mm_cvtps_pd(_mm_mul_ps(xf, drive.narrow));
        const __m128d one = stereo::constant(stereo::c::one);
        __m128d s;
        // Neither lane's peak is negative: the same case as p >= 0 in shape().
        if (_mm_movemask_pd(_mm_cmplt_pd(p, _mm_setzero_pd())) == 0) {
            // Each roundToFloat matches a float cast in shape(), so both lanes give the scalar
            // results bit for bit.
            const __m128d y = stereo::roundToFloat(
                _mm_add_pd(_mm_andnot_pd(stereo::constant(stereo::c::signBit), a), stereo::constant(stereo::c::atanOffset)));
            const __m128d r = stereo::roundToFloat(_mm_div_pd(one, _mm_add_pd(y, p)));
            const __m128d q = stereo::roundToFloat(_mm_mul_pd(_mm_sub_pd(p, y), r));
            const __m128d angle = stereo::roundToFloat(_mm_mul_pd(_mm_sub_pd(one, q), quarterPi));
            const __m128d negative = _mm_cmplt_pd(a, _mm_setzero_pd());
            // Flips the sign bit where a is negative, matching the final line of shape().
            s = _mm_xor_pd(angle, _mm_and_pd(negative, stereo::constant(stereo::c::signBit)));
        } else {
            // A negative peak: not reachable from the initial peaks, kept exact anyway.
            s = stereo::pair(stage.shape(static_cast<float>(stereo::left(x)),
                                         static_cast<float>(stereo::left(p)), drive.usable),
                             stage.shape(static_cast<float>(stereo::right(x)),
                                         static_cast<float>(stereo::right(p)), drive.usable));
        }
        return fuzz.normalise(s);
    }

private:
    AtanFuzzStage& stage;
    FuzzLanes<AtanFuzzStage> fuzz;
    __m128d quarterPi;
};
#endif
