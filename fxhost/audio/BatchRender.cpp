#include "audio/BatchRender.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "audio/AudioFile.h"
#include "plugin/PluginLibrary.h"
#include "util/HostError.h"
#include "util/WorkerPool.h"

namespace fs = std::filesystem;

namespace {

// What libsndfile reads, by the names such files usually have.
const char* const kSoundExtensions[] = {"wav", "wave", "bwf", "flac", "aif",  "aiff", "aifc", "au",  "snd", "caf",
                                        "w64", "rf64", "ogg", "oga",  "opus", "mp3",  "mp2",  "voc", "sd2"};

std::string lowerExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isSoundFile(const fs::directory_entry& e) {
    if (!e.is_regular_file())
        return false;
    const std::string ext = lowerExtension(e.path());
    return std::find(std::begin(kSoundExtensions), std::end(kSoundExtensions), ext) != std::end(kSoundExtensions);
}

// The same file by another name (./a.wav, a link) counts as the same.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Each input's output, refusing what would lose a file: an output that is
// an input, or two inputs that would write one output.
std::vector<std::string> planOutputs(const BatchOptions& o, const std::vector<std::string>& inputs) {
    std::vector<std::string> outputs;
    std::map<std::string, std::string> taken;  // output name -> input
    for (const std::string& in : inputs) {
        const std::string out = batchOutputPath(in, o.outDir, o.format);
        soundFormatFor(out, o.render.bits, 1, 44100, nullptr);
        const std::string key = fs::weakly_canonical(out).string();
        if (auto [it, fresh] = taken.emplace(key, in); !fresh)
            throw usageError(out, "both " + it->second + " and " + in + " would be written there");
        for (const std::string& other : inputs)
            if (sameFile(out, other))
                throw usageError(out, "is an input: the batch would overwrite it (choose another --out-dir)");
        outputs.push_back(out);
    }
    return outputs;
}

std::string peakText(const std::vector<double>& peak) {
    double top = 0;
    for (double p : peak)
        top = std::max(top, p);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", top > 0 ? 20.0 * std::log10(top) : -INFINITY);
    return text;
}

// The cores this process may run on (a container or taskset may allow
// fewer than the machine has).
int defaultJobs() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

struct Tally {
    size_t rendered = 0, failed = 0, crashed = 0;
    std::string usage;  // an error in the command line, the same for every file
};

// Answers whether the batch goes on: an error in the command line would
// only repeat itself. One that names the file (a format that cannot hold
// its channels) is the file's own.
bool report(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs, size_t i,
            const TaskResult& r, bool quiet, Tally& tally) {
    const std::string text = r.text;
    auto startsWith = [&](const std::string& path) { return text.compare(0, path.size() + 1, path + ":") == 0; };
    if (r.status == 0) {
        ++tally.rendered;
        if (!quiet)
            std::printf("ok        %s\n", r.text);
        std::fflush(stdout);
        return true;
    }
    if (r.status == static_cast<int>(ExitCode::usage) && !startsWith(inputs[i]) && !startsWith(outputs[i])) {
        tally.usage = r.text;
        return false;
    }
    ++(r.status == static_cast<int>(ExitCode::crashed) ? tally.crashed : tally.failed);
    // A worker's error names its file already; a lost worker's does not.
    const bool named = startsWith(inputs[i]) || startsWith(outputs[i]);
    std::fprintf(stderr, "fxhost: %s%s\n", named ? "" : (inputs[i] + ": ").c_str(), r.text);
    return true;
}

}  // namespace

std::vector<std::string> expandInputs(const std::vector<std::string>& arguments) {
    std::vector<std::string> inputs;
    for (const std::string& a : arguments) {
        if (!fs::is_directory(a)) {
            inputs.push_back(a);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(a))
            if (isSoundFile(e))
                found.push_back(e.path().string());
        if (found.empty())
            throw usageError(a, "is a folder without sound files");
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

std::string batchOutputPath(const std::string& input, const std::string& outDir, const std::string& format) {
    fs::path name = fs::path(input).filename();
    if (!format.empty())
        name.replace_extension(format[0] == '.' ? format : "." + format);
    return (fs::path(outDir) / name).string();
}

void renderBatch(const BatchOptions& o) {
    const std::vector<std::string> inputs = expandInputs(o.inputs);
    if (inputs.empty())
        throw usageError("render", "no input files");
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (!fs::is_directory(o.outDir))
        throw HostError(o.outDir, "cannot create folder: " + (ec ? ec.message() : std::string("not a folder")));
    const std::vector<std::string> outputs = planOutputs(o, inputs);
    // Loaded here, the libraries fail once rather than once per file, and
    // every worker starts with them in memory.
    std::vector<std::unique_ptr<PluginLibrary>> libraries;
    libraries.push_back(openPluginLibrary(o.render.plugin));
    for (const ChainSlot& slot : o.render.chain)
        libraries.push_back(openPluginLibrary(slot.plugin));

    const int jobs = static_cast<int>(std::min<size_t>(inputs.size(), o.jobs > 0 ? o.jobs : defaultJobs()));
    const auto task = [&](size_t i) {
        RenderOptions r = o.render;
        r.input = inputs[i];
        r.output = outputs[i];
        r.quiet = true;
        r.progress = false;
        const RenderResult result = render(r);
        TaskResult line;
        std::snprintf(line.text, sizeof line.text, "%s -> %s  (%lld frames, peak %s)", inputs[i].c_str(),
                      outputs[i].c_str(), result.frames, peakText(result.peak).c_str());
        return line;
    };
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    const int stopped = runInWorkers(inputs.size(), jobs, task, [&](size_t i, const TaskResult& r) {
        return report(inputs, outputs, i, r, o.render.quiet, tally);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.render.quiet)
        std::printf("batch     %zu of %zu files rendered into %s in %.2f s with %d worker%s\n", tally.rendered,
                    inputs.size(), o.outDir.c_str(), seconds, jobs, jobs == 1 ? "" : "s");
    std::fflush(stdout);
    if (stopped) {
        // As a shell loop would: die by the signal, so callers stop too.
        std::signal(stopped, SIG_DFL);
        std::raise(stopped);
    }
    if (!tally.usage.empty()) {
        const size_t colon = tally.usage.find(": ");
        throw usageError(tally.usage.substr(0, colon), colon == std::string::npos ? "" : tally.usage.substr(colon + 2));
    }
    const size_t bad = tally.failed + tally.crashed;
    if (bad > 0)
        throw HostError("render",
                        std::to_string(bad) + " of " + std::to_string(inputs.size()) + " files not rendered" +
                            (tally.crashed ? " (" + std::to_string(tally.crashed) + " by a plug-in crash)" : ""),
                        tally.crashed ? ExitCode::crashed : ExitCode::failure);
}
