// Values as the plug-in shows them, and names that must mean exactly one
// parameter or program.
#include "HostTestSupport.h"
#include "Parameters.h"

namespace {

using SettingsTest = HostTest;

// The line of `info --json` that describes parameter INDEX.
std::string paramEntry(const std::string& json, int index) {
    // Starts at the "parameters" key and matches an entry's opening up to its "name" key, so index
    // 1 cannot match the entry for index 10 or more. Returns the rest of that line, or an empty
    // string when either key is missing, because a search that starts at npos also yields npos.
    const size_t at = json.find("{\"index\": " + std::to_string(index) + ", \"name\"", json.find("\"parameters\""));
    return at == std::string::npos ? "" : json.substr(at, json.find('\n', at) - at);
}

// Parses the number after the 9-character key "value": and its space. -1 stands for a missing key,
// since every raw value checked here lies from 0 to 1.
double valueIn(const std::string& entry) {
    const size_t at = entry.find("\"value\": ");
    return at == std::string::npos ? -1 : std::atof(entry.c_str() + at + 9);
}

// Each case sets one parameter through info --json and reads back the entry at the case's index.
// The display must match in full and, where a value is given, the raw value too. A name resolved
// to the wrong parameter shows up as an unchanged display: "Q Factor=raw:0.25" must leave index 2
// showing 25.
TEST_F(SettingsTest, ValuesAsThePluginShowsThemFindTheValueThatShowsThem) {
    struct Case {
        std::string plugin, param;
        int index;
        std::string display;  // what the plug-in shows afterwards
        // A negative value skips the raw check, so only the display is compared.
        double value;         // expected value (to float precision) where known, else -1
    };
    // An empty path for any of these skips its cases.
    const std::string ours = VEVARA_PLUGIN_PATH, chunky = CHUNK_PLUGIN, lv2 = VEVARA_LV2_BUNDLE;
    // An LV2 plug-in with a switch and a whole-number port (zam-plugins).
    const std::string zamDelay = "/usr/lib/lv2/ZamDelay.lv2";
    const Case cases[] = {
        {ours, "Cutoff=1000 Hz", 1, "1000", -1},
        {ours, "cutoff=1 kHz", 1, "1000", -1},
        {ours, "Cutoff=1000", 1, "1000", -1},
        // Shown as whole numbers: the nearest one.
        {ours, "Cutoff=1000.3 Hz", 1, "1000", -1},
        {ours, "Disto Type=fuzz exp", 3, "fuzz exp", -1},
        {ours, "Filter Type=  NOTCH ", 0, "notch", -1},
        {ours, "Gain=-6 dB", 5, "-6.00000", -1},
        {ours, "Gain=-oo", 5, "-oo", 0.0},
        {ours, "Threshold=50 %", 4, "50", 0.5},
        // Raw host values: said outright, by index, or where a bare number
        // reads only one way or both readings show the same.
        {ours, "Q Factor=raw:0.25", 2, "25", 0.25},
        {ours, "Q Factor=RAW: 1", 2, "100", 1.0},
        {ours, "5=0", 5, "-oo", 0.0},
        {ours, "Cutoff=0.3", 1, "996", 0.3},
        {ours, "Threshold=0", 4, "0", 0.0},
        {chunky, "Level=1", 0, "0.0 dB", 1.0},
        // The unit inside the display text, and the nearest of its tenths.
        {chunky, "Level=-6 dB", 0, "-6.0 dB", -1},
        {chunky, "Level=-6.04dB", 0, "-6.0 dB", -1},
        {chunky, "Level=-inf dB", 0, "-inf dB", 0.0},
        {chunky, "1=75%", 1, "75%", 0.75},
        // LV2 control ports take the number itself, by name or symbol;
        // the cutoff's range is logarithmic, the choices an enumeration.
        {lv2, "Cutoff=1000 Hz", 1, "1000", -1},
        {lv2, "cutoff=0.9 kHz", 1, "900", 0.4099063},
        {lv2, "Cutoff=0.5", 1, "1445", 0.5},
        {lv2, "filter_type=notch", 0, "notch", 1.0},
        {lv2, "Disto Type=2", 3, "fuzz exp", 2.0 / 3},
        {lv2, "Gain=-6 dB", 5, "-6", -1},
        {lv2, "Q Factor=0.25", 2, "25.75", 0.25},
        {zamDelay, "Invert=on", 0, "on", 1.0},
        {zamDelay, "Divisor=4", 4, "4", 0.75},
        {zamDelay, "Divisor=0.3", 4, "2", 0.25},
        {zamDelay, "Time=1 s", 1, "1000", -1},
    };
    for (const Case& c : cases) {
        // Here a bundle that is not on disk is skipped as well; the error table below skips only
        // an empty path.
        if (c.plugin.empty() || !fs::exists(c.plugin))
            continue;  // no LV2 bundle in this build, or not installed
        RunResult r = run({"info", c.plugin, "--json", "--param", c.param});
        ASSERT_EQ(r.status, 0) << c.param << "\n" << r.err;
        const std::string entry = paramEntry(r.out, c.index);
        // The quotes on both sides make the match exact, so an expected "100" cannot pass on a
        // display of "1000".
        EXPECT_NE(entry.find("\"display\": \"" + c.display + "\""), std::string::npos) << c.param << "\n" << entry;
        if (c.value >= 0) {
            EXPECT_NEAR(valueIn(entry), c.value, 1e-6) << c.param << "\n" << entry;
        }
    }

    // Of the values that show "1000", the middle one: 1000 Hz itself, not
    // the edge at 999.5.
    const double cutoff = valueIn(paramEntry(run({"info", ours, "--json", "--param", "Cutoff=1000 Hz"}).out, 1));
    // The values that show "1000" span 999.5 to 1000.5 Hz. A tolerance of 0.05 Hz therefore fails
    // any value near either edge, 0.5 Hz away.
    EXPECT_NEAR(cutoffToHz(static_cast<float>(cutoff)), 1000.0, 0.05);
}

// render reports each parameter it set as a raw value followed by the display in parentheses.
// Cutoff=1000 Hz comes out near 0.3, close to the raw 0.3 that shows 996 in the table above.
TEST_F(SettingsTest, RenderSaysWhatEachParameterWasSetTo) {
    writeSound(path("in.wav"), testSignal(2, 1000));
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "--param", "Cutoff=1000 Hz",
                       "--param", "Disto Type=fuzz exp"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A prefix match: further digits of the raw value may follow, and the display is searched for
    // on its own.
    EXPECT_NE(r.out.find("Cutoff = 0.3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(1000 Hz)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Disto Type = 0.625 (fuzz exp)"), std::string::npos) << r.out;
}

// Both automation lists are written as displayed text. Gain is held at -oo from start to end, so
// every sample is silent whatever the cutoff sweep does. The run passes only if both lists parse.
TEST_F(SettingsTest, AutomationTakesValuesAsShownToo) {
    writeSound(path("in.wav"), testSignal(2, 1000));
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "-q", "--automate",
                       "Gain=0:-oo,1:-oo", "--automate", "Cutoff=0:500 Hz,0.01:2 kHz"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.frames(), 1000);
    // Exactly zero, not near it: -oo is raw 0.
    for (float v : out.samples)
        ASSERT_EQ(v, 0.0f);
}

// Each case must be a usage error with status 2, naming the input and listing what the parameter
// can show, on one line under 400 bytes. The same cutoff range reads 104.4 Hz on the LV2 build and
// 104 Hz on the other, each in its own display format.
TEST_F(SettingsTest, UnknownValuesAndUnclearNamesAreUsageErrors) {
    struct Case {
        std::string plugin;
        std::vector<std::string> args;
        std::string message;
    };
    const std::string ours = VEVARA_PLUGIN_PATH, chunky = CHUNK_PLUGIN, lv2 = VEVARA_LV2_BUNDLE;
    const Case cases[] = {
        {lv2,
         {"--param", "Cutoff=5 Hz"},
         "Cutoff=5 Hz: no value of 'Cutoff' shows '5 Hz' (it shows 104.4 Hz to 20000 Hz)"},
        {lv2, {"--param", "Gain=+12 dB"}, "(it shows -90 dB to 6.0206 dB)"},
        {lv2, {"--param", "Filter Type=4"}, "(it shows low pass, high pass, band pass, notch)"},
        {lv2, {"--program", "1"}, "--program 1: the plug-in has no programs"},
        {ours,
         {"--param", "Cutoff=5 Hz"},
         "Cutoff=5 Hz: no value of 'Cutoff' shows '5 Hz' (it shows 104 Hz to 20000 Hz)"},
        {ours, {"--param", "Cutoff=1.5"}, "(it shows 104 Hz to 20000 Hz)"},
        {ours, {"--param", "Cutoff=1 V"}, "(its unit is Hz; it shows 104 Hz to 20000 Hz)"},
        {ours, {"--param", "Disto Type=fuzz"}, "(it shows soft, fuzz atan, fuzz exp, anarchik)"},
        {ours, {"--param", "Gain=+12 dB"}, "(it shows -oo dB to 6.020599 dB)"},
        {chunky, {"--param", "Mix=0.5"}, "--param Mix=0.5: ambiguous: parameters 1, 2 share the name 'Mix'"},
        {chunky, {"--program", "warm"}, "--program warm: ambiguous: programs 1, 2 share the name 'warm'"},
        {ours, {"--program", "Init 16"}, "--program Init 16: no program named 'Init 16'"},
        {ours, {"--program", std::string(300, '9')}, "out of range (the plug-in has 16 programs, 0 to 15)"},
    };
    for (const Case& c : cases) {
        // Only an empty path is skipped here; the path is not checked for existence.
        if (c.plugin.empty())
            continue;
        std::vector<std::string> args = {"info", c.plugin};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args);
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
        EXPECT_LT(r.err.size(), 400u) << what;
    }
}

// Gain=0 once rendered silence: a raw 0 where the user meant 0 dB.
TEST_F(SettingsTest, BareNumbersThatReadTwoWaysAreRefusedWithBothReadings) {
    // Each number here parses both as displayed text and as a raw value from 0 to 1, and the two
    // readings differ. It is refused with both readings and how to write each. For example, Gain=0
    // is 0 dB at raw 0.5, or raw 0 at -oo dB. Threshold=0 passes in the first table because both
    // of its readings show 0.
    struct Case {
        std::string plugin;
        std::vector<std::string> args;
        std::string message;
    };
    const std::string ours = VEVARA_PLUGIN_PATH, chunky = CHUNK_PLUGIN;
    const Case cases[] = {
        {ours,
         {"--param", "Gain=0"},
         "--param Gain=0: '0' reads two ways: as shown, -0.00000 dB (raw 0.5), or as the raw value 0 (-oo dB); "
         "write '0 dB' or 'raw:0.5' for the first, 'raw:0' for the second"},
        {ours, {"--param", "Q Factor=1"}, "as shown, 1 % (raw 0.0075), or as the raw value 1 (100 %)"},
        {ours, {"--param", "Threshold=1"}, "'1' reads two ways"},
        {chunky,
         {"--param", "Level=0"},
         "as shown, -0.0 dB (raw 0.99713), or as the raw value 0 (-inf dB); write '0 dB'"},
        {ours, {"--param", "Gain=raw:2"}, "--param Gain=raw:2: a raw value is a number from 0 to 1, not '2'"},
    };
    writeSound(path("in.wav"), testSignal(2, 100));
    for (const Case& c : cases) {
        std::vector<std::string> args = {"info", c.plugin};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(args);
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
    }
    // The same refusal covers a single point of an automation list, and it comes before any output
    // is written.
    RunResult r = run({"render", ours, path("in.wav"), path("out.wav"), "--automate", "Gain=0:-6 dB,1:0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--automate Gain=0:-6 dB,1:0: '0' reads two ways"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

// " init 3 " selects program 3, so program names match with surrounding spaces trimmed and case
// ignored. On the plug-in whose parameters 1 and 2 share the name 'Mix', an index picks one of
// them. 2=0.25 sets parameter 2, and parameter 1 stays at 0.5. "Clean", unlike the shared "warm",
// names a single program, 0.
TEST_F(SettingsTest, ProgramsByNameAndIndicesAlongsideAmbiguousNames) {
    RunResult r = run({"info", VEVARA_PLUGIN_PATH, "--json", "--program", " init 3 "});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"currentProgram\": 3"), std::string::npos);
    r = run({"info", CHUNK_PLUGIN, "--json", "--program", "Clean", "--param", "2=0.25"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"currentProgram\": 0"), std::string::npos);
    EXPECT_DOUBLE_EQ(valueIn(paramEntry(r.out, 2)), 0.25);
    EXPECT_DOUBLE_EQ(valueIn(paramEntry(r.out, 1)), 0.5);
}

}  // namespace
