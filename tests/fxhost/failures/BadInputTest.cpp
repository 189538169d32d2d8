// Every way a command line or its files can be wrong: one line on stderr
// naming the thing and the problem, the right exit status, and no file
// left behind.
#include <set>

#include "HostTestSupport.h"

namespace {

using BadInputTest = HostTest;

// Returns the names of the folder's direct entries. A set makes two snapshots comparable
// regardless of iteration order.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Each case must fail with its status and a single stderr line that begins "fxhost: " and contains
// its message. It must also leave the folder exactly as the setup made it.
TEST_F(BadInputTest, ReportsOneLineWithStatusAndLeavesNoOutput) {
    writeSound(path("stereo.wav"), testSignal(2, 1000));
    writeSound(path("three.wav"), testSignal(3, 1000));
    // Ten frames at 768 kHz. With --tail 3600 that is about 3600 × 768000 × 2 channels =
    // 5,529,600,000 samples. At 4 bytes each this is 20.6 GiB, and at 2 bytes (16-bit) 10.3 GiB,
    // the sizes the AIFF and AU cases expect.
    writeSound(path("fast.wav"), testSignal(2, 10, 768000));
    // It has a sound file's extension but text inside, so reading fails on content.
    std::ofstream(path("text.wav")) << "not a sound file\n";
    // A regular file, so any output path that treats it as a folder cannot be created.
    std::ofstream(path("blocker")) << "a file where a folder should be\n";
    // Past the size any preset has (sparse: no disk).
    std::ofstream(path("huge.fxp")) << "CcnK";
    // 2^30 plus one is 1,073,741,825 bytes, the size the preset error quotes.
    fs::resize_file(path("huge.fxp"), (1u << 30) + 1);
    // The snapshot is taken after every setup file exists; each case must leave exactly these
    // names.
    const std::set<std::string> before = filesIn(dir);

    const std::string plugin = VEVARA_PLUGIN_PATH;
    const std::string in = path("stereo.wav"), out = path("out.wav");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // expected on stderr after "fxhost: "
    };
    // Status 1 marks files or plug-ins that cannot be used, 2 usage errors refused before
    // rendering, and 3 a crash inside the plug-in.
    const Case cases[] = {
        {{"render", path("nosuch.so"), in, out}, 1, path("nosuch.so") + ": No such file"},
        {{"render", NO_ENTRY_PLUGIN, in, out}, 1, "exports neither 'VSTPluginMain' nor 'main'"},
        {{"render", NULL_ENTRY_PLUGIN, in, out}, 1, "entry returned no effect"},
        {{"render", BAD_MAGIC_PLUGIN, in, out}, 1, "wrong magic"},
        {{"info", BAD_MAGIC_PLUGIN}, 1, "wrong magic"},
        {{"render", path("stereo.wav"), in, out}, 1, "cannot load library"},
        {{"render", plugin, path("missing.wav"), out}, 1, path("missing.wav") + ": cannot read sound file"},
        {{"render", plugin, path("text.wav"), out}, 1, path("text.wav") + ": cannot read sound file"},
        {{"render", plugin, path("three.wav"), out}, 1, "3 channels, but the plug-in has 2 inputs"},
        {{"render", plugin, in, out, "--param", "Resonance=0.5"}, 2, "no parameter named 'Resonance'"},
        {{"render", plugin, in, out, "--param", "99=0.5"}, 2, "--param 99=0.5: out of range"},
        {{"render", plugin, in, out, "--param", "Cutoff=abc"}, 2, "no value of 'Cutoff' shows 'abc'"},
        {{"render", plugin, in, out, "--param", "Cutoff="}, 2, "missing value"},
        {{"render", plugin, in, out, "--param", "Cutoff"}, 2, "expected NAME=VALUE"},
        {{"render", plugin, in, out, "--program", "16"}, 2, "--program 16: out of range"},
        {{"render", plugin, in, out, "--preset", path("missing.fxp")}, 1, path("missing.fxp") + ": No such file"},
        {{"render", plugin, in, out, "--block", "0"}, 2, "--block"},
        {{"render", plugin, in, out, "--block", "1048577"}, 2, "--block"},
        {{"render", plugin, in, out, "--tail", "3600.5"}, 2, "--tail: "},
        {{"render", plugin, in, out, "--tail", "-0.1"}, 2, "--tail: "},
        {{"info", plugin, "--preset", path("huge.fxp")}, 1, "huge.fxp: too large for a preset file (1073741825 bytes)"},
        {{"render", plugin, in, out, "--bits", "8"}, 2, "--bits"},
        {{"render", plugin, in, path("out.xyz")}, 2, "unknown file extension '.xyz'"},
        {{"render", plugin, in, path("out.flac"), "--bits", "32"}, 2, "at most 24-bit"},
        {{"render", plugin, in, path("nodir/out.wav")}, 1, path("nodir/out.wav") + ": cannot create"},
        // An hour at 768 kHz is about 21 GiB: refused before any of it is rendered.
        {{"render", plugin, path("fast.wav"), path("out.aiff"), "--tail", "3600"},
         2,
         path("out.aiff") + ": 20.6 GiB of audio will not fit: AIFF files hold at most 4 GiB"},
        {{"render", plugin, path("fast.wav"), path("out.au"), "--tail", "3600", "--bits", "16"},
         2,
         "10.3 GiB of audio will not fit: AU files"},
        {{"render", STANDIN_MONO, path("three.wav"), out, "--chain", plugin},
         1,
         "plug-in 1: 3 channels, but plug-in 2 (" VEVARA_PLUGIN_PATH ") has 2 inputs"},
        {{"render", plugin, in, out, "--chain", STANDIN_MONO, "--param", "3:Gain=0.5"},
         2,
         "--param 3:Gain=0.5: no plug-in 3 in the chain (it has 2)"},
        {{"render", plugin, in, out, "--automate", "Cutoff=0:0.1,1"}, 2, "point '1' is not SECONDS:VALUE"},
        {{"render", plugin, in, out, "--automate", "Cutoff=1:0.1,0.5:0.2"}, 2, "times must not go back"},
        {{"render", plugin, in, out, "--automate", "Cutoff=0:2"}, 2, "no value of 'Cutoff' shows '2'"},
        {{"render", plugin, in, out, "--automate", "2:Cutoff=0:0.5"}, 2, "no plug-in 2 in the chain"},
        {{"render", plugin, in, out, "--automate", "Drive=0:0.5"},
         2,
         "--automate Drive=0:0.5: no parameter named 'Drive'"},
        {{"render", plugin, in, path("blocker/out.wav")}, 1, "cannot create"},
        {{"render", plugin, in, dir.string()}, 2, "is a folder"},
        {{"render", plugin}, 2, "render: missing OUT (usage: fxhost render PLUGIN [IN] OUT)"},
        {{"render", plugin, dir.string(), out}, 2, dir.string() + ": is a folder, not a sound file"},
        // The unknown option is named, not its value counted as a surplus file.
        {{"render", plugin, in, out, "--frobnicate", "x.fxp"}, 2, "render: unknown option '--frobnicate'"},
        {{"info", plugin, "extra"}, 2, "info: unexpected argument 'extra'"},
        {{"--frobnicate"}, 2, "--frobnicate: unknown option"},
        // One file named: it is far more likely the user's input than a
        // place for the demo.
        {{"render", plugin, in}, 2, in + ": exists; without IN the demo signal would replace it"},
        {{"frobnicate"}, 2, "frobnicate: unknown command (commands: info, render, analyze"},
        {{"analyze", plugin, "--out", path("blocker/sub")}, 1, "cannot create folder"},
        {{"analyze", plugin, "--out", path("an"), "--param", "Drive=1"}, 2, "no parameter named 'Drive'"},
        {{"analyze", path("nosuch.so"), "--out", path("an")}, 1, path("nosuch.so") + ": No such file"},
        // Without an input there is no response to measure; empty plots
        // would pass for one.
        {{"analyze", STANDIN_GENERATOR, "--out", path("an")}, 1, "has no audio input"},
        {{"analyze", STANDIN_CRASH, "--out", path("an")}, 3, "the plug-in crashed (SIGSEGV) in processReplacing"},
    };
    // The checks use EXPECT, so a failing case is reported with its arguments and the remaining
    // cases still run.
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        // rfind from position 0 tests that stderr begins with "fxhost: ".
        EXPECT_EQ(r.err.rfind("fxhost: ", 0), 0u) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
        // Exactly one newline: the whole report is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
        // No output, temporary file or folder may remain after a failure, and no setup file may be
        // removed.
        EXPECT_EQ(filesIn(dir), before) << what;
    }
}

// Help asked for with -h or --help is not an error: usage goes to stdout with status 0, naming
// PLUGIN and giving an example.
TEST_F(BadInputTest, HelpIsUsageOnStdoutWithStatusZero) {
    for (const char* cmd : {"info", "render", "analyze"}) {
        RunResult r = run({cmd, "-h"});
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_NE(r.out.find("PLUGIN"), std::string::npos) << cmd << r.out;
        EXPECT_NE(r.out.find("Example"), std::string::npos) << cmd << r.out;
        EXPECT_EQ(r.out.find("PLUGIN TEXT"), std::string::npos) << cmd << r.out;
    }
    RunResult r = run({"render", "--help"});
    // The render usage line in full, with IN optional.
    EXPECT_NE(r.out.find("Usage: fxhost render [OPTIONS] PLUGIN [IN] OUT\n"), std::string::npos) << r.out;
    // A command called by its other name shows that name.
    r = run({"scan", "-h"});
    // 'scan' is accepted as another name of a command, and its usage line shows 'scan' as typed.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nUsage: fxhost scan [OPTIONS]"), std::string::npos) << r.out;

    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // Only the leading program name is checked, not what follows it.
    EXPECT_EQ(r.out.rfind("fxhost ", 0), 0u) << r.out;

    // Nothing asked: the overview, as a usage error.
    r = run({});
    // Unlike -h, no arguments at all is a usage error: status 2 with the overview on stderr,
    // listing commands such as render.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: fxhost"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("render"), std::string::npos) << r.err;
}

TEST_F(BadInputTest, FailedRenderKeepsAnExistingOutputUntouched) {
    writeSound(path("in.wav"), testSignal(3, 100));
    std::ofstream(path("out.wav")) << "precious";
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(path("out.wav")), "precious");
}

}  // namespace
