#include "cli/SettingsOptions.h"

void addSettingsOptions(CLI::App* cmd, SettingsArgs& args, bool* force) {
    cmd->add_option("--preset", args.presets,
                    "Load a program (.fxp) or bank (.fxb) file first; for an LV2 plug-in, a preset's name or URI, "
                    "or its file or bundle")
        ->type_name("FILE")
        ->allow_extra_args(false);
    if (force)
        cmd->add_flag("-f,--force", *force, "Load a preset made for another plug-in");
    cmd->add_option("--program", args.programs, "Select program N, or the program of that name, after the preset")
        ->type_name("N|NAME")
        ->allow_extra_args(false);
    cmd->add_option("--param", args.params,
                    "Set a parameter, NAME=VALUE or INDEX=VALUE, last (repeatable; names trimmed and "
                    "case-insensitive). VALUE from 0 to 1 as hosts send it, or as the plug-in shows it: "
                    "\"Cutoff=1000 Hz\", \"Disto Type=fuzz exp\"")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
}

void routeSettings(const SettingsArgs& args, PluginSettings& settings) {
    routeSettings(args, [&](std::string&, const char*) -> PluginSettings& { return settings; });
}
