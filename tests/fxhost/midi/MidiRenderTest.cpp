// render --midi: notes reach an instrument of each format on their exact
// frame whatever the blocks, chunks, automation steps and tempo changes;
// real LV2 synths sound from there; effects and damaged files are refused.
#include "HostTestSupport.h"
#include "MidiBytes.h"

namespace {

using MidiRenderTest = HostTest;

std::vector<float> channelOf(const Sound& s, int channel) {
    std::vector<float> out;
    for (long i = 0; i < s.frames(); ++i)
        out.push_back(s.samples[static_cast<size_t>(i * s.channels + channel)]);
    return out;
}

// 96 ticks a quarter; twice as fast from tick 192. A tick is 229.6875
// frames at 44100 before, 114.84375 after.
const Bytes kTempoTrack = trackBody({{0, tempoBytes(500000)}, {192, tempoBytes(250000)}});
// Key 60 at tick 8 (frame 1837.5, so 1838), off at tick 200 (45018.75)
// where key 72 starts, off at tick 380 (65690.625); the end at 400 is
// frame 67987.5.
const Bytes kNotesTrack =
    trackBody({{8, {0x90, 60, 64}}, {192, {0x80, 60, 0}}, {0, {0x90, 72, 100}}, {180, {0x80, 72, 0}}}, 20);
constexpr long kEnd = 67988;

// The stand-in instrument's outputs for those notes: velocity and key / 128.
Sound expectedNotes(long frames) {
    Sound s{2, 44100, std::vector<float>(static_cast<size_t>(2 * frames))};
    const struct {
        long from, to;
        float level, key;
    } notes[] = {{1838, 45019, 64, 60}, {45019, 65691, 100, 72}};
    for (const auto& n : notes)
        for (long i = n.from; i < std::min(n.to, frames); ++i) {
            s.samples[static_cast<size_t>(2 * i)] = n.level / 128.0f;
            s.samples[static_cast<size_t>(2 * i + 1)] = n.key / 128.0f;
        }
    return s;
}

TEST_F(MidiRenderTest, NotesStartOnTheirFrameAcrossBlocksChunksAndTempoChanges) {
    writeBytes(path("song.mid"), midiFile(1, 96, {kTempoTrack, kNotesTrack}));
    // Running status, a note-off as a velocity-0 note-on, a sysex and a
    // text between: the same song as one track.
    writeBytes(path("type0.mid"), midiFile(0, 96,
                                           {trackBody({{0, tempoBytes(500000)},
                                                       {0, {0xF0, 0x01, 0xF7}},
                                                       {8, {0x90, 60, 64}},
                                                       {184, tempoBytes(250000)},
                                                       {8, {0x90, 60, 0}},
                                                       {0, {72, 100}},
                                                       {0, {0xFF, 0x01, 0x01, 'x'}},
                                                       {180, {0x90, 72, 0}}},
                                                      20)}));
    // The LV2 stand-in's one output is the classic one's first.
    useStandInLv2Path();
    const struct {
        std::string plugin, control;
        int channels;
    } instruments[] = {{STANDIN_INSTRUMENT, "Gain", 2}, {"urn:fxhost-test:instrument", "Tone", 1}};
    const struct {
        const char *file, *block;
        bool automate;
    } ways[] = {
        {"song.mid", "512", false},  {"song.mid", "100", true},
        {"song.mid", "4096", false}, {"song.mid", "919", false},  // the first note-on starts the third block
        {"type0.mid", "64", false},
    };
    const Sound expected = expectedNotes(kEnd);
    for (const auto& instrument : instruments)
        for (const auto& way : ways) {
            std::vector<std::string> args = {"render",       instrument.plugin, path("out.wav"), "--midi",
                                             path(way.file), "--block",         way.block};
            if (way.automate)
                args.insert(args.end(), {"--automate", instrument.control + "=0:0,1:1", "--automation-step", "7"});
            const RunResult r = run(args);
            const std::string what = instrument.plugin + " " + way.file + " " + way.block;
            ASSERT_EQ(r.status, 0) << what << r.err;
            const Sound out = readSound(path("out.wav"));
            EXPECT_EQ(out.rate, 44100);
            ASSERT_EQ(out.channels, instrument.channels) << what;
            if (out.channels == 2)
                EXPECT_EQ(out.samples, expected.samples) << what;
            else
                EXPECT_EQ(out.samples, channelOf(expected, 0)) << what;
        }
    const RunResult r =
        run({"render", STANDIN_INSTRUMENT, path("out.wav"), "--midi", path("song.mid"), "--tail", "0.01"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readSound(path("out.wav")).frames(), kEnd + 441);
    EXPECT_NE(r.out.find("from " + path("song.mid")), std::string::npos) << r.out;
}

TEST_F(MidiRenderTest, RealLv2SynthsSoundFromTheNoteOnsFrame) {
    setenv("LV2_PATH", "/usr/lib/lv2", 1);
    const NoLeakCheckOfPlugins thirdParty;
    // Key 60 from tick 8 (frame 1838) to tick 96: in the middle of a block
    // of each size, so a note moved to its block's start sounds early and
    // one held to the next block starts late.
    writeBytes(path("note.mid"),
               midiFile(0, 96, {trackBody({{0, tempoBytes(500000)}, {8, {0x90, 60, 100}}, {88, {0x80, 60, 0}}}, 20)}));
    // Ardour's reasonable synth is left out: in blocks of up to 256 frames
    // it starts a note at the block's start, whatever frame it is given.
    const struct { const char *bundle, *uri; } synths[] = {{"synthv1.lv2", "http://synthv1.sourceforge.net/lv2"}};
    constexpr long kNoteOn = 1838;
    int found = 0;
    for (const auto& synth : synths) {
        if (!fs::exists(fs::path("/usr/lib/lv2") / synth.bundle))
            continue;
        ++found;
        for (const char* block : {"64", "500", "1000"}) {
            const RunResult r =
                run({"render", synth.uri, path("out.wav"), "--midi", path("note.mid"), "--block", block});
            ASSERT_EQ(r.status, 0) << synth.uri << " " << block << r.err;
            const Sound out = readSound(path("out.wav"));
            ASSERT_GT(out.frames(), kNoteOn + 2000);
            long first = -1;
            float peak = 0;
            for (long i = 0; i < kNoteOn + 2000; ++i)
                for (int c = 0; c < out.channels; ++c) {
                    const float v = out.samples[static_cast<size_t>(i * out.channels + c)];
                    if (v != 0 && first < 0)
                        first = i;
                    peak = std::max(peak, std::fabs(v));
                }
            // A sample or two may round to nothing as the sound rises.
            EXPECT_GE(first, kNoteOn) << synth.uri << " " << block;
            EXPECT_LT(first, kNoteOn + 4) << synth.uri << " " << block;
            EXPECT_GT(peak, 0.01f) << synth.uri << " " << block;
        }
    }
    if (found == 0)
        GTEST_SKIP() << "no LV2 synth installed (synthv1-lv2)";
}

TEST_F(MidiRenderTest, WithInputTheInputSetsLengthAndRate) {
    writeBytes(path("song.mid"), midiFile(1, 96, {kTempoTrack, kNotesTrack}));
    writeSound(path("in.wav"), Sound{1, 48000, std::vector<float>(30000)});
    const RunResult r =
        run({"render", STANDIN_INSTRUMENT, path("in.wav"), path("out.wav"), "--midi", path("song.mid")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = readSound(path("out.wav"));
    ASSERT_EQ(out.frames(), 30000);
    EXPECT_EQ(out.rate, 48000);
    // Tick 8 is frame 2000 at 48000.
    EXPECT_EQ(out.samples[2 * 1999], 0.0f);
    EXPECT_EQ(out.samples[2 * 2000], 0.5f);
    EXPECT_EQ(out.samples[2 * 29999], 0.5f);
    EXPECT_NE(r.err.find("song.mid lasts longer than " + path("in.wav") + ": its end is not played"), std::string::npos)
        << r.err;
}

TEST_F(MidiRenderTest, BlocksFullOfEventsAreCutWhereTheBatchIsFull) {
    // SMPTE 25 fps x 40: a tick is 48 frames at 48000. A thousand events
    // on a thousand ticks inside one block need three batches; 600 on one
    // tick overflow batches, and what does not fit comes in the frames
    // after, a batch a frame.
    std::vector<Ev> events;
    for (uint32_t t = 1; t <= 1000; ++t)
        events.push_back({1, {0x90, 60, static_cast<uint8_t>(1 + t % 127)}});
    for (int i = 0; i < 600; ++i)
        events.push_back({i == 0 ? 1u : 0u, {0x90, 60, static_cast<uint8_t>(i < 599 ? 1 : 127)}});
    writeBytes(path("dense.mid"), midiFile(0, static_cast<uint16_t>((0x100 - 25) << 8 | 40), {trackBody(events)}));
    writeSound(path("in.wav"), Sound{1, 48000, std::vector<float>(50000)});
    std::vector<float> expected(50000);
    for (long t = 1; t <= 1000; ++t)
        std::fill(expected.begin() + 48 * t, expected.begin() + 48 * (t + 1), static_cast<float>(1 + t % 127) / 128);
    // One block: it ends with 24 of the 600 and the next two frames take
    // 512 and 64, so the last is two frames late. 96-frame blocks (8256-
    // frame chunks, so events fall on block and chunk starts): 512 and 88,
    // one frame late.
    const struct {
        const char* block;
        long late;
    } ways[] = {{"65536", 2}, {"96", 1}};
    for (const auto& way : ways) {
        const RunResult r = run({"render", STANDIN_INSTRUMENT, path("in.wav"), path("out.wav"), "--midi",
                                 path("dense.mid"), "--block", way.block});
        ASSERT_EQ(r.status, 0) << r.err;
        const Sound out = readSound(path("out.wav"));
        ASSERT_EQ(out.frames(), 50000);
        const auto overflow = expected.begin() + 48 * 1001;
        std::fill(overflow, overflow + way.late, 1.0f / 128);
        std::fill(overflow + way.late, expected.end(), 127.0f / 128);
        EXPECT_EQ(channelOf(out, 0), expected) << "block " << way.block;
    }
}

TEST_F(MidiRenderTest, EffectsAndDamagedFilesAreRefusedLeavingNothing) {
    const Bytes song = midiFile(1, 96, {kTempoTrack, kNotesTrack});
    writeBytes(path("song.mid"), song);
    writeBytes(path("cut.mid"), Bytes(song.begin(), song.end() - 3));
    writeBytes(path("ages.mid"), midiFile(0, 1, {trackBody(std::vector<Ev>(20, Ev{0x0FFFFFFF, {0x90, 60, 1}}))}));
    struct Case {
        std::string plugin, midi;
        int status;
        std::string message;
    } cases[] = {
        {STANDIN_MONO, "song.mid", 2, std::string(STANDIN_MONO) + ": takes no MIDI"},
        {STANDIN_INSTRUMENT, "none.mid", 1, path("none.mid") + ": cannot open the MIDI file"},
        {STANDIN_INSTRUMENT, "cut.mid", 1, path("cut.mid") + ": track 2: the chunk claims"},
        {STANDIN_INSTRUMENT, "ages.mid", 1, path("ages.mid") + ": lasts "},
    };
    for (const Case& c : cases) {
        const RunResult r = run({"render", c.plugin, path("out.wav"), "--midi", path(c.midi)});
        EXPECT_EQ(r.status, c.status) << c.midi << r.err;
        EXPECT_NE(r.err.find("fxhost: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(path("out.wav"))) << c.midi;
    }
}

}  // namespace
