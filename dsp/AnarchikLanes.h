#pragma once
// AnarchikStage on a pack of lanes, `P::frames` frames at a time: lives for
// one stretch that keeps the stage, its constants widened in lanes.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include "AnarchikStage.h"
#include "PackedMath.h"

template <class P>
class AnarchikStage::Lanes {
public:
    using D = typename P::D;
    explicit Lanes(AnarchikStage& s) : stage(s) { widen(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // sin(x sineScale) rounded to float; 1 where x is above the clip level.
    typename P::F process(D x, int) {
        if (stage.published.pending()) {
            stage.adoptPublished();
            widen();
        }
        // A product of two floats: exact in double, so packing changes nothing.
        const D angle = P::mul(x, sineScale);
        const D clipped = P::gt(x, clipLevel);
        const D sine = packs::sineForFloat<P>(angle, clipped, nearest);
        return P::toFloats(P::select(clipped, P::broadcast(1.0), sine));
    }

private:
    void widen() {
        clipLevel = P::broadcast(stage.clipLevel);
        sineScale = P::broadcast(stage.sineScale);
    }

    AnarchikStage& stage;
    D clipLevel, sineScale;
    const bool nearest = packs::roundsToNearest();
};
