#pragma once
#include <cstdint>

#include "FlushDenormal.h"

// The fuzz stages' common tail: rescale a shaped value s so the largest
// shaped value so far lands on the input peak, then once more so the largest
// of those lands on the current input peak. Peaks only rise; a reciprocal is
// stored when its peak rises so the per-sample path multiplies.
inline float fuzzNormalise(float s, float inPeak, float& shapedPeak, float& shapedRecip, float& normPeak,
                           float& normRecip) {
    if (s > shapedPeak) {
        shapedPeak = s;
        shapedRecip = static_cast<float>(1.0 / static_cast<double>(s));
    }
    const float n =
        static_cast<float>(static_cast<double>(shapedRecip) * static_cast<double>(inPeak) * static_cast<double>(s));
    if (n > normPeak) {
        normPeak = n;
        normRecip = static_cast<float>(1.0 / static_cast<double>(n));
    }
    return flushDenormal(
        static_cast<float>(static_cast<double>(normRecip) * static_cast<double>(inPeak) * static_cast<double>(n)));
}

// A zero or NaN drive would silence the shaping; 1e-4 stands in for it.
inline float fuzzUsableDrive(float drive) { return (drive == 0.0f || drive != drive) ? 1e-4f : drive; }

// processPair of both fuzz stages, around the stage's own curve
// shape(x, input peak, drive): each channel shaped against its input peak
// as just raised, then normalised.
template <class Stage, class Shape>
inline void fuzzProcessPair(Stage& s, float inLeft, float inRight, float drive, Shape shape) {
    drive = fuzzUsableDrive(drive);
    if (inLeft > s.inPeakLeft)
        s.inPeakLeft = inLeft;
    if (inRight > s.inPeakRight)
        s.inPeakRight = inRight;
    s.outLeft = fuzzNormalise(shape(inLeft, s.inPeakLeft, drive), s.inPeakLeft, s.shapedPeakLeft, s.shapedRecipLeft,
                              s.normPeakLeft, s.normRecipLeft);
    s.outRight = fuzzNormalise(shape(inRight, s.inPeakRight, drive), s.inPeakRight, s.shapedPeakRight,
                               s.shapedRecipRight, s.normPeakRight, s.normRecipRight);
}
