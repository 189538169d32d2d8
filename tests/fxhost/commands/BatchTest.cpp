// render with --out-dir: many files through one chain in worker processes,
// each output the same bits a one-file render gives; a file that fails or
// crashes the plug-in is reported and costs only itself.
#include <set>

#include "HostTestSupport.h"

namespace {

using BatchTest = HostTest;

// Gathers the bare file names directly inside `folder`, without descending, into a set so the
// comparison ignores listing order; a missing folder throws from the directory iterator rather
// than giving an empty set.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Resumes each search one character past the last hit, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Five sound files plus two decoys: broken.wav has a sound file's name and so joins the batch and
// fails, while notes.txt is skipped by its name, which is why the totals speak of 6 files and not
// 7.
TEST_F(BatchTest, TwoJobsGiveTheBitsOfOneFileRendersAndABrokenFileCostsOnlyItself) {
    fs::create_directory(path("in"));
    const std::vector<std::string> names{"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    // Index 2 makes c.wav mono, and lengths run 20000, 23000, ... 32000 frames, so the workers get
    // files of different shapes.
    for (size_t i = 0; i < names.size(); ++i)
        writeSound(path("in/" + names[i]), testSignal(i == 2 ? 1 : 2, 20000 + 3000 * static_cast<long>(i)));
    std::ofstream(path("in/broken.wav")) << "not a sound file";
    std::ofstream(path("in/notes.txt")) << "skipped: not a sound file by its name";
    // Kept apart so the batch run and each one-file render below use exactly the same chain,
    // automation and block size; any difference would make the bit comparison meaningless.
    const std::vector<std::string> settings{"--param",    "Cutoff=0.3",
                                            "--automate", "Threshold=0:raw:0.1,0.4:raw:0.9",
                                            "--chain",    VEVARA_PLUGIN_PATH,
                                            "--param",    "2:Cutoff=0.8",
                                            "--block",    "100"};

    std::vector<std::string> args{"render", VEVARA_PLUGIN_PATH, path("in"), "--out-dir", path("out"), "--jobs", "2"};
    args.insert(args.end(), settings.begin(), settings.end());
    const RunResult r = run(args);
    // Status 1 rather than 0 because broken.wav failed, even though the other five files were
    // rendered.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(path("in/broken.wav") + ": cannot read sound file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 6 files not rendered"), std::string::npos) << r.err;
    // Counts lines that begin with "ok ": hits after a newline, plus one (the bool) when the
    // output itself starts with "ok ".
    EXPECT_EQ(count(r.out, "\nok ") + (r.out.rfind("ok ", 0) == 0), names.size()) << r.out;
    EXPECT_NE(r.out.find("batch     5 of 6 files rendered"), std::string::npos) << r.out;
    // Only the five rendered names: the failed file leaves nothing behind.
    EXPECT_EQ(namesIn(path("out")), std::set<std::string>(names.begin(), names.end()));

    // one.wav is overwritten on each pass, and whole files are compared as bytes, so headers must
    // match as well as samples.
    for (const std::string& name : names) {
        std::vector<std::string> one{"render", VEVARA_PLUGIN_PATH, path("in/" + name), path("one.wav"), "-q"};
        one.insert(one.end(), settings.begin(), settings.end());
        // ASSERT stops the test here, since comparing against the one.wav left over from the
        // previous name would pass or fail for the wrong reason.
        ASSERT_EQ(run(one).status, 0) << name;
        EXPECT_EQ(slurp(path("out/" + name)), slurp(path("one.wav"))) << name;
    }
}

TEST_F(BatchTest, APluginCrashIsStatusThreeAndLeavesNothingOfItsFile) {
    fs::create_directory(path("out"));
    // good1 to good3 start with 0.25 and bad.wav keeps testSignal's own first sample; that first
    // sample is the only difference between them.
    Sound good = testSignal(2, 30000);
    good.samples[0] = 0.25f;  // the crashing stand-in spares what starts so
    for (const char* name : {"good1.wav", "good2.wav", "good3.wav"})
        writeSound(path(name), good);
    writeSound(path("bad.wav"), testSignal(2, 30000));
    const RunResult r = run({"render", STANDIN_CRASH, path("good1.wav"), path("bad.wav"), path("good2.wav"),
                             path("good3.wav"), "--out-dir", path("out"), "--jobs", "2"});
    // A crash gets status 3, apart from the 1 of an ordinary file failure in the test above.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("the plug-in crashed (SIGSEGV) in processReplacing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(path("bad.wav") + ": the plug-in crashed"), std::string::npos) << r.err;
    // Four inputs, one lost, and the count names the crash as the cause.
    EXPECT_NE(r.err.find("1 of 4 files not rendered (1 by a plug-in crash)"), std::string::npos) << r.err;
    // The worker that crashed is replaced: every good file is written.
    EXPECT_EQ(namesIn(path("out")), (std::set<std::string>{"good1.wav", "good2.wav", "good3.wav"}));
}

// An error a file brings on itself (more channels than FLAC holds) costs
// that file only, though it is the command line's kind of error.
TEST_F(BatchTest, AFormatThatCannotHoldOneFileFailsThatFileOnly) {
    // Two channels fit FLAC and ten do not.
    writeSound(path("narrow.wav"), testSignal(2, 2000));
    writeSound(path("wide.wav"), testSignal(10, 2000));
    // With one job, wide.wav is rendered first by the same worker, so narrow.flac existing
    // afterwards shows the failure did not stop that worker.
    const RunResult r = run({"render", STANDIN_MONO, path("wide.wav"), path("narrow.wav"), "--out-dir", path("o"),
                             "--out-format", "flac", "--jobs", "1"});
    // Status 1, a file's failure, not the 2 that the refusals in the next test give for a bad
    // command line.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(path("o/wide.flac") + ": FLAC cannot hold 10 channels"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(path("o/narrow.flac")));
}

TEST_F(BatchTest, NamesAndRefusals) {
    fs::create_directories(path("x"));
    fs::create_directories(path("y"));
    writeSound(path("x/a.wav"), testSignal(2, 2000));
    writeSound(path("y/a.wav"), testSignal(2, 2000));
    writeSound(path("b.wav"), testSignal(2, 2000));
    const std::string plugin = VEVARA_PLUGIN_PATH;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;  // on stderr, or the file made
    };
    // In order: the output folder is the one holding b.wav; x/a.wav and y/a.wav both map to
    // o/a.wav; two inputs with a plain output path; --jobs without --out-dir; an unknown
    // extension; a bad --param with a folder and a file as inputs. The last two run and name the
    // file they must make, relative to the scratch folder.
    const Case cases[] = {
        {{path("b.wav"), "--out-dir", dir.string()}, 2, "is an input: the batch would overwrite it"},
        {{path("x/a.wav"), path("y/a.wav"), "--out-dir", path("o")}, 2, "would be written there"},
        {{path("b.wav"), path("x/a.wav"), path("o.wav")}, 2, "several inputs need --out-dir"},
        {{path("b.wav"), path("o.wav"), "--jobs", "2"}, 2, "--jobs needs --out-dir"},
        {{path("b.wav"), "--out-dir", path("o"), "--out-format", "mp4"}, 2, "unknown file extension '.mp4'"},
        // Said once, not once per file.
        {{path("x"), path("b.wav"), "--out-dir", path("p"), "--param", "Drive=1"},
         2,
         "fxhost: --param Drive=1: no parameter named 'Drive' (see fxhost info)\n"},
        {{path("x"), "--out-dir", path("o"), "--out-format", "flac"}, 0, "o/a.flac"},
        {{path("b.wav"), "--out-dir", path("o")}, 0, "o/b.wav"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render", plugin};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << r.err;
        // Success is checked by the file existing; a refusal must appear exactly once on stderr,
        // so a message repeated for every file fails.
        if (c.status == 0)
            EXPECT_TRUE(fs::exists(path(c.says))) << c.says << r.out;
        else
            EXPECT_EQ(count(r.err, c.says), 1u) << r.err;
    }
}

}  // namespace
