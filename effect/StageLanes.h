#pragma once
// The four stages over a stretch of filtered frames, `P::frames` frames at
// a time (see LanePacks.h). Each Lanes object lives for one stretch that
// keeps its stage, holds the stage's constants or peaks in lanes, and
// leaves the last frame's results in the stage when it ends.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <atomic>
#include <cstdint>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "ExpFuzzStage.h"
#include "FuzzNormalise.h"
#include "PackedMath.h"
#include "SoftClipStage.h"

// The results last produced, for the stage's outLeft and outRight.
template <class P>
class LastFrame {
public:
    using F = typename P::F;
    // Written out, as every member here: an implicit one would not be
    // built for the AVX2 target.
    LastFrame() : last(P::toFloats(P::zero())), lastCount(0) {}
    void keep(F v, int count)
    {
        last = v;
        lastCount = count;
    }
    void storeInto(float& left, float& right) const
    {
        if (lastCount == 0)
            return;
        left = P::floatLane(last, 2 * (lastCount - 1));
        right = P::floatLane(last, 2 * (lastCount - 1) + 1);
    }

private:
    F last;
    int lastCount;
};

template <class P>
class SoftClipStage::Lanes {
public:
    using D = typename P::D;
    explicit Lanes(SoftClipStage& s) : stage(s) { widen(); }
    ~Lanes() { last.storeInto(stage.outLeft, stage.outRight); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    typename P::F process(D x, int count)
    {
        if (stage.published.pending()) {
            stage.adoptPublished();
            widen();
        }
        const D y = P::div(P::mul(x, curvePlusOne), P::add(P::mul(P::absolute(x), curve), P::broadcast(1.0)));
        const typename P::F out = P::flushFloats(P::toFloats(y));
        last.keep(out, count);
        return out;
    }

private:
    void widen()
    {
        curve = P::broadcast(stage.curve);
        curvePlusOne = P::broadcast(stage.curvePlusOne);
    }

    SoftClipStage& stage;
    D curve, curvePlusOne;
    LastFrame<P> last;
};

template <class P>
class AnarchikStage::Lanes {
public:
    using D = typename P::D;
    explicit Lanes(AnarchikStage& s) : stage(s) { widen(); }
    ~Lanes() { last.storeInto(stage.outLeft, stage.outRight); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    typename P::F process(D x, int count)
    {
        if (stage.published.pending()) {
            stage.adoptPublished();
            widen();
        }
        // A product of two floats: exact in double, so packing changes nothing.
        const D angle = P::mul(x, sineScale);
        const D clipped = P::gt(x, clipLevel);
        const D sine = packs::sineForFloat<P>(angle, clipped, nearest);
        const typename P::F out = P::toFloats(P::select(clipped, P::broadcast(1.0), sine));
        last.keep(out, count);
        return out;
    }

private:
    void widen()
    {
        clipLevel = P::broadcast(stage.clipLevel);
        sineScale = P::broadcast(stage.sineScale);
    }

    AnarchikStage& stage;
    D clipLevel, sineScale;
    const bool nearest = packs::roundsToNearest();
    LastFrame<P> last;
};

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
    ~FuzzPeaks() { last.storeInto(stage.outLeft, stage.outRight); }
    FuzzPeaks(const FuzzPeaks&) = delete;
    FuzzPeaks& operator=(const FuzzPeaks&) = delete;

    bool raisesInputPeak(D x) const { return P::any(P::gt(x, inPeak)); }

    // Both normalisations with the peaks unchanged; false if a shaped or a
    // normalised value would raise its peak.
    bool normalise(D s, typename P::F& out) const
    {
        if (P::any(P::gt(s, shapedPeak)))
            return false;
        const D n = P::roundToFloat(P::mul(shapedScale, s));
        if (P::any(P::gt(n, normPeak)))
            return false;
        out = P::flushFloats(P::toFloats(P::mul(normScale, n)));
        return true;
    }

    // The group frame by frame through processPair(left, right, drive).
    typename P::F inOrder(D x, float drive, int count)
    {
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
    LastFrame<P> last;

private:
    void load()
    {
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
    void save()
    {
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

template <class P>
class AtanFuzzStage::Lanes {
public:
    using D = typename P::D;
    Lanes(AtanFuzzStage& s, const std::atomic<float>& d)
        : peaks(s), drive(d), quarterPi(P::broadcast(s.quarterPi))
    {
    }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    typename P::F process(D x, int count)
    {
        const float raw = drive.load(std::memory_order_relaxed);
        typename P::F out;
        if (!peaks.positivePeaks || peaks.raisesInputPeak(x) || !lanes(x, fuzzUsableDrive(raw), out))
            out = peaks.inOrder(x, raw, count);
        peaks.last.keep(out, count);
        return out;
    }

private:
    bool lanes(D x, float usableDrive, typename P::F& out) const
    {
        return peaks.normalise(shape(x, usableDrive), out);
    }

    // The first form: the input peak is positive.
    D shape(D x, float usableDrive) const
    {
        const D p = peaks.inPeak;
        const D one = P::broadcast(1.0);
        // x * drive is exact in double, so its rounding is the float product.
        const D a = P::roundToFloat(P::mul(x, P::broadcast(usableDrive)));
        // Where |a| >= 2^-9, 1e-10 is under half its ulp: the sum rounds to
        // nearest back to |a|.
        const D magnitude = P::absolute(a);
        const D y = nearest && P::all(P::ge(magnitude, P::broadcast(0x1p-9)))
                        ? magnitude
                        : P::roundToFloat(P::add(magnitude, P::broadcast(1e-10)));
        const D r = P::roundToFloat(P::div(one, P::add(y, p)));
        const D q = P::roundToFloat(P::mul(P::sub(p, y), r));
        const D angle = P::roundToFloat(P::mul(P::sub(one, q), quarterPi));
        return P::negateWhere(P::lt(a, P::zero()), angle);
    }

    FuzzPeaks<AtanFuzzStage, P> peaks;
    const std::atomic<float>& drive;
    D quarterPi;
    const bool nearest = packs::roundsToNearest();
};

template <class P>
class ExpFuzzStage::Lanes {
public:
    using D = typename P::D;
    Lanes(ExpFuzzStage& s, const std::atomic<float>& d) : peaks(s), drive(d) {}
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    typename P::F process(D x, int count)
    {
        const float raw = drive.load(std::memory_order_relaxed);
        typename P::F out;
        if (peaks.raisesInputPeak(x) || !lanes(x, fuzzUsableDrive(raw), out))
            out = peaks.inOrder(x, raw, count);
        peaks.last.keep(out, count);
        return out;
    }

private:
    bool lanes(D x, float usableDrive, typename P::F& out) const
    {
        return peaks.normalise(shape(x, usableDrive), out);
    }

    D shape(D x, float usableDrive) const
    {
        // x * drive / p through the reciprocal, off the division's latency;
        // it is within 2^-51 of the quotient, so where everything within
        // 2^-49 of it rounds to one float, the quotient rounds there too.
        const D product = P::mul(x, P::broadcast(usableDrive));
        D quotient = P::mul(product, peaks.inPeakRecip);
        if (!packs::roundingSettled<P>(quotient, P::mul(P::absolute(quotient), P::broadcast(0x1p-49))))
            quotient = P::div(product, peaks.inPeak);
        const D v = P::roundToFloat(quotient);
        const D sigma = P::select(P::lt(v, P::zero()), P::broadcast(1.0), P::broadcast(-1.0));
        return packs::signedOneMinusExp<P>(v, sigma, nearest);
    }

    FuzzPeaks<ExpFuzzStage, P> peaks;
    const std::atomic<float>& drive;
    const bool nearest = packs::roundsToNearest();
};
