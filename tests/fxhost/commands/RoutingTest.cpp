// Where a file's channels go, how long the output is, and when automated
// values reach the plug-in, against stand-ins whose output shows each.
#include "HostTestSupport.h"

namespace {

using RoutingTest = HostTest;

std::vector<float> channelOf(const Sound& s, int channel) {
    std::vector<float> out;
    for (long i = 0; i < s.frames(); ++i)
        out.push_back(s.samples[static_cast<size_t>(i * s.channels + channel)]);
    return out;
}

TEST_F(RoutingTest, FewerChannelsThanInputsFillTheFirstAndSilenceTheRest) {
    // The stand-in passes input c to output c.
    for (int channels : {1, 2, 3}) {
        const Sound in = testSignal(channels, 20000);
        writeSound(path("in.wav"), in);
        const RunResult r = run({"render", STANDIN_QUAD, path("in.wav"), path("out.wav"), "--block", "300"});
        ASSERT_EQ(r.status, 0) << channels << "\n" << r.err;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.channels, 4) << channels;
        ASSERT_EQ(out.frames(), in.frames()) << channels;
        for (int c = 0; c < 4; ++c) {
            // A mono file feeds every input.
            const std::vector<float> expected = channels == 1  ? channelOf(in, 0)
                                                : c < channels ? channelOf(in, c)
                                                               : std::vector<float>(20000, 0.0f);
            EXPECT_EQ(channelOf(out, c), expected) << channels << " channels, output " << c;
        }
    }
}

TEST_F(RoutingTest, TailSecondsAreRoundedToTheNearestFrame) {
    writeSound(path("in.wav"), Sound{2, 1000, std::vector<float>(200, 0.5f)});
    struct Case {
        std::string tail;
        long frames;
    };
    for (const Case& c : {Case{"0.0016", 102}, Case{"0.0014", 101}, Case{"0", 100}}) {
        const RunResult r = run({"render", STANDIN_QUAD, path("in.wav"), path("out.wav"), "-q", "--tail", c.tail});
        ASSERT_EQ(r.status, 0) << r.err;
        const Sound out = readSound(path("out.wav"));
        EXPECT_EQ(out.frames(), c.frames) << c.tail;
        // The tail is silence after the input.
        EXPECT_EQ(out.samples[static_cast<size_t>((out.frames() - 1) * 4)], c.frames > 100 ? 0.0f : 0.5f) << c.tail;
    }
}

TEST_F(RoutingTest, AutomationKeepsTimeAcrossTheChunksOfALongFile) {
    // 20 s at 1000 Hz, read in several chunks; a point between two frames.
    Sound in{1, 1000, std::vector<float>(20000, 0.25f)};
    writeSound(path("in.wav"), in);
    const RunResult r = run({"render", STANDIN_MONO, path("in.wav"), path("out.wav"), "-q", "--block", "64",
                             "--automate", "Gain=3.0005:0.2,17:0.7"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.frames(), 20000);
    // At 0.25 in, the stand-in puts out Gain; the value is set every 32
    // frames of the whole file, at the time where that step starts.
    for (long i = 1; i < 20000; ++i) {
        const double t = double(i / 32 * 32) / 1000;
        const double gain = t < 3.0005 ? 0.2 : t > 17 ? 0.7 : 0.2 + 0.5 * (t - 3.0005) / (17 - 3.0005);
        ASSERT_NEAR(out.samples[static_cast<size_t>(i)], gain, 1e-6) << "frame " << i;
    }
}

}  // namespace
