/*
 * Reads each port of an LV2 plug-in through lilv into a plain Lv2Port once, so later code needs no
 * lilv queries. readPorts walks the ports by index and sets the fields every port has. It then
 * classifies each port and fills the kind-specific fields through readControl or readAtom, for
 * control and atom ports only. Each query makes its URI nodes through the shared Lv2World, and
 * each node or collection lilv returns is freed before the function returns.
 */
#include "plugin/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/units/units.h>

#include <algorithm>

#include "plugin/lv2/Lv2World.h"

namespace {

// Room for a block's worth of events; a plug-in may ask for more.
constexpr uint32_t kAtomCapacity = 32768;

// Integer literals count as numbers too; a missing node, or one of any other type, gives the
// fallback.
float floatOf(const LilvNode* node, float fallback) {
    return node && (lilv_node_is_float(node) || lilv_node_is_int(node)) ? lilv_node_as_float(node) : fallback;
}

std::string textOf(const LilvNode* node) { return node ? lilv_node_as_string(node) : ""; }

// Each call makes a fresh URI node for the property, which is freed when the Node leaves scope.
bool has(const LilvPlugin* plugin, const LilvPort* port, const char* property) {
    const Node node = Lv2World::get().uri(property);
    return lilv_port_has_property(plugin, port, node.get());
}

bool is(const LilvPlugin* plugin, const LilvPort* port, const char* kind) {
    const Node node = Lv2World::get().uri(kind);
    return lilv_port_is_a(plugin, port, node.get());
}

// The units vocabulary's symbols, for where its bundle is not installed
// (it comes with the LV2 development files).
const char* const kUnitSymbols[][2] = {
    {"s", "s"},        {"ms", "ms"},
    {"min", "min"},    {"bar", "bars"},
    {"beat", "beats"}, {"frame", "frames"},
    {"m", "m"},        {"cm", "cm"},
    {"mm", "mm"},      {"km", "km"},
    {"inch", "in"},    {"mile", "mi"},
    {"db", "dB"},      {"pc", "%"},
    {"coef", ""},      {"hz", "Hz"},
    {"khz", "kHz"},    {"mhz", "MHz"},
    {"bpm", "BPM"},    {"oct", "oct"},
    {"cent", "ct"},    {"semitone12TET", "semi"},
    {"degree", "deg"}, {"midiNote", "note"},
};

// Matches the units prefix, then compares the whole rest of the URI with the table. The prefix
// followed by khz gives kHz, while coef gives an empty symbol, the same as an unknown unit.
std::string vocabularySymbol(const std::string& uri) {
    const std::string prefix = LV2_UNITS_PREFIX;
    if (uri.compare(0, prefix.size(), prefix) != 0)
        return "";
    for (const auto& u : kUnitSymbols)
        if (uri.compare(prefix.size(), std::string::npos, u[0]) == 0)
            return u[1];
    return "";
}

// The unit's symbol, where the plug-in or the units vocabulary gives one.
std::string unitOf(const LilvPlugin* plugin, const LilvPort* port) {
    Lv2World& w = Lv2World::get();
    const Node unitKey = w.uri(LV2_UNITS__unit), symbolKey = w.uri(LV2_UNITS__symbol);
    // Only the first unit is looked at. The world's own symbol for it wins, and the table is a
    // fallback for URI units only.
    LilvNodes* units = lilv_port_get_value(plugin, port, unitKey.get());
    std::string symbol;
    if (units && lilv_nodes_size(units) > 0) {
        const LilvNode* unit = lilv_nodes_get_first(units);
        const Node found(lilv_world_get(w.world(), unit, symbolKey.get(), nullptr));
        symbol = textOf(found.get());
        if (symbol.empty() && lilv_node_is_uri(unit))
            symbol = vocabularySymbol(lilv_node_as_uri(unit));
    }
    lilv_nodes_free(units);
    return symbol;
}

void readControl(const LilvPlugin* plugin, const LilvPort* port, Lv2Port& p) {
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    p.minimum = floatOf(min, 0.0f);
    p.maximum = floatOf(max, 1.0f);
    // A reversed range is swapped, so the minimum never exceeds the maximum from here on.
    if (p.maximum < p.minimum)
        std::swap(p.minimum, p.maximum);
    // The default falls back to the minimum and is clamped into range. With a range of 20 to
    // 20000, a missing default gives 20 and a stated 50000 gives 20000.
    p.defaultValue = std::min(std::max(floatOf(def, p.minimum), p.minimum), p.maximum);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    p.perSampleRate = has(plugin, port, LV2_CORE__sampleRate);
    // A logarithmic scale is kept only over a positive range, since a log of zero or of a negative
    // bound has no value.
    p.logarithmic = has(plugin, port, LV2_PORT_PROPS__logarithmic) && p.minimum > 0.0f;
    p.integer = has(plugin, port, LV2_CORE__integer);
    p.enumeration = has(plugin, port, LV2_CORE__enumeration);
    p.toggled = has(plugin, port, LV2_CORE__toggled);
    p.unit = unitOf(plugin, port);
    if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, port)) {
        LILV_FOREACH(scale_points, i, points) {
            const LilvScalePoint* sp = lilv_scale_points_get(points, i);
            p.scalePoints.emplace_back(floatOf(lilv_scale_point_get_value(sp), 0.0f),
                                       textOf(lilv_scale_point_get_label(sp)));
        }
        lilv_scale_points_free(points);
        // Pairs sort by value, then by label where values are equal.
        std::sort(p.scalePoints.begin(), p.scalePoints.end());
    }
    // Only an output can report latency, either by the reportsLatency property or by a first
    // designation of lv2:latency.
    if (!p.input) {
        const Node designation = Lv2World::get().uri(LV2_CORE__designation);
        LilvNodes* d = lilv_port_get_value(plugin, port, designation.get());
        p.latency = has(plugin, port, LV2_CORE__reportsLatency) ||
                    (d && lilv_nodes_size(d) > 0 && textOf(lilv_nodes_get_first(d)) == LV2_CORE__latency);
        lilv_nodes_free(d);
    }
}

void readAtom(const LilvPlugin* plugin, const LilvPort* port, Lv2Port& p) {
    Lv2World& w = Lv2World::get();
    const Node midiEvent = w.uri(LV2_MIDI__MidiEvent), minimumSize = w.uri(LV2_RESIZE_PORT__minimumSize);
    // Only input atom ports are marked as taking MIDI.
    p.midi = p.input && lilv_port_supports_event(plugin, port, midiEvent.get());
    p.capacity = kAtomCapacity;
    LilvNodes* size = lilv_port_get_value(plugin, port, minimumSize.get());
    // The buffer is never smaller than kAtomCapacity. A larger minimumSize raises it, and a
    // negative one counts as 0.
    if (size && lilv_nodes_size(size) > 0)
        p.capacity =
            std::max(p.capacity, static_cast<uint32_t>(std::max(0, lilv_node_as_int(lilv_nodes_get_first(size)))));
    lilv_nodes_free(size);
}

}  // namespace

std::vector<Lv2Port> readPorts(const LilvPlugin* plugin) {
    std::vector<Lv2Port> ports;
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        Lv2Port p;
        p.index = i;
        // Any port not marked as an input is treated as an output.
        p.input = is(plugin, port, LV2_CORE__InputPort);
        p.optional = has(plugin, port, LV2_CORE__connectionOptional);
        p.symbol = textOf(lilv_port_get_symbol(plugin, port));
        LilvNode* name = lilv_port_get_name(plugin, port);
        // A port without a name shows its symbol instead.
        p.name = name ? textOf(name) : p.symbol;
        lilv_node_free(name);
        // Kinds are tried in this order. A port that matches none stays PortKind::other, with only
        // the shared fields set.
        if (is(plugin, port, LV2_CORE__AudioPort)) {
            p.kind = PortKind::audio;
        } else if (is(plugin, port, LV2_CORE__CVPort)) {
            p.kind = PortKind::cv;
        } else if (is(plugin, port, LV2_CORE__ControlPort)) {
            p.kind = PortKind::control;
            readControl(plugin, port, p);
        } else if (is(plugin, port, LV2_ATOM__AtomPort)) {
            p.kind = PortKind::atom;
            readAtom(plugin, port, p);
        }
        ports.push_back(std::move(p));
    }
    return ports;
}
