#pragma once
// AtanFuzzStage on a pack of lanes, `P::frames` frames at a time: lives for
// one stretch that keeps the stage, its peaks held in lanes.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <atomic>

#include "AtanFuzzStage.h"
#include "FuzzNormaliseLanes.h"
#include "PackedMath.h"

template <class P>
class AtanFuzzStage::Lanes {
public:
    using D = typename P::D;
    Lanes(AtanFuzzStage& s, const std::atomic<float>& d) : peaks(s), drive(d), quarterPi(P::broadcast(s.quarterPi)) {}
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    typename P::F process(D x, int count) {
        const float raw = drive.load(std::memory_order_relaxed);
        typename P::F out;
        if (!peaks.positivePeaks || peaks.raisesInputPeak(x) || !lanes(x, fuzzUsableDrive(raw), out))
            out = peaks.inOrder(x, raw, count);
        return out;
    }

private:
    bool lanes(D x, float usableDrive, typename P::F& out) const { return peaks.normalise(shape(x, usableDrive), out); }

    // The first form: the input peak is positive.
    D shape(D x, float usableDrive) const {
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
