// fxhost: renders, inspects and measures plug-ins of the classic native
// plug-in interface from the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Analyze.h"
#include "CrashGuard.h"
#include "HostError.h"
#include "Info.h"
#include "Render.h"

namespace {

// Registers --program and --param on one subcommand. The raw --param texts are kept aside and
// parsed only after command-line parsing succeeds (parseParams). settings.program keeps -1 unless
// given, and the non-negative check means -1 can only mean absent.
void addSettingsOptions(CLI::App* cmd, PluginSettings& settings, std::vector<std::string>& params) {
    cmd->add_option("--program", settings.program, "Select program N before setting parameters")
        ->check(CLI::NonNegativeNumber);
    // Each --param takes exactly one value, so several assignments need the option repeated.
    cmd->add_option("--param", params,
                    "Set a parameter, NAME=VALUE or INDEX=VALUE, VALUE in 0..1 (repeatable; "
                    "names trimmed and case-insensitive)")
        ->allow_extra_args(false);
}

// Runs inside main's second try block, so a bad assignment exits with its usage error code. The
// first bad one stops the rest.
void parseParams(PluginSettings& settings, const std::vector<std::string>& params) {
    for (const std::string& p : params)
        settings.params.push_back(parseParamAssignment(p));
}

}  // namespace

int main(int argc, char** argv) {
    crashGuard::install();
    CLI::App app{"fxhost: an offline host for audio effect plug-ins (shared libraries exporting "
                 "'main').\nExit status: 0 ok, 1 runtime failure (I/O, plug-in), 2 usage error, "
                 "3 the plug-in crashed.",
                 "fxhost"};
    // Exactly one subcommand must be given; otherwise parsing fails and main returns the usage
    // code.
    app.require_subcommand(1);

    InfoOptions infoOptions;
    std::vector<std::string> infoParams;
    CLI::App* infoCmd = app.add_subcommand("info", "Show what a host sees of a plug-in");
    infoCmd->add_option("PLUGIN", infoOptions.plugin, "Plug-in library (.so)")->required();
    infoCmd->add_flag("--raw", infoOptions.raw, "Show texts as the plug-in wrote them, blanks included");
    infoCmd->add_flag("--json", infoOptions.json, "Write JSON for scripts");
    addSettingsOptions(infoCmd, infoOptions.settings, infoParams);

    RenderOptions renderOptions;
    std::vector<std::string> renderFiles, renderParams;
    CLI::App* renderCmd = app.add_subcommand(
        "render", "Run a sound file (or, without IN, the built-in demo signal) through a plug-in");
    // Two values mean PLUGIN OUT, three mean PLUGIN IN OUT; they are split up after parsing.
    renderCmd->add_option("PLUGIN [IN] OUT", renderFiles,
                          "Plug-in library, input sound file (optional), output sound file "
                          "(format from the extension: .wav .flac .aiff .ogg .caf ...)")
        ->required()
        ->expected(2, 3);
    addSettingsOptions(renderCmd, renderOptions.settings, renderParams);
    // Accepts 1 to 1 << 20, that is 1048576 frames.
    renderCmd->add_option("--block", renderOptions.blockSize, "Block size in frames")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 20));
    renderCmd->add_flag("--accumulate", renderOptions.accumulate,
                        "Use the accumulating process onto zeroed buffers instead of replacing");
    renderCmd->add_option("--tail", renderOptions.tailSeconds, "Seconds of silence to render after the input")
        ->check(CLI::Range(0.0, 3600.0));
    // Without --bits the value stays 0, which RenderOptions reads as float where the container
    // allows.
    renderCmd->add_option("--bits", renderOptions.bits, "Integer samples of 16, 24 or 32 bits instead of float")
        ->check(CLI::IsMember({16, 24, 32}));
    renderCmd->add_flag("-q,--quiet", renderOptions.quiet, "Print nothing but errors");
    renderCmd->add_flag("-f,--force", renderOptions.force,
                        "Without IN, let the demo signal replace an existing OUT");

    AnalyzeOptions analyzeOptions;
    std::vector<std::string> analyzeParams;
    CLI::App* analyzeCmd = app.add_subcommand(
        "analyze", "Measure a plug-in: magnitude response, transfer curve, harmonic spectrum (PNG + CSV)");
    analyzeCmd->add_option("PLUGIN", analyzeOptions.plugin, "Plug-in library (.so)")->required();
    addSettingsOptions(analyzeCmd, analyzeOptions.settings, analyzeParams);
    analyzeCmd->add_option("--rate", analyzeOptions.sampleRate, "Sample rate in Hz")
        ->capture_default_str()
        ->check(CLI::Range(8000, 768000));
    analyzeCmd->add_option("--out", analyzeOptions.outDir, "Folder for the plots and data")->required();
    analyzeCmd->add_flag("-q,--quiet", analyzeOptions.quiet, "Print nothing but errors");

    // CLI11's help exceptions derive from ParseError, so they are caught first; app.exit prints
    // the help and gives its status.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Other parse errors print a one-line message and return the usage code before any plug-in
        // is opened.
        std::fprintf(stderr, "fxhost: %s (see fxhost -h)\n", e.what());
        return static_cast<int>(ExitCode::usage);
    }

    try {
        // A subcommand converts to true only when it was the one given on the command line.
        if (*infoCmd) {
            parseParams(infoOptions.settings, infoParams);
            info(infoOptions);
        } else if (*renderCmd) {
            parseParams(renderOptions.settings, renderParams);
            // [fx.so, in.wav, out.wav] gives input in.wav and output out.wav. [fx.so, out.wav]
            // leaves input empty, so render uses the demo signal.
            renderOptions.plugin = renderFiles[0];
            if (renderFiles.size() == 3)
                renderOptions.input = renderFiles[1];
            renderOptions.output = renderFiles.back();
            // `render PLUGIN in.wav` names one file: rendering the demo over
            // what is most likely the user's input would lose it.
            if (renderOptions.input.empty() && !renderOptions.force &&
                std::filesystem::exists(renderOptions.output))
                throw usageError(renderOptions.output,
                                 "exists; without IN the demo signal would replace it "
                                 "(give IN and OUT, or --force)");
            render(renderOptions);
        } else if (*analyzeCmd) {
            parseParams(analyzeOptions.settings, analyzeParams);
            analyze(analyzeOptions);
        }
    } catch (const HostError& e) {
        // Flushing stdout first keeps normal output ahead of the error message when both streams
        // go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        return static_cast<int>(e.code());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fxhost: %s\n", e.what());
        // Any other exception counts as a runtime failure.
        return static_cast<int>(ExitCode::failure);
    }
    return static_cast<int>(ExitCode::ok);
}
