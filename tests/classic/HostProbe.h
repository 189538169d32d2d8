// A host callback that records what the plug-in asks and answers a set
// value. Calls may go into an effect's call log too, to show their order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "AEffect.h"
#include "RecordingEffect.h"

struct HostCall {
    AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

struct HostProbe {
    static inline std::vector<HostCall> calls;
    static inline intptr_t answer = 0;
    static inline CallLog* log = nullptr;

    static void reset(intptr_t newAnswer) {
        calls.clear();
        answer = newAnswer;
        log = nullptr;
    }

    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        calls.push_back({effect, opcode, index, value, ptr, opt});
        if (log) {
            char text[64];
            std::snprintf(text, sizeof text, "host %d %d %lld %g", opcode, index, static_cast<long long>(value),
                          static_cast<double>(opt));
            log->push_back({text});
        }
        return answer;
    }
};
