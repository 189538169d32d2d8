#pragma once
// The fuzz stages' normalisation (FuzzNormalise.h) on a pack of lanes.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include "FuzzNormalise.h"
#include "PackedMath.h"

// The fuzz stages' peaks in lanes. A group of frames that raises no peak
// (the usual case once the signal has run a while) is worked in lanes with
// the peaks as they stand; a group that raises one goes frame by frame
// through the stage's own processPair, which takes each new peak and its
// reciprocal in order.
template <class Stage, class P>
class FuzzPeaks {
public:
    using D = typename P::D;
    explicit FuzzPeaks(Stage& s) : stage(s) { load(); }
    FuzzPeaks(const FuzzPeaks&) = delete;
    FuzzPeaks& operator=(const FuzzPeaks&) = delete;

    bool raisesInputPeak(D x) const { return P::any(P::gt(x, inPeak)); }

    // Both normalisations with the peaks unchanged; false if a shaped or a
    // normalised value would raise its peak.
    bool normalise(D s, typename P::F& out) const {
        if (P::any(P::gt(s, shapedPeak)))
            return false;
        const D n = P::roundToFloat(P::mul(shapedScale, s));
        if (P::any(P::gt(n, normPeak)))
            return false;
        out = P::flushFloats(P::toFloats(P::mul(normScale, n)));
        return true;
    }

    // The group frame by frame through processPair(left, right, drive).
    typename P::F inOrder(D x, float drive, int count) {
        save();
        double results[2 * P::frames];
        for (int f = 0; f < P::frames; ++f) {
            if (f < count) {
                stage.processPair(static_cast<float>(P::lane(x, 2 * f)), static_cast<float>(P::lane(x, 2 * f + 1)),
                                  drive);
            }
            results[2 * f] = stage.outLeft;
            results[2 * f + 1] = stage.outRight;
        }
        load();
        return P::toFloats(P::loadFrames(results, P::frames));
    }

    D inPeak, shapedPeak, shapedRecip, normPeak, normRecip;
    // The reciprocals times the input peak, as each normalisation takes them
    // first: the product of two floats, exact, so taken once here.
    D shapedScale, normScale;
    // 1 / inPeak, unrounded.
    D inPeakRecip;
    // The first form of the arctangent's quotient holds (never otherwise
    // from the initial peaks, which only rise).
    bool positivePeaks;

private:
    void load() {
        inPeak = P::pairOf(stage.inPeakLeft, stage.inPeakRight);
        shapedPeak = P::pairOf(stage.shapedPeakLeft, stage.shapedPeakRight);
        shapedRecip = P::pairOf(stage.shapedRecipLeft, stage.shapedRecipRight);
        normPeak = P::pairOf(stage.normPeakLeft, stage.normPeakRight);
        normRecip = P::pairOf(stage.normRecipLeft, stage.normRecipRight);
        inPeakRecip = P::div(P::broadcast(1.0), inPeak);
        shapedScale = P::mul(shapedRecip, inPeak);
        normScale = P::mul(normRecip, inPeak);
        positivePeaks = P::all(P::ge(inPeak, P::zero()));
    }
    void save() {
        // Every value held is a float widened, so these conversions are exact.
        stage.inPeakLeft = static_cast<float>(P::lane(inPeak, 0));
        stage.inPeakRight = static_cast<float>(P::lane(inPeak, 1));
        stage.shapedPeakLeft = static_cast<float>(P::lane(shapedPeak, 0));
        stage.shapedPeakRight = static_cast<float>(P::lane(shapedPeak, 1));
        stage.shapedRecipLeft = static_cast<float>(P::lane(shapedRecip, 0));
        stage.shapedRecipRight = static_cast<float>(P::lane(shapedRecip, 1));
        stage.normPeakLeft = static_cast<float>(P::lane(normPeak, 0));
        stage.normPeakRight = static_cast<float>(P::lane(normPeak, 1));
        stage.normRecipLeft = static_cast<float>(P::lane(normRecip, 0));
        stage.normRecipRight = static_cast<float>(P::lane(normRecip, 1));
    }

    Stage& stage;
};
