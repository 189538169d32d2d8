/*
 * Builds the null-terminated feature array given to one LV2 instance, and refuses plug-ins that
 * require features outside kProvided. The options point at members of this object and list_ points
 * into features_, so the object must outlive the instance and cannot be copied. features_ must not
 * be resized after construction. What the plug-in logs goes to stderr, prefixed with the name.
 */
#include "plugin/lv2/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "plugin/lv2/Lv2World.h"
#include "util/HostError.h"

namespace {

// What fxhost gives, and what plug-ins list as required though it is a
// property of theirs a host need not provide (hard real time, live use,
// in-place processing broken: inputs never share output buffers here).
const char* const kProvided[] = {
    LV2_URID__map,
    LV2_URID__unmap,
    LV2_OPTIONS__options,
    LV2_BUF_SIZE__boundedBlockLength,
    LV2_LOG__log,
    LV2_WORKER__schedule,
    LV2_CORE__hardRTCapable,
    LV2_CORE__inPlaceBroken,
    LV2_CORE__isLive,
    LV2_STATE__loadDefaultState,
};

}  // namespace

Lv2Features::Lv2Features(const std::string& name, const std::string& plugin, double rate, int blockSize,
                         uint32_t sequenceSize)
    : name_(name),
      worker_(plugin),
      rate_(static_cast<float>(rate)),
      maxBlock_(blockSize),
      nominalBlock_(blockSize),
      sequenceSize_(static_cast<int32_t>(sequenceSize)),
      log_{this, printfLog, vprintfLog} {
    // URIDs are mapped once here, when the instance is built.
    Lv2World& w = Lv2World::get();
    const LV2_URID intType = w.map(LV2_ATOM__Int), floatType = w.map(LV2_ATOM__Float);
    auto option = [&](const char* key, LV2_URID type, const void* value) {
        // Every option is given a size of four bytes, which fits the float sample rate too. The
        // value is read through a pointer to a member.
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, w.map(key), sizeof(int32_t), type, value});
    };
    // minBlock_ keeps its initial 1, while the maximum and nominal lengths are both the host's
    // block size.
    option(LV2_BUF_SIZE__minBlockLength, intType, &minBlock_);
    option(LV2_BUF_SIZE__maxBlockLength, intType, &maxBlock_);
    option(LV2_BUF_SIZE__nominalBlockLength, intType, &nominalBlock_);
    option(LV2_BUF_SIZE__sequenceSize, intType, &sequenceSize_);
    option(LV2_PARAMETERS__sampleRate, floatType, &rate_);
    // An all-zero entry ends the options array.
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    // boundedBlockLength carries no data. Its presence tells the plug-in that block lengths stay
    // within the min and max options.
    features_ = {{LV2_URID__map, w.mapFeature()},
                 {LV2_URID__unmap, w.unmapFeature()},
                 {LV2_OPTIONS__options, options_.data()},
                 {LV2_BUF_SIZE__boundedBlockLength, nullptr},
                 {LV2_LOG__log, &log_},
                 {LV2_WORKER__schedule, worker_.scheduleFeature()}};
    // Addresses are taken only after features_ is complete, since a later resize would leave them
    // dangling. The list ends with null.
    for (const LV2_Feature& f : features_)
        list_.push_back(&f);
    list_.push_back(nullptr);
}

int Lv2Features::vprintfLog(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    const Lv2Features* self = static_cast<const Lv2Features*>(handle);
    char text[1024];
    // n is the length vsnprintf wanted, which may exceed the buffer. Messages past 1023 characters
    // are cut, and strlen measures what was kept.
    const int n = std::vsnprintf(text, sizeof text, format, args);
    const size_t len = std::strlen(text);
    // A newline is added only where the message lacks one.
    const bool newline = len > 0 && text[len - 1] == '\n';
    std::fprintf(stderr, "%s: %s%s", self->name_.c_str(), text, newline ? "" : "\n");
    return n;
}

// The variadic entry point just forwards to vprintfLog.
int Lv2Features::printfLog(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprintfLog(handle, type, format, args);
    va_end(args);
    return n;
}

void checkRequiredFeatures(const LilvPlugin* plugin, const std::string& thing) {
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    std::string missing;
    LILV_FOREACH(nodes, i, required) {
        const std::string uri = lilv_node_as_uri(lilv_nodes_get(required, i));
        bool known = false;
        // A required URI is known only on an exact string match.
        for (const char* provided : kProvided)
            known = known || uri == provided;
        // Only the first missing feature is remembered and reported.
        if (!known && missing.empty())
            missing = uri;
    }
    // The list is freed before any throw.
    lilv_nodes_free(required);
    if (!missing.empty())
        throw HostError(thing, "the plug-in requires the host feature " + missing + ", which fxhost lacks");
}
