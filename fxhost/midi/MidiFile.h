// A standard MIDI file (type 0 or 1) as fxhost plays it: the channel
// messages and tempo changes of every track at their tick, nothing else.
// A damaged file is refused with what is wrong and where; nothing in it
// can make the reader run past its bytes or loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MidiMessage {
    long long tick;
    uint8_t data[3];  // status, then one or two data bytes (zero where unused)
};

struct TempoChange {
    long long tick;
    uint32_t microsPerQuarter;
};

struct MidiFile {
    int format = 0;
    int tracks = 0;
    // As the header holds it: ticks per quarter note, or with the top bit
    // set, SMPTE frames per second (negated) and ticks per frame.
    uint16_t division = 0;
    // Track by track, each in file order.
    std::vector<MidiMessage> messages;
    std::vector<TempoChange> tempos;
    long long endTick = 0;  // the latest track end
};

// Throws std::runtime_error with the problem (no file name).
MidiFile parseMidi(const std::vector<uint8_t>& bytes);
// Throws HostError naming the file.
MidiFile readMidiFile(const std::string& path);
