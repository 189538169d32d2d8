/*
 * Three Source kinds behind the factory functions: one reading a sound file through SoundReader,
 * one yielding zeros, one serving the demo signal from its interleaved buffer. Each read copies at
 * most n frames, advances its own position and returns the count, which falls short of n at the
 * end and is 0 after it.
 */
#include "audio/Source.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioFile.h"
#include "audio/DemoSignal.h"

namespace {

class FileSource : public Source {
public:
    // Each member forwards to the reader; FileSource keeps no state of its own.
    explicit FileSource(const std::string& path) : reader_(path) {}
    int channels() const override { return reader_.channels(); }
    int sampleRate() const override { return reader_.sampleRate(); }
    long long frames() const override { return reader_.frames(); }
    long long read(float* out, long long n) override { return reader_.read(out, n); }
    std::vector<int> channelMap() const override { return reader_.channelMap(); }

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
        // With 10000 frames and reads of 8192, this yields 8192, then 1808, then 0.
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
        // The position counts frames, so the offset into the interleaved samples is pos_ times the
        // channel count.
        std::memcpy(out, demo_.interleaved.data() + pos_ * demo_.channels,
                    static_cast<size_t>(got * demo_.channels) * sizeof(float));
        pos_ += got;
        return got;
    }

private:
    DemoSignal demo_;
    long long pos_ = 0;
};

}  // namespace

std::unique_ptr<Source> fileSource(const std::string& path) { return std::make_unique<FileSource>(path); }
std::unique_ptr<Source> demoSource(int channels) { return std::make_unique<DemoSource>(channels); }
std::unique_ptr<Source> silentSource(int sampleRate, long long frames) {
    return std::make_unique<SilentSource>(sampleRate, frames);
}
