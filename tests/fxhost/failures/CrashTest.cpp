// A plug-in that crashes must not take fxhost's files with it: one line
// naming plug-in, signal and call, status 3, no temporary file, an
// existing output as it was.
#include <set>

#include "HostTestSupport.h"

namespace {

using CrashTest = HostTest;

std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

TEST_F(CrashTest, ReportsThePluginSignalAndCallAndLeavesFilesAsTheyWere) {
    writeSound(path("in.wav"), testSignal(2, 5000));
    std::ofstream(path("out.wav")) << "precious";
    fs::create_directory(path("plots"));
    const std::set<std::string> before = filesUnder(dir);

    const std::string plugin = STANDIN_CRASH;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"render", plugin, path("in.wav"), path("out.wav")}, "the plug-in crashed (SIGSEGV) in processReplacing"},
        {{"render", plugin, path("in.wav"), path("out.flac"), "--block", "7"},
         "the plug-in crashed (SIGSEGV) in processReplacing"},
        {{"info", plugin}, "the plug-in crashed (SIGSEGV) in processReplacing"},
        {{"info", plugin, "--param", "Gain=0.5"}, "the plug-in crashed (SIGABRT) in setParameter"},
        {{"analyze", plugin, "--out", path("plots")}, "the plug-in crashed (SIGSEGV) in processReplacing"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 3) << what << "\n" << r.err;
        EXPECT_EQ(r.err, "fxhost: " + plugin + ": " + c.message + "\n") << what;
        EXPECT_EQ(filesUnder(dir), before) << what;
        EXPECT_EQ(slurp(path("out.wav")), "precious");
    }
}

// Memory the plug-in damaged brings fxhost down later, in its own code: the
// same line, status and care of the files, blaming the last call.
TEST_F(CrashTest, ACrashAfterThePluginDamagedMemoryIsReportedAsItsOwn) {
    // Longer than any chunk fxhost reads at once, so it fills the damaged
    // input again.
    writeSound(path("in.wav"), testSignal(2, 200000));
    std::ofstream(path("out.wav")) << "precious";
    const std::set<std::string> before = filesUnder(dir);
    const std::string plugin = STANDIN_HEAPDAMAGE;
    for (const std::string out : {"out.wav", "new.wav"}) {
        const RunResult r = run({"render", plugin, path("in.wav"), path(out)});
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.err, "fxhost: " + plugin +
                             ": crashed (SIGSEGV) after the plug-in's processReplacing returned; the plug-in has "
                             "likely damaged memory\n");
        EXPECT_EQ(filesUnder(dir), before) << out;
        EXPECT_EQ(slurp(path("out.wav")), "precious");
    }
}

}  // namespace
