// Running out of memory is a failure like any other: one line naming the
// command, status 1, files as they were.
#include "HostTestSupport.h"

namespace {

using OutOfMemoryTest = HostTest;

TEST_F(OutOfMemoryTest, IsReportedAsOneLineAndLeavesFilesAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
    writeSound(path("in.wav"), testSignal(2, 500));
    std::ofstream(path("out.wav")) << "precious";
    // A preset far larger than the memory fxhost may take (sparse: no disk).
    std::ofstream(path("big.fxp")) << "CcnK";
    fs::resize_file(path("big.fxp"), 900u << 20);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", VEVARA_PLUGIN_PATH, "--preset", path("big.fxp")},
          std::vector<std::string>{"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "--preset",
                                   path("big.fxp")}}) {
        std::vector<std::string> shell = {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", FXHOST_PATH};
        shell.insert(shell.end(), args.begin(), args.end());
        const RunResult r = runProgram("sh", shell);
        EXPECT_EQ(r.status, 1) << args[0] << "\n" << r.err;
        EXPECT_EQ(r.err, "fxhost: " + args[0] + ": out of memory\n");
        EXPECT_TRUE(slurp(path("out.wav")) == "precious") << args[0];
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << args[0];
    }
}

}  // namespace
