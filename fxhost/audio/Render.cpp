#include "audio/Render.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "audio/AudioFile.h"
#include "audio/ChainLink.h"
#include "audio/DemoSignal.h"
#include "audio/Interleave.h"
#include "audio/Progress.h"
#include "audio/Source.h"
#include "midi/MidiSchedule.h"
#include "util/HostError.h"

namespace {

// The signal that asked to stop, 0 for none.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int signal) { interrupted = signal; }

// While it lives, SIGINT and SIGTERM stop the render between chunks, so
// the output is never published half written.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = 0;
        int_ = std::signal(SIGINT, onInterrupt);
        term_ = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, int_);
        std::signal(SIGTERM, term_);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*int_)(int);
    void (*term_)(int);
};

double dbfs(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -INFINITY; }

using Chain = std::vector<std::unique_ptr<ChainLink>>;

// Fails on bad numbers and a bad output name before any work is done.
void checkOptions(const RenderOptions& o) {
    if (o.blockSize < 1)
        throw usageError("--block " + std::to_string(o.blockSize), "must be at least 1");
    if (o.automationStep < 1)
        throw usageError("--automation-step " + std::to_string(o.automationStep), "must be at least 1");
    if (!(o.tailSeconds >= 0) || o.tailSeconds > 3600)
        throw usageError("--tail", "must be 0 to 3600 seconds");
    if (std::filesystem::is_directory(o.output))
        throw usageError(o.output, "is a folder, not a file");
    soundFormatFor(o.output, o.bits, 1, 44100, nullptr);
}

Chain loadChain(const RenderOptions& o) {
    std::vector<ChainSlot> slots{{o.plugin, o.settings, o.automation}};
    slots.insert(slots.end(), o.chain.begin(), o.chain.end());
    Chain links;
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string& path = slots[i].plugin;
        const std::string name = slots.size() == 1 ? path : "plug-in " + std::to_string(i + 1) + " (" + path + ")";
        links.push_back(std::make_unique<ChainLink>(slots[i], name));
    }
    return links;
}

// Only an instrument plays notes; the file is read before anything runs.
std::optional<MidiFile> loadMidi(const RenderOptions& o, const ChainLink& head) {
    if (o.midi.empty())
        return std::nullopt;
    if (!head.takesMidi())
        throw usageError(head.path(), "takes no MIDI: --midi plays an instrument, and the plug-in says it is none");
    return readMidiFile(o.midi);
}

// Without IN, an instrument plays the MIDI file to its end, at the rate
// the demo would have.
std::unique_ptr<Source> midiLengthSource(const RenderOptions& o, const MidiFile& midi,
                                         std::vector<std::string>& notes) {
    const int rate = DemoSignal{}.sampleRate;
    const long long frames = scheduleMidi(midi, rate).endFrame;
    constexpr long long kMaxHours = 24;
    if (frames > kMaxHours * 3600 * rate)
        throw HostError(o.midi, "lasts " + std::to_string(frames / rate / 3600) +
                                    " hours; without IN fxhost plays at most " + std::to_string(kMaxHours));
    notes.push_back("rendering " + std::to_string(frames) + " frames (the MIDI file's length)");
    return silentSource(rate, frames);
}

// A plug-in without audio inputs (an instrument, a generator) renders as
// long as IN or the demo would have lasted; IN's samples are not used.
std::unique_ptr<Source> openSource(const RenderOptions& o, const ChainLink& head, const std::optional<MidiFile>& midi,
                                   std::vector<std::string>& notes) {
    if (midi && o.input.empty())
        return midiLengthSource(o, *midi, notes);
    if (head.numInputs() > 0) {
        if (!o.input.empty())
            return fileSource(o.input);
        return demoSource(head.numInputs() == 1 && head.numOutputs() != 1 ? 1 : 2);
    }
    long long frames = 0;
    int rate = 44100;
    if (o.input.empty()) {
        frames = static_cast<long long>(kDemoSeconds * rate);
    } else {
        SoundReader reader(o.input);
        frames = reader.frames();
        rate = reader.sampleRate();
    }
    notes.push_back("the plug-in has no audio inputs: rendering " + std::to_string(frames) + " frames of its output (" +
                    (o.input.empty() ? "the demo signal's" : "the input file's") + " length)");
    return silentSource(rate, frames);
}

// Each link fed by the one before; returns the channels the last one gives.
int connectChain(Chain& links, const std::string& inName, int channels, const RenderOptions& o,
                 std::vector<std::string>& notes) {
    for (size_t i = 0; i < links.size(); ++i) {
        const std::string from = i == 0 ? inName : "plug-in " + std::to_string(i);
        if (i > 0 && links[i]->numInputs() <= 0)
            notes.push_back("plug-in " + std::to_string(i + 1) + " has no audio inputs: " + from + " is not heard");
        links[i]->connect(channels, from, o.mixdown, notes, o.pairs);
        channels = links[i]->outChannels();
    }
    return channels;
}

// The source through the chain into the writer, a chunk at a time, with
// the tail and the chain's delay as silence after the input.
class ChunkLoop {
public:
    ChunkLoop(Source& source, Chain& links, long long chunk, int outs, long long tailFrames, bool keepDelay)
        : source_(source),
          links_(links),
          chunk_(chunk),
          fileChannels_(source.channels()),
          outs_(outs),
          keepDelay_(keepDelay),
          padLeft_(tailFrames) {
        const size_t frames = static_cast<size_t>(chunk);
        inInterleaved_.resize(frames * static_cast<size_t>(fileChannels_));
        outInterleaved_.resize(frames * static_cast<size_t>(outs));
        inPlanar_.assign(static_cast<size_t>(fileChannels_), std::vector<float>(frames));
        for (auto& b : inPlanar_)
            inPtr_.push_back(b.data());
        stats_.resize(static_cast<size_t>(outs));
    }

    void run(SoundWriter& writer, Progress& progress) {
        for (;;) {
            if (interrupted)
                throw Interrupted("render", interrupted);
            long long frames = readInput();
            if (frames == 0)
                break;
            float* const* out = inPtr_.data();
            for (auto& link : links_)
                out = link->process(out, frames);
            if (latency_ < 0)
                readLatency();
            const long long skip = std::min(skipLeft_, frames);
            skipLeft_ -= skip;
            frames -= skip;
            if (frames == 0)
                continue;
            interleaveOutput(out, skip, frames);
            writer.write(outInterleaved_.data(), frames);
            done_ += frames;
            progress.update(done_);
        }
    }

    long long done() const { return done_; }
    long long latency() const { return latency_; }
    const std::vector<ChannelStats>& stats() const { return stats_; }

private:
    // The next chunk, de-interleaved; the tail after the end gets silence.
    // 0 at the end.
    long long readInput() {
        long long got = 0;
        if (!sourceDone_) {
            got = source_.read(inInterleaved_.data(), chunk_);
            sourceDone_ = got < chunk_;
        }
        const float* src = inInterleaved_.data();
        if (fileChannels_ == 1)
            std::memcpy(inPtr_[0], src, static_cast<size_t>(got) * sizeof(float));
        else if (fileChannels_ == 2)
            deinterleaveStereo(src, inPtr_[0], inPtr_[1], got);
        else
            for (int c = 0; c < fileChannels_; ++c) {
                float* dst = inPtr_[static_cast<size_t>(c)];
                for (long long i = 0; i < got; ++i)
                    dst[i] = src[i * fileChannels_ + c];
            }
        long long frames = got;
        if (sourceDone_ && got < chunk_ && padLeft_ > 0) {
            const long long extra = std::min(chunk_ - got, padLeft_);
            for (float* p : inPtr_)
                std::memset(p + got, 0, static_cast<size_t>(extra) * sizeof(float));
            padLeft_ -= extra;
            frames += extra;
        }
        return frames;
    }

    // Many plug-ins report their delay only once they have run: read it
    // after the first chunk, before anything is written.
    void readLatency() {
        latency_ = 0;
        for (auto& link : links_)
            latency_ += link->latency();
        if (!keepDelay_ && latency_ > 0) {
            skipLeft_ = latency_;
            padLeft_ += latency_;
        }
    }

    void interleaveOutput(float* const* out, long long skip, long long frames) {
#if defined(__SSE2__)
        if (outs_ == 2) {
            interleaveStereoWithStats(out[0] + skip, out[1] + skip, outInterleaved_.data(), frames, stats_.data());
            return;
        }
#endif
        for (int c = 0; c < outs_; ++c)
            interleaveWithStats(out[c] + skip, outInterleaved_.data() + c, outs_, frames,
                                stats_[static_cast<size_t>(c)]);
    }

    Source& source_;
    Chain& links_;
    const long long chunk_;
    const int fileChannels_, outs_;
    const bool keepDelay_;
    std::vector<float> inInterleaved_, outInterleaved_;
    std::vector<std::vector<float>> inPlanar_;
    std::vector<float*> inPtr_;
    std::vector<ChannelStats> stats_;
    // Silence after the input: the tail, and the chain's delay once known.
    long long padLeft_, skipLeft_ = 0, done_ = 0, latency_ = -1;
    bool sourceDone_ = false;
};

// What was set on each plug-in: the values a preset left, the program,
// the parameters, the automation.
void printSettings(const RenderOptions& o, const Chain& links) {
    for (size_t i = 0; i < links.size(); ++i) {
        const AppliedSettings& applied = links[i]->applied();
        const std::string slot = links.size() > 1 ? std::to_string(i + 1) + ": " : "";
        const PluginSettings& settings = i == 0 ? o.settings : o.chain[i - 1].settings;
        if (!settings.preset.empty())
            std::printf("preset    %s%s set\n", slot.c_str(), settings.preset.c_str());
        for (const AppliedParam& a : applied.preset)
            std::printf("          %s%s\n", slot.c_str(), appliedText(a).c_str());
        if (applied.program >= 0)
            std::printf("program   %s%d%s\n", slot.c_str(), applied.program,
                        applied.programName.empty() ? "" : (" (" + applied.programName + ")").c_str());
        for (const AppliedParam& a : applied.params)
            std::printf("param     %s%s\n", slot.c_str(), appliedText(a).c_str());
        for (const std::string& lane : links[i]->automationLog())
            std::printf("automate  %s%s\n", slot.c_str(), lane.c_str());
    }
}

// Below this much audio the first chunk's start-up costs outweigh the
// processing: a speed would say nothing true (10 frames "ran at 0.3x").
constexpr double kMinTimedAudioSeconds = 1.0;

void printSummary(const RenderOptions& o, const Chain& links, const ChunkLoop& loop, const std::string& inName,
                  int rate, const std::string& formatName, double seconds) {
    const long long done = loop.done(), latency = loop.latency();
    std::printf("rendered  %lld frames (%.3f s at %d Hz) from %s into %s (%s)\n", done, double(done) / rate, rate,
                inName.c_str(), o.output.c_str(), formatName.c_str());
    printSettings(o, links);
    const std::vector<ChannelStats>& stats = loop.stats();
    for (size_t c = 0; c < stats.size(); ++c) {
        double rms = done > 0 ? std::sqrt(stats[c].sumSquares / done) : 0.0;
        std::printf("channel %zu peak %7.2f dBFS  RMS %7.2f dBFS\n", c + 1, dbfs(stats[c].peak), dbfs(rms));
    }
    if (latency > 0)
        std::printf(
            "latency   %lld frames (%.1f ms) %s\n", latency, 1000.0 * latency / rate,
            o.keepDelay ? "left in the output (--no-delay-compensation)" : "compensated: head trimmed, tail extended");
    const double audioSeconds = double(done) / rate;
    if (audioSeconds < kMinTimedAudioSeconds || !(seconds > 0))
        std::printf("speed     n/a (under %g s of audio)\n", kMinTimedAudioSeconds);
    else
        std::printf("speed     %.1fx real time\n", audioSeconds / seconds);
    for (size_t c = 0; c < stats.size(); ++c)
        if (!std::isfinite(stats[c].sumSquares))
            std::fprintf(stderr, "fxhost: note: output channel %zu holds non-finite samples\n", c + 1);
}

// One line, even with --quiet: the file is not what the plug-in made.
void warnOfClipping(const RenderOptions& o, const ChunkLoop& loop, bool clips) {
    std::string counts;
    const std::vector<ChannelStats>& stats = loop.stats();
    for (size_t c = 0; c < stats.size(); ++c)
        if (stats[c].overFullScale > 0)
            counts += (counts.empty() ? "" : ", ") + std::string("channel ") + std::to_string(c + 1) + " " +
                      std::to_string(stats[c].overFullScale);
    if (counts.empty())
        return;
    std::fflush(stdout);
    std::fprintf(stderr, "fxhost: warning: %s: %s: %s\n", o.output.c_str(),
                 clips ? "samples clipped at full scale" : "samples past full scale (kept in the file as they are)",
                 counts.c_str());
}

}  // namespace

RenderResult render(const RenderOptions& o) {
    checkOptions(o);
    Chain links = loadChain(o);
    const ChainLink& head = *links.front();
    // Notes only once everything is set up: a failure is one line.
    std::vector<std::string> notes;
    const std::optional<MidiFile> midi = loadMidi(o, head);
    const std::unique_ptr<Source> source = openSource(o, head, midi, notes);
    const std::string inName = !o.input.empty() ? o.input : midi ? o.midi : "demo signal";
    const int fileChannels = source->channels();
    const int rate = source->sampleRate();
    if (midi) {
        MidiSchedule schedule = scheduleMidi(*midi, rate);
        if (!o.input.empty() && schedule.endFrame > source->frames())
            notes.push_back(o.midi + " lasts longer than " + o.input + ": its end is not played");
        links.front()->playMidi(std::move(schedule.events));
    }
    const int outs = connectChain(links, inName, fileChannels, o, notes);
    if (outs > fileChannels && head.numInputs() > 0)
        notes.push_back("writing all " + std::to_string(outs) + " plug-in outputs");

    // Chunks for the file I/O, cut into blocks for the plug-in: 8192 frames
    // keep a stereo chunk's buffers in the processor's second-level cache
    // (65536 cost a render of 60 s of stereo noise 8 % more).
    const long long chunk = ((8192 + o.blockSize - 1) / o.blockSize) * static_cast<long long>(o.blockSize);
    for (auto& link : links)
        link->start(rate, o.blockSize, chunk, o.accumulate, o.automationStep, notes);

    const long long tailFrames = std::llround(o.tailSeconds * rate);
    const long long expected = source->frames() > 0 ? source->frames() + tailFrames : 0;
    // From here a signal must not leave the temporary file behind.
    const InterruptGuard guard;
    // Without --bits, the output keeps the input's sample format.
    const int bits = o.bits != 0 || o.input.empty() ? o.bits : bitsLike(SoundReader(o.input), o.output);
    // The channels' places stay where each output is its input's channel.
    const std::vector<int> channelMap = outs == fileChannels ? source->channelMap() : std::vector<int>{};
    SoundWriter writer(o.output, outs, rate, bits, expected, channelMap);
    writer.checkFits(expected);
    for (const std::string& text : notes)
        if (!o.quiet)
            std::fprintf(stderr, "fxhost: note: %s\n", text.c_str());
    ChunkLoop loop(*source, links, chunk, outs, tailFrames, o.keepDelay);

    Progress progress(!o.quiet, o.progress, expected);
    for (auto& link : links)
        link->resume();
    const auto start = std::chrono::steady_clock::now();
    loop.run(writer, progress);
    for (auto& link : links)
        link->suspend();
    if (interrupted)
        throw Interrupted("render", interrupted);
    // A plug-in may still crash in closing or unloading: the output goes
    // into place only after that.
    for (auto& link : links)
        link->close();
    writer.commit();
    progress.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.quiet)
        printSummary(o, links, loop, inName, rate, writer.formatName(), seconds);
    warnOfClipping(o, loop, writer.clips());
    RenderResult result{loop.done(), rate, {}};
    for (const ChannelStats& c : loop.stats())
        result.peak.push_back(c.peak);
    return result;
}

ChainTarget chainTarget(RenderOptions& o, std::string& option, const std::string& optionName) {
    size_t digits = 0;
    while (digits < option.size() && digits < 6 && std::isdigit(static_cast<unsigned char>(option[digits])))
        ++digits;
    if (digits == 0 || digits >= option.size() || option[digits] != ':')
        return {o.settings, o.automation};
    const size_t slot = std::stoul(option.substr(0, digits));
    if (slot < 1 || slot > o.chain.size() + 1)
        throw usageError(optionName + " " + option, "no plug-in " + std::to_string(slot) + " in the chain (it has " +
                                                        std::to_string(o.chain.size() + 1) + ")");
    option.erase(0, digits + 1);
    if (slot == 1)
        return {o.settings, o.automation};
    return {o.chain[slot - 2].settings, o.chain[slot - 2].automation};
}
