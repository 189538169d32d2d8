// Files of many channels: their layout (the channel mask) survives a
// render that keeps the channel count, float headers of any width read
// without complaint, and --pairs runs them through a stereo plug-in.
#include "HostTestSupport.h"

namespace {

using ChannelsTest = HostTest;

// As libsndfile names the mask's bits (FRONT_LEFT would not be written).
const std::vector<int> kSurround{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT,     SF_CHANNEL_MAP_CENTER,
                                 SF_CHANNEL_MAP_LFE,  SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};

void writeMapped(const std::string& path, const Sound& s, const std::vector<int>& map) {
    SF_INFO info{};
    info.channels = s.channels;
    info.samplerate = s.rate;
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path;
    // Its answer says nothing: it returns false and writes the mask.
    sf_command(f, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(map.data()), static_cast<int>(map.size() * sizeof(int)));
    sf_writef_float(f, s.samples.data(), s.frames());
    sf_close(f);
}

std::vector<int> mapOf(const std::string& path, int channels) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<int> map(static_cast<size_t>(channels));
    const int got = sf_command(f, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int)));
    sf_close(f);
    return got == SF_TRUE ? map : std::vector<int>{};
}

// Channels `first` and `first + 1` (or `first` alone) of a sound.
Sound channelsOf(const Sound& s, int first, int count) {
    Sound out{count, s.rate, {}};
    for (long i = 0; i < s.frames(); ++i)
        for (int c = 0; c < count; ++c)
            out.samples.push_back(s.samples[static_cast<size_t>(i * s.channels + first + c)]);
    return out;
}

TEST_F(ChannelsTest, PairsMatchStereoRendersAndTheMaskSurvives) {
    const std::string plugin = VEVARA_PLUGIN_PATH;
    const std::vector<std::string> settings{"--param", "Cutoff=0.3", "--param", "Threshold=raw:0.5",
                                            "--bits",  "24",         "-q"};
    for (int channels : {6, 5}) {
        const Sound in = testSignal(channels, 9000);
        std::vector<int> map = kSurround;
        map.erase(map.begin() + 3, map.begin() + 3 + (6 - channels));  // 5: no LFE
        writeMapped(path("in.wav"), in, map);
        const Sound wide = readSound(path("in.wav"));  // as 24-bit samples
        const std::vector<int> layout = mapOf(path("in.wav"), channels);
        ASSERT_EQ(layout.size(), static_cast<size_t>(channels));

        RunResult r = run({"render", plugin, path("in.wav"), path("out.wav")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("--pairs runs the channels through it two at a time"), std::string::npos) << r.err;

        std::vector<std::string> args{"render", plugin, path("in.wav"), path("out.wav"), "--pairs"};
        args.insert(args.end(), settings.begin(), settings.end());
        r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(mapOf(path("out.wav"), channels), layout) << channels;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.channels, channels);
        for (int first = 0; first < channels; first += 2) {
            const int count = std::min(2, channels - first);
            writeSound(path("part.wav"), channelsOf(wide, first, count));
            args = {"render", plugin, path("part.wav"), path("part-out.wav")};
            args.insert(args.end(), settings.begin(), settings.end());
            ASSERT_EQ(run(args).status, 0);
            // A lone channel is rendered as a mono file is: into both inputs, the first output kept.
            const Sound expected = channelsOf(readSound(path("part-out.wav")), 0, count);
            EXPECT_EQ(channelsOf(out, first, count).samples, expected.samples) << channels << " from " << first + 1;
        }
    }
}

TEST_F(ChannelsTest, WideFloatHeadersAreThePlainFloatChunkWithoutAMaskToKeep) {
    writeSound(path("in64.wav"), testSignal(64, 2000));
    const RunResult r = run({"render", STANDIN_MONO, path("in64.wav"), path("out64.wav"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = slurp(path("out64.wav"));
    const size_t fmt = file.find("fmt ");
    ASSERT_NE(fmt, std::string::npos);
    EXPECT_EQ(file.substr(fmt + 4, 4), std::string("\x12\0\0\0", 4));    // 18 bytes: extension size 0
    EXPECT_EQ(file.substr(fmt + 8, 4), std::string("\x03\0\x40\0", 4));  // IEEE float, 64 channels
    EXPECT_EQ(readSound(path("out64.wav")).frames(), 2000);
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        const RunResult s = runProgram("sox", {path("out64.wav"), "-n"});
        EXPECT_EQ(s.err.find("header"), std::string::npos) << s.err;
    }
}

}  // namespace
