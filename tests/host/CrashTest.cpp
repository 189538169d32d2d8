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
    writeSound(path("in.wav"), testSignal(2, 5000));
    std::ofstream(path("out.wav")) << "precious";
    const std::set<std::string> before = filesUnder(dir);
    const std::string plugin = STANDIN_HEAPDAMAGE;
    auto blamesThePlugin = [&](const std::string& line) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer stops the write itself, inside the call.
        return line == "fxhost: " + plugin + ": the plug-in crashed (SIGABRT) in processReplacing\n";
#else
        const std::string head = "fxhost: " + plugin + ": crashed (SIG";
        const std::string tail = " returned; the plug-in has likely damaged memory\n";
        return line.rfind(head, 0) == 0 && line.find(") after the plug-in's ") != std::string::npos &&
               line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
#endif
    };
    for (const std::string out : {"out.wav", "new.wav"}) {
        const RunResult r = run({"render", plugin, path("in.wav"), path(out)});
        EXPECT_EQ(r.status, 3) << r.err;
        // glibc may have said what it found first.
        const size_t lastLine = r.err.rfind('\n', r.err.size() >= 2 ? r.err.size() - 2 : 0);
        EXPECT_TRUE(blamesThePlugin(r.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1))) << r.err;
        EXPECT_EQ(filesUnder(dir), before) << out;
        EXPECT_EQ(slurp(path("out.wav")), "precious");
    }
}

}  // namespace
