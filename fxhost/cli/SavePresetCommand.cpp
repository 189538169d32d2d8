// fxhost save-preset: a plug-in's state, after the usual settings, into a
// program or bank file.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Command.h"
#include "cli/SettingsOptions.h"
#include "plugin/PluginLibrary.h"
#include "settings/Preset.h"

namespace {

struct SavePresetOptions {
    std::string plugin;
    std::string output;  // .fxp or .fxb
    PluginSettings settings;
    bool quiet = false;
};

void savePresetCommand(const SavePresetOptions& o) {
    isBankPath(o.output);  // a wrong name fails before the plug-in loads
    SavedPreset saved;
    {
        const std::unique_ptr<PluginLibrary> library = openPluginLibrary(o.plugin);
        const std::unique_ptr<Plugin> plugin = library->instantiate();
        plugin->open(44100.0, 512);
        applySettings(*plugin, o.settings);
        saved = savePreset(*plugin, o.output);
    }
    // Closed and unloaded: a plug-in that crashes there leaves OUT as it was.
    writePreset(o.output, saved);
    if (o.quiet)
        return;
    const std::string what = saved.isChunk  ? std::to_string(saved.count) + "-byte chunk"
                             : saved.isBank ? std::to_string(saved.count) + " programs"
                                            : std::to_string(saved.count) + " parameters";
    if (saved.isBank)
        std::printf("saved     bank (%s) to %s\n", what.c_str(), o.output.c_str());
    else
        std::printf("saved     program '%s' (%s) to %s\n", saved.programName.c_str(), what.c_str(), o.output.c_str());
}

}  // namespace

CommandRun defineSavePreset(CLI::App& cmd) {
    auto o = std::make_shared<SavePresetOptions>();
    auto args = std::make_shared<SettingsArgs>();
    cmd.add_option("PLUGIN", o->plugin, "Plug-in library (.so)")->required();
    cmd.add_option("OUT", o->output, "Preset file to write, OUT.fxp or OUT.fxb")->required();
    addSettingsOptions(&cmd, *args, &o->settings.forcePreset);
    cmd.add_flag("-q,--quiet", o->quiet, "Print nothing but errors");
    return [o, args] {
        routeSettings(*args, o->settings);
        savePresetCommand(*o);
    };
}
