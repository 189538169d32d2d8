#pragma once
// The modules' lane forms, the code the effect runs, driven one frame at a
// time on the portable pack, for tests that follow single frames.
#include <atomic>

#include "AnarchikLanes.h"
#include "AtanFuzzLanes.h"
#include "BiquadFilterLanes.h"
#include "ExpFuzzLanes.h"
#include "LanePacks.h"
#include "SoftClipLanes.h"

struct StereoFrame {
    float left, right;
};

inline StereoFrame filterFrame(BiquadFilter& filter, float left, float right) {
    BiquadFilter::Lanes<packs::Scalar> lanes(filter);
    const packs::Scalar::D y = lanes.step(&left, &right);
    return {static_cast<float>(y.l), static_cast<float>(y.r)};
}

// SoftClipStage, AnarchikStage.
template <class Stage>
StereoFrame shapeFrame(Stage& stage, float left, float right) {
    typename Stage::template Lanes<packs::Scalar> lanes(stage);
    const packs::Scalar::F y = lanes.process(packs::Scalar::pairOf(left, right), 1);
    return {y.l, y.r};
}

// AtanFuzzStage, ExpFuzzStage.
template <class Stage>
StereoFrame shapeFrame(Stage& stage, float left, float right, float drive) {
    const std::atomic<float> atomicDrive{drive};
    typename Stage::template Lanes<packs::Scalar> lanes(stage, atomicDrive);
    const packs::Scalar::F y = lanes.process(packs::Scalar::pairOf(left, right), 1);
    return {y.l, y.r};
}
