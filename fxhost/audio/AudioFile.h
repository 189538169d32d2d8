// Sound files through libsndfile: a streaming reader and a writer that
// publishes its file only when it is complete.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "util/AtomicFile.h"

class SoundReader {
public:
    explicit SoundReader(const std::string& path);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    long long frames() const { return static_cast<long long>(info_.frames); }
    // 16, 24 or 32 for integer samples (8-bit ones count as 16), 0 for
    // float and for codecs that decide the size themselves.
    int sampleBits() const;
    // Where each channel belongs (SF_CHANNEL_MAP_*), from a WAVE_FORMAT_EXTENSIBLE
    // channel mask or a CAF layout; empty when the file says nothing.
    std::vector<int> channelMap() const;
    // Reads up to `frames` interleaved frames; returns how many it got.
    long long read(float* interleaved, long long frames);

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

class SoundWriter {
public:
    // bits 0 means 32-bit float where the container holds it.
    // expectedFrames (0: unknown) picks plain WAV or RF64 for .wav.
    // channelMap (SF_CHANNEL_MAP_*, one per channel) is written where the
    // container holds one (WAV and RF64 as a channel mask, CAF).
    SoundWriter(const std::string& path, int channels, int sampleRate, int bits, long long expectedFrames = 0,
                const std::vector<int>& channelMap = {});
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // Throws a usage error when `frames` frames would pass the container's
    // size limit.
    void checkFits(long long frames) const;
    void write(const float* interleaved, long long frames);
    void commit();
    const std::string& formatName() const { return formatName_; }
    // Integer samples: whatever passes full scale is clipped.
    bool clips() const { return clips_; }

private:
    std::string path_;
    std::unique_ptr<AtomicFile> temp_;
    SNDFILE* file_ = nullptr;
    std::string formatName_;
    std::string containerName_;
    long long maxBytes_ = 0;  // 0: no limit
    bool rf64_ = false;       // written as RF64, whose PEAK chunk is blanked after closing
    bool wav_ = false;        // WAV or RF64, whose float format chunk is mended after closing
    bool clips_ = false;
    bool mapped_ = false;  // carries a channel map, so keeps the extensible format chunk
    long long bytesPerFrame_ = 4;
    long long framesWritten_ = 0;
};

// The container and sample format for a file name; throws a usage error
// for an unknown extension or a sample size the container cannot hold.
int soundFormatFor(const std::string& path, int bits, int channels, int sampleRate, std::string* name);

// --bits for an output that keeps the input's sample format: its bits, or
// 24 where the output cannot hold 32-bit integers; 0 (float) for float.
int bitsLike(const SoundReader& input, const std::string& outputPath);

// The libsndfile format for a .wav of that sample format: plain WAV when
// expectedFrames is known and fits its 32-bit sizes, else RF64 that turns
// itself into a plain WAV on closing if it stayed small.
int wavFormatFor(int format, int channels, long long expectedFrames);
