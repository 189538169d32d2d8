// The audio path: filter, the selected distortion stage and the output
// gain, one frame at a time. Every parameter-derived value is read anew
// for each frame, so a change written between two frames shapes the next.
#include "VevaraRivarrtion.h"

#include "StereoLanes.h"

VevaraRivarrtion::FrameControls VevaraRivarrtion::readFrameControls() const {
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    return {static_cast<DistortionType>(distortionType.load(relaxed)), fuzzDrive.load(relaxed),
            outputGain.load(relaxed)};
}

#if VEVARA_STEREO_LANES

// Both channels go through the chain side by side. A stretch of frames
// that keeps one stage runs in a loop of its own with the filter's
// histories and the stage's state in registers; the stage is still chosen
// anew for every frame, and a change ends the stretch.
namespace {

struct Buffers {
    const float* inLeft;
    const float* inRight;
    float* outLeft;
    float* outRight;
};

template <bool accumulate>
inline void writeFrame(__m128 shaped, float gain, float* outLeft, float* outRight) {
    if (accumulate) {
        // The product of two floats is exact in double: one rounding.
        const __m128d product = _mm_mul_pd(_mm_cvtps_pd(shaped), _mm_set1_pd(gain));
        const __m128d sum = _mm_add_pd(_mm_cvtps_pd(stereo::loadPair(outLeft, outRight)), product);
        stereo::storePair(_mm_cvtpd_ps(sum), outLeft, outRight);
    } else {
        stereo::storePair(_mm_mul_ps(shaped, _mm_set1_ps(gain)), outLeft, outRight);
    }
}

// Runs frames from `i` while `selector` keeps `mine`; the first frame runs
// unchecked (the caller has just read the selector). Returns the next frame.
// Flattened: the state must stay in registers, not behind calls.
template <bool accumulate, class Shape>
__attribute__((flatten)) int32_t runStretch(BiquadFilter& filter, const std::atomic<int32_t>& selector, DistortionType mine,
                   const std::atomic<float>& gain, const Buffers& io, int32_t i, int32_t end,
                   Shape shape) {
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    BiquadFilter::Lanes lanes(filter);
    do {
        lanes.step(stereo::loadPair(io.inLeft + i, io.inRight + i));
        const __m128 shaped = shape(lanes);
        writeFrame<accumulate>(shaped, gain.load(relaxed), io.outLeft + i, io.outRight + i);
        ++i;
    } while (i < end && selector.load(relaxed) == static_cast<int32_t>(mine));
    return i;
}

}  // namespace

template <bool accumulate>
void VevaraRivarrtion::processFrames(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0) return;
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    const Buffers io{inputs[0], inputs[1], outputs[0], outputs[1]};
    int32_t i = 0;
    while (i < sampleFrames) {
        const DistortionType type = static_cast<DistortionType>(distortionType.load(relaxed));
        switch (type) {
        case DistortionType::soft: {
            SoftClipStage::Lanes stage(softStage);
            i = runStretch<accumulate>(filter, distortionType, type, outputGain, io, i, sampleFrames,
                                       [&](const BiquadFilter::Lanes& y) { return stage.process(y.outWide); });
            break;
        }
        case DistortionType::fuzzAtan: {
            AtanFuzzStage::Lanes stage(atanFuzzStage);
            FuzzDriveLanes drive(fuzzDrive.load(relaxed));
            i = runStretch<accumulate>(filter, distortionType, type, outputGain, io, i, sampleFrames,
                                       [&](const BiquadFilter::Lanes& y) {
                                           drive.update(fuzzDrive.load(relaxed));
                                           return stage.process(y.out, y.outWide, drive);
                                       });
            break;
        }
        case DistortionType::fuzzExp: {
            ExpFuzzStage::Lanes stage(expFuzzStage);
            FuzzDriveLanes drive(fuzzDrive.load(relaxed));
            i = runStretch<accumulate>(filter, distortionType, type, outputGain, io, i, sampleFrames,
                                       [&](const BiquadFilter::Lanes& y) {
                                           drive.update(fuzzDrive.load(relaxed));
                                           return stage.process(y.outWide, drive);
                                       });
            break;
        }
        case DistortionType::anarchik:
        default: {
            AnarchikStage::Lanes stage(anarchikStage);
            i = runStretch<accumulate>(filter, distortionType, DistortionType::anarchik, outputGain, io, i,
                                       sampleFrames,
                                       [&](const BiquadFilter::Lanes& y) { return stage.process(y.outWide); });
            break;
        }
        }
    }
}

#else

template <bool accumulate>
void VevaraRivarrtion::processFrames(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0) return;
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    for (int32_t i = 0; i < sampleFrames; ++i) {
        const float filteredLeft = filter.processSample(0, inLeft[i]);
        const float filteredRight = filter.processSample(1, inRight[i]);
        const FrameControls controls = readFrameControls();
        float left;
        float right;
        switch (controls.distortionType) {
        case DistortionType::soft:
            softStage.processPair(filteredLeft, filteredRight);
            left = softStage.outLeft;
            right = softStage.outRight;
            break;
        case DistortionType::fuzzAtan:
            atanFuzzStage.processPair(filteredLeft, filteredRight, controls.fuzzDrive);
            left = atanFuzzStage.outLeft;
            right = atanFuzzStage.outRight;
            break;
        case DistortionType::fuzzExp:
            expFuzzStage.processPair(filteredLeft, filteredRight, controls.fuzzDrive);
            left = expFuzzStage.outLeft;
            right = expFuzzStage.outRight;
            break;
        case DistortionType::anarchik:
        default:
            anarchikStage.processPair(filteredLeft, filteredRight);
            left = anarchikStage.outLeft;
            right = anarchikStage.outRight;
            break;
        }
        if (accumulate) {
            // The product of two floats is exact in double: one rounding.
            outLeft[i] = static_cast<float>(static_cast<double>(outLeft[i]) +
                                            static_cast<double>(left) * controls.outputGain);
            outRight[i] = static_cast<float>(static_cast<double>(outRight[i]) +
                                             static_cast<double>(right) * controls.outputGain);
        } else {
            outLeft[i] = left * controls.outputGain;
            outRight[i] = right * controls.outputGain;
        }
    }
}

#endif

void VevaraRivarrtion::process(float** inputs, float** outputs, int32_t sampleFrames) {
    processFrames<true>(inputs, outputs, sampleFrames);
}

void VevaraRivarrtion::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    processFrames<false>(inputs, outputs, sampleFrames);
}

void VevaraRivarrtion::suspend() {
    filter.reset();
}

void VevaraRivarrtion::resume() {
    filter.reset();
}
