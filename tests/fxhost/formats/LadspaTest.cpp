// LADSPA plug-ins in fxhost: controls by their hints, audio and the delay
// a latency port reports, presets of the parameter values, every command
// on each format, and Debian's plug-ins rendering as applyplugin renders
// them.
#include <cstring>

#include "HostTestSupport.h"

namespace {

using LadspaTest = HostTest;
// The plug-in is named as its library path, a colon and a label; vvmono, used further down, is
// another label in the same library.
const std::string kGain = std::string(LADSPA_TEST_PLUGIN) + ":vvgain";

// Builds one row exactly as info --json is expected to print it, with the same key order and
// spacing, so a substring search matches only the whole row; the label is always empty here.
std::string paramJson(int index, const std::string& name, const std::string& value, const std::string& display) {
    return "{\"index\": " + std::to_string(index) + ", \"name\": \"" + name +
           "\", \"label\": \"\", \"value\": " + value + ", \"display\": \"" + display + "\"}";
}

// Each case runs info --json with its settings and looks for each listed row in the output;
// parameters not listed are left unchecked. The value is the 0..1 setting and the display is in
// the control's own units: for Gain, 0.5 shows 1, 0.75 shows 4 and 1 shows 16.
TEST_F(LadspaTest, ControlsTakeDefaultsRangesAndStepsFromTheirHints) {
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Defaults: 1, the middle of a logarithmic range scaled by the rate
        // (0.0001..0.25 of 44100 Hz), the low quarter rounded, off, minimum.
        {{},
         {paramJson(0, "Gain", "0.5", "1"), paramJson(1, "Cutoff", "0.5", "220.5"), paramJson(2, "Steps", "0.25", "1"),
          paramJson(3, "Invert", "0", "0"), paramJson(4, "Delay", "0", "0")}},
        // Raw values by index: logarithmic, stepped to whole numbers, a
        // switch on from the middle up.
        {{"--param", "0=0.75", "--param", "2=0.4", "--param", "3=0.7", "--param", "4=0.5"},
         {paramJson(0, "Gain", "0.75", "4"), paramJson(2, "Steps", "0.5", "2"), paramJson(3, "Invert", "1", "1"),
          paramJson(4, "Delay", "0.507936537", "32")}},
        // Values as shown, at the ends of the range.
        {{"--param", "Gain=16", "--param", "Cutoff=1000", "--param", "Delay=63"},
         {paramJson(0, "Gain", "1", "16"), paramJson(1, "Cutoff", "0.693232179", "1000"),
          paramJson(4, "Delay", "1", "63")}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"info", kGain, "--json"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& row : c.rows)
            EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    }
    // 16 is the top of Gain's range, so 17 is refused with status 2.
    const RunResult r = run({"info", kGain, "--param", "Gain=17"});
    EXPECT_EQ(r.status, 2) << r.err;
}

// The block sizes cover one smaller than the 7-frame delay, one larger, and one of 4096, close to
// the whole 5000 frames.
TEST_F(LadspaTest, RendersGainAndInversionAndCompensatesTheReportedDelay) {
    const Sound in = testSignal(2, 5000);
    writeSound(path("in.wav"), in);
    for (const char* block : {"1", "100", "4096"}) {
        // "3=1" switches Invert on by index, so with Gain=2 each sample becomes -2 times its
        // input; scaling by -2 is exact in float, which allows exact equality.
        RunResult r = run({"render", kGain, path("in.wav"), path("out.wav"), "--param", "Gain=2", "--param", "3=1",
                           "--param", "Delay=7", "--block", block});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("latency   7 frames"), std::string::npos) << r.out;
        Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.frames(), in.frames()) << block;
        for (size_t i = 0; i < in.samples.size(); ++i)
            ASSERT_EQ(out.samples[i], -2.0f * in.samples[i]) << "block " << block << ", sample " << i;

        // Without compensation the delay stays in the output: the first 7 frames are zero, and
        // frame i holds input frame i-7 (for example, frame 10 holds frame 3). The last 7 input
        // frames are dropped, so the length still matches.
        r = run({"render", kGain, path("in.wav"), path("raw.wav"), "--param", "Delay=7", "--no-delay-compensation",
                 "--block", block, "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        out = readSound(path("raw.wav"));
        ASSERT_EQ(out.frames(), in.frames());
        for (long i = 0; i < in.frames(); ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(out.samples[static_cast<size_t>(2 * i + c)],
                          i < 7 ? 0.0f : in.samples[static_cast<size_t>(2 * (i - 7) + c)])
                    << "block " << block << ", frame " << i;
    }
}

// With Steps set to 3 the plug-in goes down in its run call; render and info must both report that
// in the same single line.
TEST_F(LadspaTest, ACrashInThePluginIsOneLineNamingItsCallAndLeavesTheOutputAlone) {
    writeSound(path("in.wav"), testSignal(2, 3000));
    std::ofstream(path("out.wav")) << "precious";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", kGain, path("in.wav"), path("out.wav"), "--param", "Steps=3"},
          std::vector<std::string>{"info", kGain, "--param", "Steps=3"}}) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.err, "fxhost: " + kGain + ": the plug-in crashed (SIGSEGV) in run\n");
    }
    EXPECT_EQ(slurp(path("out.wav")), "precious");
    // Only in.wav and out.wav remain, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A preset saved with Gain=4 and Delay=3 must render byte for byte what the same parameters given
// directly render; the save reports all 5 controls.
TEST_F(LadspaTest, APresetHoldsTheParameterValues) {
    writeSound(path("in.wav"), testSignal(2, 3000));
    RunResult r = run({"save-preset", kGain, path("p.fxp"), "--param", "Gain=4", "--param", "Delay=3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(5 parameters)"), std::string::npos) << r.out;
    r = run({"render", kGain, path("in.wav"), path("a.wav"), "--preset", path("p.fxp"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"render", kGain, path("in.wav"), path("b.wav"), "--param", "Gain=4", "--param", "Delay=3", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(path("a.wav")), slurp(path("b.wav")));
    // The other plug-in of the library is another plug-in.
    r = run({"info", std::string(LADSPA_TEST_PLUGIN) + ":vvmono", "--preset", path("p.fxp")});
    // Any non-zero status passes here, since only the refusal is checked.
    EXPECT_NE(r.status, 0) << r.out;
}

// The seven commands run on both the plug-in at VEVARA_PLUGIN_PATH and kGain, and each must exit
// with status 0. Afterwards the chained render must keep all 4000 frames and analyze must have
// written magnitude.csv.
TEST_F(LadspaTest, EveryCommandRunsOnEachFormat) {
    writeSound(path("in.wav"), testSignal(2, 4000));
    for (const std::string& plugin : {std::string(VEVARA_PLUGIN_PATH), kGain}) {
        const std::vector<std::vector<std::string>> commands = {
            {"info", plugin, "--json"},
            {"render", plugin, path("in.wav"), path("out.wav"), "-q"},
            {"render", plugin, path("in.wav"), path("chain.wav"), "--chain", plugin, "-q"},
            {"render", plugin, path("in.wav"), path("auto.wav"), "--automate", "0=0:0.2,0.05:0.8", "-q"},
            {"save-preset", plugin, path("p.fxp"), "-q"},
            {"render", plugin, path("in.wav"), path("preset.wav"), "--preset", path("p.fxp"), "-q"},
            {"analyze", plugin, "--out", path("plots"), "-q"},
        };
        for (const std::vector<std::string>& command : commands) {
            const RunResult r = run(command);
            EXPECT_EQ(r.status, 0) << command[0] << " " << plugin << ": " << r.err;
        }
        EXPECT_EQ(readSound(path("chain.wav")).frames(), 4000) << plugin;
        EXPECT_TRUE(fs::exists(path("plots/magnitude.csv"))) << plugin;
        // Cleared so that the second plug-in's analyze writes into a new directory.
        fs::remove_all(path("plots"));
    }
}

// 16-bit PCM: applyplugin writes nothing else.
void writePcm16(const std::string& file, const Sound& s) {
    SF_INFO info{};
    info.channels = s.channels;
    info.samplerate = s.rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, s.samples.data(), s.frames());
    sf_close(f);
}

// Reads the samples as 16-bit integers so both files compare in applyplugin's own format; a file
// that cannot be opened gives an empty vector.
std::vector<short> readPcm16(const std::string& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

// applyplugin takes the control values by position after the label, while fxhost takes them by
// name; both outputs must match sample for sample.
TEST_F(LadspaTest, DebianPluginsRenderAsApplypluginRendersThem) {
    struct Case {
        const char* library;
        const char* label;
        std::vector<std::pair<std::string, std::string>> controls;  // name, value
    };
    const Case cases[] = {
        {"/usr/lib/ladspa/cmt.so", "lpf", {{"Cutoff Frequency (Hz)", "1000"}}},
        // Open at the top: a range of its own.
        {"/usr/lib/ladspa/cmt.so", "amp_mono", {{"Gain", "2"}}},
        {"/usr/lib/ladspa/sc4m_1916.so",
         "sc4m",
         {{"RMS/peak", "0.5"},
          {"Attack time (ms)", "10"},
          {"Release time (ms)", "100"},
          {"Threshold level (dB)", "-20"},
          {"Ratio (1:n)", "4"},
          {"Knee radius (dB)", "3"},
          {"Makeup gain (dB)", "2"}}},
    };
    if (std::system("command -v applyplugin >/dev/null") != 0)
        GTEST_SKIP() << "applyplugin is not installed (Debian package ladspa-sdk)";
    Sound in = testSignal(1, 30000);
    // Halved, so amp_mono's gain of 2 brings the signal back to its original level.
    for (float& v : in.samples)
        v *= 0.5f;
    writePcm16(path("in.wav"), in);
    int ran = 0;
    for (const Case& c : cases) {
        if (!fs::exists(c.library))
            continue;
        std::vector<std::string> theirs = {"applyplugin", path("in.wav"), path("theirs.wav"), c.library, c.label};
        std::vector<std::string> ours = {"render",
                                         std::string(c.library) + ":" + c.label,
                                         path("in.wav"),
                                         path("ours.wav"),
                                         "--bits",
                                         "16",
                                         "--block",
                                         "2048",
                                         "-q"};
        for (const auto& [name, value] : c.controls) {
            theirs.push_back(value);
            ours.insert(ours.end(), {"--param", name + "=" + value});
        }
        // The first element names the program, which runProgram takes separately, so only the rest
        // is passed as arguments.
        RunResult r = runProgram("applyplugin", {theirs.begin() + 1, theirs.end()});
        ASSERT_EQ(r.status, 0) << r.err;
        r = run(ours);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<short> a = readPcm16(path("theirs.wav")), b = readPcm16(path("ours.wav"));
        ASSERT_EQ(a.size(), b.size()) << c.label;
        // Compared exactly, with no tolerance.
        EXPECT_TRUE(a == b) << c.label;
        ++ran;
    }
    // ran counts only the cases whose library exists; with none of them present the test skips,
    // since nothing was compared.
    if (ran == 0)
        GTEST_SKIP() << "neither cmt nor swh-plugins is installed";
}

// What a plug-in prints while it starts must not land in what fxhost
// prints: info --json would no longer be JSON.
TEST_F(LadspaTest, ThePluginsChatterGoesToStderr) {
    // VVTEST_CHATTER makes the test plug-in print while it starts, as the check on stderr below
    // shows. The variable is unset right after the run so the following runs start without it.
    setenv("VVTEST_CHATTER", "1", 1);
    const RunResult r = run({"info", kGain, "--json"});
    unsetenv("VVTEST_CHATTER");
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind from position 0 checks that the output begins with "{", so nothing is printed ahead of
    // the JSON.
    EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("warming up"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("vvgain: warming up"), std::string::npos) << r.err;
}

}  // namespace
