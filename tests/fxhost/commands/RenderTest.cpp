// fxhost render and info against our own plug-in: the audio must be what
// the plug-in makes when driven directly, whatever the block size or mode.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "AEffect.h"
#include "HostTestSupport.h"

namespace {

// A minimal host callback: it reports host version 2400 for audioMasterVersion and answers 0 to
// every other request.
extern "C" intptr_t testHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The plug-in driven in-process, the way a host does it, in fixed blocks.
Sound renderDirectly(const Sound& in, const std::vector<std::pair<int, float>>& params, int block) {
    void* lib = dlopen(VEVARA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr);
    // The plug-in's entry point is looked up under the symbol "main".
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(lib, "main"));
    AEffect* e = entry(testHost);
    // The usual order is kept: open, sample rate and block size, parameters, then mains on before
    // any processing; afterwards mains off, close, and unload the library.
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(in.rate));
    e->dispatcher(e, effSetBlockSize, 0, block, nullptr, 0);
    for (auto [index, value] : params)
        e->setParameter(e, index, value);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    const long n = in.frames();
    std::vector<float> inL(static_cast<size_t>(n)), inR(static_cast<size_t>(n)), outL(inL), outR(inL);
    // De-interleaves the input: left comes from channel 0, right from the last channel, so a mono
    // input feeds the same sample to both inputs.
    for (long i = 0; i < n; ++i) {
        inL[static_cast<size_t>(i)] = in.samples[static_cast<size_t>(i * in.channels)];
        inR[static_cast<size_t>(i)] = in.samples[static_cast<size_t>(i * in.channels + in.channels - 1)];
    }
    // Fixed-size blocks with a shorter last one: 9000 frames at 512 give 17 full blocks and one of
    // 296 frames.
    for (long pos = 0; pos < n; pos += block) {
        float* ins[2] = {inL.data() + pos, inR.data() + pos};
        float* outs[2] = {outL.data() + pos, outR.data() + pos};
        e->processReplacing(e, ins, outs, static_cast<int32_t>(std::min<long>(block, n - pos)));
    }
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    dlclose(lib);
    // The result is always stereo and interleaved, whatever the input's channel count.
    Sound out{2, in.rate, std::vector<float>(static_cast<size_t>(2 * n))};
    for (long i = 0; i < n; ++i) {
        out.samples[static_cast<size_t>(2 * i)] = outL[static_cast<size_t>(i)];
        out.samples[static_cast<size_t>(2 * i + 1)] = outR[static_cast<size_t>(i)];
    }
    return out;
}

// A bitwise comparison, so even 0.0 against -0.0 counts as a difference.
bool sameBits(const Sound& a, const Sound& b) {
    return a.channels == b.channels && a.samples.size() == b.samples.size() &&
           std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
}

// Band pass into fuzz atan: stateful filter and an adaptive stage, so any
// difference in blocks, order or mode shows in the bits.
const std::vector<std::string> kCharacter = {"--param", "Filter Type=0.5",    "--param", "cutoff=0.55",
                                             "--param", " q factor =raw:0.6", "--param", "3=0.25",
                                             "--param", "Threshold=raw:0.4",  "--param", "5=0.45"};
// The same settings as kCharacter, by index; on the command line, names are matched without regard
// to case or surrounding spaces, and a bare number is a parameter index.
const std::vector<std::pair<int, float>> kCharacterParams = {{0, 0.5f},  {1, 0.55f}, {2, 0.6f},
                                                             {3, 0.25f}, {4, 0.4f},  {5, 0.45f}};

// Takes a by value and appends b, so the caller's vectors are left unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using RenderTest = HostTest;

// One direct render at block size 512 is the reference for every case, so fxhost's output must not
// depend on block size or processing mode.
TEST_F(RenderTest, EqualsDrivingThePluginDirectlyForEveryBlockSizeAndMode) {
    const Sound in = testSignal(2, 9000);
    writeSound(path("in.wav"), in);
    const Sound expected = renderDirectly(in, kCharacterParams, 512);

    struct Case {
        std::vector<std::string> extra;
    };
    // fxhost's default block size, a single frame, 7 (which divides no usual length), 4096, and
    // accumulating processing, alone and with odd blocks.
    const Case cases[] = {{{}},
                          {{"--block", "1"}},
                          {{"--block", "7"}},
                          {{"--block", "4096"}},
                          {{"--accumulate"}},
                          {{"--accumulate", "--block", "7"}}};
    for (const Case& c : cases) {
        auto args = concat({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "--quiet"}, kCharacter);
        args = concat(args, c.extra);
        RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(sameBits(readSound(path("out.wav")), expected)) << testing::PrintToString(c.extra);
    }
}

// A mono input goes to both plug-in inputs, and --tail 0.5 appends silence that is processed as
// well.
TEST_F(RenderTest, MonoFeedsBothInputsAndTailAddsSilenceAfterTheInput) {
    const Sound mono = testSignal(1, 4410);
    writeSound(path("mono.wav"), mono);
    RunResult r = run(concat(
        {"render", VEVARA_PLUGIN_PATH, path("mono.wav"), path("out.wav"), "--quiet", "--tail", "0.5"}, kCharacter));
    ASSERT_EQ(r.status, 0) << r.err;
    Sound out = readSound(path("out.wav"));
    Sound padded = mono;
    // The input plus 22050 silent samples is the tail the render must have processed.
    padded.samples.resize(mono.samples.size() + 22050);
    EXPECT_TRUE(sameBits(out, renderDirectly(padded, kCharacterParams, 512)));
}

// --program is applied before --param, so the parameter values survive the program change.
TEST_F(RenderTest, ProgramComesBeforeParametersAndBothReachThePlugin) {
    RunResult r =
        run({"info", VEVARA_PLUGIN_PATH, "--json", "--program", "3", "--param", "CUTOFF=0.25", "--param", "4=0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"currentProgram\": 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"Cutoff\", \"label\": \"Hz\", \"value\": 0.25, \"display\": \"766\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"name\": \"Threshold\", \"label\": \"%\", \"value\": 0.5, \"display\": \"50\""),
              std::string::npos)
        << r.out;

    // Gain 0 silences the output, unless a later program change resets it.
    writeSound(path("in.wav"), testSignal(2, 2000));
    // Gain set raw to 0 after program 0 must silence every sample exactly.
    r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "-q", "--program", "0", "--param",
             "gain=raw:0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.frames(), 2000);
    for (float v : out.samples)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(RenderTest, InfoShowsRawTextsOnRequestAndValidJson) {
    // --raw shows the plug-in's texts unchanged, with their surrounding spaces, inside quotes.
    RunResult raw = run({"info", VEVARA_PLUGIN_PATH, "--raw"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_NE(raw.out.find("\" Filter Type \""), std::string::npos) << raw.out;
    EXPECT_NE(raw.out.find("Zr58"), std::string::npos);
    EXPECT_NE(raw.out.find("can-mono, can-replacing"), std::string::npos);
    EXPECT_NE(raw.out.find("Init 15"), std::string::npos);

    RunResult json = run({"info", VEVARA_PLUGIN_PATH, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    std::ofstream(path("info.json")) << json.out;
    const std::string check =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "sys.exit(0 if len(d[\"parameters\"])==6 and len(d[\"programs\"])==16 else 1)' " +
        shellQuote(path("info.json"));
    // The JSON check runs only where python3 can be started; otherwise it is skipped without
    // failing.
    if (std::system("python3 -c '' 2>/dev/null") == 0) {
        EXPECT_EQ(std::system(check.c_str()), 0) << json.out;
    }
}

TEST_F(RenderTest, DemoSignalRendersWithoutInputFile) {
    // With only an output path given, the built-in demo signal is rendered: 352800 stereo frames.
    RunResult r = run(concat({"render", VEVARA_PLUGIN_PATH, path("demo.flac"), "--bits", "16"}, kCharacter));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("rendered  352800 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel 2 peak"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("x real time"), std::string::npos) << r.out;
    Sound out = readSound(path("demo.flac"));
    EXPECT_EQ(out.frames(), 352800);
    EXPECT_EQ(out.channels, 2);
}

// --progress draws the bar even without a terminal, ends at 100%, then blanks it: the last two
// carriage returns enclose only spaces.
TEST_F(RenderTest, ForcedProgressEndsAtFullAndIsClearedBeforeTheSummary) {
    writeSound(path("in.wav"), testSignal(2, 3000));
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "--progress"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("] 100%"), std::string::npos) << r.err;
    // Whatever comes next starts on a blank line.
    const size_t last = r.err.rfind('\r');
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(last, r.err.size() - 1);
    // before is the carriage return that ends the bar's last drawing; between it and the final
    // one, there may be nothing but spaces.
    const size_t before = r.err.rfind('\r', last - 1);
    EXPECT_EQ(r.err.find_first_not_of(' ', before + 1), last) << r.err;

    r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav")});
    // Neither a terminal nor --progress: stderr stays empty.
    EXPECT_EQ(r.err, "");  // no terminal, nothing forced: no bar
}

TEST_F(RenderTest, SmallWavOutputIsPlainWavWithoutPeakChunkAndRendersTheSameBytes) {
    writeSound(path("in.wav"), testSignal(2, 3000));
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "-q", "--bits", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A known length under 4 GiB: plain WAV, the format chunk first.
    const std::string head = slurp(path("out.wav")).substr(0, 16);
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    // The format chunk follows the RIFF header directly, with no other chunk before it.
    EXPECT_EQ(head.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(readSound(path("out.wav")).frames(), 3000);

    // A PEAK chunk is stamped with the time of writing: renders of the same
    // audio would differ from second to second.
    r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("float.wav"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = slurp(path("float.wav"));
    // Float output carries no PEAK chunk, so two renders of the same audio are byte-identical.
    EXPECT_EQ(first.substr(0, 512).find("PEAK"), std::string::npos);
    EXPECT_EQ(first.substr(0, 4), "RIFF");
    r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("float.wav"), "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(slurp(path("float.wav")) == first);
}

// Three plug-ins: ours, one that adds 100 frames of latency, and a mono one run once per channel.
// "3:Gain=0.25" goes only to the third, and the reported latency is removed from the output.
TEST_F(RenderTest, ChainRunsEachPluginWithItsOwnSettingsAndCompensatesTheSummedDelay) {
    const Sound in = testSignal(2, 9000);
    writeSound(path("in.wav"), in);
    // Ours, then a stand-in that delays by 100 frames, then a mono one per
    // channel: Gain 0.25 there makes out[i] = 0.5 * (v[i] + v[i-1]).
    auto args = concat({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav"), "--chain", STANDIN_LATENCY,
                        "--chain", STANDIN_MONO, "--param", "3:Gain=0.25"},
                       kCharacter);
    RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("latency   100 frames"), std::string::npos) << r.out;
    const Sound v = renderDirectly(in, kCharacterParams, 512);
    Sound expected = v;
    // Interleaved stereo, so i - 2 is the same channel one frame earlier; 0.25f * 2.0f is the 0.5
    // of the formula.
    for (size_t i = 2; i < v.samples.size(); ++i)
        expected.samples[i] = 0.25f * 2.0f * (v.samples[i] + v.samples[i - 2]);
    // The first frame has no earlier frame, so only its own half remains.
    for (size_t i = 0; i < 2; ++i)
        expected.samples[i] = 0.25f * 2.0f * v.samples[i];
    EXPECT_TRUE(sameBits(readSound(path("out.wav")), expected));
}

// Low pass to notch once swept through high pass and band pass.
TEST_F(RenderTest, AutomatedChoicesJumpAtTheirPointsAndTheLogShowsThePoints) {
    writeSound(path("in.wav"), testSignal(2, 44100));
    // A choice parameter jumps between its points instead of gliding, while Cutoff moves from raw
    // 0.1 to 2 kHz over one second.
    RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("auto.wav"), "--automate",
                       "Filter Type=0:low pass,0.5:notch", "--automate", "Cutoff=0:raw:0.1,1:2 kHz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nautomate  Filter Type (jumps): 0 s 0.125 (low pass), 0.5 s 0.875 (notch)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nautomate  Cutoff: 0 s 0.1 (295 Hz), 1 s 0.446372 (2000 Hz)\n"), std::string::npos) << r.out;
    // The reference: the same Cutoff automation with Filter Type held at low pass.
    ASSERT_EQ(run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("lp.wav"), "-q", "--automate",
                   "Cutoff=0:raw:0.1,1:2 kHz", "--param", "Filter Type=low pass"})
                  .status,
              0);
    const Sound automated = readSound(path("auto.wav")), lowPass = readSound(path("lp.wav"));
    ASSERT_EQ(automated.samples.size(), lowPass.samples.size());
    // Low pass all the way to the notch's point, not a step on the way.
    const size_t until = 2 * 22048;
    EXPECT_TRUE(std::equal(lowPass.samples.begin(), lowPass.samples.begin() + until, automated.samples.begin()));
    EXPECT_NE(automated.samples[until + 200], lowPass.samples[until + 200]);
}

// Without --bits, 16-bit in was 32-bit float out.
TEST_F(RenderTest, OutputKeepsTheInputSampleFormatUnlessBitsAreGiven) {
    struct Case {
        int inFormat;  // 0: no input, the demo
        std::string output;
        std::vector<std::string> extra;
        int outFormat;
    };
    // The output container follows the file name's extension, while the sample format follows the
    // input: 32-bit PCM becomes 24 bits in FLAC, --bits overrides, and the demo comes out as
    // float.
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--bits", "24"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {0, "demo.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    };
    const Sound signal = testSignal(2, 2000);
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", VEVARA_PLUGIN_PATH};
        if (c.inFormat) {
            // The input is written under a name without an extension, so its format can only be
            // learned from the file itself.
            SF_INFO info{0, signal.rate, signal.channels, c.inFormat, 0, 0};
            SNDFILE* f = sf_open(path("in").c_str(), SFM_WRITE, &info);
            ASSERT_NE(f, nullptr);
            sf_writef_float(f, signal.samples.data(), signal.frames());
            sf_close(f);
            args.push_back(path("in"));
        }
        args.push_back(path(c.output));
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << c.output << " from " << std::hex << c.inFormat << "\n" << r.err;
        SF_INFO info{};
        SNDFILE* f = sf_open(path(c.output).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        sf_close(f);
        EXPECT_EQ(info.format, c.outFormat) << c.output << " from " << std::hex << c.inFormat;
        // Removes the output so that the next case must create its own.
        fs::remove(path(c.output));
    }
}

// A 10-frame render once claimed 0.3x real time: start-up, not processing.
TEST_F(RenderTest, RendersTooShortToTimeGiveNoSpeed) {
    // Ten frames take far less than a second of audio, so no speed is reported.
    writeSound(path("in.wav"), testSignal(2, 10));
    const RunResult r = run({"render", VEVARA_PLUGIN_PATH, path("in.wav"), path("out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nspeed     n/a (under 1 s of audio)\n"), std::string::npos) << r.out;
}

}  // namespace
