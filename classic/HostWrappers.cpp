#include "EffectBase.h"

intptr_t EffectBase::callHost(int32_t opcode, int32_t index, intptr_t value, float opt) {
    return hostCallback(&effectRecord, opcode, index, value, nullptr, opt);
}

int32_t EffectBase::getMasterVersion() {
    if (!hostCallback) {
        return 1;
    }
    const auto version = static_cast<int32_t>(callHost(audioMasterVersion, 0, 0, 0.0f));
    // A host that does not say its version is taken as the oldest one.
    return version != 0 ? version : 1;
}

int32_t EffectBase::getCurrentUniqueId() {
    return hostCallback ? static_cast<int32_t>(callHost(audioMasterCurrentId, 0, 0, 0.0f)) : 0;
}

int32_t EffectBase::masterIdle() {
    return hostCallback ? static_cast<int32_t>(callHost(audioMasterIdle, 0, 0, 0.0f)) : 0;
}

// Hosts that don't know the question answer 0, so 0 means "connected".
bool EffectBase::isInputConnected(int32_t input) {
    return !hostCallback || callHost(audioMasterPinConnected, input, 0, 0.0f) == 0;
}

bool EffectBase::isOutputConnected(int32_t output) {
    return !hostCallback || callHost(audioMasterPinConnected, output, 1, 0.0f) == 0;
}

void EffectBase::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    if (hostCallback) {
        callHost(audioMasterAutomate, index, 0, value);
    }
}
