#pragma once
// The audio path an effect takes: the same batched structure on packs of
// different widths (LanePacks.h). Chosen once per effect, at construction,
// as the widest the processor and the operating system run.
#include <atomic>
#include <cstdint>

class AnarchikStage;
class AtanFuzzStage;
class BiquadFilter;
class ExpFuzzStage;
class SoftClipStage;

enum class AudioPath : int { scalar, sse2, avx2 };

// Built into this library and runnable on this machine.
bool audioPathRuns(AudioPath path);
AudioPath fastestAudioPath();

// What a path runs: the filter, the four stages, and the values read for
// every group (the stage selected, the fuzz drive, the output gain).
struct StretchChain {
    // Frames the buffer holds: the longest stretch of any pack.
    static constexpr int32_t frames = 128;

    BiquadFilter& filter;
    SoftClipStage& softStage;
    AtanFuzzStage& atanFuzzStage;
    ExpFuzzStage& expFuzzStage;
    AnarchikStage& anarchikStage;
    const std::atomic<int32_t>& distortionType;
    const std::atomic<float>& fuzzDrive;
    const std::atomic<float>& outputGain;
    // One stretch of filtered frames, left and right per frame.
    double (&filtered)[2 * frames];
};

// Filter, selected stage and gain over one block of stereo frames, on a
// path that runs here. `accumulate` adds to the outputs instead of
// overwriting them.
void runAudioPath(AudioPath path, bool accumulate, const StretchChain& chain, float** inputs, float** outputs,
                  int32_t sampleFrames);
