#include "audio/AudioFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "audio/FloatWavHeader.h"
#include "util/HostError.h"

SoundReader::SoundReader(const std::string& path) : path_(path) {
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw HostError(path, std::string("cannot read sound file: ") + sf_strerror(nullptr));
    if (info_.channels < 1 || info_.samplerate < 1)
        throw HostError(path, "sound file has no channels or no sample rate");
}

SoundReader::~SoundReader() {
    if (file_)
        sf_close(file_);
}

std::vector<int> SoundReader::channelMap() const {
    std::vector<int> map(static_cast<size_t>(info_.channels));
    if (sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
        return {};
    return map;
}

long long SoundReader::read(float* interleaved, long long frames) {
    sf_count_t got = sf_readf_float(file_, interleaved, frames);
    if (got < frames && sf_error(file_) != SF_ERR_NO_ERROR)
        throw HostError(path_, std::string("read error: ") + sf_strerror(file_));
    return got;
}

int SoundReader::sampleBits() const {
    switch (info_.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

namespace {
constexpr long long k32BitSizes = 0xFFFFFFFFLL;

struct Container {
    const char* extension;
    int major;
    const char* name;
    bool holdsFloat;
    bool holdsPcm32;
    bool compressed;     // the codec decides the sample size
    long long maxBytes;  // 0: no limit that a render could reach
};

// .wav becomes plain WAV or RF64 by the length to be written (wavFormatFor).
const Container kContainers[] = {
    {"wav", SF_FORMAT_RF64, "WAV", true, true, false, 0},
    {"aiff", SF_FORMAT_AIFF, "AIFF", true, true, false, k32BitSizes},
    {"aif", SF_FORMAT_AIFF, "AIFF", true, true, false, k32BitSizes},
    {"aifc", SF_FORMAT_AIFF, "AIFF", true, true, false, k32BitSizes},
    {"au", SF_FORMAT_AU, "AU", true, true, false, k32BitSizes},
    {"snd", SF_FORMAT_AU, "AU", true, true, false, k32BitSizes},
    {"caf", SF_FORMAT_CAF, "CAF", true, true, false, 0},
    {"w64", SF_FORMAT_W64, "W64", true, true, false, 0},
    {"rf64", SF_FORMAT_RF64, "RF64", true, true, false, 0},
    {"flac", SF_FORMAT_FLAC, "FLAC", false, false, false, 0},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", false, false, true, 0},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", false, false, true, 0},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Ogg Opus", false, false, true, 0},
};

const Container* containerFor(const std::string& path, std::string* extension) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    *extension = ext;
    for (const Container& c : kContainers)
        if (ext == c.extension)
            return &c;
    return nullptr;
}

int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    default:
        return 4;
    }
}

std::string gibibytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return text;
}

// Mono, or left and right: what a file without a mask means anyway, and
// no reason for the extensible format chunk.
bool plainLayout(const std::vector<int>& map) {
    if (map.size() == 1)
        return map[0] == SF_CHANNEL_MAP_MONO || map[0] == SF_CHANNEL_MAP_FRONT_CENTER;
    return map.size() == 2 && ((map[0] == SF_CHANNEL_MAP_LEFT && map[1] == SF_CHANNEL_MAP_RIGHT) ||
                               (map[0] == SF_CHANNEL_MAP_FRONT_LEFT && map[1] == SF_CHANNEL_MAP_FRONT_RIGHT));
}

}  // namespace

int soundFormatFor(const std::string& path, int bits, int channels, int sampleRate, std::string* name) {
    std::string ext;
    const Container* found = containerFor(path, &ext);
    if (!found)
        throw usageError(path, ext.empty() ? "no file extension to choose the format from"
                                           : "unknown file extension '." + ext + "'");
    int format = found->major;
    std::string sample;
    if (found->compressed) {
        sample = "";
    } else if (bits == 16) {
        format |= SF_FORMAT_PCM_16;
        sample = "16-bit";
    } else if (bits == 24) {
        format |= SF_FORMAT_PCM_24;
        sample = "24-bit";
    } else if (bits == 32) {
        if (!found->holdsPcm32)
            throw usageError(path, std::string(found->name) + " holds at most 24-bit samples");
        format |= SF_FORMAT_PCM_32;
        sample = "32-bit";
    } else if (found->holdsFloat) {
        format |= SF_FORMAT_FLOAT;
        sample = "32-bit float";
    } else {
        format |= SF_FORMAT_PCM_24;  // the best a float-less container keeps
        sample = "24-bit";
    }
    SF_INFO check{};
    check.channels = channels;
    check.samplerate = sampleRate;
    check.format = format;
    if (!sf_format_check(&check))
        throw usageError(path, std::string(found->name) + " cannot hold " + std::to_string(channels) + " channels at " +
                                   std::to_string(sampleRate) + " Hz");
    if (name)
        *name = sample.empty() ? found->name : std::string(found->name) + " " + sample;
    return format;
}

int bitsLike(const SoundReader& input, const std::string& outputPath) {
    const int bits = input.sampleBits();
    std::string ext;
    const Container* c = containerFor(outputPath, &ext);
    return bits == 32 && c && !c->holdsPcm32 ? 24 : bits;
}

int wavFormatFor(int format, int channels, long long expectedFrames) {
    // The same headroom as checkFits: a known length that fits is written as
    // plain WAV, whose writer honours switching the PEAK chunk off.
    const long long bytesPerFrame = static_cast<long long>(channels) * bytesPerSample(format);
    const long long headroom = 1 << 16;
    const int sample = format & SF_FORMAT_SUBMASK;
    if (expectedFrames > 0 && expectedFrames <= (k32BitSizes - headroom) / bytesPerFrame)
        return SF_FORMAT_WAV | sample;
    return SF_FORMAT_RF64 | sample;
}

SoundWriter::SoundWriter(const std::string& path, int channels, int sampleRate, int bits, long long expectedFrames,
                         const std::vector<int>& channelMap)
    : path_(path) {
    const bool carryMap = static_cast<int>(channelMap.size()) == channels && !plainLayout(channelMap);
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = soundFormatFor(path, bits, channels, sampleRate, &formatName_);
    std::string ext;
    const Container* container = containerFor(path, &ext);
    containerName_ = container->name;
    maxBytes_ = container->maxBytes;
    bytesPerFrame_ = static_cast<long long>(channels) * bytesPerSample(info.format);
    if (ext == "wav") {
        info.format = wavFormatFor(info.format, channels, expectedFrames);
        // A plain WAV cannot grow past its size fields: a longer input than
        // announced stops with an error instead of a broken file.
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
            maxBytes_ = k32BitSizes;
            // Only the extensible format chunk has a channel mask.
            if (carryMap)
                info.format = SF_FORMAT_WAVEX | (info.format & SF_FORMAT_SUBMASK);
        }
    }
    rf64_ = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
    const int sample = info.format & SF_FORMAT_SUBMASK;
    clips_ = sample == SF_FORMAT_PCM_16 || sample == SF_FORMAT_PCM_24 || sample == SF_FORMAT_PCM_32;
    wav_ = rf64_ || ext == "wav";
    temp_ = std::make_unique<AtomicFile>(path);
    file_ = sf_open(temp_->tempPath().c_str(), SFM_WRITE, &info);
    if (!file_)
        throw HostError(path, std::string("cannot write sound file: ") + sf_strerror(nullptr));
    // Its answer is no guide: WAV says false and writes the mask.
    mapped_ = carryMap;
    if (carryMap)
        sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(channelMap.data()),
                   static_cast<int>(channelMap.size() * sizeof(int)));
    // Float input beyond full scale would wrap in integer formats.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // No PEAK chunk in float files: keeping it scans every sample a second
    // time (an eighth of a render's time); render prints the peaks itself.
    // The RF64 writer adds one regardless; it is blanked after closing.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (ext == "wav" && rf64_)
        sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

void SoundWriter::checkFits(long long frames) const {
    // Headers take a few hundred bytes; a margin keeps clear of them.
    const long long headroom = 1 << 16;
    if (maxBytes_ == 0 || frames <= (maxBytes_ - headroom) / bytesPerFrame_)
        return;
    throw usageError(path_, gibibytes(static_cast<double>(frames) * static_cast<double>(bytesPerFrame_)) +
                                " of audio will not fit: " + containerName_ +
                                " files hold at most 4 GiB (.wav, .w64, .caf and .flac have no such limit)");
}

SoundWriter::~SoundWriter() {
    if (file_)
        sf_close(file_);
}

void SoundWriter::write(const float* interleaved, long long frames) {
    // Inputs of unknown length reach the limit only here.
    framesWritten_ += frames;
    checkFits(framesWritten_);
    if (sf_writef_float(file_, interleaved, frames) != frames)
        throw HostError(path_, std::string("write error: ") + sf_strerror(file_));
}

void SoundWriter::commit() {
    int err = sf_close(file_);
    file_ = nullptr;
    if (err != 0)
        throw HostError(path_, std::string("write error: ") + sf_error_number(err));
    if (rf64_)
        blankPeakChunk(temp_->tempPath());
    if (wav_ && !mapped_)
        plainFloatFormatChunk(temp_->tempPath());
    temp_->commit();
}
