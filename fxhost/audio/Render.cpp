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
#include <vector>

#include "audio/AudioFile.h"
#include "audio/ChainLink.h"
#include "audio/DemoSignal.h"
#include "audio/Interleave.h"
#include "audio/Progress.h"
#include "audio/Source.h"
#include "util/HostError.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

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

// A plug-in without audio inputs (an instrument, a generator) renders as
// long as IN or the demo would have lasted; IN's samples are not used.
std::unique_ptr<Source> openSource(const RenderOptions& o, const ChainLink& head, std::vector<std::string>& notes) {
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
int connectChain(Chain& links, const std::string& inName, int channels, bool mixdown, std::vector<std::string>& notes) {
    for (size_t i = 0; i < links.size(); ++i) {
        const std::string from = i == 0 ? inName : "plug-in " + std::to_string(i);
        if (i > 0 && links[i]->numInputs() <= 0)
            notes.push_back("plug-in " + std::to_string(i + 1) + " has no audio inputs: " + from + " is not heard");
        links[i]->connect(channels, from, mixdown, notes);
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
        peak_.resize(static_cast<size_t>(outs));
        sumSquares_.resize(static_cast<size_t>(outs));
    }

    void run(SoundWriter& writer, Progress& progress) {
        for (;;) {
            if (interrupted)
                throw HostError("render", "interrupted");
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
    const std::vector<double>& peak() const { return peak_; }
    const std::vector<double>& sumSquares() const { return sumSquares_; }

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
            interleaveStereoWithStats(out[0] + skip, out[1] + skip, outInterleaved_.data(), frames, peak_.data(),
                                      sumSquares_.data());
            return;
        }
#endif
        for (int c = 0; c < outs_; ++c)
            interleaveWithStats(out[c] + skip, outInterleaved_.data() + c, outs_, frames, peak_[static_cast<size_t>(c)],
                                sumSquares_[static_cast<size_t>(c)]);
    }

    Source& source_;
    Chain& links_;
    const long long chunk_;
    const int fileChannels_, outs_;
    const bool keepDelay_;
    std::vector<float> inInterleaved_, outInterleaved_;
    std::vector<std::vector<float>> inPlanar_;
    std::vector<float*> inPtr_;
    std::vector<double> peak_, sumSquares_;
    // Silence after the input: the tail, and the chain's delay once known.
    long long padLeft_, skipLeft_ = 0, done_ = 0, latency_ = -1;
    bool sourceDone_ = false;
};

void printSummary(const RenderOptions& o, const Chain& links, const ChunkLoop& loop, const std::string& inName,
                  int rate, const std::string& formatName, double seconds) {
    const long long done = loop.done(), latency = loop.latency();
    std::printf("rendered  %lld frames (%.3f s at %d Hz) from %s into %s (%s)\n", done, double(done) / rate, rate,
                inName.c_str(), o.output.c_str(), formatName.c_str());
    for (size_t i = 0; i < links.size(); ++i) {
        const AppliedSettings& applied = links[i]->applied();
        const std::string slot = links.size() > 1 ? std::to_string(i + 1) + ": " : "";
        if (applied.program >= 0)
            std::printf("program   %s%d%s\n", slot.c_str(), applied.program,
                        applied.programName.empty() ? "" : (" (" + applied.programName + ")").c_str());
        for (const AppliedParam& a : applied.params)
            std::printf("param     %s%s\n", slot.c_str(), appliedText(a).c_str());
    }
    const std::vector<double>& peak = loop.peak();
    const std::vector<double>& sumSquares = loop.sumSquares();
    for (size_t c = 0; c < peak.size(); ++c) {
        double rms = done > 0 ? std::sqrt(sumSquares[c] / done) : 0.0;
        std::printf("channel %zu peak %7.2f dBFS  RMS %7.2f dBFS\n", c + 1, dbfs(peak[c]), dbfs(rms));
    }
    if (latency > 0)
        std::printf(
            "latency   %lld frames (%.1f ms) %s\n", latency, 1000.0 * latency / rate,
            o.keepDelay ? "left in the output (--no-delay-compensation)" : "compensated: head trimmed, tail extended");
    if (seconds > 0)
        std::printf("speed     %.1fx real time\n", (double(done) / rate) / seconds);
    for (size_t c = 0; c < sumSquares.size(); ++c)
        if (!std::isfinite(sumSquares[c]))
            std::fprintf(stderr, "fxhost: note: output channel %zu holds non-finite samples\n", c + 1);
}

}  // namespace

void render(const RenderOptions& o) {
    checkOptions(o);
    Chain links = loadChain(o);
    const ChainLink& head = *links.front();
    // Notes only once everything is set up: a failure is one line.
    std::vector<std::string> notes;
    const std::unique_ptr<Source> source = openSource(o, head, notes);
    const std::string inName = o.input.empty() ? "demo signal" : o.input;
    const int fileChannels = source->channels();
    const int rate = source->sampleRate();
    const int outs = connectChain(links, inName, fileChannels, o.mixdown, notes);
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
    SoundWriter writer(o.output, outs, rate, o.bits, expected);
    writer.checkFits(expected);
    for (const std::string& text : notes)
        if (!o.quiet)
            std::fprintf(stderr, "fxhost: note: %s\n", text.c_str());
    ChunkLoop loop(*source, links, chunk, outs, tailFrames, o.keepDelay);

    const InterruptGuard guard;
    Progress progress(!o.quiet, o.progress, expected);
    for (auto& link : links)
        link->resume();
    const auto start = std::chrono::steady_clock::now();
    loop.run(writer, progress);
    for (auto& link : links)
        link->suspend();
    // A plug-in may still crash in closing or unloading: the output goes
    // into place only after that.
    for (auto& link : links)
        link->close();
    writer.commit();
    progress.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.quiet)
        printSummary(o, links, loop, inName, rate, writer.formatName(), seconds);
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
