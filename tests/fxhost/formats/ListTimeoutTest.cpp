// A library whose entry never returns must not stop the list: its scan is
// killed after --timeout and reported, and the others are listed.
#include <chrono>

#include "HostTestSupport.h"

namespace {

using ListTimeoutTest = HostTest;

TEST_F(ListTimeoutTest, AnEntryThatNeverReturnsIsKilledAfterTheTimeout) {
    fs::create_directories(dir / "vst");
    fs::create_symlink(STANDIN_HANG, dir / "vst" / "hang.so");
    fs::create_symlink(STANDIN_MANY, dir / "vst" / "many.so");
    const auto start = std::chrono::steady_clock::now();
    // Bounded from outside, so a scan that waits for ever fails rather
    // than stalls the suite.
    const RunResult r = runProgram("timeout", {"30", FXHOST_PATH, "list", "--timeout", "1", path("vst")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Many Outs"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "fxhost: " + path("vst/hang.so") + ": not listed: did not answer within 1 s\n");
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 10.0);
}

}  // namespace
