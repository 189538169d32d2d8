// Output files: the container the extension names, the samples --bits
// asks for, and, though made under a private temporary name, the mode of
// any file the user creates.
#include <sys/stat.h>

#include "HostTestSupport.h"

namespace {

using OutputFileTest = HostTest;

// The umask is set in a shell that then execs fxhost, so fxhost inherits it; the expected modes
// are 0666 with the umask's bits cleared: 0666 & ~022 gives 0644, and 0666 & ~027 gives 0640.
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
            // After the -c script, FXHOST_PATH binds to "$0" and the remaining words bind to "$@",
            // so exec replaces the shell with fxhost and keeps the umask just set.
            std::vector<std::string> shell = {"-c", std::string("umask ") + c.umask + " && exec \"$0\" \"$@\"",
                                              FXHOST_PATH};
            shell.insert(shell.end(), args.begin(), args.end());
            const RunResult r = runProgram("sh", shell);
            ASSERT_EQ(r.status, 0) << r.err;
            // Which file to inspect follows from the command in args[0].
            const std::string file = args[0] == "render" ? path("out.wav") : path("p.fxb");
            EXPECT_EQ(fs::status(file).permissions(), c.mode) << c.umask << " " << args[0];
        }
    }
}

// Each case reads the written header back through libsndfile and compares the whole format word,
// so both the container type and the sample encoding must match; the frame count must also stay at
// 500.
TEST_F(OutputFileTest, ExtensionAndBitsChooseContainerAndSamples) {
    writeSound(path("in.wav"), testSignal(2, 500));
    struct Case {
        const char* file;
        const char* bits;  // empty: the default
        int format;
    };
    const Case cases[] = {
        {"out.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"out.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"out.wav", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"out.wav", "32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        {"out.aiff", "", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"out.w64", "24", SF_FORMAT_W64 | SF_FORMAT_PCM_24},
        // No float in FLAC: the most it keeps.
        {"out.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"out.flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", VEVARA_PLUGIN_PATH, path("in.wav"), path(c.file), "-q"};
        // An empty bits string leaves --bits off, so the default is what gets checked: float for
        // WAV and AIFF, 24-bit PCM for FLAC.
        if (*c.bits) {
            args.push_back("--bits");
            args.push_back(c.bits);
        }
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << c.file << " " << c.bits << "\n" << r.err;
        SF_INFO info{};
        SNDFILE* f = sf_open(path(c.file).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << c.file;
        // sf_open has already filled info, so the file can be closed before its fields are
        // checked.
        sf_close(f);
        EXPECT_EQ(info.format, c.format) << c.file << " " << c.bits;
        EXPECT_EQ(info.frames, 500) << c.file << " " << c.bits;
        // Removed so that the next case with the same name, such as the four out.wav cases, starts
        // without a file already there.
        fs::remove(path(c.file));
    }
}

}  // namespace
