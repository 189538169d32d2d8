// LV2 plug-ins in fxhost: our bundle gives the classic plug-in's bits,
// third-party ones what lv2apply gives, and the stand-ins show the host
// features, ports, presets and refusals a real plug-in meets.
#include <cstring>

#include "HostTestSupport.h"

namespace {

class Lv2Test : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        useStandInLv2Path();
    }
};

bool sameSamples(const Sound& a, const Sound& b) {
    return a.channels == b.channels && a.samples.size() == b.samples.size() &&
           std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
}

std::vector<std::string> withParams(std::vector<std::string> args, const std::vector<std::string>& params) {
    for (const std::string& p : params) {
        args.push_back("--param");
        args.push_back(p);
    }
    return args;
}

TEST_F(Lv2Test, OurBundleGivesTheClassicPluginsBits) {
    // VEVARA_LV2_BUNDLE is a C string, so testing its first character skips the test when the
    // build gave an empty bundle path.
    if (!*VEVARA_LV2_BUNDLE)
        GTEST_SKIP() << "no LV2 bundle in this build";
    writeSound(path("in.wav"), testSignal(2, 30000));
    // classic and lv2 hold one setting written in each format's own terms: the classic side uses
    // names and raw 0..1 values, the LV2 side symbols, display units or enum indices. block stays
    // a string because it goes straight into argv.
    struct Case {
        std::vector<std::string> classic, lv2;  // the same settings, as each shows them
        std::string block;
    };
    // The block sizes 512, 7 and 1 make uneven and single-frame blocks give the same bits as a
    // round size. The first case leaves every parameter at its default.
    const Case cases[] = {
        {{}, {}, "512"},
        {{"Filter Type=notch", "Disto Type=fuzz exp"}, {"filter_type=notch", "Disto Type=2"}, "512"},
        {{"Threshold=raw:0.75", "Gain=raw:0.5", "Q Factor=raw:1"},
         {"Threshold=75 %", "gain=0 dB", "Q Factor=100"},
         "7"},
        {{"Filter Type=band pass", "Cutoff=raw:0", "Disto Type=anarchik", "Threshold=raw:1"},
         {"Filter Type=band pass", "Cutoff=104.4 Hz", "Disto Type=anarchik", "Threshold=100"},
         "1"},
    };
    for (const Case& c : cases) {
        // Every case overwrites classic.wav and lv2.wav, so each comparison reads only the files
        // written in that pass.
        RunResult r = run(withParams(
            {"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("classic.wav"), "-q", "--block", c.block}, c.classic));
        ASSERT_EQ(r.status, 0) << r.err;
        r = run(withParams({"render", VEVARA_LV2_BUNDLE, path("in.wav"), path("lv2.wav"), "-q", "--block", c.block},
                           c.lv2));
        ASSERT_EQ(r.status, 0) << r.err;
        // On a mismatch the LV2 settings are printed, since they name the case.
        EXPECT_TRUE(sameSamples(readSound(path("classic.wav")), readSound(path("lv2.wav"))))
            << testing::PrintToString(c.lv2);
    }
}

TEST_F(Lv2Test, PluginsRenderAsLv2applyRendersThem) {
    // The shell's command -v returns nonzero when lv2apply is not on PATH, and the test is then
    // skipped rather than failed.
    if (std::system("command -v lv2apply >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lv2apply is not installed (lilv-utils)";
    const NoLeakCheckOfPlugins thirdParty;
    // Each control pair goes both to lv2apply as "-c symbol value" and to fxhost as "--param
    // symbol=value", so both hosts get identical settings. rate defaults to 44100; only our own
    // case asks for 48000.
    struct Case {
        std::string uri;
        int channels;
        std::vector<std::pair<std::string, std::string>> controls;
        int rate = 44100;
    };
    // Ours at a rate the classic plug-in is not compared at; then swh-lv2
    // and x42-plugins. lv2apply takes no atom ports, so plug-ins with them
    // are out.
    const std::string ours = *VEVARA_LV2_BUNDLE ? "urn:vevara:rivarrtion" : "";
    if (!ours.empty())
        setenv("LV2_PATH", (fs::path(VEVARA_LV2_BUNDLE).parent_path().string() + ":/usr/lib/lv2").c_str(), 1);
    const Case cases[] = {
        {ours, 2, {{"cutoff", "900"}, {"disto_type", "2"}, {"threshold", "40"}, {"gain", "-6"}}, 48000},
        {"http://plugin.org.uk/swh-plugins/buttlow_iir", 1, {{"cutoff", "900"}, {"resonance", "1.2"}}},
        {"http://plugin.org.uk/swh-plugins/decimator", 1, {{"bits", "8"}, {"fs", "8000"}}},
        {"http://plugin.org.uk/swh-plugins/amp", 1, {{"gain", "-6"}}},
        {"http://gareus.org/oss/lv2/darc#stereo", 2, {}},
    };
    // Counts only the cases whose reference lv2apply actually produced, so the test passes when
    // there was something to compare.
    int ran = 0;
    for (const Case& c : cases) {
        if (c.uri.empty())
            continue;
        // The input is named by channel count (in1.wav, in2.wav), and each case rewrites it at its
        // own rate.
        const std::string in = path("in" + std::to_string(c.channels) + ".wav");
        writeSound(in, testSignal(c.channels, 20000, c.rate));
        // lv2apply runs the plug-in one frame at a time.
        std::string command = "lv2apply -i " + shellQuote(in) + " -o " + shellQuote(path("ref.wav"));
        // Block 1 matches lv2apply's frame-at-a-time run, so the two outputs can be compared bit
        // for bit.
        std::vector<std::string> args = {"render", c.uri, in, path("out.wav"), "-q", "--block", "1"};
        for (const auto& [symbol, value] : c.controls) {
            command += " -c " + symbol + " " + value;
            args.push_back("--param");
            args.push_back(symbol + "=" + value);
        }
        // Any failure of lv2apply counts as the plug-in being absent. continue comes before run
        // and the comparison, so a ref.wav left by an earlier case is never compared against.
        if (std::system((command + " " + shellQuote(c.uri) + " >/dev/null 2>&1").c_str()) != 0)
            continue;  // not installed
        ++ran;
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << c.uri << "\n" << r.err;
        // The reference and fxhost's output must match in channels, length and every bit.
        EXPECT_TRUE(sameSamples(readSound(path("ref.wav")), readSound(path("out.wav")))) << c.uri;
    }
    // ran is zero when no case produced a reference, including our own when the bundle is missing.
    if (ran == 0)
        GTEST_SKIP() << "none of swh-lv2's or x42-plugins' plug-ins is installed";
}

TEST_F(Lv2Test, InfoShowsTheUriNameUnitsAndStepsOfOurBundle) {
    if (!*VEVARA_LV2_BUNDLE)
        GTEST_SKIP() << "no LV2 bundle in this build";
    RunResult r = run({"info", VEVARA_LV2_BUNDLE});
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected rows keep fxhost's fixed column widths, so a change in spacing fails here as
    // well as a change in value.
    for (const char* shown : {"uri            urn:vevara:rivarrtion", "name           Vevara Rivarrtion",
                              "programs (0, current 0)", "Cutoff               1.000000   20000            Hz",
                              "Filter Type          0.000000   low pass", "Gain                 0.937299   0   "})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
    r = run({"info", "urn:fxhost-test:delay", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* shown : {"\"uri\": \"urn:fxhost-test:delay\"", "\"vendor\": \"Stand-in Works\"",
                              "\"initialDelay\": 64", "\"inputs\": 1", "\"outputs\": 1", "\"parameters\": []"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
}

// The delay stand-in adds its CV input to its output: silence there, and
// the delay it reports trimmed, give the input back.
TEST_F(Lv2Test, CvIsSilentOptionalPortsStayUnconnectedAndTheDelayIsCompensated) {
    const Sound in = testSignal(1, 5000);
    writeSound(path("in.wav"), in);
    // At block 5, trimming the reported 64-frame delay must span 13 blocks (64 / 5 = 12.8). At
    // block 512 it is done within the first block.
    for (const char* block : {"512", "5"}) {
        const RunResult r =
            run({"render", "urn:fxhost-test:delay", path("in.wav"), path("out.wav"), "-q", "--block", block});
        ASSERT_EQ(r.status, 0) << r.err;
        // The comparison is bitwise and includes the length, so any leftover delay or nonzero CV
        // shows as a mismatch.
        EXPECT_TRUE(sameSamples(readSound(path("out.wav")), in)) << block;
    }
}

// The worker stand-in schedules work in its first block; the response
// halves its gain, and must arrive before the second block.
TEST_F(Lv2Test, WorkRunsBetweenBlocksAndTheLogIsNamed) {
    Sound in = testSignal(1, 300);
    writeSound(path("in.wav"), in);
    // 300 frames at block 100 make three blocks: the work is scheduled in the first, and its
    // response must land before the second.
    const RunResult r =
        run({"render", "urn:fxhost-test:worker", path("in.wav"), path("out.wav"), "-q", "--block", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole of stderr must be this one line, so -q leaves only the plug-in's own log, prefixed
    // with its name.
    EXPECT_EQ(r.err, "Worker Stand-in: ready at 1\n");
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.samples.size(), in.samples.size());
    for (size_t i = 0; i < in.samples.size(); ++i)
        ASSERT_EQ(out.samples[i], i < 100 ? in.samples[i] : in.samples[i] * 0.5f) << i;
}

TEST_F(Lv2Test, RefusalsAreOneLineWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string standins = LV2_STANDINS;
    // The statuses show the split: 1 for a missing host feature or a library named directly, 2 for
    // an unknown URI, and 3 for a crash while rendering.
    const Case cases[] = {
        {{"info", "urn:fxhost-test:needs"},
         1,
         "urn:fxhost-test:needs: the plug-in requires the host feature urn:fxhost-test:time-machine, which fxhost "
         "lacks"},
        {{"info", "urn:fxhost-test:nonesuch"}, 2, "urn:fxhost-test:nonesuch: no LV2 plug-in with this URI"},
        {{"info", standins + "/standin_lv2.so"},
         1,
         "standin_lv2.so: an LV2 plug-in's library: name its bundle folder or its URI instead"},
        {{"render", "urn:fxhost-test:crash", path("in.wav"), path("out.wav")},
         3,
         "urn:fxhost-test:crash: the plug-in crashed (SIGSEGV) in run"},
    };
    writeSound(path("in.wav"), testSignal(1, 1000));
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
        // Exactly one newline on stderr keeps each refusal a single line, with no trace or second
        // message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
    }
    // The crash case is the only render, and it must not leave an output file behind.
    EXPECT_FALSE(fs::exists(path("out.wav")));

    // A bundle of several plug-ins: their URIs, one a line.
    const RunResult r = run({"info", standins});
    // Naming a bundle of several plug-ins is refused with status 2, and its URIs are listed on
    // lines indented by two spaces.
    EXPECT_EQ(r.status, 2);
    for (const char* uri : {"urn:fxhost-test:crash", "urn:fxhost-test:delay", "urn:fxhost-test:worker"})
        EXPECT_NE(r.err.find(std::string("\n  ") + uri), std::string::npos) << r.err;
}

TEST_F(Lv2Test, PresetsByNameUriBundleAndFileAndSavedOnesLoadBack) {
    if (!*VEVARA_LV2_BUNDLE)
        GTEST_SKIP() << "no LV2 bundle in this build";
    const std::string bundle = VEVARA_LV2_BUNDLE;
    // Settings mix a display value with a unit, an enum name and an LV2 symbol, which shows that
    // save-preset reads --param the way render does.
    RunResult r = run({"save-preset", bundle, path("Mine.lv2"), "--param", "Cutoff=900 Hz", "--param",
                       "Disto Type=fuzz exp", "--param", "gain=-3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "saved     preset 'Mine' (6 values) to " + path("Mine.lv2") + "\n");
    // The saved preset is a bundle folder with its manifest.ttl inside.
    ASSERT_TRUE(fs::exists(path("Mine.lv2/manifest.ttl")));

    // Written by hand, with whole numbers as some packages write them.
    std::ofstream(path("hand.ttl")) << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                       "<> a pset:Preset ; lv2:appliesTo <urn:vevara:rivarrtion> ;\n"
                                       "  lv2:port [ lv2:symbol \"cutoff\" ; pset:value 700 ] ,\n"
                                       "           [ lv2:symbol \"disto_type\" ; pset:value 3 ] .\n";
    // Each case gives the preset as written on the command line and the cutoff and distortion
    // displays it must produce.
    struct Case {
        std::string preset, cutoff, disto;
    };
    // A preset can be named case-insensitively with a leading space, by its URI, by a saved bundle
    // folder, by the .ttl inside that folder, or by a loose Turtle file. hand.ttl's integer values
    // 700 and 3 must read as 700 and anarchik.
    const Case cases[] = {
        {"Cocked Wah Fuzz", "900", "fuzz exp"},
        {" cocked wah FUZZ", "900", "fuzz exp"},
        {"urn:vevara:rivarrtion:preset:wavefolder", "6000", "anarchik"},
        {path("Mine.lv2"), "900", "fuzz exp"},
        {path("Mine.lv2/Mine.ttl"), "900", "fuzz exp"},
        {path("hand.ttl"), "700", "anarchik"},
    };
    for (const Case& c : cases) {
        r = run({"info", bundle, "--json", "--preset", c.preset});
        ASSERT_EQ(r.status, 0) << c.preset << "\n" << r.err;
        // The Hz label is checked apart from the value, so a preset that changed units would fail
        // even if a number matched.
        EXPECT_NE(r.out.find("\"label\": \"Hz\", \"value\": "), std::string::npos);
        EXPECT_NE(r.out.find("\"display\": \"" + c.cutoff + "\"}"), std::string::npos) << c.preset << "\n" << r.out;
        EXPECT_NE(r.out.find("\"display\": \"" + c.disto + "\"}"), std::string::npos) << c.preset << "\n" << r.out;
    }

    // Saved again over itself: the new values, and nothing left beside.
    r = run({"save-preset", bundle, path("Mine.lv2/"), "-q", "--param", "Cutoff=700 Hz"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"info", bundle, "--json", "--preset", path("Mine.lv2")});
    EXPECT_NE(r.out.find("\"display\": \"700\"}"), std::string::npos) << r.out;
    // Only the top of dir is scanned, where a leftover .partial beside Mine.lv2 would appear.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();

    // By name where LV2_PATH leads to it, though the plug-in is named by
    // its bundle: quietly.
    setenv("LV2_PATH", dir.c_str(), 1);
    r = run({"info", bundle, "--json", "--preset", "mine"});
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty stderr shows that the lookup through LV2_PATH gives no warning.
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\"display\": \"700\"}"), std::string::npos) << r.out;

    // lilv finds the saved preset among the plug-in's own.
    if (std::system("command -v lv2info >/dev/null 2>&1") == 0) {
        // lv2info needs both the saved preset's folder and the plug-in's own bundle on LV2_PATH to
        // list the preset under the plug-in.
        setenv("LV2_PATH", (dir.string() + ":" + fs::path(bundle).parent_path().string()).c_str(), 1);
        const std::string listing = path("lv2info.txt");
        ASSERT_EQ(std::system(("lv2info urn:vevara:rivarrtion >" + shellQuote(listing) + " 2>/dev/null").c_str()), 0);
        EXPECT_NE(slurp(listing).find("\n\t         Mine\n"), std::string::npos) << slurp(listing);
    }

    // An unknown preset gives status 2 and lists every preset the plug-in has, including the saved
    // Mine, in sorted order.
    r = run({"info", bundle, "--preset", "Nonesuch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("(it has Buzzsaw Fuzz, Cocked Wah Fuzz, Mine, Scooped Crunch, Warm Overdrive, Wavefolder)"),
              std::string::npos)
        << r.err;
    // An .fxp output path is refused for an LV2 plug-in, since its preset must be an OUT.lv2
    // bundle folder.
    r = run({"save-preset", bundle, path("mine.fxp")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("an LV2 plug-in's preset is a bundle folder: OUT.lv2"), std::string::npos) << r.err;
}

}  // namespace
