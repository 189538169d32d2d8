/*
 * Builds catalog entries for LV2 plug-ins by loading each named bundle into one lilv world and
 * then reading every plug-in that world knows: its URI, bundle folder, name, author, and its
 * counts of audio inputs, audio outputs and control inputs. No plug-in code runs. The four
 * port-class nodes and the world are freed before the list is returned, so nothing from lilv
 * outlives the call.
 */
#include "plugin/Lv2Catalog.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include "util/Text.h"

namespace {

// Takes ownership of NODE and frees it. A null node, from a plug-in that gives no name or author,
// yields an empty string.
std::string takeText(LilvNode* node) {
    std::string text = node ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return trimmed(text);
}

// Turns the bundle's file URI into a local path without trailing slashes. The size check keeps a
// lone "/", and a URI that does not parse gives an empty string.
std::string bundlePath(const LilvPlugin* p) {
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(p)), nullptr);
    std::string text = path ? path : "";
    lilv_free(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace

std::vector<ScannedPlugin> listLv2Plugins(const std::vector<std::string>& bundles) {
    std::vector<ScannedPlugin> found;
    // Returning early means no lilv world is created when there is nothing to load.
    if (bundles.empty())
        return found;
    LilvWorld* world = lilv_world_new();
    for (const std::string& bundle : bundles) {
        // The bundle's folder is given to lilv as a file URI with a trailing slash, marking it as
        // a directory.
        LilvNode* uri = lilv_new_file_uri(world, nullptr, (bundle + "/").c_str());
        lilv_world_load_bundle(world, uri);
        lilv_node_free(uri);
    }
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* output = lilv_new_uri(world, LV2_CORE__OutputPort);
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, plugins) {
        const LilvPlugin* p = lilv_plugins_get(plugins, i);
        ScannedPlugin s;
        s.format = PluginFormat::lv2;
        s.uri = lilv_node_as_uri(lilv_plugin_get_uri(p));
        s.path = bundlePath(p);
        s.identity.name = takeText(lilv_plugin_get_name(p));
        s.identity.vendor = takeText(lilv_plugin_get_author_name(p));
        // lilv counts only the ports that carry every class given, so this counts ports that are
        // both input and audio.
        s.inputs = static_cast<int>(lilv_plugin_get_num_ports_of_class(p, input, audio, nullptr));
        s.outputs = static_cast<int>(lilv_plugin_get_num_ports_of_class(p, output, audio, nullptr));
        s.params = static_cast<int>(lilv_plugin_get_num_ports_of_class(p, input, control, nullptr));
        found.push_back(s);
    }
    for (LilvNode* n : {audio, control, input, output})
        lilv_node_free(n);
    lilv_world_free(world);
    return found;
}
