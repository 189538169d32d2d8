// fxhost: renders, inspects and measures plug-ins of the classic native
// plug-in interface from the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Analyze.h"
#include "CrashGuard.h"
#include "HostError.h"
#include "Info.h"
#include "List.h"
#include "Render.h"
#include "SavePreset.h"

namespace {

const char* const kCommands = "info, render, analyze, save-preset, list";

// Positionals are described by their help text alone (no "TEXT" or
// "REQUIRED"), and a command may spell its own usage line where CLI11's
// would mislead (render's optional IN sits between two required names).
class Help : public CLI::Formatter {
public:
    explicit Help(std::string positionals = "") : positionals_(std::move(positionals)) {}
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (positionals_.empty())
            return CLI::Formatter::make_usage(app, std::move(name));
        return "Usage: " + name + " [OPTIONS] " + positionals_ + "\n";
    }
    std::string make_option_opts(const CLI::Option* opt) const override {
        return opt->get_positional() ? "" : CLI::Formatter::make_option_opts(opt);
    }

private:
    std::string positionals_;
};

// Settings as typed; render routes each to a plug-in of its chain.
struct SettingsArgs {
    std::vector<std::string> presets, programs, params;
};

void addSettingsOptions(CLI::App* cmd, SettingsArgs& args, bool* force) {
    cmd->add_option("--preset", args.presets, "Load a program (.fxp) or bank (.fxb) file first")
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

// Each option into the settings `target` picks for it (it may take a
// prefix off the option's text).
template <class Target>
void routeSettings(const SettingsArgs& args, Target target) {
    for (std::string f : args.presets) {
        PluginSettings& s = target(f, "--preset");
        if (!s.preset.empty())
            throw usageError("--preset " + f, "one preset per plug-in (" + s.preset + " came first)");
        s.preset = f;
    }
    for (std::string p : args.programs) {
        PluginSettings& s = target(p, "--program");
        if (!s.program.empty())
            throw usageError("--program " + p, "one program per plug-in (" + s.program + " came first)");
        s.program = p;
    }
    for (std::string p : args.params)
        target(p, "--param").params.push_back(parseParamAssignment(p));
}

void routeSettings(const SettingsArgs& args, PluginSettings& settings) {
    routeSettings(args, [&](std::string&, const char*) -> PluginSettings& { return settings; });
}

// Commands take what CLI11 does not know as extras, so the message can name
// it: otherwise an unknown option's value is counted as one positional too
// many and the option itself is never mentioned.
void rejectExtras(const CLI::App& cmd, const std::string& name) {
    const std::vector<std::string> extras = cmd.remaining();
    if (extras.empty())
        return;
    for (const std::string& e : extras)
        if (e.size() > 1 && e[0] == '-')
            throw usageError(name, "unknown option '" + e + "' (see fxhost " + name + " -h)");
    throw usageError(name, "unexpected argument '" + extras[0] + "' (see fxhost " + name + " -h)");
}

}  // namespace

int main(int argc, char** argv) {
    crashGuard::install();
    CLI::App app{"fxhost: an offline host for audio effect plug-ins (shared libraries exporting "
                 "'main' or 'VSTPluginMain').",
                 "fxhost"};
    app.require_subcommand(0, 1);
    app.allow_extras();
    app.set_version_flag("--version", "fxhost " FXHOST_VERSION, "Print the version and exit");
    app.footer("Examples:\n"
               "  fxhost list\n"
               "  fxhost info ZamEQ2-vst.so\n"
               "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --param Cutoff=0.3\n"
               "  fxhost analyze build/VevaraRivarrtion.so --out plots/\n"
               "\n"
               "Run 'fxhost COMMAND -h' for a command's options.\n"
               "Exit status: 0 ok, 1 runtime failure (files, plug-in), 2 usage error, 3 the plug-in crashed\n"
               "(or damaged memory, and fxhost went down after it returned).");

    InfoOptions infoOptions;
    SettingsArgs infoArgs;
    CLI::App* infoCmd = app.add_subcommand("info", "Show what a host sees of a plug-in");
    infoCmd->add_option("PLUGIN", infoOptions.plugin, "Plug-in library (.so)")->required();
    infoCmd->add_flag("--raw", infoOptions.raw, "Show texts as the plug-in wrote them, blanks included");
    infoCmd->add_flag("--json", infoOptions.json, "Write JSON for scripts");
    addSettingsOptions(infoCmd, infoArgs, &infoOptions.settings.forcePreset);
    infoCmd->footer("Examples:\n"
                    "  fxhost info build/VevaraRivarrtion.so --program 3\n"
                    "  fxhost info /usr/lib/vst/ZamEQ2-vst.so --json");

    RenderOptions renderOptions;
    SettingsArgs renderArgs;
    std::vector<std::string> renderChain, renderAutomation;
    std::string renderSecond, renderThird;
    CLI::App* renderCmd = app.add_subcommand(
        "render", "Run a sound file (or, without IN, the built-in demo signal) through a plug-in");
    renderCmd->formatter(std::make_shared<Help>("PLUGIN [IN] OUT"));
    // IN is optional but comes before OUT: take two names and sort them out
    // after parsing.
    renderCmd->add_option("PLUGIN", renderOptions.plugin, "Plug-in library (.so)")->required();
    renderCmd->add_option("IN", renderSecond,
                          "Input sound file, any format libsndfile reads (without it: the demo signal)");
    renderCmd->add_option("OUT", renderThird,
                          "Output sound file, format from the extension (.wav .flac .aiff .ogg .caf ...)");
    addSettingsOptions(renderCmd, renderArgs, nullptr);
    renderCmd->add_option("--block", renderOptions.blockSize, "Block size in frames")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 20));
    renderCmd->add_flag("--accumulate", renderOptions.accumulate,
                        "Use the accumulating process onto zeroed buffers instead of replacing");
    renderCmd->add_option("--tail", renderOptions.tailSeconds, "Seconds of silence to render after the input")
        ->check(CLI::Range(0.0, 3600.0));
    renderCmd->add_option("--bits", renderOptions.bits, "Integer samples of 16, 24 or 32 bits instead of float")
        ->check(CLI::IsMember({16, 24, 32}));
    renderCmd->add_option("--chain", renderChain,
                          "Run the output through this plug-in next (repeatable, in order); prefix "
                          "--param, --automate, --program or --preset with N: for the chain's N-th plug-in "
                          "(1: the first)")
        ->type_name("PLUGIN")
        ->allow_extra_args(false);
    renderCmd->add_option("--automate", renderAutomation,
                          "Move a parameter over time, NAME=SECONDS:VALUE,SECONDS:VALUE,... (values as --param "
                          "takes them, linear between the points; repeatable)")
        ->type_name("NAME=T:V,...")
        ->allow_extra_args(false);
    renderCmd->add_option("--automation-step", renderOptions.automationStep,
                          "Frames between automation updates")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 20));
    renderCmd->add_flag("--mixdown", renderOptions.mixdown,
                        "Feed a one-input plug-in the mean of the channels, not one instance per channel");
    renderCmd->add_flag("--no-delay-compensation", renderOptions.keepDelay,
                        "Keep the delay the plug-ins report in the output (by default it is trimmed from "
                        "the head and the tail is extended by as much)");
    renderCmd->add_flag("--progress", renderOptions.progress,
                        "Show progress on stderr even where it is no terminal");
    renderCmd->add_flag("-q,--quiet", renderOptions.quiet, "Print nothing but errors");
    renderCmd->add_flag("-f,--force", renderOptions.force,
                        "Without IN, let the demo signal replace an existing OUT; load a preset made "
                        "for another plug-in");
    renderCmd->footer("Examples:\n"
                      "  fxhost render build/VevaraRivarrtion.so in.wav out.flac --param Cutoff=0.55\n"
                      "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --program 3 --tail 1\n"
                      "  fxhost render build/VevaraRivarrtion.so demo.wav     (the built-in demo signal)\n"
                      "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --automate \"Cutoff=0:0.1,4:0.9\"\n"
                      "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --chain ZamEQ2-vst.so "
                      "--param 2:\"Boost/Cut 1=6 dB\"");

    AnalyzeOptions analyzeOptions;
    SettingsArgs analyzeArgs;
    CLI::App* analyzeCmd = app.add_subcommand(
        "analyze", "Measure a plug-in: magnitude response, transfer curve, harmonic spectrum (PNG + CSV)");
    analyzeCmd->add_option("PLUGIN", analyzeOptions.plugin, "Plug-in library (.so)")->required();
    addSettingsOptions(analyzeCmd, analyzeArgs, &analyzeOptions.settings.forcePreset);
    analyzeCmd->add_option("--rate", analyzeOptions.sampleRate, "Sample rate in Hz")
        ->capture_default_str()
        ->check(CLI::Range(8000, 768000));
    analyzeCmd->add_option("--out", analyzeOptions.outDir, "Folder for the plots and data")->required();
    analyzeCmd->add_flag("-q,--quiet", analyzeOptions.quiet, "Print nothing but errors");
    analyzeCmd->footer("Example:\n"
                       "  fxhost analyze build/VevaraRivarrtion.so --param Cutoff=0.3 --out plots/");

    SavePresetOptions saveOptions;
    SettingsArgs saveArgs;
    CLI::App* saveCmd = app.add_subcommand(
        "save-preset", "Write a plug-in's current program (.fxp) or all its programs (.fxb) to a file");
    saveCmd->add_option("PLUGIN", saveOptions.plugin, "Plug-in library (.so)")->required();
    saveCmd->add_option("OUT", saveOptions.output, "Preset file to write, OUT.fxp or OUT.fxb")->required();
    addSettingsOptions(saveCmd, saveArgs, &saveOptions.settings.forcePreset);
    saveCmd->add_flag("-q,--quiet", saveOptions.quiet, "Print nothing but errors");
    saveCmd->footer("Examples:\n"
                    "  fxhost save-preset build/VevaraRivarrtion.so warm.fxp --program 3 --param \"Cutoff=1000 Hz\"\n"
                    "  fxhost render build/VevaraRivarrtion.so in.wav out.wav --preset warm.fxp");

    ListOptions listOptions;
    CLI::App* listCmd = app.add_subcommand(
        "list", "List the plug-ins in VST_PATH, ~/.vst, /usr/lib/vst, /usr/local/lib/vst, /usr/lib/lxvst "
                "(and their subfolders), or in the folders given");
    listCmd->alias("scan");
    listCmd->add_option("DIR", listOptions.folders, "Folders (or libraries) to scan instead");
    listCmd->add_flag("--json", listOptions.json, "Write JSON for scripts");
    listCmd->add_option("--timeout", listOptions.timeoutSeconds, "Seconds a plug-in may take to load")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    listCmd->footer("Each plug-in is loaded in a process of its own: one that crashes or hangs is reported\n"
                    "on stderr and the list goes on. A plug-in argument of any command may be a bare\n"
                    "file name from these folders (fxhost info ZamEQ2-vst.so).\n"
                    "Examples:\n"
                    "  fxhost list\n"
                    "  fxhost list ~/my-plugins --json");

    for (CLI::App* cmd : app.get_subcommands({})) {
        cmd->allow_extras();
        cmd->group("Commands");
        if (cmd != renderCmd)
            cmd->formatter(std::make_shared<Help>());
    }
    app.formatter(std::make_shared<Help>("COMMAND [ARGS]"));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "fxhost: %s (see fxhost -h)\n", e.what());
        return static_cast<int>(ExitCode::usage);
    }

    try {
        if (argc < 2) {
            // Nothing asked: show what can be asked.
            std::fputs(app.help().c_str(), stderr);
            return static_cast<int>(ExitCode::usage);
        }
        const std::vector<std::string> extras = app.remaining();
        if (!extras.empty()) {
            const std::string& e = extras[0];
            if (e.size() > 1 && e[0] == '-')
                throw usageError(e, "unknown option (see fxhost -h)");
            throw usageError(e, std::string("unknown command (commands: ") + kCommands + "; see fxhost -h)");
        }
        if (*infoCmd) {
            rejectExtras(*infoCmd, "info");
            routeSettings(infoArgs, infoOptions.settings);
            info(infoOptions);
        } else if (*renderCmd) {
            rejectExtras(*renderCmd, "render");
            for (const std::string& plugin : renderChain)
                renderOptions.chain.push_back({plugin, {}, {}});
            routeSettings(renderArgs, [&](std::string& option, const char* name) -> PluginSettings& {
                return chainTarget(renderOptions, option, name).settings;
            });
            for (std::string a : renderAutomation)
                chainTarget(renderOptions, a, "--automate").automation.push_back(parseAutomation(a));
            if (renderSecond.empty())
                throw usageError("render", "missing OUT (usage: fxhost render PLUGIN [IN] OUT)");
            if (renderThird.empty()) {
                renderOptions.output = renderSecond;
            } else {
                renderOptions.input = renderSecond;
                renderOptions.output = renderThird;
            }
            if (!renderOptions.input.empty() && std::filesystem::is_directory(renderOptions.input))
                throw usageError(renderOptions.input, "is a folder, not a sound file");
            renderOptions.settings.forcePreset = renderOptions.force;
            for (ChainSlot& slot : renderOptions.chain)
                slot.settings.forcePreset = renderOptions.force;
            // `render PLUGIN in.wav` names one file: rendering the demo over
            // what is most likely the user's input would lose it.
            if (renderOptions.input.empty() && !renderOptions.force &&
                std::filesystem::exists(renderOptions.output))
                throw usageError(renderOptions.output,
                                 "exists; without IN the demo signal would replace it "
                                 "(give IN and OUT, or --force)");
            render(renderOptions);
        } else if (*saveCmd) {
            rejectExtras(*saveCmd, "save-preset");
            routeSettings(saveArgs, saveOptions.settings);
            savePresetCommand(saveOptions);
        } else if (*listCmd) {
            rejectExtras(*listCmd, "list");
            list(listOptions);
        } else if (*analyzeCmd) {
            rejectExtras(*analyzeCmd, "analyze");
            routeSettings(analyzeArgs, analyzeOptions.settings);
            analyze(analyzeOptions);
        } else {
            throw usageError("fxhost", std::string("no command given (commands: ") + kCommands +
                                           "; see fxhost -h)");
        }
    } catch (const HostError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        return static_cast<int>(e.code());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        return static_cast<int>(ExitCode::failure);
    }
    return static_cast<int>(ExitCode::ok);
}
