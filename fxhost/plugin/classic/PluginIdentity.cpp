#include "PluginIdentity.h"

#include <cstring>

namespace {

// Requests a host may send beyond the record's first revision.
constexpr int32_t kGetEffectName = 45, kGetVendorString = 47, kGetProductString = 48;

std::string ask(const PluginInstance& plugin, int32_t opcode) {
    // Nominally 64 bytes; some plug-ins write more.
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    plugin.dispatch(opcode, 0, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

PluginIdentity askIdentity(const PluginInstance& plugin) {
    return {ask(plugin, kGetEffectName), ask(plugin, kGetVendorString), ask(plugin, kGetProductString)};
}
