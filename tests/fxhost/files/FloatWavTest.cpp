// Float WAV files carry the plain float format chunk that every reader
// knows (sox warned about the extensible one libsndfile writes), and still
// read back sample for sample.
#include <cstring>

#include "HostTestSupport.h"

namespace {

using FloatWavTest = HostTest;

uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

TEST_F(FloatWavTest, FormatChunkIsPlainFloatAndSamplesSurvive) {
    const Sound in = testSignal(2, 3000);
    writeSound(path("in.wav"), in);
    for (const char* plugin : {VEVARA_PLUGIN_PATH, STANDIN_MANY}) {
        RunResult r = run({"render", plugin, path("in.wav"), path("out.wav"), "-q", "--param", "0=0.5"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string file = slurp(path("out.wav"));
        const size_t fmt = file.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        EXPECT_EQ(le(file, fmt + 4, 4), 18u) << plugin;   // chunk size
        EXPECT_EQ(le(file, fmt + 8, 2), 3u) << plugin;    // IEEE float
        EXPECT_EQ(le(file, fmt + 24, 2), 0u) << plugin;   // no extension
        EXPECT_EQ(le(file, fmt + 22, 2), 32u) << plugin;  // bits

        const Sound out = readSound(path("out.wav"));
        EXPECT_EQ(out.frames(), 3000) << plugin;
        if (std::string(plugin) == STANDIN_MANY) {
            ASSERT_EQ(out.channels, 18);
            // Output 1 is the left input at Gain 0.5.
            for (long i = 0; i < out.frames(); ++i)
                ASSERT_EQ(out.samples[static_cast<size_t>(i * 18)], in.samples[static_cast<size_t>(2 * i)]) << i;
        }
    }
}

}  // namespace
