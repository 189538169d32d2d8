// fxhost analyze: its options; the measuring is analysis/Analyze.h's.
#include <memory>

#include "analysis/Analyze.h"
#include "cli/Command.h"
#include "cli/SettingsOptions.h"

// Adds the analyze command's arguments to `cmd` and returns the closure that runs it. The options
// and settings arguments are held by shared_ptr because CLI11 fills them during parsing, after
// this returns, and the closure keeps them alive. At run time the settings arguments are routed
// into the options, PLUGIN is resolved by name with the chosen format, and analyze does the
// measuring; --rate is limited to 8000–768000 Hz and --level to -120–0 dBFS.
CommandRun defineAnalyze(CLI::App& cmd) {
    auto o = std::make_shared<AnalyzeOptions>();
    auto args = std::make_shared<SettingsArgs>();
    cmd.add_option("PLUGIN", o->plugin, kPluginArgumentHelp)->required();
    addSettingsOptions(&cmd, *args, &o->settings.forcePreset);
    cmd.add_option("--rate", o->sampleRate, "Sample rate in Hz")
        ->capture_default_str()
        ->check(CLI::Range(8000, 768000));
    cmd.add_option("--level", o->levelDb,
                   "Level in dBFS of the stepped sines the magnitude response is measured with (a "
                   "nonlinear setting answers each level differently)")
        ->capture_default_str()
        ->check(CLI::Range(-120.0, 0.0));
    cmd.add_option("--out", o->outDir, "Folder for the plots and data")->required();
    cmd.add_flag("-q,--quiet", o->quiet, "Print nothing but errors");
    return [o, args] {
        routeSettings(*args, o->settings);
        o->plugin = namedPlugin(o->plugin, args->format);
        analyze(*o);
    };
}
