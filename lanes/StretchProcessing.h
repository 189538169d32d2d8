#pragma once
// The audio path on a pack P: the filter runs over a stretch of frames
// into a buffer in the object, then the selected stage shapes the stretch
// P::frames frames at a time and the gain writes it out. The filter's
// recurrence is the one serial chain, and its loop carries nothing else;
// the stage's loop has no chain across groups, so its groups overlap.
//
// Every frame still sees the stage, drive, gain and constants current when
// it is shaped: they are read for every group of P::frames frames, and a
// change of stage ends the stretch of that stage at the group.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AnarchikLanes.h"
#include "AtanFuzzLanes.h"
#include "AudioPath.h"
#include "BiquadFilterLanes.h"
#include "DistortionType.h"
#include "ExpFuzzLanes.h"
#include "SoftClipLanes.h"

namespace stretch {

struct Output {
    float* left;
    float* right;
};

// Shapes filtered frames from `i` with `stage` while `selector` keeps
// `mine`; the first group runs unchecked (the caller has just read the
// selector). Returns the next frame.
template <class P, bool accumulate, class Stage>
inline int32_t shapeWhileSelected(Stage& stage, const std::atomic<int32_t>& selector, int32_t mine,
                                  const std::atomic<float>& gain, const double* filtered, Output out, int32_t i,
                                  int32_t end) {
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    do {
        const int count = std::min<int32_t>(P::frames, end - i);
        const typename P::F y = stage.process(P::loadFrames(filtered + 2 * static_cast<ptrdiff_t>(i), count), count);
        P::template writeOutput<accumulate>(y, gain.load(relaxed), out.left + i, out.right + i, count);
        i += count;
    } while (i < end && selector.load(relaxed) == mine);
    return i;
}

// The whole path on pack P.
template <class P, bool accumulate>
__attribute__((flatten)) void processStretches(const StretchChain& chain, float** inputs, float** outputs,
                                               int32_t sampleFrames) {
    if (sampleFrames <= 0)
        return;
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    static_assert(P::stretchFrames <= StretchChain::frames && P::stretchFrames % P::frames == 0, "stretch of the pack");
    double* const filtered = chain.filtered;
    const std::atomic<int32_t>& distortionType = chain.distortionType;
    const std::atomic<float>& outputGain = chain.outputGain;
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    typename BiquadFilter::template Lanes<typename P::Frame> filterLanes(chain.filter);
    for (int32_t start = 0; start < sampleFrames;) {
        const int32_t count = std::min<int32_t>(P::stretchFrames, sampleFrames - start);
        // In place is safe: a frame's input is read before its output is written.
        for (int32_t k = 0; k < count; ++k)
            P::Frame::storeFrame(filtered + 2 * static_cast<ptrdiff_t>(k),
                                 filterLanes.step(inLeft + start + k, inRight + start + k));
        const Output out{outputs[0] + start, outputs[1] + start};
        int32_t i = 0;
        while (i < count) {
            const int32_t type = distortionType.load(relaxed);
            switch (static_cast<DistortionType>(type)) {
            case DistortionType::soft: {
                typename SoftClipStage::template Lanes<P> stage(chain.softStage);
                i = shapeWhileSelected<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            case DistortionType::fuzzAtan: {
                typename AtanFuzzStage::template Lanes<P> stage(chain.atanFuzzStage, chain.fuzzDrive);
                i = shapeWhileSelected<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            case DistortionType::fuzzExp: {
                typename ExpFuzzStage::template Lanes<P> stage(chain.expFuzzStage, chain.fuzzDrive);
                i = shapeWhileSelected<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            case DistortionType::anarchik:
            default: {
                typename AnarchikStage::template Lanes<P> stage(chain.anarchikStage);
                i = shapeWhileSelected<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            }
        }
        start += count;
    }
}

}  // namespace stretch
