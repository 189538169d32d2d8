// fxhost compare against files whose differences are known: where, how
// large, and the status a script would test.
#include "HostTestSupport.h"

namespace {

using CompareTest = HostTest;

// Interleaved stereo, so frames are half the sample count; 16-bit PCM gives the comparison an LSB
// to speak of. The ASSERT inside this helper returns only from the helper, not from the test.
void writePcm16(const std::string& path, const std::vector<short>& samples) {
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = 44100;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path;
    sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(f);
}

TEST_F(CompareTest, KnownDifferences) {
    Sound ref = testSignal(2, 5000);
    std::fill(ref.samples.begin(), ref.samples.begin() + 200, 0.0f);  // a shifted copy first differs at 100
    writeSound(path("ref.wav"), ref);
    writeSound(path("copy.wav"), ref);
    Sound gain = ref;  // +0.1 dB: 0.0116 of a sample, 0.008 at the largest
    for (float& v : gain.samples)
        v = static_cast<float>(v * std::pow(10.0, 0.1 / 20));
    writeSound(path("gain.wav"), gain);
    Sound shifted = ref;  // one frame later
    // Two zeros push everything one stereo frame later, and the resize drops the last frame to
    // keep 5000; as the first 100 frames are silent, the copies first differ at frame 100.
    shifted.samples.insert(shifted.samples.begin(), {0.0f, 0.0f});
    shifted.samples.resize(ref.samples.size());
    writeSound(path("shifted.wav"), shifted);
    writeSound(path("longer.wav"), testSignal(2, 5001));
    writeSound(path("mono.wav"), testSignal(1, 5000));
    // 16-bit: one sample of the right channel one step up.
    std::vector<short> pcm;
    // Rounds each float to the nearest of the 16-bit steps, 32767 to full scale.
    for (float v : ref.samples)
        pcm.push_back(static_cast<short>(std::lround(v * 32767)));
    writePcm16(path("ref16.wav"), pcm);
    // Index 2*1234+1 is frame 1234, right channel; one step is 1/32768, about 3.052e-05 or -90.31
    // dBFS, which the cases expect.
    pcm[2 * 1234 + 1] += 1;
    writePcm16(path("one16.wav"), pcm);

    struct Case {
        std::string a, b;
        std::vector<std::string> extra;
        int status;
        std::vector<std::string> says;  // on stdout or stderr
    };
    // Status 0 means equal or within tolerance, 1 different beyond it, 2 unusable input or
    // options. The gain copy's largest difference, 0.008, is -41.9 dB, so 0.001 fails and 0.01
    // passes; a -91 dB tolerance is below the one-LSB difference of -90.31 dBFS, -90 above it.
    const Case cases[] = {
        {"ref.wav", "copy.wav", {}, 0, {"channel 1 identical", "channel 2 identical", "result    bit-identical"}},
        {"ref16.wav",
         "one16.wav",
         {},
         1,
         {"channel 1 identical", "channel 2 largest difference 3.052e-05 (1 LSB, -90.31 dBFS) at frame 1234",
          "first differing frame 1234", "not bit-identical"}},
        {"ref16.wav", "one16.wav", {"--tolerance", "1 lsb"}, 0, {"not bit-identical"}},
        {"ref16.wav", "one16.wav", {"--tolerance", "-91 dB"}, 1, {"more than --tolerance -91 dB"}},
        {"ref16.wav", "one16.wav", {"--tolerance", "-90"}, 0, {}},
        {"ref.wav", "gain.wav", {}, 1, {"first differing frame 100", "-41.9", "not bit-identical"}},
        {"ref.wav", "gain.wav", {"--tolerance", "0.001"}, 1, {"more than --tolerance 0.001"}},
        {"ref.wav", "gain.wav", {"--tolerance", "0.01"}, 0, {}},
        {"ref.wav", "shifted.wav", {"--tolerance", "-20dB"}, 1, {"first differing frame 100\n"}},
        {"ref.wav", "longer.wav", {"--tolerance", "1"}, 1, {"length    5001 frames", "differs from"}},
        {"ref.wav", "mono.wav", {}, 2, {"1 channels, " + path("ref.wav") + " has 2"}},
        {"ref.wav", "missing.wav", {}, 2, {"cannot read sound file"}},
        {"ref.wav", "gain.wav", {"--tolerance", "1 lsb"}, 2, {"float samples: there is no LSB"}},
        {"ref.wav", "gain.wav", {"--tolerance", "loud"}, 2, {"not a number"}},
    };
    // stdout and stderr are searched together, so a case does not fix which stream a message goes
    // to.
    for (const Case& c : cases) {
        std::vector<std::string> args{"compare", path(c.a), path(c.b)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = run(args);
        const std::string what = c.a + " " + c.b + " " + testing::PrintToString(c.extra);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
        for (const std::string& s : c.says)
            EXPECT_NE((r.out + r.err).find(s), std::string::npos) << what << ": " << s << "\n" << r.out << r.err;
    }
}

}  // namespace
