// fxhost info: everything a host can learn about a plug-in.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/Command.h"
#include "cli/SettingsOptions.h"
#include "plugin/PluginLibrary.h"
#include "util/FourCharText.h"
#include "util/Json.h"

namespace {

// Filled by CLI11 through the flags and by routeSettings at run time.
struct InfoOptions {
    std::string plugin;
    PluginSettings settings;  // applied before the parameters are listed
    bool raw = false;         // texts as the plug-in wrote them, blanks included
    bool json = false;
};

// One parameter as read: its three texts (trimmed unless raw) and the float getParameter returned.
struct Param {
    std::string name, label, display;
    float value;
};

// What info shows, read once; texts trimmed unless --raw.
struct Report {
    // The library's path as PluginLibrary reports it, not necessarily the name typed.
    std::string path;
    PluginIdentity identity;
    int32_t uniqueId, version, flags;
    std::vector<std::string> flagNames;
    int inputs, outputs, delay, current;
    std::vector<std::string> programs;
    std::vector<Param> params;

    // Pointers into this Report's own identity, in print order. They are valid only while the
    // Report lives, which is why the printers use them within one loop. An empty text is skipped
    // by both printers.
    std::vector<std::pair<const char*, const std::string*>> identityTexts() const {
        return {{"uri", &identity.uri},
                {"name", &identity.name},
                {"vendor", &identity.vendor},
                {"product", &identity.product}};
    }
};

// Opens the plug-in at 44100 Hz with 512-frame blocks and reads everything info prints. The order
// of steps decides what is reported: programs are walked and the original restored, then the
// settings are applied, then the current program, latency and parameters are read, so those
// reflect the settings.
Report readReport(Plugin& plugin, const std::string& path, const InfoOptions& o) {
    plugin.open(44100.0, 512);
    auto shown = [&](const std::string& s) { return o.raw ? s : trimmed(s); };
    Report r;
    r.path = path;
    const PluginIdentity asked = plugin.identity();
    // The URI is kept exactly as given. Only name, vendor and product go through trimming.
    r.identity = {shown(asked.name), shown(asked.vendor), shown(asked.product), asked.uri};

    // Listing the programs means selecting each; the original comes back after.
    const int original = static_cast<int>(plugin.currentProgram());
    for (int i = 0; i < plugin.numPrograms(); ++i) {
        plugin.setProgram(i);
        r.programs.push_back(shown(plugin.programName()));
    }
    // Only an in-range original index is restored. Otherwise the plug-in stays on the last program
    // the loop selected.
    if (plugin.numPrograms() > 0 && original >= 0 && original < plugin.numPrograms())
        plugin.setProgram(original);
    // A program or parameter given on the command line takes effect here, after the restore, so it
    // wins.
    applySettings(plugin, o.settings);
    r.current = static_cast<int>(plugin.currentProgram());
    // What render compensates: many plug-ins report their delay only once
    // they run.
    r.delay = runningLatency(plugin, 512);

    // Read after applySettings, so values and display texts show the settings.
    for (int i = 0; i < plugin.numParams(); ++i)
        r.params.push_back({shown(plugin.paramName(i)), shown(plugin.paramLabel(i)), shown(plugin.paramDisplay(i)),
                            plugin.getParameter(i)});
    r.uniqueId = plugin.uniqueId();
    r.version = plugin.version();
    r.flags = plugin.flags();
    r.flagNames = plugin.flagNames();
    r.inputs = plugin.numInputs();
    r.outputs = plugin.numOutputs();
    return r;
}

// The JSON is written by hand, with each text escaped by jsonString and each value formatted by
// jsonNumber. Each array element is preceded by a comma except the first, so none trails.
void printJson(const Report& r) {
    std::printf("{\n  \"path\": %s,\n", jsonString(r.path).c_str());
    for (const auto& [key, text] : r.identityTexts())
        if (!text->empty())
            std::printf("  \"%s\": %s,\n", key, jsonString(*text).c_str());
    std::printf("  \"uniqueID\": %s,\n  \"uniqueIDValue\": %d,\n", jsonString(fourCharText(r.uniqueId)).c_str(),
                r.uniqueId);
    std::printf("  \"version\": %d,\n  \"flags\": %d,\n  \"flagNames\": [", r.version, r.flags);
    for (size_t i = 0; i < r.flagNames.size(); ++i)
        std::printf("%s%s", i ? ", " : "", jsonString(r.flagNames[i]).c_str());
    std::printf("],\n  \"inputs\": %d,\n  \"outputs\": %d,\n  \"initialDelay\": %d,\n", r.inputs, r.outputs, r.delay);
    std::printf("  \"currentProgram\": %d,\n  \"programs\": [", r.current);
    for (size_t i = 0; i < r.programs.size(); ++i)
        std::printf("%s\n    {\"index\": %zu, \"name\": %s}", i ? "," : "", i, jsonString(r.programs[i]).c_str());
    // The closing bracket gets its own indented line only when the array had elements, so an empty
    // one prints as [].
    std::printf("%s],\n  \"parameters\": [", r.programs.empty() ? "" : "\n  ");
    for (size_t i = 0; i < r.params.size(); ++i)
        std::printf("%s\n    {\"index\": %zu, \"name\": %s, \"label\": %s, \"value\": %s, \"display\": %s}",
                    i ? "," : "", i, jsonString(r.params[i].name).c_str(), jsonString(r.params[i].label).c_str(),
                    jsonNumber(r.params[i].value).c_str(), jsonString(r.params[i].display).c_str());
    std::printf("%s]\n}\n", r.params.empty() ? "" : "\n  ");
}

// With raw set, every text is wrapped in quotes so its blanks show, adding two characters to each
// width.
void printText(const Report& r, bool raw) {
    auto quoted = [&](const std::string& s) { return raw ? "\"" + s + "\"" : s; };
    std::printf("plugin         %s\n", r.path.c_str());
    for (const auto& [key, text] : r.identityTexts())
        if (!text->empty())
            std::printf("%-15s%s\n", key, quoted(*text).c_str());
    std::printf("unique ID      %s (0x%08" PRIx32 ")\n", fourCharText(r.uniqueId).c_str(),
                static_cast<uint32_t>(r.uniqueId));
    std::printf("version        %d\n", r.version);
    std::printf("flags          %d", r.flags);
    for (size_t i = 0; i < r.flagNames.size(); ++i)
        std::printf("%s%s", i ? ", " : ": ", r.flagNames[i].c_str());
    std::printf("\ninputs         %d\noutputs        %d\ninitial delay  %d\n", r.inputs, r.outputs, r.delay);
    std::printf("\nprograms (%zu, current %d)\n", r.programs.size(), r.current);
    for (size_t i = 0; i < r.programs.size(); ++i)
        std::printf("  %3zu  %s\n", i, quoted(r.programs[i]).c_str());
    // Columns as wide as their longest entry, so long names keep the
    // table aligned.
    int nameWidth = 20, displayWidth = 16;
    // 20 and 16 are minimum widths. Each grows to the longest quoted name or display text.
    for (const Param& p : r.params) {
        nameWidth = std::max(nameWidth, static_cast<int>(quoted(p.name).size()));
        displayWidth = std::max(displayWidth, static_cast<int>(quoted(p.display).size()));
    }
    std::printf("\nparameters (%zu)\n  idx  %-*s %-10s %-*s %s\n", r.params.size(), nameWidth, "name", "value",
                displayWidth, "display", "label");
    for (size_t i = 0; i < r.params.size(); ++i)
        std::printf("  %3zu  %-*s %-10.6f %-*s %s\n", i, nameWidth, quoted(r.params[i].name).c_str(),
                    static_cast<double>(r.params[i].value), displayWidth, quoted(r.params[i].display).c_str(),
                    quoted(r.params[i].label).c_str());
}

}  // namespace

// The options and settings arguments are shared between CLI11, which fills them during parsing,
// and the returned closure, which routes the settings only at run time, once they are filled.
CommandRun defineInfo(CLI::App& cmd) {
    auto o = std::make_shared<InfoOptions>();
    auto args = std::make_shared<SettingsArgs>();
    cmd.add_option("PLUGIN", o->plugin, kPluginArgumentHelp)->required();
    cmd.add_flag("--raw", o->raw, "Show texts as the plug-in wrote them, blanks included");
    cmd.add_flag("--json", o->json, "Write JSON for scripts");
    // Given forcePreset's address, unlike render, which passes null and sets forcePreset from its
    // own --force.
    addSettingsOptions(&cmd, *args, &o->settings.forcePreset);
    return [o, args] {
        routeSettings(*args, o->settings);
        // The plug-in format chosen on the command line narrows how the name is looked up.
        const std::unique_ptr<PluginLibrary> library = openPluginLibrary(o->plugin, args->format);
        // Declared after the library, so the instance is destroyed before the library it came
        // from.
        const std::unique_ptr<Plugin> plugin = library->instantiate();
        const Report report = readReport(*plugin, library->path(), *o);
        if (o->json)
            printJson(report);
        else
            printText(report, o->raw);
    };
}
