// A plug-in that we did not write, driven as a black box.
#include <cmath>

#include "HostTestSupport.h"
#include "MidiBytes.h"

namespace {

using ThirdPartyTest = HostTest;
// An installed system path: each test here is skipped when the file is absent, never failed.
const char* kEq = "/usr/lib/vst/ZamEQ2-vst.so";

TEST_F(ThirdPartyTest, InfoListsParametersAndRenderGivesFiniteAudio) {
    if (!fs::exists(kEq))
        GTEST_SKIP() << kEq << " is not installed (Debian package zam-plugins)";
    RunResult info = run({"info", kEq});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("parameters ("), std::string::npos) << info.out;
    // The "  0  Boost/Cut 1" row shows that parameters are listed by index and name.
    EXPECT_NE(info.out.find("  0  Boost/Cut 1"), std::string::npos) << info.out;
    // Found by its bare name, and it answers when asked for its vendor.
    info = run({"info", "ZamEQ2-vst.so"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\nvendor         Damien Zammit\n"), std::string::npos) << info.out;

    writeSound(path("in.wav"), testSignal(1, 20000));
    // 0.9 dB or the raw 0.9 (13 dB): the user must say which.
    RunResult r = run({"render", kEq, path("in.wav"), path("out.wav"), "--param", "boost/cut 1=0.9"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'0.9' reads two ways"), std::string::npos) << r.err;
    // Block 333 is not a power of two, and the output must still keep all 20000 input frames.
    r = run({"render", kEq, path("in.wav"), path("out.wav"), "-q", "--param", "boost/cut 1=raw:0.9", "--block", "333"});
    ASSERT_EQ(r.status, 0) << r.err;
    Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.frames(), 20000);
    double energy = 0;
    for (float v : out.samples) {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
    }
    // All samples are finite and the summed squares exceed 1, so the render is neither broken nor
    // silent.
    EXPECT_GT(energy, 1.0);
}

TEST_F(ThirdPartyTest, AnInstrumentPlaysItsNoteFromTheNoteOnsFrame) {
    const char* kars = "/usr/lib/vst/Kars-vst.so";
    if (!fs::exists(kars))
        GTEST_SKIP() << kars << " is not installed (Debian package dpf-plugins-vst)";
    // A quarter note from tick 8 of 96: frame 1837.5, so 1838; silence before.
    writeBytes(path("a.mid"), midiFile(0, 96, {trackBody({{8, {0x90, 69, 100}}, {96, {0x80, 69, 0}}})}));
    std::vector<float> first;
    // Block 100 does not divide 1838, so the note-on falls inside a block. Both renders must come
    // out equal sample for sample.
    for (const char* block : {"512", "100"}) {
        const RunResult r = run({"render", kars, path("out.wav"), "--midi", path("a.mid"), "--block", block, "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.frames(), 23888);  // the end at tick 104
        EXPECT_EQ(*std::max_element(out.samples.begin(), out.samples.begin() + 1838), 0.0f);
        EXPECT_EQ(*std::min_element(out.samples.begin(), out.samples.begin() + 1838), 0.0f);
        EXPECT_NE(out.samples[1838], 0.0f);
        if (first.empty())
            first = out.samples;
        else
            EXPECT_EQ(out.samples, first) << "block " << block;
    }
}

TEST_F(ThirdPartyTest, ValuesAsTheEqualizerShowsThemAndTheCompressorsTwinNames) {
    const char* multi = "/usr/lib/vst/ZaMultiComp-vst.so";
    if (!fs::exists(kEq) || !fs::exists(multi))
        GTEST_SKIP() << "zam-plugins is not installed";
    writeSound(path("in.wav"), testSignal(1, 2000));
    RunResult r = run({"render", kEq, path("in.wav"), path("out.wav"), "--param", "Frequency 1=1000 Hz", "--param",
                       "Boost/Cut 1=-6 dB"});
    ASSERT_EQ(r.status, 0) << r.err;
    // fxhost prints the raw value after '=' with the display value and unit in parentheses: 1000
    // Hz shows here as a raw value near 0.07.
    EXPECT_NE(r.out.find("Frequency 1 = 0.07"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(1000.000000 Hz)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(-6.000000 dB)"), std::string::npos) << r.out;

    r = run({"info", multi, "--param", "Crossover freq=1000 Hz"});
    EXPECT_EQ(r.status, 2);
    // Parameters 18 and 19 share one name, so a name-based --param is refused with status 2 and
    // both indices are given.
    EXPECT_NE(r.err.find("parameters 18, 19 share the name 'Crossover freq'"), std::string::npos) << r.err;
}

// This one writes past a block of its own at big blocks and fxhost goes
// down later, outside any call into it.
TEST_F(ThirdPartyTest, AFaultAfterTheDelayDamagedMemoryIsNamed) {
    const std::string delay = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
    if (!fs::exists(delay))
        GTEST_SKIP() << delay << " is not installed (Debian package lsp-plugins-vst)";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator leaves room past each block: the write damages nothing";
#endif
    writeSound(path("in.wav"), testSignal(1, 20000));
    // The output file exists beforehand with known contents, which must survive the failed render
    // unchanged.
    std::ofstream(path("out.wav")) << "precious";
    const RunResult r = run({"render", delay, path("in.wav"), path("out.wav"), "--block", "8192"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("fxhost: " + delay + ": "), std::string::npos) << r.err;
    EXPECT_TRUE(slurp(path("out.wav")) == "precious");
    // Exactly two entries in dir means no extra file, such as a partial output, is left beside
    // in.wav and out.wav.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
