/*
 * Loads the plug-in named in the options, opens it at 44100 Hz with 512-frame blocks, applies the
 * settings and saves its state to the output path through savePreset. Unless quiet, it prints what
 * was written.
 */
#include "SavePreset.h"

#include <cstdio>

#include "Preset.h"
#include "PluginLibrary.h"

void savePresetCommand(const SavePresetOptions& o) {
    isBankPath(o.output);  // a wrong name fails before the plug-in loads
    PluginLibrary library(o.plugin);
    PluginInstance plugin = library.instantiate();
    plugin.open(44100.0f, 512);
    applySettings(plugin, o.settings);
    const SavedPreset saved = savePreset(plugin, o.output);
    if (o.quiet)
        return;
    // The chunk case is tested first, so a bank saved as a chunk is described by its byte count
    // yet still printed with the bank line below.
    const std::string what = saved.isChunk ? std::to_string(saved.count) + "-byte chunk"
                             : saved.isBank ? std::to_string(saved.count) + " programs"
                                            : std::to_string(saved.count) + " parameters";
    if (saved.isBank)
        std::printf("saved     bank (%s) to %s\n", what.c_str(), o.output.c_str());
    else
        std::printf("saved     program '%s' (%s) to %s\n", saved.programName.c_str(), what.c_str(),
                    o.output.c_str());
}
