/*
 * Turns host parameter writes and program changes into the effect's live state. Each write is kept
 * in the current program's slot and in relaxed atomics, and a change to filter type, cutoff or Q
 * redesigns the filter at once from those atomics. Switching programs replays every value through
 * setParameter, so a load has the same side effects as single writes; program 0 replays the
 * classic defaults. getParameter returns raw values, while getParamDisplay converts them into
 * units or choice names.
 */
#include "VevaraRivarrtion.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

constexpr float minimumQFactor = 0.01f;

// Casting to unsigned turns a negative index into a huge one, so one comparison rejects both ends:
// -1 becomes 4294967295, above numParams.
bool isParameterIndex(int32_t index) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(VevaraRivarrtion::numParams);
}

}  // namespace

VevaraRivarrtion::VevaraRivarrtion(audioMasterCallback callback) : EffectBase(callback, numPrograms, numParams) {
    // designSampleRate, cutoffLimit and gainFactor are set before setProgram(0), whose
    // setParameter calls design the filter with the first two and scale outputGain by the third.
    designSampleRate = sampleRate.load(relaxed);
    cutoffLimit = maximumCutoffHz(designSampleRate);
    gainFactor = fullScaleGain;
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(fourCharCode('Z', 'r', '5', '8'));
    setCanMono(true);
    setCanReplacing(true);
    setProgram(0);
    filter.reset();
}

VevaraRivarrtion::~VevaraRivarrtion() = default;

// NaN fails both comparisons and so also keeps the current choice. Otherwise userValue is
// truncated toward zero and shifted to a 1-based selector: 2.7 gives 3, which getParamDisplay maps
// back to choices[2].
int32_t VevaraRivarrtion::selectorFor(ParameterIndex index, float value, int32_t current) {
    // Outside 0..1 the choice stays as it was.
    if (!(value >= 0.0f && value <= 1.0f))
        return current;
    return static_cast<int32_t>(userValue(index, value)) + 1;
}

void VevaraRivarrtion::redesignFilter() {
    // Cutoff, Q and type come from the atomics, so the design reflects whichever writes have
    // landed; a cutoff above cutoffLimit is designed at cutoffLimit.
    const float hz = userValue(cutoffIndex, cutoff.load(relaxed));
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
    if (!isParameterIndex(index) || !std::isfinite(value))
        return;
    // The raw value goes into the current program before any clamping, so the program keeps what
    // the host sent.
    programs[currentProgram.load(relaxed)].values[index].store(value, relaxed);
    switch (index) {
    case filterTypeIndex:
        filterTypeValue.store(value, relaxed);
        filterType.store(selectorFor(filterTypeIndex, value, filterType.load(relaxed)), relaxed);
        redesignFilter();
        break;
    case cutoffIndex:
        cutoff.store(value, relaxed);
        redesignFilter();
        break;
    case qFactorIndex:
        // A Q of 0.005 is stored here as 0.01 while the program keeps 0.005; getParameter then
        // reports 0.01.
        qFactor.store(static_cast<double>(value) <= 0.01 ? minimumQFactor : value, relaxed);
        redesignFilter();
        break;
    case distoTypeIndex:
        distoTypeValue.store(value, relaxed);
        // processStretches rereads distortionType for every group of frames, so the new stage
        // takes over at the next group.
        distortionType.store(selectorFor(distoTypeIndex, value, distortionType.load(relaxed)), relaxed);
        break;
    case thresholdIndex:
        threshold.store(value, relaxed);
        // The soft and anarchik stages take the threshold itself; both fuzz stages read the drive
        // derived from it.
        softStage.setThreshold(value);
        anarchikStage.setThreshold(value);
        fuzzDrive.store(thresholdToDrive(value), relaxed);
        break;
    case gainIndex:
        gain.store(value, relaxed);
        outputGain.store(value * gainFactor, relaxed);
        break;
    }
}

float VevaraRivarrtion::getParameter(int32_t index) {
    switch (index) {
    case filterTypeIndex:
        return filterTypeValue.load(relaxed);
    case cutoffIndex:
        return cutoff.load(relaxed);
    case qFactorIndex:
        return qFactor.load(relaxed);
    case distoTypeIndex:
        return distoTypeValue.load(relaxed);
    case thresholdIndex:
        return threshold.load(relaxed);
    case gainIndex:
        return gain.load(relaxed);
    default:
        return 0.0f;
    }
}

void VevaraRivarrtion::setProgram(int32_t program) {
    if (program < 0 || program >= numPrograms)
        return;
    // currentProgram changes first, so every setParameter call below writes into the new program's
    // slot.
    currentProgram.store(program, relaxed);
    if (program == 0) {
        // Program 0 is the reset: its stored values are never loaded.
        cutoff.store(parameters[cutoffIndex].classicDefault, relaxed);
        qFactor.store(parameters[qFactorIndex].classicDefault, relaxed);
        filterTypeValue.store(parameters[filterTypeIndex].classicDefault, relaxed);
        distoTypeValue.store(parameters[distoTypeIndex].classicDefault, relaxed);
        threshold.store(parameters[thresholdIndex].classicDefault, relaxed);
        gain.store(parameters[gainIndex].classicDefault, relaxed);
        for (int32_t i = 0; i < numParams; ++i)
            setParameter(i, parameters[i].classicDefault);
        return;
    }
    const EffectProgram& stored = programs[program];
    for (int32_t i = 0; i < numParams; ++i)
        setParameter(i, stored.values[i].load(relaxed));
}

void VevaraRivarrtion::setProgramName(char* name) {
    if (name == nullptr)
        return;
    char* target = programs[currentProgram.load(relaxed)].name;
    // strncpy leaves no terminator when the name fills the limit, hence the explicit one; a longer
    // name is cut to nameSize - 1 characters.
    std::strncpy(target, name, EffectProgram::nameSize - 1);
    target[EffectProgram::nameSize - 1] = '\0';
}

void VevaraRivarrtion::getProgramName(char* name) {
    if (name == nullptr)
        return;
    // Rewritten on each call, so program 0 always reads as the default whatever setProgramName
    // stored there.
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
    if (isParameterIndex(index) && label != nullptr)
        std::strcpy(label, parameters[index].label);
}

void VevaraRivarrtion::getParamName(int32_t index, char* text) {
    if (isParameterIndex(index) && text != nullptr)
        std::strcpy(text, parameters[index].name);
}

void VevaraRivarrtion::getParamDisplay(int32_t index, char* text) {
    if (!isParameterIndex(index) || text == nullptr)
        return;
    switch (index) {
    case filterTypeIndex:
        std::strcpy(text, parameters[index].choices[filterType.load(relaxed) - 1]);
        break;
    case cutoffIndex:
        roundedToString(userValue(cutoffIndex, cutoff.load(relaxed)), text);
        break;
    case qFactorIndex:
        roundedToString(userValue(qFactorIndex, qFactor.load(relaxed)), text);
        break;
    case distoTypeIndex:
        std::strcpy(text, parameters[index].choices[distortionType.load(relaxed) - 1]);
        break;
    case thresholdIndex:
        roundedToString(userValue(thresholdIndex, threshold.load(relaxed)), text);
        break;
    case gainIndex:
        // Shows the scaled outputGain in dB, not the raw gain value.
        dBToString(outputGain.load(relaxed), text);
        break;
    }
}
