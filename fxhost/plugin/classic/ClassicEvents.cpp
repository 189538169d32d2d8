/*
 * Holds a fixed array of MIDI records and an event list pointing into it, so each block's events
 * are handed over without allocating. fill rewrites the first `count` records and sets the count,
 * and clear only resets the count.
 */
#include "plugin/classic/ClassicEvents.h"

#include <algorithm>
#include <cstring>

namespace classic {

// Every pointer and header is set here, so the list is valid even before the first fill.
EventQueue::EventQueue() {
    std::memset(records_, 0, sizeof records_);
    list_.count = 0;
    list_.reserved = 0;
    for (size_t i = 0; i < kMaxMidiPerBlock; ++i) {
        records_[i].type = kMidiEventType;
        records_[i].byteSize = sizeof(MidiRecord);
        list_.events[i] = &records_[i];
    }
}

void EventQueue::fill(const MidiEvent* events, size_t count) {
    count = std::min(count, kMaxMidiPerBlock);
    for (size_t i = 0; i < count; ++i) {
        // Rewritten whole, pointer too: a plug-in may have scribbled on
        // the last ones.
        MidiRecord& r = records_[i];
        // Only the pointers for the filled records are restored; later ones are left as they are.
        list_.events[i] = &r;
        r = MidiRecord{};
        r.type = kMidiEventType;
        r.byteSize = sizeof(MidiRecord);
        r.deltaFrames = events[i].frame;
        std::memcpy(r.midiData, events[i].data, 3);
    }
    // The count set here is how many pointers the plug-in reads, so records past it are never
    // seen.
    list_.count = static_cast<int32_t>(count);
}

}  // namespace classic
