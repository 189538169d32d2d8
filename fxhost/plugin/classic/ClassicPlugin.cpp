#include "plugin/classic/ClassicPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plugin/CrashGuard.h"
#include "util/HostError.h"

namespace {

// Requests a host may send beyond the record's first revision; older
// plug-ins (ours among them) do not answer them.
constexpr int32_t kGetEffectName = 45, kGetVendorString = 47, kGetProductString = 48;

struct FlagName {
    int32_t bit;
    const char* name;
};
const FlagName kFlagNames[] = {
    {effFlagsHasEditor, "has-editor"},
    {effFlagsHasClip, "has-clip"},
    {effFlagsHasVu, "has-vu"},
    {effFlagsCanMono, "can-mono"},
    {effFlagsCanReplacing, "can-replacing"},
    {effFlagsProgramChunks, "program-chunks"},
    {classic::kIsSynthFlag, "is-synth"},
};

// No plug-in state comes near this; a bigger chunk is damage.
constexpr intptr_t kMaxChunkBytes = intptr_t{1} << 30;

}  // namespace

ClassicPlugin::~ClassicPlugin() { dispatch(effClose); }

intptr_t ClassicPlugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const {
    const char* name = opcode == classic::kProcessEvents ? "effProcessEvents"
                       : opcode == classic::kCanDo       ? "effCanDo"
                                                         : effectOpcodeName(opcode);
    crashGuard::PluginCall call(path_, "dispatcher", opcode, name);
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string ClassicPlugin::text(int32_t opcode, int32_t index) const {
    // Plug-ins write past the nominal 8, 24 or 64 bytes often enough that a
    // generous, zeroed buffer is cheaper than the crash.
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    dispatch(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

PluginIdentity ClassicPlugin::identity() const {
    return {text(kGetEffectName, 0), text(kGetVendorString, 0), text(kGetProductString, 0), {}};
}

std::vector<std::string> ClassicPlugin::flagNames() const {
    std::vector<std::string> names;
    const int32_t flags = effect_->flags;
    uint32_t rest = static_cast<uint32_t>(flags);
    for (const FlagName& f : kFlagNames)
        if (flags & f.bit) {
            names.push_back(f.name);
            rest &= ~static_cast<uint32_t>(f.bit);
        }
    for (int b = 0; b < 32; ++b)
        if (rest & (1u << b)) {
            char buf[24];
            std::snprintf(buf, sizeof buf, "bit-0x%x", 1u << b);
            names.push_back(buf);
        }
    return names;
}

float ClassicPlugin::getParameter(int index) const {
    if (!effect_->getParameter)
        return 0.0f;
    crashGuard::PluginCall call(path_, "getParameter");
    return effect_->getParameter(effect_, index);
}

void ClassicPlugin::setParameter(int index, float value) {
    if (!effect_->setParameter)
        return;
    crashGuard::PluginCall call(path_, "setParameter");
    effect_->setParameter(effect_, index, value);
}

void ClassicPlugin::setProgramName(const std::string& name) {
    // Plug-ins keep 24 bytes for a name; preset files have room for 28.
    char text[32] = {};
    std::memcpy(text, name.data(), std::min<size_t>(name.size(), 23));
    dispatch(effSetProgramName, 0, 0, text);
}

bool ClassicPlugin::getChunk(bool program, std::vector<uint8_t>& chunk) const {
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data)
        return false;
    if (size > kMaxChunkBytes)
        throw HostError(path_, "the plug-in's chunk claims " + std::to_string(size) + " bytes");
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    chunk.assign(bytes, bytes + size);
    return true;
}

void ClassicPlugin::setChunk(const std::vector<uint8_t>& chunk, bool program) {
    // The plug-in gets a pointer to bytes it may keep until the call
    // returns; a copy leaves the caller's alone.
    std::vector<uint8_t> copy(chunk);
    copy.push_back(0);
    dispatch(effSetChunk, program ? 1 : 0, static_cast<intptr_t>(chunk.size()), copy.data());
}

void ClassicPlugin::open(double sampleRate, int blockSize) {
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
}

bool ClassicPlugin::canReplace() const { return (effect_->flags & effFlagsCanReplacing) && effect_->processReplacing; }

bool ClassicPlugin::takesMidi() const {
    if (effect_->flags & classic::kIsSynthFlag)
        return true;
    for (const char* capability : {"receiveVstMidiEvent", "receiveVstEvents"}) {
        char text[64] = {};
        std::strncpy(text, capability, sizeof text - 1);
        if (dispatch(classic::kCanDo, 0, 0, text) > 0)
            return true;
    }
    return false;
}

// The events go right before the block they belong to, as hosts send them.
void ClassicPlugin::process(float** inputs, float** outputs, int frames, bool accumulate) {
    if (!events_.empty()) {
        dispatch(classic::kProcessEvents, 0, 0, events_.list());
        events_.clear();
    }
    if (accumulate) {
        crashGuard::PluginCall call(path_, "process");
        effect_->process(effect_, inputs, outputs, frames);
    } else {
        crashGuard::PluginCall call(path_, "processReplacing");
        effect_->processReplacing(effect_, inputs, outputs, frames);
    }
}
