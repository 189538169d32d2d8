// Naming a plug-in: paths, LIBRARY:LABEL, and bare names looked up in the
// folders of every format; `list` with its format column and filter.
#include <cstdlib>

#include "HostTestSupport.h"

namespace {

// Each test gets three folders: one classic plug-in, one LADSPA library with two labels, and one
// LV2 bundle made of Turtle only. The three path variables point at them alone, so every bare name
// resolves among just these plug-ins.
class NamingTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        fs::create_directories(dir / "vst");
        fs::create_directories(dir / "ladspa");
        fs::create_directories(dir / "lv2" / "stereo.lv2");
        fs::create_symlink(STANDIN_MANY, dir / "vst" / "many.so");
        fs::create_symlink(LADSPA_TEST_PLUGIN, dir / "ladspa" / "vvtest.so");
        // lilv reads the Turtle alone: no binary is needed to be listed.
        std::ofstream(dir / "lv2" / "stereo.lv2" / "manifest.ttl")
            << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "<urn:vevara:test:stereo> a lv2:Plugin ; lv2:binary <none.so> ; rdfs:seeAlso <plugin.ttl> .\n";
        // The name is longer than 31 characters so that list shows it in full. The bundle has one
        // audio input, one audio output and one control port, giving the 1/1 checked below.
        std::ofstream(dir / "lv2" / "stereo.lv2" / "plugin.ttl")
            << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
               "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
               "<urn:vevara:test:stereo> a lv2:Plugin ;\n"
               "  doap:name \"vvgain stereo, with a name longer than thirty-one characters\" ;\n"
               "  doap:maintainer [ foaf:name \"Vevara Tests\" ] ;\n"
               "  lv2:port [ a lv2:InputPort, lv2:AudioPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] ,\n"
               "    [ a lv2:OutputPort, lv2:AudioPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] ,\n"
               "    [ a lv2:InputPort, lv2:ControlPort ; lv2:index 2 ; lv2:symbol \"g\" ; lv2:name \"G\" ] .\n";
        // The old values are read before the setenv calls below, so TearDown restores what the
        // process had before this test.
        for (const char* v : {"VST_PATH", "LADSPA_PATH", "LV2_PATH"})
            saved_.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
        setenv("VST_PATH", path("vst").c_str(), 1);
        setenv("LADSPA_PATH", path("ladspa").c_str(), 1);
        setenv("LV2_PATH", path("lv2").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        HostTest::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(NamingTest, PathsLabelsAndBareNamesFindOnePluginOrSayWhyNot) {
    const std::string lib = LADSPA_TEST_PLUGIN;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;  // in stdout for status 0, else in stderr
    };
    // Status 0 means one plug-in was found, 1 that none was, and 2 that the name was ambiguous or
    // not accepted for that kind of file. Lookups try path, label, name, ID and file name, in any
    // case and by unique part.
    const Case cases[] = {
        {{lib}, 2, ": holds 2 plug-ins; pick one as " + lib + ":LABEL (labels: vvgain, vvmono)"},
        {{lib + ":nosuch"}, 2, lib + ":nosuch: no such label (labels: vvgain, vvmono)"},
        {{lib + ":vvmono"}, 0, "name           Vevara Test Mono Level\n"},
        {{std::string(STANDIN_MANY) + ":vvgain"}, 2, "only those take a :LABEL"},
        // A file name with its extension, and a label.
        {{"vvtest.so:vvgain"}, 0, "plugin         " + path("ladspa/vvtest.so") + ":vvgain\n"},
        {{"many.so"}, 0, "plugin         " + path("vst/many.so") + "\n"},
        // Names as the list shows them: label, name, four-character ID,
        // file name without extension, in any case.
        {{"vvmono"}, 0, "name           Vevara Test Mono Level\n"},
        {{"VEVARA TEST GAIN"}, 0, "name           Vevara Test Gain\n"},
        {{"std5"}, 0, "name           Many Outs\n"},
        {{"many"}, 0, "name           Many Outs\n"},
        // A unique part; a whole name winning over a part of another.
        {{"mono lev"}, 0, "name           Vevara Test Mono Level\n"},
        {{"vvgain"}, 0, "name           Vevara Test Gain\n"},
        {{"vevara test"},
         2,
         "vevara test: names 2 plug-ins; give one as listed (or narrow with --format):\n"
         "  ladspa   Vevara Test Gain  " +
             path("ladspa/vvtest.so") + ":vvgain\n  ladspa   Vevara Test Mono Level  " + path("ladspa/vvtest.so") +
             ":vvmono\n"},
        {{"vvgain st"}, 1, "urn:vevara:test:stereo"},
        {{"vvgain", "--format", "lv2"}, 1, "urn:vevara:test:stereo"},
        // None: the closest names, or none where nothing is close.
        {{"vvgian"}, 1, "vvgian: No such file here or in the plug-in folders (" + path("vst")},
        {{"vvgian"}, 1, "; closest: vvgain\n"},
        {{"vvgain", "--format", "classic"}, 1, "No such file here or in the plug-in folders"},
        {{"nosuch.so"}, 1, "nosuch.so: No such file here or in the plug-in folders"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"info"};
        // "info" is put in front of every case's arguments, so each name goes through the same
        // lookup.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
        // A found plug-in is checked on stdout and a refusal on stderr, following the rule in the
        // Case field's comment.
        const std::string& text = c.status == 0 ? r.out : r.err;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.args[0] << "\n" << text;
    }
    // The other commands take names the same way, --chain included.
    writeSound(path("in.wav"), testSignal(2, 1000));
    const RunResult r =
        run({"render", "vevara test gain", path("in.wav"), path("out.wav"), "--chain", "vvmono", "--format", "ladspa"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(NamingTest, ListShowsEveryFormatWithFullNamesAndFiltersByAWord) {
    // The word "vevara" matches rows from all three formats, and must do so without any warning on
    // stderr.
    RunResult r = run({"list", "vevara"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string rows[] = {
        "classic  Std5  Many Outs",
        "ladspa   4701  Vevara Test Gain",
        "ladspa   4702  Vevara Test Mono Level",
        "lv2      -     vvgain stereo, with a name longer than thirty-one characters  Vevara Tests  1/1",
    };
    for (const std::string& row : rows)
        EXPECT_NE(r.out.find("\n" + row), std::string::npos) << row << "\n" << r.out;
    EXPECT_NE(r.out.find(path("ladspa/vvtest.so") + ":vvmono\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("urn:vevara:test:stereo\n"), std::string::npos) << r.out;
    // Five newlines are the header plus the four rows above, so nothing else matched the filter.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;

    r = run({"list", "MONO", "--format", "ladspa"});
    // The filter ignores case: "MONO" with --format ladspa leaves the header and one row, 2 lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    r = run({"list", "vevara", "--format", "lv2", "--json"});
    EXPECT_NE(r.out.find("{\"format\": \"lv2\", \"path\": \"" + path("lv2/stereo.lv2") +
                         "\", \"uri\": \"urn:vevara:test:stereo\", \"name\": "),
              std::string::npos)
        << r.out;
    r = run({"list", "--json", path("ladspa")});
    // The LADSPA row carries the ID both as a string and as a number, plus its label.
    EXPECT_NE(r.out.find("{\"format\": \"ladspa\", \"path\": \"" + path("ladspa/vvtest.so") +
                         "\", \"uniqueID\": \"4702\", \"uniqueIDValue\": 4702, \"label\": \"vvmono\""),
              std::string::npos)
        << r.out;
    // Listing one folder shows only what is in it, so no classic row appears.
    EXPECT_EQ(r.out.find("\"classic\""), std::string::npos) << r.out;
    // A filter that matches nothing still succeeds, and prints not even the header.
    r = run({"list", "nothing-like-it"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
