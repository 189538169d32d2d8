#pragma once
#include <cstdint>

#include "FlushDenormal.h"
#include "StereoLanes.h"

// The fuzz stages' common tail: rescale a shaped value s so the largest
// shaped value so far lands on the input peak, then once more so the largest
// of those lands on the current input peak. Peaks only rise; a reciprocal is
// stored when its peak rises so the per-sample path multiplies.
inline float fuzzNormalise(float s, float inPeak, float& shapedPeak, float& shapedRecip,
                           float& normPeak, float& normRecip)
{
    if (s > shapedPeak) {
        shapedPeak = s;
        shapedRecip = static_cast<float>(1.0 / static_cast<double>(s));
    }
    const float n = static_cast<float>(static_cast<double>(shapedRecip) * static_cast<double>(inPeak)
                                       * static_cast<double>(s));
    if (n > normPeak) {
        normPeak = n;
        normRecip = static_cast<float>(1.0 / static_cast<double>(n));
    }
    return flushDenormal(static_cast<float>(static_cast<double>(normRecip) * static_cast<double>(inPeak)
                                            * static_cast<double>(n)));
}

// A zero or NaN drive would silence the shaping; 1e-4 stands in for it.
inline float fuzzUsableDrive(float drive)
{
    return (drive == 0.0f || drive != drive) ? 1e-4f : drive;
}

// processPair of both fuzz stages, around the stage's own curve
// shape(x, input peak, drive): each channel shaped against its input peak
// as just raised, then normalised.
template <class Stage, class Shape>
inline void fuzzProcessPair(Stage& s, float inLeft, float inRight, float drive, Shape shape)
{
    drive = fuzzUsableDrive(drive);
    if (inLeft > s.inPeakLeft)
        s.inPeakLeft = inLeft;
    if (inRight > s.inPeakRight)
        s.inPeakRight = inRight;
    s.outLeft = fuzzNormalise(shape(inLeft, s.inPeakLeft, drive), s.inPeakLeft, s.shapedPeakLeft,
                              s.shapedRecipLeft, s.normPeakLeft, s.normRecipLeft);
    s.outRight = fuzzNormalise(shape(inRight, s.inPeakRight, drive), s.inPeakRight, s.shapedPeakRight,
                               s.shapedRecipRight, s.normPeakRight, s.normRecipRight);
}

#if VEVARA_STEREO_LANES
#include <cstring>

// fuzzNormalise and the input peaks of both channels at once, for the
// length of one processing call; the peaks go back to the stage at the end.
// Peaks rarely rise once the signal has run a while, so a rise takes a
// branch and the usual frame none.
template <class Stage>
class FuzzLanes {
public:
    explicit FuzzLanes(Stage& s)
        : stage(s),
          inPeak(stereo::pair(s.inPeakLeft, s.inPeakRight)),
          shapedPeak(stereo::pair(s.shapedPeakLeft, s.shapedPeakRight)),
          shapedRecip(stereo::pair(s.shapedRecipLeft, s.shapedRecipRight)),
          normPeak(stereo::pair(s.normPeakLeft, s.normPeakRight)),
          normRecip(stereo::pair(s.normRecipLeft, s.normRecipRight)),
          last(_mm_setr_ps(s.outLeft, s.outRight, 0.0f, 0.0f))
    {
    }
    ~FuzzLanes()
    {
        // Every value held is a float widened, so these conversions are exact.
        stage.inPeakLeft = static_cast<float>(stereo::left(inPeak));
        stage.inPeakRight = static_cast<float>(stereo::right(inPeak));
        stage.shapedPeakLeft = static_cast<float>(stereo::left(shapedPeak));
        stage.shapedPeakRight = static_cast<float>(stereo::right(shapedPeak));
        stage.shapedRecipLeft = static_cast<float>(stereo::left(shapedRecip));
        stage.shapedRecipRight = static_cast<float>(stereo::right(shapedRecip));
        stage.normPeakLeft = static_cast<float>(stereo::left(normPeak));
        stage.normPeakRight = static_cast<float>(stereo::right(normPeak));
        stage.normRecipLeft = static_cast<float>(stereo::left(normRecip));
        stage.normRecipRight = static_cast<float>(stereo::right(normRecip));
        stereo::storePair(last, &stage.outLeft, &stage.outRight);
    }
    FuzzLanes(const FuzzLanes&) = delete;
    FuzzLanes& operator=(const FuzzLanes&) = delete;

    // Raises the input peaks with x (a NaN raises nothing); true if one rose.
    bool raiseInPeak(__m128d x)
    {
        const __m128d up = _mm_cmpgt_pd(x, inPeak);
        if (_mm_movemask_pd(up) == 0)
            return false;
        inPeak = stereo::select(up, x, inPeak);
        return true;
    }
    __m128d inputPeak() const { return inPeak; }

    __m128 normalise(__m128d s)
    {
        raise(s, shapedPeak, shapedRecip);
        const __m128d n = stereo::roundToFloat(_mm_mul_pd(_mm_mul_pd(shapedRecip, inPeak), s));
        raise(n, normPeak, normRecip);
        last = stereo::flush(_mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(normRecip, inPeak), n)));
        return last;
    }

private:
    static void raise(__m128d v, __m128d& peak, __m128d& recip)
    {
        const __m128d up = _mm_cmpgt_pd(v, peak);
        if (_mm_movemask_pd(up) != 0) {
            peak = stereo::select(up, v, peak);
            recip = stereo::select(up, stereo::roundToFloat(_mm_div_pd(stereo::constant(stereo::c::one), v)), recip);
        }
    }

    Stage& stage;
    __m128d inPeak, shapedPeak, shapedRecip, normPeak, normRecip;
    __m128 last;
};

// The drive as the fuzz stages use it, widened again only when the raw
// bits of the parameter change.
class FuzzDriveLanes {
public:
    explicit FuzzDriveLanes(float drive) { adopt(drive); }

    void update(float drive)
    {
        std::uint32_t b;
        std::memcpy(&b, &drive, sizeof b);
        if (b != bits)
            adopt(drive);
    }

    float usable;
    __m128 narrow;
    __m128d wide;

private:
    void adopt(float drive)
    {
        std::memcpy(&bits, &drive, sizeof bits);
        usable = fuzzUsableDrive(drive);
        narrow = _mm_set1_ps(usable);
        wide = _mm_set1_pd(usable);
    }

    std::uint32_t bits;
};
#endif
