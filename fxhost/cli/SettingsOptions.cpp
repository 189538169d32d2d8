/*
 * Registers the plug-in options that commands share on a CLI11 command. --preset, --program and
 * --param collect raw strings into SettingsArgs, and --format sets a PluginFormat. routeSettings
 * later moves those strings into one PluginSettings. namedPlugin turns the PLUGIN argument into
 * the text resolvePlugin gives for it within the chosen format.
 */
#include "cli/SettingsOptions.h"

#include "plugin/PluginLookup.h"

const char* const kPluginArgumentHelp =
    "Plug-in: a library (.so; LIBRARY.so:LABEL for one of a LADSPA library's), an LV2 bundle or URI, or "
    "a name as `fxhost list` shows it, looked up in the plug-in folders";

void addFormatOption(CLI::App* cmd, PluginFormat& format) {
    cmd->add_option_function<std::string>(
           "--format",
           [&format](const std::string& name) {
               const std::string lower = CLI::detail::to_lower(name);
               // The check below lets only the three names through, ignoring case, so the ladspa
               // fallback is reached only for "ladspa"; for example "LV2" lowers to "lv2".
               format = lower == "classic" ? PluginFormat::classic
                        : lower == "lv2"   ? PluginFormat::lv2
                                           : PluginFormat::ladspa;
           },
           "Only plug-ins of this format: classic, lv2 or ladspa")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"classic", "lv2", "ladspa"}, CLI::ignore_case));
}

std::string namedPlugin(const std::string& argument, PluginFormat format) {
    return resolvePlugin(argument, format).text();
}

void addSettingsOptions(CLI::App* cmd, SettingsArgs& args, bool* force) {
    cmd->add_option("--preset", args.presets,
                    "Load a program (.fxp) or bank (.fxb) file first; for an LV2 plug-in, a preset's name or URI, "
                    "or its file or bundle")
        ->type_name("FILE")
        ->allow_extra_args(false);
    // A null pointer leaves -f/--force off the command.
    if (force)
        cmd->add_flag("-f,--force", *force,
                      "Load a preset made for another plug-in (its contents must still fit this one)");
    cmd->add_option("--program", args.programs, "Select program N, or the program of that name, after the preset")
        ->type_name("N|NAME")
        ->allow_extra_args(false);
    cmd->add_option("--param", args.params,
                    "Set a parameter, NAME=VALUE or INDEX=VALUE, last (repeatable; names trimmed and "
                    "case-insensitive). VALUE as the plug-in shows it (\"Cutoff=1000 Hz\", \"Disto Type=fuzz "
                    "exp\"), or raw:X for X from 0 to 1 as hosts send it (\"Cutoff=raw:0.3\"). A bare number "
                    "from 0 to 1 that means one thing shown and another raw (Gain=0: 0 dB or -inf dB) is "
                    "refused; by INDEX a bare number is raw (\"4=0.5\")")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    addFormatOption(cmd, args.format);
}

void routeSettings(const SettingsArgs& args, PluginSettings& settings) {
    // The lambda ignores the option's text and name and returns the same settings every time, so
    // the one-preset and one-program checks apply across the whole command line.
    routeSettings(args, [&](std::string&, const char*) -> PluginSettings& { return settings; });
}
