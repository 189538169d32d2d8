#pragma once
// The audio path on a pack P: the filter runs over a stretch of frames
// into the object's buffer, then the selected stage shapes the stretch
// P::frames frames at a time and the gain writes it out. The filter's
// recurrence is the one serial chain; the stage work, free of it, overlaps.
//
// Every frame still sees the stage, drive, gain and constants current when
// it is shaped: they are read for every group of P::frames frames, and a
// change of stage ends the stretch of that stage at the group.
// Templates only: AudioPathAvx2.cpp compiles them for its own target.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "FilterLanes.h"
#include "StageLanes.h"
#include "VevaraRivarrtion.h"

namespace stretch {

struct Output {
    float* left;
    float* right;
};

// Shapes filtered frames from `i` while `selector` keeps `mine`; the first
// group runs unchecked (the caller has just read the selector). Returns
// the next frame.
template <class P, bool accumulate, class Stage>
int32_t shape(Stage& stage, const std::atomic<int32_t>& selector, int32_t mine, const std::atomic<float>& gain,
              const double* filtered, Output out, int32_t i, int32_t end)
{
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    do {
        const int count = std::min<int32_t>(P::frames, end - i);
        const typename P::D shaped = stage.process(P::loadFrames(filtered + 2 * i, count), count);
        P::template writeOutput<accumulate>(shaped, static_cast<double>(gain.load(relaxed)), out.left + i,
                                            out.right + i, count);
        i += count;
    } while (i < end && selector.load(relaxed) == mine);
    return i;
}

}  // namespace stretch

template <class P, bool accumulate>
void VevaraRivarrtion::processStretches(float** inputs, float** outputs, int32_t sampleFrames)
{
    if (sampleFrames <= 0)
        return;
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    typename BiquadFilter::template Lanes<typename P::Frame> filterLanes(filter);
    for (int32_t start = 0; start < sampleFrames;) {
        const int32_t count = std::min(stretchFrames, sampleFrames - start);
        // In place is safe: a frame's input is read before its output is written.
        filterLanes.run(inLeft + start, inRight + start, count, filtered);
        const stretch::Output out{outLeft + start, outRight + start};
        int32_t i = 0;
        while (i < count) {
            const int32_t type = distortionType.load(relaxed);
            switch (static_cast<DistortionType>(type)) {
            case DistortionType::soft: {
                typename SoftClipStage::template Lanes<P> stage(softStage);
                i = stretch::shape<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            case DistortionType::fuzzAtan: {
                typename AtanFuzzStage::template Lanes<P> stage(atanFuzzStage, fuzzDrive);
                i = stretch::shape<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            case DistortionType::fuzzExp: {
                typename ExpFuzzStage::template Lanes<P> stage(expFuzzStage, fuzzDrive);
                i = stretch::shape<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            case DistortionType::anarchik:
            default: {
                typename AnarchikStage::template Lanes<P> stage(anarchikStage);
                i = stretch::shape<P, accumulate>(stage, distortionType, type, outputGain, filtered, out, i, count);
                break;
            }
            }
        }
        start += count;
    }
}
