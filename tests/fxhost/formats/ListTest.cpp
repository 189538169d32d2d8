// fxhost list and the plug-in folders: every plug-in listed, one that
// crashes while scanned reported without stopping the list, and bare
// names found where the list finds them.
#include <cstdlib>

#include "HostTestSupport.h"

namespace {

class ListTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        fs::create_directories(dir / "vst" / "sub");
        fs::create_symlink(VEVARA_PLUGIN_PATH, dir / "vst" / "Vevara.so");
        fs::create_symlink(STANDIN_MANY, dir / "vst" / "sub" / "many.so");
        fs::create_symlink(STANDIN_ENTRYCRASH, dir / "vst" / "sub" / "crashy.so");
        // A library beside the plug-ins that is none itself.
        fs::create_symlink(NO_ENTRY_PLUGIN, dir / "vst" / "helper.so");
        // The same plug-in reached twice is listed once.
        fs::create_directory_symlink(dir / "vst" / "sub", dir / "vst" / "again");
        // A link to a folder right in a searched one is followed (packages
        // link theirs so), one further down is not (a wine prefix's z:).
        fs::create_directories(dir / "outside");
        fs::create_symlink(STANDIN_MONO, dir / "outside" / "mono.so");
        fs::create_directory_symlink(dir / "outside", dir / "vst" / "sub" / "deeper");
        std::ofstream(dir / "vst" / "notes.txt") << "not a library\n";
    }
};

TEST_F(ListTest, ListsEveryPluginOnceAndReportsTheOneThatCrashed) {
    RunResult r = run({"list", path("vst")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("format   ID    name       vendor        in/out   path or URI\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("classic  Zr58  -          -             2/2      " + path("vst/Vevara.so") + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("classic  Std5  Many Outs  Vevara Tests  2/18     " + path("vst/again/many.so") + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    EXPECT_EQ(r.out.find("mono.so"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "fxhost: " + path("vst/again/crashy.so") + ": not listed: the plug-in crashed (SIGSEGV) while scanned\n");

    // The same as JSON, which python reads when it is there.
    r = run({"scan", path("vst"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"name\": \"Many Outs\", \"vendor\": \"Vevara Tests\", \"product\": \"Stand-ins\", "
                         "\"version\": 1, \"inputs\": 2, \"outputs\": 18"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"error\": \"the plug-in crashed (SIGSEGV) while scanned\""), std::string::npos) << r.out;
    std::ofstream(path("list.json")) << r.out;
    if (std::system("python3 -c '' 2>/dev/null") == 0) {
        EXPECT_EQ(std::system(("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                               "sys.exit(0 if len(d[\"plugins\"])==2 and len(d[\"failed\"])==1 else 1)' " +
                               shellQuote(path("list.json")))
                                  .c_str()),
                  0)
            << r.out;
    }

    r = run({"list", path("nowhere")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fxhost: " + path("nowhere") + ": No such file or directory\n");
}

TEST_F(ListTest, ASecondListComesFromTheCacheUntilALibraryChanges) {
    const RunResult first = run({"list", path("vst")});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::exists(dir / "cache" / "fxhost" / "scan"));
    const RunResult again = run({"list", path("vst")});
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.err, first.err);  // the crash is no answer to keep

    fs::remove(dir / "vst" / "sub" / "many.so");
    fs::create_symlink(STANDIN_MONO, dir / "vst" / "sub" / "many.so");
    const RunResult changed = run({"list", path("vst")});
    EXPECT_EQ(changed.out.find("Many Outs"), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find(" 1/1 "), std::string::npos) << changed.out;
}

TEST_F(ListTest, BarePluginNamesAreLookedUpInThePluginFolders) {
    const std::string saved = std::getenv("VST_PATH") ? std::getenv("VST_PATH") : "";
    setenv("VST_PATH", (path("elsewhere") + ":" + path("vst")).c_str(), 1);
    // The other formats' folders empty, for speed.
    setenv("LADSPA_PATH", path("elsewhere").c_str(), 1);
    setenv("LV2_PATH", path("elsewhere").c_str(), 1);
    RunResult r = run({"info", "many.so"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("plugin         " + path("vst/again/many.so")), std::string::npos) << r.out;
    r = run({"info", "many"});  // ".so" may be left out
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"info", "nosuch.so"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("fxhost: nosuch.so: No such file here or in the plug-in folders (" + path("elsewhere") +
                              ", " + path("vst") + ", ",
                          0),
              0u)
        << r.err;
    setenv("VST_PATH", saved.c_str(), 1);
    unsetenv("LADSPA_PATH");
    unsetenv("LV2_PATH");
}

}  // namespace
