// The LV2 front end: each LV2 call becomes a call of the one effect class,
// which keeps every parameter rule and the whole audio path.
#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "ControlPorts.h"
#include "VevaraRivarrtion.h"

namespace {

constexpr const char* pluginUri = "urn:vevara:rivarrtion";

struct Instance {
    // From the C allocator, as the effect: the runtime's nothrow new would
    // take the exception path when memory runs out, and that path aborts
    // for want of memory for its thread-local storage.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
    static void operator delete(void* memory) noexcept { std::free(memory); }

    VevaraRivarrtion* effect = nullptr;
    const float* controls[controlport::count] = {};
    // The settled value last handed to the effect; NaN, which no settled
    // value equals, until the first run.
    float applied[controlport::count];
    const float* inputs[2] = {};
    float* outputs[2] = {};
};

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    if (!(rate >= 8000.0 && rate <= 384000.0))
        return nullptr;
    Instance* self = new (std::nothrow) Instance;
    if (self == nullptr)
        return nullptr;
    self->effect = new (std::nothrow) VevaraRivarrtion(nullptr);
    if (self->effect == nullptr) {
        delete self;
        return nullptr;
    }
    self->effect->setDesignSampleRate(static_cast<float>(rate));
    for (float& value : self->applied)
        value = std::numeric_limits<float>::quiet_NaN();
    return self;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    Instance& self = *static_cast<Instance*>(handle);
    if (port < controlport::count) {
        self.controls[port] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
    case controlport::inputLeft:
        self.inputs[0] = static_cast<const float*>(data);
        break;
    case controlport::inputRight:
        self.inputs[1] = static_cast<const float*>(data);
        break;
    case controlport::outputLeft:
        self.outputs[0] = static_cast<float*>(data);
        break;
    case controlport::outputRight:
        self.outputs[1] = static_cast<float*>(data);
        break;
    default:
        break;
    }
}

void activate(LV2_Handle handle) { static_cast<Instance*>(handle)->effect->resume(); }

void run(LV2_Handle handle, uint32_t sampleCount) {
    Instance& self = *static_cast<Instance*>(handle);
    for (uint32_t port = 0; port < controlport::count; ++port) {
        float settled;
        if (self.controls[port] == nullptr || !controlport::settle(port, *self.controls[port], settled) ||
            settled == self.applied[port])
            continue;
        self.applied[port] = settled;
        self.effect->setParameter(static_cast<int32_t>(port), controlport::classicValue(port, settled));
    }
    if (!self.inputs[0] || !self.inputs[1] || !self.outputs[0] || !self.outputs[1])
        return;
    // The effect reads its inputs only; its interface is not const.
    float* inputs[2] = {const_cast<float*>(self.inputs[0]), const_cast<float*>(self.inputs[1])};
    float* outputs[2] = {self.outputs[0], self.outputs[1]};
    constexpr uint32_t largestCall = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    while (sampleCount > 0) {
        const uint32_t frames = sampleCount < largestCall ? sampleCount : largestCall;
        self.effect->processReplacing(inputs, outputs, static_cast<int32_t>(frames));
        for (int channel = 0; channel < 2; ++channel) {
            inputs[channel] += frames;
            outputs[channel] += frames;
        }
        sampleCount -= frames;
    }
}

void deactivate(LV2_Handle handle) { static_cast<Instance*>(handle)->effect->suspend(); }

void cleanup(LV2_Handle handle) {
    Instance* self = static_cast<Instance*>(handle);
    delete self->effect;
    delete self;
}

const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor descriptor = {pluginUri, instantiate, connectPort, activate,
                                   run,       deactivate,  cleanup,     extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
