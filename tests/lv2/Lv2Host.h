// A minimal LV2 host on lilv: one world with the built bundle, instances of
// the plug-in with their own port buffers.
#pragma once

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Parameters.h"
#include "support/Stereo.h"

// The URI looked up among the bundles found on VEVARA_LV2_PATH; every instance and every preset in
// these tests comes from this one plug-in.
constexpr const char* pluginUri = "urn:vevara:rivarrtion";

// Control port indices 0 to 5, in the order Lv2Effect connects them to its controls array; the
// audio ports at 6 to 9 are connected in run().
enum Lv2Port : uint32_t { filterTypePort, cutoffPort, qFactorPort, distoTypePort, thresholdPort, gainPort };
constexpr uint32_t controlPortCount = 6;

class Lv2World {
public:
    // Built on first use and shared by every test in the process; if the constructor throws, the
    // static is left unbuilt and the next call tries again.
    static Lv2World& get() {
        static Lv2World world;
        return world;
    }
    LilvWorld* world() { return w; }
    const LilvPlugin* plugin() { return p; }
    // Each node made here is kept in nodes and freed only with the world, so the returned pointer
    // stays valid for the whole run and callers must not free it.
    LilvNode* uri(const char* text) {
        nodes.push_back(lilv_new_uri(w, text));
        return nodes.back();
    }
    LV2_URID_Map* map() { return &uridMap; }

private:
    // The search path is set before lilv_world_load_all, which reads bundles from it; a missing
    // plug-in throws once here rather than in each test.
    Lv2World() {
        w = lilv_world_new();
        LilvNode* path = lilv_new_string(w, VEVARA_LV2_PATH);
        lilv_world_set_option(w, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(w);
        p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w), uri(pluginUri));
        if (p == nullptr)
            throw std::runtime_error(std::string("lilv finds no ") + pluginUri);
        // A captureless lambda, so it converts to the plain function pointer LV2_URID_Map needs,
        // and it reaches the name list through the handle. URIDs are index plus one: the first
        // name maps to 1, a repeated name gets its earlier number through a linear search, and 0
        // is never returned.
        uridMap = {this, [](LV2_URID_Map_Handle self, const char* text) -> LV2_URID {
                       auto& names = static_cast<Lv2World*>(self)->uridNames;
                       for (size_t i = 0; i < names.size(); ++i)
                           if (names[i] == text)
                               return static_cast<LV2_URID>(i + 1);
                       names.emplace_back(text);
                       return static_cast<LV2_URID>(names.size());
                   }};
    }
    ~Lv2World() {
        for (LilvNode* n : nodes)
            lilv_node_free(n);
        lilv_world_free(w);
    }

    LilvWorld* w;
    const LilvPlugin* p;
    std::vector<LilvNode*> nodes;
    std::vector<std::string> uridNames;
    LV2_URID_Map uridMap;
};

// One instance; control values live here and reach the plug-in at run().
class Lv2Effect {
public:
    // Control ports are connected once, to controls, so later set() calls need no reconnection;
    // activating here means a new effect is ready to run.
    explicit Lv2Effect(double rate = 44100.0) {
        instance = lilv_plugin_instantiate(Lv2World::get().plugin(), rate, nullptr);
        if (instance == nullptr)
            throw std::runtime_error("instantiate failed");
        for (uint32_t i = 0; i < controlPortCount; ++i)
            lilv_instance_connect_port(instance, i, &controls[i]);
        lilv_instance_activate(instance);
    }
    ~Lv2Effect() {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    // Copying is deleted so that only one object deactivates and frees each instance.
    Lv2Effect(const Lv2Effect&) = delete;
    Lv2Effect& operator=(const Lv2Effect&) = delete;

    // port must be below controlPortCount; no bound is checked.
    void set(uint32_t port, float value) { controls[port] = value; }
    void activate() { lilv_instance_activate(instance); }
    void deactivate() { lilv_instance_deactivate(instance); }

    // Audio ports are reconnected on every call because the caller's buffers can move or change
    // size between calls; passing one Stereo as both in and out runs in place. out must hold at
    // least in.frames() frames.
    void run(const Stereo& in, Stereo& out) {
        lilv_instance_connect_port(instance, 6, const_cast<float*>(in.left.data()));
        lilv_instance_connect_port(instance, 7, const_cast<float*>(in.right.data()));
        lilv_instance_connect_port(instance, 8, out.left.data());
        lilv_instance_connect_port(instance, 9, out.right.data());
        lilv_instance_run(instance, static_cast<uint32_t>(in.frames()));
    }
    Stereo processed(const Stereo& in) {
        // The output is prefilled with 12345, so any frame the plug-in leaves unwritten stands out
        // against a reference.
        Stereo out(in.frames(), 12345.0f);
        run(in, out);
        return out;
    }

private:
    LilvInstance* instance;
    // The Turtle's defaults.
    float controls[controlPortCount] = {0.0f, 20000.08f, 70.0f, 0.0f, 0.0f, 0.0f};
};

// Port values of one preset, as a host restores them.
struct Preset {
    std::string label;
    std::map<std::string, float> values;
};

// Collects every preset related to the plug-in, loads each one's data and reads its port values
// through lilv's state API; a preset that fails to load is reported as a test failure and skipped.
inline std::vector<Preset> factoryPresets() {
    Lv2World& world = Lv2World::get();
    LV2_URID_Map* map = world.map();
    // Holds the preset being filled together with the Float URID, so the captureless callback can
    // reach both through its single user pointer.
    struct Target {
        Preset preset;
        LV2_URID floatType;
    } target;
    // Mapped through the same map that lilv receives below, so type numbers in the emitted values
    // compare equal to this one.
    target.floatType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Float");
    std::vector<Preset> found;
    LilvNodes* related = lilv_plugin_get_related(world.plugin(), world.uri("http://lv2plug.in/ns/ext/presets#Preset"));
    LILV_FOREACH(nodes, it, related) {
        const LilvNode* uri = lilv_nodes_get(related, it);
        // Brings the preset's own data into the world, where lilv_state_new_from_world reads it.
        lilv_world_load_resource(world.world(), uri);
        LilvState* state = lilv_state_new_from_world(world.world(), map, uri);
        if (state == nullptr) {
            ADD_FAILURE() << "preset does not load: " << lilv_node_as_string(uri);
            continue;
        }
        // Reset for each preset; a missing label becomes the empty string.
        target.preset = Preset{lilv_state_get_label(state) ? lilv_state_get_label(state) : "", {}};
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
                Target& t = *static_cast<Target*>(user);
                // Only 4-byte Float values are kept, keyed by port symbol; values of any other
                // type or size are dropped.
                if (type == t.floatType && size == sizeof(float))
                    t.preset.values[symbol] = *static_cast<const float*>(value);
            },
            &target);
        lilv_state_free(state);
        found.push_back(target.preset);
    }
    lilv_nodes_free(related);
    return found;
}

// The classic value a port value stands for, straight from the port
// contract: range limit, enumeration rounding, then the conversion.
inline float classicValueOf(uint32_t port, float value) {
    // Clamped to the port's bounds first; a NaN passes both std::max and std::min unchanged and
    // comes out as NaN.
    const double x = std::min(std::max(value, parameters[port].minimum), parameters[port].maximum);
    switch (port) {
    case filterTypePort:
    case distoTypePort:
        // Rounded to the nearest choice, then a quarter per step: 1.6 rounds to 2 and gives 0.5.
        return static_cast<float>(std::round(x) * 0.25);
    case cutoffPort:
        // A logarithmic mapping: 4249.1304 gives ln(4539.13) / 3.940517 - 1.5169, about 0.62;
        // 104.4 gives about 0; the outer clamp keeps the result within 0 to 1.
        return std::min(1.0f, std::max(0.0f, static_cast<float>(std::log(x + 290.0) / 3.940517 - 1.5169)));
    case gainPort:
        // Decibels to amplitude, then halved: 0 gives 0.5, 6.0206 gives 1.0 and -4.436975 gives
        // 0.3, while -90 or below gives exactly 0.
        return x <= -90.0 ? 0.0f : static_cast<float>(std::pow(10.0, x / 20.0) / 2.0);
    default:
        // Threshold and q_factor map linearly: 70 gives 0.7.
        return static_cast<float>(x / 100.0);
    }
}
