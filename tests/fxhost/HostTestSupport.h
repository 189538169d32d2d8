// Running the fxhost binary and handling the sound files around it.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// Third-party plug-ins' own leaks are theirs: a leak check at fxhost's
// exit would report them as fxhost going down. Off while this lives.
class NoLeakCheckOfPlugins {
public:
    NoLeakCheckOfPlugins() {
#if defined(__SANITIZE_ADDRESS__)
        const char* old = std::getenv("ASAN_OPTIONS");
        saved_ = old ? old : "";
        setenv("ASAN_OPTIONS", (saved_ + ":detect_leaks=0").c_str(), 1);
#endif
    }
    ~NoLeakCheckOfPlugins() {
#if defined(__SANITIZE_ADDRESS__)
        setenv("ASAN_OPTIONS", saved_.c_str(), 1);
#endif
    }
    NoLeakCheckOfPlugins(const NoLeakCheckOfPlugins&) = delete;
    NoLeakCheckOfPlugins& operator=(const NoLeakCheckOfPlugins&) = delete;

private:
    std::string saved_;
};

struct RunResult {
    int status;
    std::string out, err;
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that is not there fails the test: comparing its absence with an
// expectation would pass for the wrong reason.
inline std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    if (!in)
        ADD_FAILURE() << p << ": cannot open";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scratch folder per test, removed afterwards.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fxhost-test-XXXXXX";
        dir = mkdtemp(pattern);
        // Each test scans afresh, and leaves the user's cache alone.
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    RunResult run(const std::vector<std::string>& args) const { return runProgram(FXHOST_PATH, args); }
    // A copy of fxhost, for instance.
    RunResult runProgram(const std::string& program, const std::vector<std::string>& args) const {
        std::string cmd = shellQuote(program);
        for (const std::string& a : args)
            cmd += " " + shellQuote(a);
        const fs::path out = dir / ".stdout", err = dir / ".stderr";
        cmd += " >" + shellQuote(out) + " 2>" + shellQuote(err);
        int raw = std::system(cmd.c_str());
        RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

struct Sound {
    int channels = 0, rate = 0;
    std::vector<float> samples;  // interleaved
    long frames() const { return channels ? static_cast<long>(samples.size()) / channels : 0; }
};

inline void writeSound(const std::string& path, const Sound& s) {
    SF_INFO info{};
    info.channels = s.channels;
    info.samplerate = s.rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path;
    sf_writef_float(f, s.samples.data(), s.frames());
    sf_close(f);
}

// A missing or empty file fails the test: a loop over no samples expects
// nothing.
inline Sound readSound(const std::string& path) {
    SF_INFO info{};
    Sound s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << path << ": cannot read: " << sf_strerror(nullptr);
        return s;
    }
    if (info.frames <= 0)
        ADD_FAILURE() << path << ": holds no frames";
    s.channels = info.channels;
    s.rate = info.samplerate;
    s.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, s.samples.data(), info.frames);
    sf_close(f);
    return s;
}

// Deterministic, busy material: a few partials and a bit of noise.
inline Sound testSignal(int channels, long frames, int rate = 44100) {
    Sound s{channels, rate, std::vector<float>(static_cast<size_t>(channels * frames))};
    unsigned state = 12345;
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            double noise = (state >> 8) / 16777216.0 - 0.5;
            double t = double(i) / rate;
            s.samples[static_cast<size_t>(i * channels + c)] = static_cast<float>(
                0.4 * std::sin(2 * kPi * (220 + 110 * c) * t) + 0.2 * std::sin(2 * kPi * 3150 * t) + 0.2 * noise);
        }
    return s;
}

#ifdef LV2_STANDINS
// LV2_PATH as a user sets it: the stand-in bundle's folder, then the
// system's, so the stand-ins are found by URI.
inline void useStandInLv2Path() {
    const std::string folder = fs::path(LV2_STANDINS).parent_path().string();
    setenv("LV2_PATH", (folder + ":/usr/lib/lv2:/usr/local/lib/lv2").c_str(), 1);
}
#endif

// Our LV2 bundle, where the build made one.
#ifndef VEVARA_LV2_BUNDLE
#define VEVARA_LV2_BUNDLE ""
#endif
