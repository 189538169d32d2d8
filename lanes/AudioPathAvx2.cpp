// The audio path on AVX2 packs. Everything this file needs from elsewhere
// is included before the target switch, so that nothing shared is built
// for AVX2; the templates after it are built here for AVX2 packs only, and
// run only where audioPathRuns(AudioPath::avx2) holds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "AudioPath.h"
#include "BiquadFilter.h"
#include "DistortionType.h"
#include "ExpFuzzStage.h"
#include "FuzzNormalise.h"
#include "LanePacks.h"
#include "SoftClipStage.h"

#if VEVARA_AVX2_PATH
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "Avx2Pack.h"
#include "StretchProcessing.h"

void runAudioPathAvx2(bool accumulate, const StretchChain& chain, float** inputs, float** outputs,
                      int32_t sampleFrames) {
    if (accumulate)
        stretch::processStretches<packs::Avx2, true>(chain, inputs, outputs, sampleFrames);
    else
        stretch::processStretches<packs::Avx2, false>(chain, inputs, outputs, sampleFrames);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
