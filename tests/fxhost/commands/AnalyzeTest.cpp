// fxhost analyze measures what the plug-in does: with the distortion out of
// the way (soft stage at Threshold 0 passes the signal on), the measured
// magnitude must be the designed low pass.
#include <cmath>
#include <complex>
#include <utility>

#include "HostTestSupport.h"

namespace {

using AnalyzeTest = HostTest;

// Cookbook low pass at the plug-in's cutoff mapping, in double precision.
double lowPassDb(double cutoffParam, double q, double hz, double rate) {
    const double f0 = std::exp((cutoffParam + 1.5169) * 3.940517) - 290.0;
    const double w0 = 2 * kPi * f0 / rate, cw = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    const double b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = b0, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / rate), z2 = z1 * z1;
    const std::complex<double> h = (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
    return 20 * std::log10(std::abs(h));
}

TEST_F(AnalyzeTest, MagnitudeResponseMatchesTheDesignedLowPass) {
    RunResult r = run({"analyze", VEVARA_PLUGIN_PATH, "--param", "Filter Type=0", "--param", "Cutoff=0.5", "--param",
                       "Q Factor=0.7", "--param", "Threshold=0", "--out", path("plots")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* f : {"magnitude.png", "transfer.png", "transfer-db.png", "harmonics.png", "magnitude.csv",
                          "transfer.csv", "transfer-db.csv", "spectrum.csv", "harmonics.csv"})
        EXPECT_GT(fs::file_size(path("plots/") + f), 100u) << f;

    std::ifstream csv(path("plots/magnitude.csv"));
    std::string line;
    std::getline(csv, line);
    ASSERT_EQ(line, "frequency_hz,output1_db,output2_db");
    int compared = 0;
    double worst = 0;
    while (std::getline(csv, line)) {
        double hz, left, right;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &hz, &left, &right), 3) << line;
        if (hz > 10000)
            break;
        const double expected = lowPassDb(0.5, double(0.7f), hz, 44100);
        worst = std::max({worst, std::fabs(left - expected), std::fabs(right - expected)});
        ++compared;
    }
    EXPECT_GT(compared, 80);  // twelve to the octave
    EXPECT_LT(worst, 0.01);

    // A linear chain: output level = input level + the filter's gain at 1 kHz, from -90 dBFS up.
    std::ifstream levels(path("plots/transfer-db.csv"));
    std::getline(levels, line);
    ASSERT_EQ(line, "input_dbfs,output1_dbfs,output2_dbfs");
    const double gain = lowPassDb(0.5, double(0.7f), 1000, 44100);
    int steps = 0;
    while (std::getline(levels, line)) {
        double in, left, right;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &in, &left, &right), 3) << line;
        EXPECT_NEAR(left, in + gain, 0.05) << line;
        EXPECT_NEAR(right, in + gain, 0.05) << line;
        ++steps;
    }
    EXPECT_EQ(steps, 91);

    // A linear chain has no harmonics to speak of.
    const std::string harmonics = slurp(path("plots/harmonics.csv"));
    double thd = -1;
    ASSERT_EQ(std::sscanf(harmonics.substr(harmonics.find("# THD output 1: ")).c_str(), "# THD output 1: %lf", &thd),
              1);
    EXPECT_LT(thd, 0.01);
}

// A distorting setting answers a loud sine otherwise than a quiet one: the
// response is measured at the level asked for, and says so.
TEST_F(AnalyzeTest, TheMagnitudeResponseIsMeasuredAtTheLevelGiven) {
    std::vector<std::vector<double>> gains;
    for (const char* level : {"-60", "-6"}) {
        const RunResult r = run({"analyze", VEVARA_PLUGIN_PATH, "--param", "Filter Type=band pass", "--param",
                                 "Cutoff=900 Hz", "--param", "Disto Type=fuzz exp", "--param", "Threshold=raw:0.9",
                                 "--level", level, "--out", path(level)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("stepped sines at ") + level + ".0 dBFS"), std::string::npos) << r.out;
        std::ifstream csv(path(std::string(level) + "/magnitude.csv"));
        std::string line;
        std::getline(csv, line);
        std::vector<double> g;
        double hz, left, right;
        while (std::getline(csv, line) && std::sscanf(line.c_str(), "%lf,%lf,%lf", &hz, &left, &right) == 3)
            g.push_back(left);
        gains.push_back(g);
    }
    ASSERT_EQ(gains[0].size(), gains[1].size());
    double apart = 0;
    for (size_t k = 0; k < gains[0].size(); ++k)
        apart = std::max(apart, std::fabs(gains[0][k] - gains[1][k]));
    EXPECT_GT(apart, 3.0);
}

// PNG height from the header: the legend grows the image below the plot.
uint32_t pngHeight(const std::string& path) {
    const std::string png = slurp(path);
    uint32_t h = 0;
    for (int i = 20; i < 24 && i < static_cast<int>(png.size()); ++i)
        h = h << 8 | static_cast<unsigned char>(png[static_cast<size_t>(i)]);
    return h;
}

TEST_F(AnalyzeTest, SilentOutputsAreLeftOutAndCountedAndTheLegendFitsBelowThePlot) {
    // 18 outputs: 1, 3 and 5 carry the input, the rest are silent.
    RunResult r = run({"analyze", STANDIN_MANY, "--out", path("plots")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;
    for (const char* plot : {"magnitude.png  (stepped sines at -20.0 dBFS; data: magnitude.csv; ",
                             "transfer-db.png  (data: transfer.csv, transfer-db.csv; ", "harmonics.csv; "})
        EXPECT_NE(r.out.find(std::string(plot) + "15 silent outputs not shown (2, 4, 6-18))"), std::string::npos)
            << r.out;
    // The data keep every output.
    std::ifstream csv(path("plots/magnitude.csv"));
    std::string header;
    std::getline(csv, header);
    EXPECT_NE(header.find(",output18_db"), std::string::npos) << header;

    const uint32_t few = pngHeight(path("plots/magnitude.png"));
    r = run({"analyze", VEVARA_PLUGIN_PATH, "--out", path("plots")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(few, pngHeight(path("plots/magnitude.png")));  // the note takes a row
    EXPECT_EQ(r.out.find("silent"), std::string::npos) << r.out;
}

// fxhost placed as a user would place it: `layout` is its folder under the
// test's, with the module (if any) at `module` under the same.
struct Placed {
    std::string fxhost, module;
};
Placed place(const fs::path& root, const std::string& layout, const std::string& module) {
    fs::create_directories(root / layout);
    const fs::path fxhost = root / layout / "fxhost";
    fs::copy_file(FXHOST_PATH, fxhost);
    if (!module.empty())
        fs::create_directories((root / module).parent_path());
    return {fxhost.string(), (root / module).string()};
}

TEST_F(AnalyzeTest, FindsTheModuleBesideItOrInstalledUnderItsPrefix) {
    for (const auto& [layout, module] :
         {std::pair{"build", "build/fxhost-analysis.so"}, std::pair{"usr/bin", "usr/lib/fxhost/fxhost-analysis.so"}}) {
        const Placed p = place(dir, layout, module);
        fs::copy_file(FXHOST_ANALYSIS_PATH, p.module);
        const RunResult r = runProgram(p.fxhost, {"analyze", VEVARA_PLUGIN_PATH, "-q", "--out", path(layout)});
        EXPECT_EQ(r.status, 0) << layout << ": " << r.err;
        EXPECT_TRUE(fs::exists(path(layout) + "/magnitude.png")) << layout;
    }
}

TEST_F(AnalyzeTest, WithoutAWorkingModuleFailsInOneLineAndWritesNothing) {
    struct Case {
        const char* layout;
        const char* module;    // where fxhost expects it
        const char* contents;  // copied there; "" for no file, "-" for an empty one
        const char* why;
    } cases[] = {
        {"build", "build/fxhost-analysis.so", "", "cannot open shared object file"},
        {"usr/bin", "usr/lib/fxhost/fxhost-analysis.so", "", "cannot open shared object file"},
        {"empty", "empty/fxhost-analysis.so", "-", "file too short"},
        {"other", "other/fxhost-analysis.so", NO_ENTRY_PLUGIN, "not fxhost's analysis module"},
    };
    for (const Case& c : cases) {
        const Placed p = place(dir, c.layout, c.module);
        if (std::string(c.contents) == "-")
            std::ofstream(p.module).flush();
        else if (*c.contents)
            fs::copy_file(c.contents, p.module);
        const std::string out = path(std::string(c.layout) + "-plots");
        const RunResult r = runProgram(p.fxhost, {"analyze", VEVARA_PLUGIN_PATH, "--out", out});
        EXPECT_EQ(r.status, 1) << c.layout;
        const std::string start = "fxhost: analyze: cannot load " + p.module + ": ";
        EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.why, start.size()), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(out)) << c.layout;
    }
}

}  // namespace
