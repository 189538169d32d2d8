// The audio path: filter, the selected distortion stage and the output
// gain, on the widest pack this machine runs (StretchProcessing.h).
#include "VevaraRivarrtion.h"

#include "LanePacks.h"
#include "StretchProcessing.h"

template <bool accumulate>
void VevaraRivarrtion::processOnPath(float** inputs, float** outputs, int32_t sampleFrames)
{
    switch (path) {
#if VEVARA_AVX2_PATH
    case AudioPath::avx2:
        processAvx2(accumulate, inputs, outputs, sampleFrames);
        return;
#endif
#if VEVARA_X86_PACKS
    case AudioPath::sse2:
        processStretches<packs::Sse2, accumulate>(inputs, outputs, sampleFrames);
        return;
#endif
    default:
        processStretches<packs::Scalar, accumulate>(inputs, outputs, sampleFrames);
        return;
    }
}

void VevaraRivarrtion::process(float** inputs, float** outputs, int32_t sampleFrames) {
    processOnPath<true>(inputs, outputs, sampleFrames);
}

void VevaraRivarrtion::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    processOnPath<false>(inputs, outputs, sampleFrames);
}

bool VevaraRivarrtion::useAudioPath(AudioPath p) {
    if (!audioPathRuns(p)) return false;
    path = p;
    return true;
}

void VevaraRivarrtion::suspend() {
    filter.reset();
}

void VevaraRivarrtion::resume() {
    filter.reset();
}
