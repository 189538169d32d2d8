// A MIDI file's messages at the frames of a render: every tempo change
// counted, sorted by frame. Messages of the same instant keep the order of
// the file (track by track, then as written), as a sequencer sends them.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiFile.h"

struct TimedMidi {
    long long frame;
    uint8_t data[3];
};

struct MidiSchedule {
    std::vector<TimedMidi> events;
    long long endFrame = 0;  // where the file's last track ends
};

// A tick's instant t in seconds is exact (a fraction); its frame is
// floor(t * sampleRate + 1/2), the nearest frame with halves rounded up,
// computed in integers without any floating point.
MidiSchedule scheduleMidi(const MidiFile& file, int sampleRate);
