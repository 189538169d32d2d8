#pragma once
// ExpFuzzStage on a pack of lanes, `P::frames` frames at a time: lives for
// one stretch that keeps the stage, its peaks held in lanes.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <atomic>

#include "ExpFuzzStage.h"
#include "FuzzNormaliseLanes.h"
#include "PackedMath.h"

template <class P>
class ExpFuzzStage::Lanes {
public:
    using D = typename P::D;
    Lanes(ExpFuzzStage& s, const std::atomic<float>& d) : peaks(s), drive(d) {}
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    typename P::F process(D x, int count) {
        const float raw = drive.load(std::memory_order_relaxed);
        typename P::F out;
        if (peaks.raisesInputPeak(x) || !lanes(x, fuzzUsableDrive(raw), out))
            out = peaks.inOrder(x, raw, count);
        return out;
    }

private:
    bool lanes(D x, float usableDrive, typename P::F& out) const { return peaks.normalise(shape(x, usableDrive), out); }

    D shape(D x, float usableDrive) const {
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
