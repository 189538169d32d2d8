#include "VevaraRivarrtion.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ParameterMapping.h"

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

enum ParameterIndex : int32_t {
    filterTypeIndex = 0,
    cutoffIndex,
    qFactorIndex,
    distoTypeIndex,
    thresholdIndex,
    gainIndex,
};

struct ParameterTexts {
    const char* name;
    const char* label;
};

// Hosts show these as they stand, blanks included.
constexpr ParameterTexts parameterTexts[VevaraRivarrtion::numParams] = {
    {" Filter Type ", "        "},
    {" Cutoff ", "   Hz   "},
    {" Q Factor ", "   %    "},
    {" Disto Type ", "        "},
    {" Threshold ", "   %    "},
    {" Gain ", "   dB   "},
};

constexpr const char* filterTypeNames[] = {"low pass", "high pass", "band pass", "notch"};
constexpr const char* distortionTypeNames[] = {"soft", "fuzz atan", "fuzz exp", "anarchik"};

constexpr float defaultCutoff = 1.0f;
constexpr float defaultQFactor = 0.7f;
constexpr float defaultFilterTypeValue = 0.0f;
constexpr float defaultDistoTypeValue = 0.0f;
constexpr float defaultThreshold = 0.0f;
constexpr float defaultGain = 0.5f;
constexpr float minimumQFactor = 0.01f;

bool isParameterIndex(int32_t index) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(VevaraRivarrtion::numParams);
}

// The filter is designed for cutoffs of the host's 0..1 range only; values
// beyond it would put the frequency past Nyquist.
float limitedCutoff(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

}  // namespace

VevaraRivarrtion::VevaraRivarrtion(audioMasterCallback callback)
    : EffectBase(callback, numPrograms, numParams) {
    designSampleRate = sampleRate.load(relaxed);
    cutoffLimit = maximumCutoffHz(designSampleRate);
    distoTypeStep = 0.25f;
    filterTypeStep = 0.25f;
    gainFactor = 2.0f;
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(fourCharCode('Z', 'r', '5', '8'));
    setCanMono(true);
    setCanReplacing(true);
    setProgram(0);
    filter.reset();
}

VevaraRivarrtion::~VevaraRivarrtion() = default;

int32_t VevaraRivarrtion::selectorFor(float value, float step, int32_t current) {
    if (value >= 0.0f && value < step) return 1;
    if (value >= step && value < 2.0f * step) return 2;
    if (value >= 2.0f * step && value < 3.0f * step) return 3;
    if (value >= 3.0f * step && value <= 1.0f) return 4;
    return current;  // outside 0..1 the choice stays as it was
}

void VevaraRivarrtion::redesignFilter() {
    const float hz = cutoffToHz(limitedCutoff(cutoff.load(relaxed)));
    filter.design(hz < cutoffLimit ? hz : cutoffLimit, qFactor.load(relaxed), designSampleRate,
                  static_cast<FilterType>(filterType.load(relaxed)));
}

void VevaraRivarrtion::setDesignSampleRate(float rate) {
    designSampleRate = rate;
    cutoffLimit = maximumCutoffHz(rate);
    redesignFilter();
}

void VevaraRivarrtion::setParameter(int32_t index, float value) {
    // A non-finite value would poison the filter state for good.
    if (!isParameterIndex(index) || !std::isfinite(value)) return;
    EffectProgram& program = programs[currentProgram.load(relaxed)];
    switch (index) {
    case filterTypeIndex:
        program.filterTypeValue.store(value, relaxed);
        filterTypeValue.store(value, relaxed);
        filterType.store(selectorFor(value, filterTypeStep, filterType.load(relaxed)), relaxed);
        redesignFilter();
        break;
    case cutoffIndex:
        program.cutoff.store(value, relaxed);
        cutoff.store(value, relaxed);
        redesignFilter();
        break;
    case qFactorIndex:
        program.qFactor.store(value, relaxed);
        qFactor.store(static_cast<double>(value) <= 0.01 ? minimumQFactor : value, relaxed);
        redesignFilter();
        break;
    case distoTypeIndex:
        program.distoTypeValue.store(value, relaxed);
        distoTypeValue.store(value, relaxed);
        distortionType.store(selectorFor(value, distoTypeStep, distortionType.load(relaxed)),
                             relaxed);
        break;
    case thresholdIndex:
        program.threshold.store(value, relaxed);
        threshold.store(value, relaxed);
        softStage.setThreshold(value);
        anarchikStage.setThreshold(value);
        fuzzDrive.store(thresholdToDrive(value), relaxed);
        break;
    case gainIndex:
        program.gain.store(value, relaxed);
        gain.store(value, relaxed);
        outputGain.store(value * gainFactor, relaxed);
        break;
    }
}

float VevaraRivarrtion::getParameter(int32_t index) {
    switch (index) {
    case filterTypeIndex: return filterTypeValue.load(relaxed);
    case cutoffIndex: return cutoff.load(relaxed);
    case qFactorIndex: return qFactor.load(relaxed);
    case distoTypeIndex: return distoTypeValue.load(relaxed);
    case thresholdIndex: return threshold.load(relaxed);
    case gainIndex: return gain.load(relaxed);
    default: return 0.0f;
    }
}

void VevaraRivarrtion::setProgram(int32_t program) {
    if (program < 0 || program >= numPrograms) return;
    currentProgram.store(program, relaxed);
    if (program == 0) {
        // Program 0 is the reset: its stored values are never loaded.
        cutoff.store(defaultCutoff, relaxed);
        qFactor.store(defaultQFactor, relaxed);
        filterTypeValue.store(defaultFilterTypeValue, relaxed);
        distoTypeValue.store(defaultDistoTypeValue, relaxed);
        threshold.store(defaultThreshold, relaxed);
        gain.store(defaultGain, relaxed);
        setParameter(filterTypeIndex, defaultFilterTypeValue);
        setParameter(cutoffIndex, defaultCutoff);
        setParameter(qFactorIndex, defaultQFactor);
        setParameter(distoTypeIndex, defaultDistoTypeValue);
        setParameter(thresholdIndex, defaultThreshold);
        setParameter(gainIndex, defaultGain);
        return;
    }
    const EffectProgram& stored = programs[program];
    setParameter(filterTypeIndex, stored.filterTypeValue.load(relaxed));
    setParameter(cutoffIndex, stored.cutoff.load(relaxed));
    setParameter(qFactorIndex, stored.qFactor.load(relaxed));
    setParameter(distoTypeIndex, stored.distoTypeValue.load(relaxed));
    setParameter(thresholdIndex, stored.threshold.load(relaxed));
    setParameter(gainIndex, stored.gain.load(relaxed));
}

void VevaraRivarrtion::setProgramName(char* name) {
    if (name == nullptr) return;
    char* target = programs[currentProgram.load(relaxed)].name;
    std::strncpy(target, name, EffectProgram::nameSize - 1);
    target[EffectProgram::nameSize - 1] = '\0';
}

void VevaraRivarrtion::getProgramName(char* name) {
    if (name == nullptr) return;
    std::strcpy(programs[0].name, "--- Default ---");
    const int32_t current = currentProgram.load(relaxed);
    const char* stored = programs[current].name;
    if (std::strcmp(stored, "Init") == 0) {
        std::snprintf(name, EffectProgram::nameSize, "%s %d", stored, static_cast<int>(current));
    } else {
        std::strcpy(name, stored);
    }
}

void VevaraRivarrtion::getParamLabel(int32_t index, char* label) {
    if (isParameterIndex(index) && label != nullptr) std::strcpy(label, parameterTexts[index].label);
}

void VevaraRivarrtion::getParamName(int32_t index, char* text) {
    if (isParameterIndex(index) && text != nullptr) std::strcpy(text, parameterTexts[index].name);
}

void VevaraRivarrtion::getParamDisplay(int32_t index, char* text) {
    if (!isParameterIndex(index) || text == nullptr) return;
    switch (index) {
    case filterTypeIndex:
        std::strcpy(text, filterTypeNames[filterType.load(relaxed) - 1]);
        break;
    case cutoffIndex:
        roundedToString(cutoffToHz(limitedCutoff(cutoff.load(relaxed))), text);
        break;
    case qFactorIndex:
        roundedToString(qFactor.load(relaxed) * 100.0f, text);
        break;
    case distoTypeIndex:
        std::strcpy(text, distortionTypeNames[distortionType.load(relaxed) - 1]);
        break;
    case thresholdIndex:
        roundedToString(threshold.load(relaxed) * 100.0f, text);
        break;
    case gainIndex:
        dBToString(outputGain.load(relaxed), text);
        break;
    }
}
