// A plug-in that we did not write, driven as a black box.
#include <cmath>

#include "HostTestSupport.h"

namespace {

using ThirdPartyTest = HostTest;
const char* kEq = "/usr/lib/vst/ZamEQ2-vst.so";

TEST_F(ThirdPartyTest, InfoListsParametersAndRenderGivesFiniteAudio) {
    if (!fs::exists(kEq))
        GTEST_SKIP() << kEq << " is not installed (Debian package zam-plugins)";
    RunResult info = run({"info", kEq});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("parameters ("), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  0  Boost/Cut 1"), std::string::npos) << info.out;
    // Found by its bare name, and it answers when asked for its vendor.
    info = run({"info", "ZamEQ2-vst.so"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\nvendor         Damien Zammit\n"), std::string::npos) << info.out;

    writeSound(path("in.wav"), testSignal(1, 20000));
    RunResult r = run({"render", kEq, path("in.wav"), path("out.wav"), "-q", "--param", "boost/cut 1=0.9",
                       "--block", "333"});
    ASSERT_EQ(r.status, 0) << r.err;
    Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.frames(), 20000);
    double energy = 0;
    for (float v : out.samples) {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
    }
    EXPECT_GT(energy, 1.0);
}

}  // namespace
