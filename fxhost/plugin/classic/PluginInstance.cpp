/*
 * Drives one live classic effect record. Each dispatcher, parameter and processing call runs
 * inside a crash-guard scope named after the call. The move constructor leaves the source with a
 * null record, so exactly one object sends effClose. runningDelay() relies on the record already
 * being opened: it switches the effect on, runs one block of silence, reads the delay and switches
 * the effect off.
 */
#include "PluginInstance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CrashGuard.h"
#include "HostError.h"

PluginInstance::~PluginInstance() {
    // A moved-from instance holds no record and sends nothing.
    if (effect_)
        dispatch(effClose);
}

PluginInstance::PluginInstance(PluginInstance&& other) noexcept
    : effect_(other.effect_), path_(std::move(other.path_)) {
    // Clearing the source's record keeps its destructor from closing the effect this object now
    // owns.
    other.effect_ = nullptr;
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) const {
    crashGuard::PluginCall call(path_, "dispatcher", opcode);
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

bool PluginInstance::canReplace() const {
    return (effect_->flags & effFlagsCanReplacing) && effect_->processReplacing;
}

void PluginInstance::setParameter(int index, float value) const {
    if (!effect_->setParameter)
        return;
    crashGuard::PluginCall call(path_, "setParameter");
    effect_->setParameter(effect_, index, value);
}

float PluginInstance::getParameter(int index) const {
    if (!effect_->getParameter)
        return 0.0f;
    crashGuard::PluginCall call(path_, "getParameter");
    return effect_->getParameter(effect_, index);
}

void PluginInstance::open(float sampleRate, int blockSize) const {
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
}

void PluginInstance::run(float** inputs, float** outputs, int frames, bool accumulate) const {
    if (accumulate) {
        crashGuard::PluginCall call(path_, "process");
        effect_->process(effect_, inputs, outputs, frames);
    } else {
        crashGuard::PluginCall call(path_, "processReplacing");
        effect_->processReplacing(effect_, inputs, outputs, frames);
    }
}

int PluginInstance::runningDelay(int blockSize) const {
    // Accumulating mode is used only when replacing is unavailable. If neither process routine
    // exists, the reported delay is returned without running anything.
    const bool accumulate = !canReplace();
    if (accumulate && !effect_->process)
        return initialDelay();
    // Each side gets at least one channel, so the pointer arrays are never empty. With 2 inputs, 2
    // outputs and a block of 512 frames, silence holds 2048 floats: in[1] starts at offset 512 and
    // out[0] at 1024.
    const size_t ins = static_cast<size_t>(std::max(1, numInputs())), outs = static_cast<size_t>(std::max(1, numOutputs()));
    // The vector starts zeroed, so the inputs are silent and the outputs are already cleared, as
    // accumulating mode needs.
    std::vector<float> silence((ins + outs) * static_cast<size_t>(blockSize));
    std::vector<float*> in, out;
    for (size_t c = 0; c < ins; ++c)
        in.push_back(silence.data() + c * static_cast<size_t>(blockSize));
    for (size_t c = 0; c < outs; ++c)
        out.push_back(silence.data() + (ins + c) * static_cast<size_t>(blockSize));
    resume();
    // The delay is read after the block has run, because many plug-ins set it only then.
    run(in.data(), out.data(), blockSize, accumulate);
    const int delay = initialDelay();
    suspend();
    return delay;
}

std::string PluginInstance::text(int32_t opcode, int32_t index) const {
    // Plug-ins write past the nominal 8 or 24 bytes often enough that a
    // generous, zeroed buffer is cheaper than the crash.
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    dispatch(opcode, index, 0, buffer);
    // The forced terminator keeps the conversion to std::string within the buffer even when a
    // plug-in fills every byte.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}
