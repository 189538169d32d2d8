// The host features one LV2 instance gets: URID map and unmap, options
// (block lengths, sample rate, sequence size), bounded block length, log
// and worker. A plug-in that requires anything else is refused.
#pragma once

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/lv2/Lv2Worker.h"

class Lv2Features {
public:
    // `name` prefixes what the plug-in logs; `plugin` names it for the
    // crash guard. Both kept by reference.
    Lv2Features(const std::string& name, const std::string& plugin, double rate, int blockSize, uint32_t sequenceSize);
    Lv2Features(const Lv2Features&) = delete;
    Lv2Features& operator=(const Lv2Features&) = delete;

    const LV2_Feature* const* list() const { return list_.data(); }
    Lv2Worker& worker() { return worker_; }

private:
    static int vprintfLog(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));
    static int printfLog(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    const std::string& name_;
    Lv2Worker worker_;
    float rate_;
    int32_t minBlock_ = 1, maxBlock_, nominalBlock_;
    int32_t sequenceSize_;
    LV2_Log_Log log_;
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> features_;
    std::vector<const LV2_Feature*> list_;
};

// Throws HostError naming the first feature the plug-in requires that
// fxhost lacks.
void checkRequiredFeatures(const LilvPlugin* plugin, const std::string& thing);
