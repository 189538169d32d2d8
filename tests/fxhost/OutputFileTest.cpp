// Output files are made under a private temporary name, yet must end up
// as any file the user creates: with the user's umask.
#include <sys/stat.h>

#include "HostTestSupport.h"

namespace {

using OutputFileTest = HostTest;

TEST_F(OutputFileTest, RenderedAndSavedFilesTakeTheUsersUmask) {
    writeSound(path("in.wav"), testSignal(2, 500));
    struct Case {
        const char* umask;
        fs::perms mode;
    };
    for (const Case& c : {Case{"022", fs::perms(0644)}, Case{"027", fs::perms(0640)}}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "-q"},
              std::vector<std::string>{"save-preset", VEVARA_PLUGIN_PATH, path("p.fxb"), "-q"}}) {
            std::vector<std::string> shell = {"-c", std::string("umask ") + c.umask + " && exec \"$0\" \"$@\"",
                                              FXHOST_PATH};
            shell.insert(shell.end(), args.begin(), args.end());
            const RunResult r = runProgram("sh", shell);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string file = args[0] == "render" ? path("out.wav") : path("p.fxb");
            EXPECT_EQ(fs::status(file).permissions(), c.mode) << c.umask << " " << args[0];
        }
    }
}

}  // namespace
