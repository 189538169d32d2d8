// What a host reads from the bundle: the plug-in, its ports, its presets.
#include <map>
#include <set>

#include "Lv2Host.h"
#include "support/Bits.h"

namespace {

// Namespace prefixes; class, port-type and unit URIs below are built by appending names to these.
constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* units = "http://lv2plug.in/ns/extensions/units#";

// Nodes from here are passed straight into queries and never freed by the caller, unlike those
// handed to text.
LilvNode* node(const std::string& uri) { return Lv2World::get().uri(uri.c_str()); }

std::string text(LilvNode* owned) {
    std::string s = owned ? lilv_node_as_string(owned) : "<none>";
    lilv_node_free(owned);
    return s;
}

TEST(Bundle, PluginIsAStereoDistortionNeedingNoFeature) {
    Lv2World& world = Lv2World::get();
    const LilvPlugin* plugin = world.plugin();
    EXPECT_EQ(text(lilv_plugin_get_name(plugin)), "Vevara Rivarrtion");
    // Asks whether the store holds the triple plugin, rdf:type, lv2:DistortionPlugin.
    EXPECT_TRUE(lilv_world_ask(world.world(), node(pluginUri), node("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"),
                               node(std::string(lv2) + "DistortionPlugin")));
    // lv2:inPlaceBroken would be a required feature.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);

    // Audio ports sit at indices 6 to 9, after the control ports the next test checks by index.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 10u);
    const struct {
        uint32_t index;
        const char* symbol;
        bool input;
    } audio[] = {{6, "in_left", true}, {7, "in_right", true}, {8, "out_left", false}, {9, "out_right", false}};
    for (const auto& a : audio) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, a.index);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), a.symbol);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, node(std::string(lv2) + "AudioPort")));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, node(std::string(lv2) + (a.input ? "InputPort" : "OutputPort"))));
    }
}

// The Turtle is written from the table by the build; this reads it back as
// a host does, so a port the generator gets wrong shows here.
TEST(Bundle, ControlPortsFollowTheParameterTable) {
    const LilvPlugin* plugin = Lv2World::get().plugin();
    // Control port i is checked against parameter row i, so the counts must match before indexing.
    ASSERT_EQ(controlPortCount, static_cast<uint32_t>(parameterCount));
    for (uint32_t i = 0; i < controlPortCount; ++i) {
        const Parameter& row = parameters[i];
        SCOPED_TRACE(row.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), row.symbol);
        EXPECT_EQ(text(lilv_port_get_name(plugin, port)), plainName(row));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, node(std::string(lv2) + "ControlPort")));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, node(std::string(lv2) + "InputPort")));

        LilvNode *fallback, *minimum, *maximum;
        // The range nodes are owned by the caller and freed once compared.
        lilv_port_get_range(plugin, port, &fallback, &minimum, &maximum);
        // Exact float equality: the Turtle must carry the table's values without rounding.
        EXPECT_EQ(lilv_node_as_float(minimum), row.minimum);
        EXPECT_EQ(lilv_node_as_float(maximum), row.maximum);
        EXPECT_EQ(lilv_node_as_float(fallback), row.lv2Default);
        lilv_node_free(fallback);
        lilv_node_free(minimum);
        lilv_node_free(maximum);

        EXPECT_EQ(text(lilv_port_get(plugin, port, node(std::string(units) + "unit"))),
                  row.unit ? std::string(units) + row.unit : "<none>");
        std::vector<std::string> properties;
        if (row.integer)
            properties.push_back(std::string(lv2) + "integer");
        if (row.enumeration)
            properties.push_back(std::string(lv2) + "enumeration");
        if (row.logarithmic)
            properties.emplace_back("http://lv2plug.in/ns/ext/port-props#logarithmic");
        LilvNodes* declared = lilv_port_get_properties(plugin, port);
        // Matching the count as well as each property catches a port that declares an extra one.
        EXPECT_EQ(lilv_nodes_size(declared), properties.size());
        lilv_nodes_free(declared);
        for (const std::string& p : properties)
            EXPECT_TRUE(lilv_port_has_property(plugin, port, node(p))) << p;

        // Expected labels are keyed 0 to choiceCount - 1; a row with three choices expects {0, 1,
        // 2}. Comparing whole maps catches missing, extra or relabelled points.
        std::map<float, std::string> choices, expected;
        for (int32_t k = 0; k < row.choiceCount; ++k)
            expected[static_cast<float>(k)] = row.choices[k];
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH(scale_points, it, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, it);
            choices[lilv_node_as_float(lilv_scale_point_get_value(point))] =
                lilv_node_as_string(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        EXPECT_EQ(choices, expected);
    }
}

// The table holds each default in both units; a host that loads the LV2
// defaults must get the classic default program, bit for bit.
TEST(Bundle, LV2DefaultsAreTheClassicDefaults) {
    for (int32_t i = 0; i < parameterCount; ++i) {
        const Parameter& row = parameters[i];
        SCOPED_TRACE(row.symbol);
        // Converting the LV2 default through classicValue must give the classic default's exact
        // bits.
        EXPECT_EQ(bitsOf(classicValue(static_cast<ParameterIndex>(i), row.lv2Default)), bitsOf(row.classicDefault));
    }
}

// The symbol node is freed after lookup; an unknown symbol yields null, which the preset test
// asserts against.
const LilvPort* portBySymbol(const std::string& symbol) {
    LilvNode* name = lilv_new_string(Lv2World::get().world(), symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(Lv2World::get().plugin(), name);
    lilv_node_free(name);
    return port;
}

TEST(Bundle, PresetsSetEveryPortInRangeAndCoverEveryStage) {
    const std::vector<Preset> all = factoryPresets();
    EXPECT_GE(all.size(), 4u);
    std::set<std::string> labels;
    std::set<float> filters, stages;
    for (const Preset& p : all) {
        SCOPED_TRACE(p.label);
        EXPECT_FALSE(p.label.empty());
        labels.insert(p.label);
        // Each preset must carry as many values as there are control ports.
        ASSERT_EQ(p.values.size(), controlPortCount);
        // In range and on a choice: the plug-in's settling leaves them be.
        for (const auto& [symbol, value] : p.values) {
            const LilvPort* port = portBySymbol(symbol);
            ASSERT_NE(port, nullptr) << symbol;
            LilvNode *minimum, *maximum;
            // Only the bounds are needed, so the default is not requested.
            lilv_port_get_range(Lv2World::get().plugin(), port, nullptr, &minimum, &maximum);
            EXPECT_GE(value, lilv_node_as_float(minimum)) << symbol;
            EXPECT_LE(value, lilv_node_as_float(maximum)) << symbol;
            lilv_node_free(minimum);
            lilv_node_free(maximum);
            // The two selector ports must hold whole numbers.
            if (symbol == "filter_type" || symbol == "disto_type") {
                EXPECT_EQ(value, std::round(value)) << symbol;
            }
        }
        // at throws if a preset lacks either selector, failing the test.
        filters.insert(p.values.at("filter_type"));
        stages.insert(p.values.at("disto_type"));
    }
    // Labels must be distinct across presets.
    EXPECT_EQ(labels.size(), all.size());
    // Together the presets must use all four values, 0 to 3, of each selector.
    EXPECT_EQ(stages, (std::set<float>{0, 1, 2, 3}));
    EXPECT_EQ(filters, (std::set<float>{0, 1, 2, 3}));
}

}  // namespace
