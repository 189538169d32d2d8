// An LV2 plug-in's ports as fxhost uses them, read once from lilv.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class PortKind { audio, control, cv, atom, other };

struct Lv2Port {
    uint32_t index = 0;
    PortKind kind = PortKind::other;
    bool input = false;
    bool optional = false;  // lv2:connectionOptional: may stay unconnected
    std::string symbol, name;

    // Control ports: the range and default as the plug-in states them
    // (times the sample rate where it says lv2:sampleRate).
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    bool perSampleRate = false;
    bool logarithmic = false, integer = false, enumeration = false, toggled = false;
    std::vector<std::pair<float, std::string>> scalePoints;  // by value
    std::string unit;                                        // its symbol: "Hz", "dB"
    bool latency = false;                                    // an output reporting the delay

    // Atom ports.
    bool midi = false;  // takes midi:MidiEvent
    uint32_t capacity = 0;
};

std::vector<Lv2Port> readPorts(const LilvPlugin* plugin);
