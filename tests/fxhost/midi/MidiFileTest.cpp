// Reading MIDI files and placing their events on frames: the rounding,
// tempo changes, the order of simultaneous events, and damaged files that
// must be refused without reading past their bytes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "MidiBytes.h"
#include "midi/MidiFile.h"
#include "midi/MidiSchedule.h"

namespace {

const Bytes kNoteOn{0x90, 60, 100};

// Gathers each scheduled event's frame in schedule order, so comparing against one vector checks
// both where the events land and the order they come in.
std::vector<long long> framesOf(const MidiSchedule& s) {
    std::vector<long long> frames;
    for (const TimedMidi& e : s.events)
        frames.push_back(e.frame);
    return frames;
}

// Notes at the given ticks from tick 0, in one track after a tempo track.
MidiSchedule notesAt(uint16_t division, const std::vector<Ev>& tempoTrack, const std::vector<uint32_t>& ticks,
                     int rate) {
    // The ticks are absolute and turned into deltas here, so they must not decrease: a smaller
    // tick would make t - last wrap round to a huge unsigned delta.
    std::vector<Ev> notes;
    uint32_t last = 0;
    for (uint32_t t : ticks) {
        notes.push_back({t - last, kNoteOn});
        last = t;
    }
    // A type 1 file with the tempo track first and the notes in a second track, parsed and then
    // scheduled at the given rate.
    return scheduleMidi(parseMidi(midiFile(1, division, {trackBody(tempoTrack), trackBody(notes)})), rate);
}

// Frames come from the tick's time in seconds times the rate, rounded to nearest with .5 going up:
// at 96 ticks a quarter and 500000 microseconds a quarter, tick 8 is 8 × 229.6875 = 1837.5 frames,
// which becomes 1838.
TEST(MidiSchedule, FramesAreTheNearestWithHalvesRoundedUp) {
    struct Case {
        const char* what;
        uint16_t division;
        std::vector<Ev> tempo;
        std::vector<uint32_t> ticks;
        int rate;
        std::vector<long long> frames;
    };
    // The high byte is minus the frames per second as a signed byte and the low byte is ticks per
    // frame, so a tick is 1/1000 s: 44.1 frames at 44100. Tick 1 lands on 44 and tick 5 (220.5) on
    // 221, and the case's tempo event changes neither.
    const uint16_t smpte25x40 = static_cast<uint16_t>((0x100 - 25) << 8 | 40);
    // The -29 code means 30000/1001 frames a second; at 80 ticks a frame and 48000 Hz a tick is
    // 20.02 frames, giving 20 for tick 1 and 20020 for tick 1000.
    const uint16_t smpte2997x80 = static_cast<uint16_t>((0x100 - 29) << 8 | 80);
    const Case cases[] = {
        // 120 per minute by default; a tick is 229.6875 frames at 44100
        {"default tempo", 96, {}, {0, 2, 8, 96}, 44100, {0, 459, 1838, 22050}},
        {"exact", 96, {}, {1, 8}, 48000, {250, 2000}},
        // twice as fast from tick 192: 114.84375 frames a tick after 44100
        {"tempo change",
         96,
         {{0, tempoBytes(500000)}, {192, tempoBytes(250000)}},
         {191, 192, 200, 208},
         44100,
         {43870, 44100, 45019, 45938}},
        {"tempo change on the note's tick, then back",
         96,
         {{8, tempoBytes(1000000)}, {88, tempoBytes(500000)}},
         {8, 9, 96},
         44100,
         {1838, 2297, 42263}},
        {"SMPTE 25 fps", smpte25x40, {{0, tempoBytes(100000)}}, {1, 5}, 44100, {44, 221}},
        {"SMPTE 30 drop-frame", smpte2997x80, {}, {1, 1000}, 48000, {20, 20020}},
    };
    // The case's name follows a failure so that the broken case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(framesOf(notesAt(c.division, c.tempo, c.ticks, c.rate)), c.frames) << c.what;
}

// Track 2 ends at tick 106 and track 3 at tick 296, so the schedule's end follows the track that
// ends last, not the one whose events come last.
TEST(MidiSchedule, SimultaneousEventsKeepTrackThenFileOrderAndOthersAreLeftOut) {
    // Track 2's note-off and track 3's note-on share tick 96; the sysex,
    // the text and the program change's running status must not disturb
    // anything.
    const Bytes two = trackBody({{0, {0xF0, 0x02, 0x7E, 0xF7}},
                                 {0, {0xC1, 5}},
                                 {0, {0x91, 60, 90}},
                                 {96, {60, 0}},  // running status: note-on at velocity 0
                                 {0, {0xFF, 0x01, 0x02, 'h', 'i'}}},
                                10);
    const Bytes three = trackBody({{96, {0x92, 64, 80}}, {0, {0xE2, 0x00, 0x40}}}, 200);
    const MidiSchedule s = scheduleMidi(parseMidi(midiFile(1, 96, {trackBody({}), two, three})), 44100);
    // The sysex and the text meta event are dropped, so five channel messages remain.
    ASSERT_EQ(s.events.size(), 5u);
    // Two-byte messages are padded with a zero third byte. The running-status event is stored with
    // its status filled in (0x91), and velocity 0 stays a note-on.
    const uint8_t expected[5][3] = {{0xC1, 5, 0}, {0x91, 60, 90}, {0x91, 60, 0}, {0x92, 64, 80}, {0xE2, 0x00, 0x40}};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Bytes(s.events[i].data, s.events[i].data + 3), Bytes(expected[i], expected[i] + 3)) << i;
    EXPECT_EQ(framesOf(s), (std::vector<long long>{0, 0, 22050, 22050, 22050}));
    EXPECT_EQ(s.endFrame, 67988);  // track 3 ends last, at tick 296: 67987.5 frames, rounded up
}

// Division 1 at the default half second a quarter makes each tick 96000 frames at 192000, so the
// first note is already about 2.6e13 frames in. That needs 64-bit arithmetic.
TEST(MidiSchedule, HugeDeltasStayExact) {
    // 20 deltas of the largest size: no overflow, no reordering.
    std::vector<Ev> notes(20, Ev{0x0FFFFFFF, kNoteOn});
    const MidiSchedule s = scheduleMidi(parseMidi(midiFile(0, 1, {trackBody(notes)})), 192000);
    ASSERT_EQ(s.events.size(), 20u);
    // A tick is half a second: 96000 frames.
    EXPECT_EQ(s.events[0].frame, 0x0FFFFFFFLL * 96000);
    EXPECT_EQ(s.events[19].frame, 20 * 0x0FFFFFFFLL * 96000);
    // With no delta after the last note, the end frame is that note's frame.
    EXPECT_EQ(s.endFrame, s.events[19].frame);

    // The slowest tempo at the finest division: whole seconds and the
    // fraction carried apart stay exact (checked with exact fractions).
    const MidiSchedule slow = scheduleMidi(
        parseMidi(midiFile(
            0, 0x7FFF,
            {trackBody(
                {{0, tempoBytes(0xFFFFFF)}, {0x0FFFFFFF, kNoteOn}, {0x0FFFFFFF, kNoteOn}, {0x0FFFFFFF, kNoteOn}})})),
        192000);
    // The third note sits at tick 3 × 0x0FFFFFFF, using the largest three-byte tempo and a
    // division of 0x7FFF ticks a quarter.
    EXPECT_EQ(slow.events[2].frame, 79167248179LL);
}

// Appends track bytes to a header chunk, so a damaged track can follow a valid header.
Bytes withTracks(const Bytes& header, const Bytes& rest) {
    Bytes out = header;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(MidiFile, DamagedFilesAreRefusedWithTheProblem) {
    // Type 0, one track, 96 ticks a quarter: 14 bytes, so a track chunk's data starts at byte 22,
    // the offset the delta and status errors report.
    const Bytes header0 = chunk("MThd", {0, 0, 0, 1, 0, 96});
    const Bytes header1x2 = chunk("MThd", {0, 1, 0, 2, 0, 96});
    const Bytes note = trackBody({{0, kNoteOn}});
    Bytes longChunk = chunk("MTrk", note);
    // Byte 7 is the low byte of the big-endian length after "MTrk", so the chunk claims one byte
    // more than follows it.
    longChunk[7] += 1;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"empty", {}, "not a standard MIDI file"},
        {"a sound file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a standard MIDI file"},
        {"short header", chunk("MThd", {0, 0, 0, 1}), "header chunk of 4 bytes"},
        {"header cut", Bytes(header0.begin(), header0.end() - 1), "truncated"},
        {"type 2", chunk("MThd", {0, 2, 0, 1, 0, 96}), "type 2"},
        {"type 7", chunk("MThd", {0, 7, 0, 1, 0, 96}), "type 7 is no MIDI file type"},
        {"type 0, two tracks", chunk("MThd", {0, 0, 0, 2, 0, 96}), "type 0 with 2 tracks"},
        {"division 0", chunk("MThd", {0, 0, 0, 1, 0, 0}), "0 ticks per quarter"},
        {"SMPTE 31 fps", chunk("MThd", {0, 0, 0, 1, 0xE1, 4}), "31 frames per second"},
        {"track missing", withTracks(header1x2, chunk("MTrk", note)), "promises 2 tracks, the file holds 1"},
        {"chunk longer than the file", withTracks(header0, longChunk),
         "track 1: the chunk claims 9 bytes, the file has 8"},
        {"message cut", withTracks(header0, chunk("MTrk", {0, 0x90, 60})), "track 1: truncated"},
        {"meta longer than its chunk", withTracks(header0, chunk("MTrk", {0, 0xFF, 0x01, 0x40, 'a'})),
         "track 1: truncated"},
        {"sysex longer than its chunk", withTracks(header0, chunk("MTrk", {0, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F})),
         "track 1: truncated"},
        {"delta of 5 bytes", withTracks(header0, chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})),
         "more than 4 bytes at byte 22"},
        {"running status unset", withTracks(header0, chunk("MTrk", {0, 60, 100})), "running status unset"},
        {"status among data", withTracks(header0, chunk("MTrk", {0, 0x90, 60, 0x80})), "status 0x80 where a data byte"},
        {"system common", withTracks(header0, chunk("MTrk", {0, 0xF4})), "status 0xF4 at byte 23"},
    };
    // Each case must throw a std::runtime_error whose text contains the expected problem.
    // Returning normally fails the case, and any other exception type leaves the test.
    for (const Case& c : cases) {
        try {
            parseMidi(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(MidiFile, EveryCutAndEveryBrokenByteIsReadOrRefusedNeverOverrun) {
    // Under the sanitizers this proves the reader stays inside its bytes.
    const Bytes good = midiFile(1, 96,
                                {trackBody({{0, tempoBytes(400000)}, {0, {0xFF, 0x03, 0x01, 'x'}}}),
                                 trackBody({{0, {0xF0, 0x01, 0xF7}}, {5, kNoteOn}, {300, {60, 0}}, {1, {0xC0, 3}}})});
    // Every prefix shorter than the whole file, from empty up, must either parse or be refused
    // with a runtime_error.
    for (size_t length = 0; length < good.size(); ++length)
        try {
            parseMidi(Bytes(good.begin(), good.begin() + static_cast<long>(length)));
        } catch (const std::runtime_error&) {
        }
    // 0x7F and 0x80 sit on the line between data and status bytes and set or clear a
    // variable-length number's continuation bit. 0x00 and 0xFF are the extremes.
    for (size_t at = 0; at < good.size(); ++at)
        for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes broken = good;
            broken[at] = value;
            try {
                const MidiFile f = parseMidi(broken);
                // Files that still parse are also scheduled, because a damaged delta or tempo can
                // be accepted by the reader and only matter when frames are computed.
                scheduleMidi(f, 44100);
            } catch (const std::runtime_error&) {
            }
        }
}

}  // namespace
