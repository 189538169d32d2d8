/*
 * Decides which pack width the audio path may use and dispatches a block to it. audioPathRuns
 * combines what was compiled in with, for AVX2, a probe of the processor and operating system done
 * once. fastestAudioPath prefers AVX2, then SSE2, then scalar. runAudioPath passes the accumulate
 * flag to the stretch processing as a template argument for the chosen pack.
 */
#include "AudioPath.h"

#include <initializer_list>

#include "LanePacks.h"
#include "StretchProcessing.h"

#if VEVARA_AVX2_PATH
#include <cpuid.h>

// AudioPathAvx2.cpp; run only where audioPathRuns(AudioPath::avx2) holds.
void runAudioPathAvx2(bool accumulate, const StretchChain& chain, float** inputs, float** outputs,
                      int32_t sampleFrames);

namespace {

// AVX2 and FMA in the processor, and YMM state saved by the operating
// system on a switch (without that the upper halves would be lost).
bool avx2Runs() {
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return false;
    const unsigned fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28;
    if ((c & (fma | osxsave | avx)) != (fma | osxsave | avx))
        return false;
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0u));
    (void)high;
    if ((low & 6u) != 6u)  // XMM and YMM state
        return false;
    // The last flag is read from leaf 7, so the highest supported leaf is checked before querying
    // it.
    if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < 7u)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & (1u << 5)) != 0u;
}

}  // namespace
#endif

bool audioPathRuns(AudioPath path) {
    switch (path) {
    case AudioPath::scalar:
        return true;
    case AudioPath::sse2:
#if VEVARA_X86_PACKS
        return true;
#else
        return false;
#endif
    case AudioPath::avx2: {
#if VEVARA_AVX2_PATH
        // The probe runs once, on the first call; C++ initialises this static only once even when
        // first calls race.
        static const bool runs = avx2Runs();
        return runs;
#else
        return false;
#endif
    }
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

AudioPath fastestAudioPath() {
    for (AudioPath p : {AudioPath::avx2, AudioPath::sse2})
        if (audioPathRuns(p))
            return p;
    return AudioPath::scalar;
}

namespace {

template <class P>
void runOn(bool accumulate, const StretchChain& chain, float** inputs, float** outputs, int32_t sampleFrames) {
    if (accumulate)
        stretch::processStretches<P, true>(chain, inputs, outputs, sampleFrames);
    else
        stretch::processStretches<P, false>(chain, inputs, outputs, sampleFrames);
}

}  // namespace

void runAudioPath(AudioPath path, bool accumulate, const StretchChain& chain, float** inputs, float** outputs,
                  int32_t sampleFrames) {
    switch (path) {
#if VEVARA_AVX2_PATH
    case AudioPath::avx2:
        runAudioPathAvx2(accumulate, chain, inputs, outputs, sampleFrames);
        return;
#endif
#if VEVARA_X86_PACKS
    case AudioPath::sse2:
        runOn<packs::Sse2>(accumulate, chain, inputs, outputs, sampleFrames);
        return;
#endif
    // Scalar, and any path not built into this library, run on Scalar packs. The caller is
    // expected to pass a path that audioPathRuns accepts.
    default:
        runOn<packs::Scalar>(accumulate, chain, inputs, outputs, sampleFrames);
        return;
    }
}
