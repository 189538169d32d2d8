// What render says of the output: peak and RMS per channel, from every
// sample, the last ones past a multiple of four included.
#include <cstdio>

#include "HostTestSupport.h"

namespace {

using SummaryTest = HostTest;

std::string channelLine(int channel, double peak, double rms) {
    auto db = [](double v) { return v > 0 ? 20 * std::log10(v) : -INFINITY; };
    char line[96];
    std::snprintf(line, sizeof line, "channel %d peak %7.2f dBFS  RMS %7.2f dBFS\n", channel, db(peak), db(rms));
    return line;
}

TEST_F(SummaryTest, PeakAndRmsOfEveryChannelCountEverySample) {
    // The left peak in the last frame, the right one early; few frames, so
    // that one more or less shows in the RMS.
    const long frames = 101;
    Sound in{2, 44100, std::vector<float>(2 * frames)};
    for (long i = 0; i < frames; ++i) {
        in.samples[static_cast<size_t>(2 * i)] = i == frames - 1 ? -0.5f : 0.25f;
        in.samples[static_cast<size_t>(2 * i + 1)] = i == 5 ? 1.0f : -0.125f;
    }
    writeSound(path("in.wav"), in);
    unsetenv("STANDIN_CRASH_IN");
    const double rmsLeft = std::sqrt((100 * 0.0625 + 0.25) / frames);
    const double rmsRight = std::sqrt((100 * 0.015625 + 1.0) / frames);
    // Passed through two outputs, and four (the last two silent).
    struct Case {
        const char* plugin;
        int outputs;
    };
    for (const Case& c : {Case{STANDIN_CALLCRASH, 2}, Case{STANDIN_QUAD, 4}}) {
        const RunResult r = run({"render", c.plugin, path("in.wav"), path("out.wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string expected = channelLine(1, 0.5, rmsLeft) + channelLine(2, 1.0, rmsRight);
        if (c.outputs == 4)
            expected += channelLine(3, 0, 0) + channelLine(4, 0, 0);
        EXPECT_NE(r.out.find(expected), std::string::npos) << c.outputs << "\n" << expected << r.out;
    }
}

}  // namespace
