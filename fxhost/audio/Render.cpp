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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/AudioFile.h"
#include "audio/DemoSignal.h"
#include "util/HostError.h"
#include "audio/ChainLink.h"
#include "audio/Progress.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

// Frames come from a file or from the demo signal, interleaved.
class Source {
public:
    virtual ~Source() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    virtual long long frames() const = 0;
    virtual long long read(float* interleaved, long long frames) = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(const std::string& path) : reader_(path) {}
    int channels() const override { return reader_.channels(); }
    int sampleRate() const override { return reader_.sampleRate(); }
    long long frames() const override { return reader_.frames(); }
    long long read(float* out, long long n) override { return reader_.read(out, n); }

private:
    SoundReader reader_;
};

// Zeros for a plug-in without audio inputs: only the length counts.
class SilentSource : public Source {
public:
    SilentSource(int sampleRate, long long frames) : sampleRate_(sampleRate), frames_(frames) {}
    int channels() const override { return 1; }
    int sampleRate() const override { return sampleRate_; }
    long long frames() const override { return frames_; }
    long long read(float* out, long long n) override {
        const long long got = std::min(n, frames_ - pos_);
        std::memset(out, 0, static_cast<size_t>(got) * sizeof(float));
        pos_ += got;
        return got;
    }

private:
    int sampleRate_;
    long long frames_, pos_ = 0;
};

class DemoSource : public Source {
public:
    explicit DemoSource(int channels) : demo_(makeDemoSignal(channels)) {}
    int channels() const override { return demo_.channels; }
    int sampleRate() const override { return demo_.sampleRate; }
    long long frames() const override { return demo_.frames(); }
    long long read(float* out, long long n) override {
        long long got = std::min(n, demo_.frames() - pos_);
        std::memcpy(out, demo_.interleaved.data() + pos_ * demo_.channels,
                    static_cast<size_t>(got * demo_.channels) * sizeof(float));
        pos_ += got;
        return got;
    }

private:
    DemoSignal demo_;
    long long pos_ = 0;
};

// Stereo is the common case: split and join it four frames at a time.
void deinterleaveStereo(const float* src, float* left, float* right, long long frames) {
    long long i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= frames; i += 4) {
        const __m128 a = _mm_loadu_ps(src + 2 * i), b = _mm_loadu_ps(src + 2 * i + 4);
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; i < frames; ++i) {
        left[i] = src[2 * i];
        right[i] = src[2 * i + 1];
    }
}

// Interleaves one output channel into dst (stride `outs`) and gathers its
// peak (NaN ignored) and sum of squares. Four independent chains: one
// chain of dependent additions would cost more than many a plug-in.
void interleaveWithStats(const float* s, float* dst, int outs, long long frames, double& peak,
                         double& sumSquares) {
    double pk0 = peak, pk1 = pk0, pk2 = pk0, pk3 = pk0;
    double sq0 = 0, sq1 = 0, sq2 = 0, sq3 = 0;
    auto take = [&](long long i, double& pk, double& sq) {
        const float v = s[i];
        dst[i * outs] = v;
        pk = std::max(pk, static_cast<double>(std::fabs(v)));
        sq += static_cast<double>(v) * v;
    };
    long long i = 0;
    for (; i + 4 <= frames; i += 4) {
        take(i, pk0, sq0);
        take(i + 1, pk1, sq1);
        take(i + 2, pk2, sq2);
        take(i + 3, pk3, sq3);
    }
    for (; i < frames; ++i)
        take(i, pk0, sq0);
    peak = std::max(std::max(pk0, pk1), std::max(pk2, pk3));
    sumSquares += (sq0 + sq1) + (sq2 + sq3);
}

#if defined(__SSE2__)
// Both channels of a stereo output at once.
void interleaveStereoWithStats(const float* left, const float* right, float* dst, long long frames,
                               double* peak, double* sumSquares) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peakLeft = _mm_setzero_ps(), peakRight = _mm_setzero_ps();
    __m128d sumLeft = _mm_setzero_pd(), sumRight = _mm_setzero_pd();
    auto square = [](__m128 v, __m128d sum) {
        const __m128d low = _mm_cvtps_pd(v), high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
        return _mm_add_pd(_mm_add_pd(sum, _mm_mul_pd(low, low)), _mm_mul_pd(high, high));
    };
    long long i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(dst + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(dst + 2 * i + 4, _mm_unpackhi_ps(l, r));
        // max_ps hands back its second operand when either is NaN.
        peakLeft = _mm_max_ps(_mm_and_ps(l, magnitude), peakLeft);
        peakRight = _mm_max_ps(_mm_and_ps(r, magnitude), peakRight);
        sumLeft = square(l, sumLeft);
        sumRight = square(r, sumRight);
    }
    float pl[4], pr[4];
    double sl[2], sr[2];
    _mm_storeu_ps(pl, peakLeft);
    _mm_storeu_ps(pr, peakRight);
    _mm_storeu_pd(sl, sumLeft);
    _mm_storeu_pd(sr, sumRight);
    for (int k = 0; k < 4; ++k) {
        peak[0] = std::max(peak[0], static_cast<double>(pl[k]));
        peak[1] = std::max(peak[1], static_cast<double>(pr[k]));
    }
    sumSquares[0] += sl[0] + sl[1];
    sumSquares[1] += sr[0] + sr[1];
    interleaveWithStats(left + i, dst + 2 * i, 2, frames - i, peak[0], sumSquares[0]);
    interleaveWithStats(right + i, dst + 2 * i + 1, 2, frames - i, peak[1], sumSquares[1]);
}
#endif

double dbfs(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -INFINITY; }

}  // namespace

void render(const RenderOptions& o) {
    if (o.blockSize < 1)
        throw usageError("--block " + std::to_string(o.blockSize), "must be at least 1");
    if (o.automationStep < 1)
        throw usageError("--automation-step " + std::to_string(o.automationStep), "must be at least 1");
    if (!(o.tailSeconds >= 0) || o.tailSeconds > 3600)
        throw usageError("--tail", "must be 0 to 3600 seconds");
    // Fail on a bad output name before any work is done.
    if (std::filesystem::is_directory(o.output))
        throw usageError(o.output, "is a folder, not a file");
    soundFormatFor(o.output, o.bits, 1, 44100, nullptr);

    std::vector<ChainSlot> slots{{o.plugin, o.settings, o.automation}};
    slots.insert(slots.end(), o.chain.begin(), o.chain.end());
    std::vector<std::unique_ptr<ChainLink>> stages;
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string& path = slots[i].plugin;
        const std::string name = slots.size() == 1 ? path : "plug-in " + std::to_string(i + 1) + " (" + path + ")";
        stages.push_back(std::make_unique<ChainLink>(slots[i], name));
    }
    const ChainLink& head = *stages.front();
    // Notes only once everything is set up: a failure is one line.
    std::vector<std::string> notes;

    // A plug-in without audio inputs (an instrument, a generator) renders as
    // long as IN or the demo would have lasted; IN's samples are not used.
    std::unique_ptr<Source> source;
    if (head.numInputs() <= 0) {
        long long frames = 0;
        int rate = 44100;
        if (o.input.empty()) {
            frames = static_cast<long long>(kDemoSeconds * rate);
        } else {
            SoundReader reader(o.input);
            frames = reader.frames();
            rate = reader.sampleRate();
        }
        source = std::make_unique<SilentSource>(rate, frames);
        notes.push_back("the plug-in has no audio inputs: rendering " + std::to_string(frames) +
                        " frames of its output (" + (o.input.empty() ? "the demo signal's" : "the input file's") +
                        " length)");
    } else if (o.input.empty()) {
        source = std::make_unique<DemoSource>(head.numInputs() == 1 && head.numOutputs() != 1 ? 1 : 2);
    } else {
        source = std::make_unique<FileSource>(o.input);
    }
    const std::string inName = o.input.empty() ? "demo signal" : o.input;
    const int fileChannels = source->channels();
    const int rate = source->sampleRate();

    int channels = fileChannels;
    for (size_t i = 0; i < stages.size(); ++i) {
        const std::string from = i == 0 ? inName : "plug-in " + std::to_string(i);
        if (i > 0 && stages[i]->numInputs() <= 0)
            notes.push_back("plug-in " + std::to_string(i + 1) + " has no audio inputs: " + from + " is not heard");
        stages[i]->connect(channels, from, o.mixdown, notes);
        channels = stages[i]->outChannels();
    }
    const int outs = channels;
    if (outs > fileChannels && head.numInputs() > 0)
        notes.push_back("writing all " + std::to_string(outs) + " plug-in outputs");

    // Chunks for the file I/O, cut into blocks for the plug-in: 8192 frames
    // keep a stereo chunk's buffers in the processor's second-level cache
    // (65536 cost a render of 60 s of stereo noise 8 % more).
    const long long chunk = ((8192 + o.blockSize - 1) / o.blockSize) * static_cast<long long>(o.blockSize);
    const size_t chunkSize = static_cast<size_t>(chunk);
    for (auto& stage : stages)
        stage->start(rate, o.blockSize, chunk, o.accumulate, o.automationStep, notes);

    const long long tailFrames = std::llround(o.tailSeconds * rate);
    const long long expected = source->frames() > 0 ? source->frames() + tailFrames : 0;
    SoundWriter writer(o.output, outs, rate, o.bits, expected);
    writer.checkFits(expected);
    for (const std::string& text : notes)
        if (!o.quiet)
            std::fprintf(stderr, "fxhost: note: %s\n", text.c_str());
    std::vector<float> inInterleaved(chunkSize * static_cast<size_t>(fileChannels));
    std::vector<float> outInterleaved(chunkSize * static_cast<size_t>(outs));
    std::vector<std::vector<float>> inPlanar(static_cast<size_t>(fileChannels), std::vector<float>(chunkSize));
    std::vector<float*> inPtr;
    for (auto& b : inPlanar)
        inPtr.push_back(b.data());

    std::vector<double> peak(static_cast<size_t>(outs)), sumSquares(static_cast<size_t>(outs));
    // Silence after the input: the tail, and the chain's delay once known.
    long long padLeft = tailFrames, skipLeft = 0, done = 0, latency = -1;
    bool sourceDone = false;

    interrupted = 0;
    auto oldInt = std::signal(SIGINT, onInterrupt);
    auto oldTerm = std::signal(SIGTERM, onInterrupt);
    struct RestoreSignals {
        void (*i)(int);
        void (*t)(int);
        ~RestoreSignals() {
            std::signal(SIGINT, i);
            std::signal(SIGTERM, t);
        }
    } restore{oldInt, oldTerm};

    Progress progress(!o.quiet, o.progress, expected);
    for (auto& stage : stages)
        stage->resume();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (interrupted)
            throw HostError("render", "interrupted");
        long long got = 0;
        if (!sourceDone) {
            got = source->read(inInterleaved.data(), chunk);
            sourceDone = got < chunk;
        }
        // De-interleave; the tail after the end gets silence.
        const float* src = inInterleaved.data();
        if (fileChannels == 1)
            std::memcpy(inPtr[0], src, static_cast<size_t>(got) * sizeof(float));
        else if (fileChannels == 2)
            deinterleaveStereo(src, inPtr[0], inPtr[1], got);
        else
            for (int c = 0; c < fileChannels; ++c) {
                float* dst = inPtr[static_cast<size_t>(c)];
                for (long long i = 0; i < got; ++i)
                    dst[i] = src[i * fileChannels + c];
            }
        long long frames = got;
        if (sourceDone && got < chunk && padLeft > 0) {
            const long long extra = std::min(chunk - got, padLeft);
            for (float* p : inPtr)
                std::memset(p + got, 0, static_cast<size_t>(extra) * sizeof(float));
            padLeft -= extra;
            frames += extra;
        }
        if (frames == 0)
            break;
        float* const* out = inPtr.data();
        for (auto& stage : stages)
            out = stage->process(out, frames);
        if (latency < 0) {
            // Many plug-ins report their delay only once they have run: read
            // it after the first chunk, before anything is written.
            latency = 0;
            for (auto& stage : stages)
                latency += stage->latency();
            if (!o.keepDelay && latency > 0) {
                skipLeft = latency;
                padLeft += latency;
            }
        }
        const long long skip = std::min(skipLeft, frames);
        skipLeft -= skip;
        frames -= skip;
        if (frames == 0)
            continue;
#if defined(__SSE2__)
        if (outs == 2)
            interleaveStereoWithStats(out[0] + skip, out[1] + skip, outInterleaved.data(), frames, peak.data(),
                                      sumSquares.data());
        else
#endif
            for (int c = 0; c < outs; ++c)
                interleaveWithStats(out[c] + skip, outInterleaved.data() + c, outs, frames,
                                    peak[static_cast<size_t>(c)], sumSquares[static_cast<size_t>(c)]);
        writer.write(outInterleaved.data(), frames);
        done += frames;
        progress.update(done);
    }
    for (auto& stage : stages)
        stage->suspend();
    writer.commit();
    progress.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (o.quiet)
        return;
    std::printf("rendered  %lld frames (%.3f s at %d Hz) from %s into %s (%s)\n", done,
                double(done) / rate, rate, inName.c_str(), o.output.c_str(), writer.formatName().c_str());
    for (size_t i = 0; i < stages.size(); ++i) {
        const AppliedSettings& applied = stages[i]->applied();
        const std::string slot = stages.size() > 1 ? std::to_string(i + 1) + ": " : "";
        if (applied.program >= 0)
            std::printf("program   %s%d%s\n", slot.c_str(), applied.program,
                        applied.programName.empty() ? "" : (" (" + applied.programName + ")").c_str());
        for (const AppliedParam& a : applied.params)
            std::printf("param     %s%s\n", slot.c_str(), appliedText(a).c_str());
    }
    for (int c = 0; c < outs; ++c) {
        double rms = done > 0 ? std::sqrt(sumSquares[static_cast<size_t>(c)] / done) : 0.0;
        std::printf("channel %d peak %7.2f dBFS  RMS %7.2f dBFS\n", c + 1, dbfs(peak[static_cast<size_t>(c)]),
                    dbfs(rms));
    }
    if (latency > 0)
        std::printf("latency   %lld frames (%.1f ms) %s\n", latency, 1000.0 * latency / rate,
                    o.keepDelay ? "left in the output (--no-delay-compensation)"
                                : "compensated: head trimmed, tail extended");
    if (seconds > 0)
        std::printf("speed     %.1fx real time\n", (double(done) / rate) / seconds);
    for (int c = 0; c < outs; ++c)
        if (!std::isfinite(sumSquares[static_cast<size_t>(c)]))
            std::fprintf(stderr, "fxhost: note: output channel %d holds non-finite samples\n", c + 1);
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
