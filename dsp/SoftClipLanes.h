#pragma once
// SoftClipStage on a pack of lanes, `P::frames` frames at a time: lives for
// one stretch that keeps the stage, its constants widened in lanes.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include "PackedMath.h"
#include "SoftClipStage.h"

template <class P>
class SoftClipStage::Lanes {
public:
    using D = typename P::D;
    explicit Lanes(SoftClipStage& s) : stage(s) { widen(); }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // x (c + 1) / (|x| c + 1), rounded to float and flushed.
    typename P::F process(D x, int) {
        if (stage.published.pending()) {
            stage.adoptPublished();
            widen();
        }
        const D y = P::div(P::mul(x, curvePlusOne), P::add(P::mul(P::absolute(x), curve), P::broadcast(1.0)));
        return P::flushFloats(P::toFloats(y));
    }

private:
    void widen() {
        curve = P::broadcast(stage.curve);
        curvePlusOne = P::broadcast(stage.curvePlusOne);
    }

    SoftClipStage& stage;
    D curve, curvePlusOne;
};
