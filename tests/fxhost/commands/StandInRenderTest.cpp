// render against stand-in plug-ins with the habits of third-party ones: a
// delay reported only once running, one input, no input, and parameters
// moved over time.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "HostTestSupport.h"

namespace {

using StandInRenderTest = HostTest;

Sound impulses(int channels, long frames, std::vector<long> at, int rate = 44100) {
    Sound s{channels, rate, std::vector<float>(static_cast<size_t>(channels * frames))};
    for (long i : at)
        for (int c = 0; c < channels; ++c)
            s.samples[static_cast<size_t>(i * channels + c)] = 0.5f * static_cast<float>(c + 1);
    return s;
}

// What the mono stand-in makes of one channel: Gain * 2 * (x[i] + x[i-1]).
std::vector<float> monoStandIn(const Sound& in, int channel, float gain) {
    std::vector<float> out(static_cast<size_t>(in.frames()));
    // The sample before the first counts as zero. With a constant 0.25 input, frame 0 gives Gain *
    // 0.5 and every later frame gives Gain * 1.0.
    float previous = 0;
    for (long i = 0; i < in.frames(); ++i) {
        const float x = in.samples[static_cast<size_t>(i * in.channels + channel)];
        out[static_cast<size_t>(i)] = gain * 2.0f * (x + previous);
        previous = x;
    }
    return out;
}

std::vector<float> channelOf(const Sound& s, int channel) {
    std::vector<float> out;
    for (long i = 0; i < s.frames(); ++i)
        out.push_back(s.samples[static_cast<size_t>(i * s.channels + channel)]);
    return out;
}

TEST_F(StandInRenderTest, DelayReportedOnceRunningIsShownAndCompensated) {
    // Impulses on the first and the last frame: compensation must trim the
    // head and extend the tail by the same 100 frames.
    const Sound in = impulses(2, 5000, {0, 1000, 4999});
    writeSound(path("in.wav"), in);
    RunResult info = run({"info", STANDIN_LATENCY});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("initial delay  100\n"), std::string::npos) << info.out;

    RunResult r = run({"render", STANDIN_LATENCY, path("in.wav"), path("out.wav"), "--block", "64"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 100 frames at 44100 Hz are 2.27 ms, printed to one decimal.
    EXPECT_NE(r.out.find("latency   100 frames (2.3 ms) compensated"), std::string::npos) << r.out;
    EXPECT_EQ(readSound(path("out.wav")).samples, in.samples);

    // Without compensation the delay stays in the file. --tail 0.01 adds 441 frames at 44100 Hz.
    r = run({"render", STANDIN_LATENCY, path("in.wav"), path("kept.wav"), "--no-delay-compensation", "--tail", "0.01"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("left in the output"), std::string::npos) << r.out;
    const Sound kept = readSound(path("kept.wav"));
    ASSERT_EQ(kept.frames(), 5000 + 441);
    // The impulse at frame 1000, delayed by 100, lands at 1100. The odd index is channel 2, whose
    // impulse is 1.0.
    EXPECT_EQ(kept.samples[1100 * 2 + 1], 1.0f);
    // The last impulse, at 4999, lands at 5099 inside the added tail.
    EXPECT_EQ(kept.samples[5099 * 2], 0.5f);
}

TEST_F(StandInRenderTest, OneInputPluginRunsOnceForEveryChannelOrOnTheirMean) {
    const Sound in = testSignal(2, 3000);
    writeSound(path("in.wav"), in);
    // --block 100 splits the 3000 frames into 30 blocks, so each instance's previous sample must
    // also carry across block edges.
    RunResult r =
        run({"render", STANDIN_MONO, path("in.wav"), path("out.wav"), "--param", "Gain=0.3", "--block", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("one instance per channel (2)"), std::string::npos) << r.err;
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.channels, 2);
    // Each channel alone through its own instance: shared state would show.
    EXPECT_EQ(channelOf(out, 0), monoStandIn(in, 0, 0.3f));
    EXPECT_EQ(channelOf(out, 1), monoStandIn(in, 1, 0.3f));

    r = run({"render", STANDIN_MONO, path("in.wav"), path("mono.wav"), "--param", "Gain=0.3", "--mixdown"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 channels mixed down to mono (their mean)"), std::string::npos) << r.err;
    // The mean is built in float as (L + R) * 0.5 because the comparison below is exact.
    Sound mean{1, in.rate, {}};
    for (long i = 0; i < in.frames(); ++i)
        mean.samples.push_back((in.samples[static_cast<size_t>(2 * i)] + in.samples[static_cast<size_t>(2 * i + 1)]) *
                               0.5f);
    const Sound mono = readSound(path("mono.wav"));
    ASSERT_EQ(mono.channels, 1);
    EXPECT_EQ(mono.samples, monoStandIn(mean, 0, 0.3f));
}

TEST_F(StandInRenderTest, PluginWithoutInputsRendersForTheLengthOfInOrTheDemo) {
    struct Case {
        int channels;  // of IN; 0: no IN, the demo's length
        long frames;
    };
    // 352800 frames are 8 s at 44100 Hz. With IN, the output keeps its length and rate but not its
    // channel count: one and three channels both give two outputs.
    for (const Case c : {Case{1, 1234}, Case{2, 1234}, Case{3, 70000}, Case{0, 352800}}) {
        // The last case names only OUT while out.wav is still there from the case before. Without
        // --force that would be the 'exists' usage error.
        std::vector<std::string> args = {"render", STANDIN_GENERATOR, path("out.wav"), "--force"};
        if (c.channels > 0) {
            writeSound(path("in.wav"), testSignal(c.channels, c.frames, 48000));
            args.insert(args.begin() + 2, path("in.wav"));
        }
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << c.channels << "\n" << r.err;
        EXPECT_NE(r.err.find("no audio inputs"), std::string::npos) << r.err;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.channels, 2);
        ASSERT_EQ(out.frames(), c.frames) << c.channels;
        EXPECT_EQ(out.rate, c.channels > 0 ? 48000 : 44100);
        // The same frame holds the same values in every case, whatever the input.
        EXPECT_EQ(out.samples[2 * 1099], 0.99f);
        EXPECT_EQ(out.samples[2 * 1099 + 1], -0.99f);
    }
}

TEST_F(StandInRenderTest, AutomationIsLinearAndAppliedBetweenSubBlocks) {
    // At 1000 Hz a constant 0.25 makes the stand-in put out Gain itself.
    Sound in{1, 1000, std::vector<float>(2000, 0.25f)};
    writeSound(path("in.wav"), in);
    struct Case {
        std::vector<std::string> extra;
        int step;
    };
    // The default step is 32 frames. A step of 10 with blocks of 64 puts value changes inside
    // blocks, not only at block edges.
    for (const Case& c : {Case{{}, 32}, Case{{"--automation-step", "10", "--block", "64"}, 10}}) {
        // Gain=0.9 never shows: before its first point, the automation already holds that point's
        // 0.2.
        std::vector<std::string> args = {"render",  STANDIN_MONO, path("in.wav"), path("out.wav"),        "-q",
                                         "--param", "Gain=0.9",   "--automate",   "Gain=0.5:0.2, 1.5:0.7"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.frames(), 2000);
        for (long i = 1; i < 2000; ++i) {
            // t is where frame i's step begins. With a step of 10, frame 517 falls in the step at
            // 510, so t = 0.51 and gain = 0.2 + 0.5 * 0.01 = 0.205.
            const double t = double(i / c.step * c.step) / 1000;
            const double gain = t < 0.5 ? 0.2 : t > 1.5 ? 0.7 : 0.2 + 0.5 * (t - 0.5);
            ASSERT_NEAR(out.samples[static_cast<size_t>(i)], gain, 1e-6) << "frame " << i << " step " << c.step;
        }
    }
}

// Ctrl-C once ended fxhost with status 1, and a shell loop went on with
// the next file: it must clean up, then die by the signal itself.
TEST_F(StandInRenderTest, SignalsCleanUpThenEndFxhostByTheSameSignal) {
    writeSound(path("in.wav"), testSignal(2, 44100 * 20));
    for (int sig : {SIGINT, SIGTERM}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string out = path("out.wav");
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(FXHOST_PATH, FXHOST_PATH, "render", STANDIN_SLOW, path("in.wav").c_str(), out.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit skips the exit handlers the forked child
            // inherited.
            _exit(127);
        }
        // Until the temporary output exists: the render is under way.
        for (int i = 0; i < 500 && std::distance(fs::directory_iterator(dir), fs::directory_iterator()) < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop above waits in 10 ms polls, for at most 5 s, for a second entry beside in.wav.
        // These 100 ms let the render get under way first.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, sig);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir))
            left.push_back(e.path().filename().string());
        // Only in.wav may remain: the temporary output is gone and no out.wav was made.
        EXPECT_EQ(left, std::vector<std::string>{"in.wav"}) << sig;
    }
}

// A 16-bit render once clipped 56,560 samples without a word.
TEST_F(StandInRenderTest, SamplesPastFullScaleAreCountedPerChannelInOneWarning) {
    // 2000 interleaved samples are 1000 stereo frames, with even indices on channel 1 and odd ones
    // on channel 2. Indices 10, 12 and 500 give channel 1 three samples past full scale, and index
    // 7 gives channel 2 one; hence "channel 1 3, channel 2 1".
    Sound in{2, 44100, std::vector<float>(2000, 0.5f)};
    for (size_t i : {10, 12, 500})
        in.samples[i] = 1.5f;
    in.samples[7] = -2.0f;
    in.samples[9] = 1.0f;  // full scale itself is no clipping
    writeSound(path("in.wav"), in);
    writeSound(path("clean.wav"), Sound{2, 44100, std::vector<float>(2000, 0.5f)});
    struct Case {
        std::string input, output;
        std::vector<std::string> extra;
        std::string warning;  // empty: none
    };
    // 16-bit WAV and FLAC clip those samples, while float WAV keeps them and still warns, with the
    // same counts.
    const Case cases[] = {
        {"in.wav", "out16.wav", {"--bits", "16"}, "out16.wav: samples clipped at full scale: channel 1 3, channel 2 1"},
        {"in.wav", "out.flac", {"-q"}, "out.flac: samples clipped at full scale: channel 1 3, channel 2 1"},
        {"in.wav",
         "out.wav",
         {},
         "out.wav: samples past full scale (kept in the file as they are): channel 1 3, channel 2 1"},
        {"clean.wav", "clean16.wav", {"--bits", "16"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", STANDIN_SLOW, path(c.input), path(c.output)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << c.output << "\n" << r.err;
        if (c.warning.empty()) {
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
            continue;
        }
        // The warning is one line after "fxhost: warning: ", starting with the output's full path.
        EXPECT_NE(r.err.find("fxhost: warning: " + path(c.warning) + "\n"), std::string::npos) << c.output << "\n"
                                                                                               << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
