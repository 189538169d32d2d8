// fxhost's MIDI file reader with any bytes: it refuses them with the
// problem or gives events whose frames never run backwards and never
// pass the end, at any sample rate.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "midi/MidiFile.h"
#include "midi/MidiSchedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiFile file;
    try {
        file = parseMidi(std::vector<uint8_t>(data, data + size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (int rate : {8000, 44100, 768000}) {
        const MidiSchedule s = scheduleMidi(file, rate);
        for (size_t i = 0; i < s.events.size(); ++i)
            if (s.events[i].frame < 0 || (i > 0 && s.events[i].frame < s.events[i - 1].frame) ||
                s.events[i].frame > s.endFrame || (s.events[i].data[0] & 0x80) == 0 || s.events[i].data[0] >= 0xF0)
                std::abort();
    }
    return 0;
}
