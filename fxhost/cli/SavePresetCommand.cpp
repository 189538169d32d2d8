// fxhost save-preset: a plug-in's state, after the usual settings, into a
// program or bank file.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Command.h"
#include "cli/SettingsOptions.h"
#include "plugin/PluginLibrary.h"
#include "settings/Preset.h"
#include "util/HostError.h"
#include "util/Text.h"

namespace {

struct SavePresetOptions {
    std::string plugin;
    std::string output;  // .fxp or .fxb
    PluginSettings settings;
    std::string name;  // for the current program; empty: as it is
    bool quiet = false;
};

// Trailing slashes go but a lone "/" stays, so "out.lv2/" counts as a bundle; the size must exceed
// 4, so a bare ".lv2" is not one.
bool isBundlePath(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.size() > 4 && lowered(path.substr(path.size() - 4)) == ".lv2";
}

void savePresetCommand(const SavePresetOptions& o) {
    // A wrong name fails before the plug-in loads.
    const bool bundle = isBundlePath(o.output);
    // A bundle path skips the .fxp/.fxb name check; the result is dropped, and only the check's
    // failure matters.
    if (!bundle)
        isBankPath(o.output);
    SavedPreset saved;
    {
        const std::unique_ptr<PluginLibrary> library = openPluginLibrary(o.plugin);
        const std::unique_ptr<Plugin> plugin = library->instantiate();
        // These two checks pair the path kind with the plug-in kind before it is opened: a bundle
        // needs a plug-in with its own presets, and a .fxp or .fxb one needs a plug-in without
        // them.
        if (bundle && !plugin->hasOwnPresets())
            throw usageError(o.output, "the plug-in keeps no LV2 presets; save a program (.fxp) or a bank (.fxb)");
        if (!bundle && plugin->hasOwnPresets())
            throw usageError(o.output, "an LV2 plug-in's preset is a bundle folder: OUT.lv2");
        plugin->open(44100.0, 512);
        applySettings(*plugin, o.settings);
        // savePreset only fills `saved` here; the file is written by writePreset once the scope
        // has closed.
        saved = savePreset(*plugin, o.output, o.name);
    }
    // Closed and unloaded: a plug-in that crashes there leaves OUT as it was.
    writePreset(o.output, saved);
    if (o.quiet)
        return;
    if (bundle) {
        std::printf("saved     preset '%s' (%d values) to %s\n", saved.programName.c_str(), saved.count,
                    o.output.c_str());
        return;
    }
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
    // Options and raw settings sit behind shared pointers because CLI11 writes into them during
    // parsing, after this function has returned, and the returned lambda reads them later.
    auto o = std::make_shared<SavePresetOptions>();
    auto args = std::make_shared<SettingsArgs>();
    cmd.add_option("PLUGIN", o->plugin, kPluginArgumentHelp)->required();
    cmd.add_option("OUT", o->output, "Preset to write: OUT.fxp or OUT.fxb, or an LV2 plug-in's bundle OUT.lv2")
        ->required();
    // Passing the address of forcePreset gives this command -f/--force.
    addSettingsOptions(&cmd, *args, &o->settings.forcePreset);
    cmd.add_option("--name", o->name,
                   "Name the preset: the program's name in .fxp, the current program's in .fxb "
                   "(up to 28 bytes)")
        ->type_name("NAME");
    cmd.add_flag("-q,--quiet", o->quiet, "Print nothing but errors");
    // Runs after parsing. The raw --preset, --program and --param lists go into the one plug-in's
    // settings, and PLUGIN is resolved with the --format choice before the save.
    return [o, args] {
        routeSettings(*args, o->settings);
        o->plugin = namedPlugin(o->plugin, args->format);
        savePresetCommand(*o);
    };
}
