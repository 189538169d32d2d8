// fxhost render: its options and how they reach the chain's plug-ins; the
// rendering is audio/Render.h's.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/BatchRender.h"
#include "audio/Render.h"
#include "cli/Command.h"
#include "cli/SettingsOptions.h"

namespace {

// The command line as typed, before it is sorted into RenderOptions.
struct RenderArgs {
    // The main plug-in's options. Sorting fills in its chain, its settings and the IN/OUT names.
    RenderOptions options;
    SettingsArgs settings;
    // Each chain entry and automation lane exactly as typed, possibly with an N: prefix that picks
    // a chain slot.
    std::vector<std::string> chain, automation;
    // IN is optional but comes before OUT; with --out-dir every name is an
    // input. Sorted out after parsing.
    std::vector<std::string> files;
    // Sorting checks whether outDir is empty to decide between one render and a batch.
    BatchOptions batch;
};

void addRenderOptions(CLI::App& cmd, RenderArgs& a) {
    RenderOptions& o = a.options;
    cmd.add_option("--block", o.blockSize, "Block size in frames")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 20));
    cmd.add_flag("--accumulate", o.accumulate, "Use the accumulating process onto zeroed buffers instead of replacing");
    cmd.add_option("--tail", o.tailSeconds, "Seconds of silence to render after the input")
        ->check(CLI::Range(0.0, 3600.0));
    cmd.add_option("--bits", o.bits,
                   "Integer samples of 16, 24 or 32 bits (default: the input's sample format; 32-bit float "
                   "for float input and the demo, where the container allows)")
        ->check(CLI::IsMember({16, 24, 32}));
    // With extra arguments disallowed, each --chain takes exactly one plug-in, so later
    // positionals such as IN and OUT are not swallowed into the chain.
    cmd.add_option("--chain", a.chain,
                   "Run the output through this plug-in next (repeatable, in order); prefix "
                   "--param, --automate, --program or --preset with N: for the chain's N-th plug-in "
                   "(1: the first)")
        ->type_name("PLUGIN")
        ->allow_extra_args(false);
    cmd.add_option("--automate", a.automation,
                   "Move a parameter over time, NAME=SECONDS:VALUE,SECONDS:VALUE,... (values as --param "
                   "takes them, linear between the points, a choice jumps at each point; repeatable)")
        ->type_name("NAME=T:V,...")
        ->allow_extra_args(false);
    cmd.add_option("--automation-step", o.automationStep, "Frames between automation updates")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 20));
    cmd.add_option("--midi", o.midi,
                   "Play this standard MIDI file (type 0 or 1) into the first plug-in, an instrument; "
                   "without IN the render lasts as long as the file")
        ->type_name("FILE.mid");
    cmd.add_flag("--mixdown", o.mixdown,
                 "Feed a one-input plug-in the mean of the channels, not one instance per channel");
    cmd.add_flag("--pairs", o.pairs,
                 "Run a file of more than two channels through a two-in, two-out plug-in a pair at a time "
                 "(1-2, 3-4, ..., an instance each); an odd last channel feeds both inputs of an instance of "
                 "its own, and its first output is kept");
    // Stored inverted: setting the flag sets keepDelay, turning compensation off.
    cmd.add_flag("--no-delay-compensation", o.keepDelay,
                 "Keep the delay the plug-ins report in the output (by default it is trimmed from "
                 "the head and the tail is extended by as much)");
    cmd.add_flag("--progress", o.progress, "Show progress on stderr even where it is no terminal");
    cmd.add_flag("-q,--quiet", o.quiet, "Print nothing but errors and warnings");
    // One flag with two effects. Sorting copies it into every plug-in's forcePreset.
    cmd.add_flag("-f,--force", o.force,
                 "Without IN, let the demo signal replace an existing OUT; load a preset made "
                 "for another plug-in (its contents must still fit)");
}

void addBatchOptions(CLI::App& cmd, BatchOptions& b) {
    cmd.add_option("--out-dir", b.outDir,
                   "Render every input into this folder, under its own file name (made if missing; an "
                   "output that would replace an input is refused)")
        ->type_name("DIR");
    // Sorting treats a value above zero as given, and refuses it without --out-dir.
    cmd.add_option("--jobs,-j", b.jobs,
                   "With --out-dir: files rendered at once, each by a worker process of "
                   "its own (default: one per processor core)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    cmd.add_option("--out-format", b.format,
                   "With --out-dir: the outputs' extension, so their format (flac, wav, ...; default: "
                   "each input's own)")
        ->type_name("EXT");
}

// Every option to its plug-in of the chain, IN and OUT from the two names.
void sortArgs(RenderArgs& a) {
    // Has to run after parsing and before render, because every step reads what CLI11 filled in.
    RenderOptions& o = a.options;
    // The slots are made first, in command-line order, so an N: prefix on a later option can find
    // slot N.
    for (const std::string& plugin : a.chain)
        o.chain.push_back({plugin, {}, {}});
    // chainTarget picks, from each option's N: prefix, the settings of the main plug-in or of a
    // chain slot.
    routeSettings(a.settings, [&](std::string& option, const char* name) -> PluginSettings& {
        return chainTarget(o, option, name).settings;
    });
    // Each lane is taken by copy, because chainTarget takes it by non-const reference.
    for (std::string lane : a.automation)
        chainTarget(o, lane, "--automate").automation.push_back(parseAutomation(lane));
    // Runs after routing, so the main plug-in and every chain slot get the same --force.
    o.settings.forcePreset = o.force;
    for (ChainSlot& slot : o.chain)
        slot.settings.forcePreset = o.force;
    // With --out-dir every name is an input, so the IN/OUT checks below do not apply.
    if (!a.batch.outDir.empty()) {
        if (a.files.empty())
            throw usageError("render", "no input files for --out-dir");
        return;
    }
    // A batch-only option without --out-dir is a usage error, with --jobs named first when both
    // are present.
    if (!a.batch.format.empty() || a.batch.jobs > 0)
        throw usageError("render", std::string(a.batch.jobs > 0 ? "--jobs" : "--out-format") + " needs --out-dir");
    if (a.files.empty())
        throw usageError("render", "missing OUT (usage: fxhost render PLUGIN [IN] OUT)");
    // More than two names is an error. With one name it is OUT and the demo signal is the input;
    // with two, for example a.wav b.wav, a.wav is IN and b.wav is OUT.
    if (a.files.size() > 2)
        throw usageError("render",
                         "several inputs need --out-dir DIR (usage: fxhost render PLUGIN IN... --out-dir DIR)");
    if (a.files.size() == 1) {
        o.output = a.files[0];
    } else {
        o.input = a.files[0];
        o.output = a.files[1];
    }
    // The check runs only when IN was given.
    if (!o.input.empty() && std::filesystem::is_directory(o.input))
        throw usageError(o.input, "is a folder, not a sound file");
    // `render PLUGIN in.wav` names one file: rendering the demo over what
    // is most likely the user's input would lose it. With --midi the one
    // name is what the instrument plays into.
    if (o.input.empty() && o.midi.empty() && !o.force && std::filesystem::exists(o.output))
        throw usageError(o.output,
                         "exists; without IN the demo signal would replace it "
                         "(give IN and OUT, or --force)");
    // Names last: looking one up may scan the plug-in folders.
    o.plugin = namedPlugin(o.plugin, a.settings.format);
    // Chain slots are resolved with the same format choice as the main plug-in.
    for (ChainSlot& slot : o.chain)
        slot.plugin = namedPlugin(slot.plugin, a.settings.format);
}

}  // namespace

// One RenderArgs, shared by CLI11 while parsing and by the closure when it runs.
CommandRun defineRender(CLI::App& cmd) {
    auto a = std::make_shared<RenderArgs>();
    cmd.add_option("PLUGIN", a->options.plugin, kPluginArgumentHelp)->required();
    cmd.add_option("FILES", a->files,
                   "IN OUT: input sound file (any format libsndfile reads; without it, the demo signal) and "
                   "output sound file (format from the extension: .wav .flac .aiff .ogg .caf ...); with "
                   "--out-dir, every input (files, or folders for the sound files in them)");
    // Null, because render's forcePreset comes from --force and is set during sorting.
    addSettingsOptions(&cmd, a->settings, nullptr);
    addRenderOptions(cmd, *a);
    addBatchOptions(cmd, a->batch);
    // Sorting comes first: it may throw a usage error before anything is loaded.
    return [a] {
        sortArgs(*a);
        if (a->batch.outDir.empty()) {
            render(a->options);
            return;
        }
        // The batch receives a copy of the sorted options, and every positional name as an input.
        a->batch.render = a->options;
        a->batch.inputs = a->files;
        renderBatch(a->batch);
    };
}
