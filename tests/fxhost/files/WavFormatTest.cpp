// .wav output is plain WAV when its known length fits the 32-bit sizes, and
// RF64 (which can grow past 4 GiB) when the length is unknown or too long.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/AudioFile.h"

namespace {

TEST(WavFormat, PlainWavOnlyForAKnownLengthThatFits) {
    const long long fourGiB = 1LL << 32;
    struct Case {
        int sample, channels;
        long long frames;
        int major;
    } cases[] = {
        {SF_FORMAT_FLOAT, 2, 60 * 44100, SF_FORMAT_WAV},
        {SF_FORMAT_FLOAT, 2, 0, SF_FORMAT_RF64},                       // unknown length
        {SF_FORMAT_FLOAT, 2, fourGiB / 8 - (1 << 20), SF_FORMAT_WAV},  // just under
        {SF_FORMAT_FLOAT, 2, fourGiB / 8, SF_FORMAT_RF64},             // exactly 4 GiB of samples
        {SF_FORMAT_PCM_16, 2, fourGiB / 8, SF_FORMAT_WAV},             // half the bytes
        {SF_FORMAT_PCM_24, 18, fourGiB / 54 + 1, SF_FORMAT_RF64},
        {SF_FORMAT_FLOAT, 2, 0x7FFFFFFFFFFFFFFFLL, SF_FORMAT_RF64},  // a stream's "endless"
    };
    for (const Case& c : cases) {
        const int format = wavFormatFor(SF_FORMAT_RF64 | c.sample, c.channels, c.frames);
        EXPECT_EQ(format & SF_FORMAT_TYPEMASK, c.major) << c.frames << " frames";
        EXPECT_EQ(format & SF_FORMAT_SUBMASK, c.sample) << c.frames << " frames";
    }
}

// An unknown length goes through RF64, which shrinks back to a plain WAV:
// its header is mended as the plain writer's is. RF64 that stays RF64 (as
// a .wav past 4 GiB does) gets the same plain float format chunk.
TEST(WavFormat, FloatFilesGetThePlainFormatChunkAndNoPeakChunk) {
    std::vector<float> samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 200) / 200.0f - 0.5f;
    for (const char* extension : {".wav", ".rf64"}) {
        const std::string path = ::testing::TempDir() + "wav_format_" + std::to_string(getpid()) + extension;
        {
            SoundWriter writer(path, 2, 44100, 0);
            writer.write(samples.data(), 1000);
            writer.commit();
        }
        std::ifstream in(path, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file.substr(0, 4), extension == std::string(".wav") ? "RIFF" : "RF64");
        EXPECT_EQ(file.substr(8, 8), extension == std::string(".wav") ? "WAVEJUNK" : "WAVEds64");
        EXPECT_EQ(file.substr(0, 512).find("PEAK"), std::string::npos) << extension;
        const size_t fmt = file.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        EXPECT_EQ(file[fmt + 4], 18) << extension;
        EXPECT_EQ(file[fmt + 8], 3) << extension;
        EXPECT_EQ(file.substr(fmt + 8 + 16, 2), std::string(2, '\0')) << extension;
        SoundReader reader(path);
        std::vector<float> back(samples.size());
        ASSERT_EQ(reader.read(back.data(), 1000), 1000) << extension;
        EXPECT_EQ(back, samples) << extension;
        std::remove(path.c_str());
    }
}

}  // namespace
