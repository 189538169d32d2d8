// A plug-in may go down in any call a host makes, not only in its audio
// call: each is reported by name with status 3, and no file changes.
#include <cstdlib>
#include <set>

#include "HostTestSupport.h"

namespace {

using CallCrashTest = HostTest;

std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

TEST_F(CallCrashTest, EachCallThatCrashesIsNamedAndLeavesFilesAsTheyWere) {
    writeSound(path("in.wav"), testSignal(2, 3000));
    std::ofstream(path("out.wav")) << "precious";
    std::ofstream(path("p.fxp")) << "precious";
    const std::set<std::string> before = filesUnder(dir);
    const std::string plugin = STANDIN_CALLCRASH;
    const std::vector<std::string> render = {"render", plugin, path("in.wav"), path("out.wav"), "--param", "Gain=0.5"};
    const std::vector<std::string> save = {"save-preset", plugin, path("p.fxp")};
    struct Case {
        std::string call;  // where the stand-in goes down
        std::vector<std::string> args;
        std::string reported;
    };
    const Case cases[] = {
        {"effOpen", render, "dispatcher (effOpen)"},
        {"effSetSampleRate", render, "dispatcher (effSetSampleRate)"},
        {"setParameter", render, "setParameter"},
        {"effMainsChanged", render, "dispatcher (effMainsChanged)"},
        {"processReplacing", render, "processReplacing"},
        // After the audio: the output is complete, yet the run failed.
        {"effClose", render, "dispatcher (effClose)"},
        {"getParameter", save, "getParameter"},
        {"effClose", save, "dispatcher (effClose)"},
    };
    for (const Case& c : cases) {
        setenv("STANDIN_CRASH_IN", c.call.c_str(), 1);
        const RunResult r = run(c.args);
        const std::string what = c.call + " " + c.args[0];
        EXPECT_EQ(r.status, 3) << what << "\n" << r.err;
        EXPECT_EQ(r.err, "fxhost: " + plugin + ": the plug-in crashed (SIGSEGV) in " + c.reported + "\n") << what;
        EXPECT_EQ(filesUnder(dir), before) << what;
        EXPECT_TRUE(slurp(path("out.wav")) == "precious") << what;
        EXPECT_TRUE(slurp(path("p.fxp")) == "precious") << what;
    }
    unsetenv("STANDIN_CRASH_IN");
    // The same stand-in, left alone, renders: the crashes above were the
    // chosen calls'.
    const RunResult r = run(render);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
