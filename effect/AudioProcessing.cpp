// The audio path: filter, the selected distortion stage and the output
// gain, on the widest pack this machine runs (lanes/).
#include "VevaraRivarrtion.h"

template <bool accumulate>
void VevaraRivarrtion::processOnPath(float** inputs, float** outputs, int32_t sampleFrames) {
    const StretchChain chain{filter,         softStage, atanFuzzStage, expFuzzStage, anarchikStage,
                             distortionType, fuzzDrive, outputGain,    filtered};
    runAudioPath(path, accumulate, chain, inputs, outputs, sampleFrames);
}

void VevaraRivarrtion::process(float** inputs, float** outputs, int32_t sampleFrames) {
    processOnPath<true>(inputs, outputs, sampleFrames);
}

void VevaraRivarrtion::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    processOnPath<false>(inputs, outputs, sampleFrames);
}

bool VevaraRivarrtion::useAudioPath(AudioPath p) {
    if (!audioPathRuns(p))
        return false;
    path = p;
    return true;
}

void VevaraRivarrtion::suspend() { filter.reset(); }

void VevaraRivarrtion::resume() { filter.reset(); }
