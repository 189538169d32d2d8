// The audio path: filter, the selected distortion stage and the output
// gain, one frame at a time. Every parameter-derived value is read anew
// for each frame, so a change written between two frames shapes the next.
#include "VevaraRivarrtion.h"

VevaraRivarrtion::FrameControls VevaraRivarrtion::readFrameControls() const {
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    return {static_cast<DistortionType>(distortionType.load(relaxed)), fuzzDrive.load(relaxed),
            outputGain.load(relaxed)};
}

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
