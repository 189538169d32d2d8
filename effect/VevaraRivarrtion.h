// The plug-in's effect: a stereo biquad filter, one of four distortion
// stages and an output gain, steered by six parameters kept in sixteen
// programs.
//
// Threads: parameter writes and program changes may run on one or two
// control threads while the audio thread processes. Every value the audio
// path or getParameter reads is a relaxed atomic; the filter and the curve
// stages publish their constant sets whole. Program names belong to the
// control thread alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "AnarchikStage.h"
#include "AtanFuzzStage.h"
#include "AudioPath.h"
#include "BiquadFilter.h"
#include "DistortionType.h"
#include "EffectBase.h"
#include "EffectProgram.h"
#include "ExpFuzzStage.h"
#include "FilterType.h"
#include "Parameters.h"
#include "SoftClipStage.h"

class VevaraRivarrtion : public EffectBase {
public:
    static constexpr int32_t numPrograms = 16;
    static constexpr int32_t numParams = parameterCount;

    explicit VevaraRivarrtion(audioMasterCallback callback);
    ~VevaraRivarrtion() override;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParamLabel(int32_t index, char* label) override;
    void getParamDisplay(int32_t index, char* text) override;
    void getParamName(int32_t index, char* text) override;
    void suspend() override;
    void resume() override;

    // For front ends whose host names the rate (the classic one never
    // calls it and designs at 44100): the filter is designed at `rate` from
    // now on, its cutoff held below maximumCutoffHz(rate). Call it while no
    // audio runs.
    void setDesignSampleRate(float rate);

    // The path processing takes (AudioPath.h): the fastest that runs here
    // unless a caller, such as a test, picks another. Call it while no
    // audio runs. False, with nothing changed, for a path that does not run.
    bool useAudioPath(AudioPath p);
    AudioPath audioPath() const { return path; }

private:
    template <bool accumulate>
    void processOnPath(float** inputs, float** outputs, int32_t sampleFrames);

    void redesignFilter();
    // The choice, 1 to 4, a value selects.
    static int32_t selectorFor(ParameterIndex index, float value, int32_t current);

    // Everything lives inside the object, so one allocation builds the
    // whole effect and running out of memory yields null, not an exception.
    EffectProgram programs[numPrograms];
    BiquadFilter filter;
    SoftClipStage softStage;
    AtanFuzzStage atanFuzzStage;
    ExpFuzzStage expFuzzStage;
    AnarchikStage anarchikStage;

    // Set by the constructor's setProgram(0), as the values below them.
    std::atomic<float> cutoff{};
    std::atomic<float> qFactor{};  // never below 0.01
    std::atomic<float> filterTypeValue{};
    std::atomic<float> distoTypeValue{};
    std::atomic<float> threshold{};
    std::atomic<float> gain{};
    std::atomic<float> fuzzDrive{};
    float designSampleRate;
    float cutoffLimit;
    float gainFactor;
    std::atomic<float> outputGain{};
    std::atomic<int32_t> distortionType{static_cast<int32_t>(DistortionType::soft)};
    std::atomic<int32_t> filterType{static_cast<int32_t>(FilterType::lowPass)};

    AudioPath path = fastestAudioPath();
    // One stretch of filtered frames, left and right per frame
    // (StretchProcessing.h).
    double filtered[2 * 128];
};
