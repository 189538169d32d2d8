// The host's side of MIDI in the classic interface: the "can do" question
// an instrument answers, and the event list it is handed through the
// dispatcher right before a process call. The plug-in's own record header
// stops at the opcodes a plug-in answers; these are the host's to send.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/Plugin.h"

namespace classic {

constexpr int32_t kProcessEvents = 25;  // ptr: the event list
constexpr int32_t kCanDo = 51;          // ptr: a capability's name; answers 1 yes, -1 no, 0 unsaid
constexpr int32_t kIsSynthFlag = 1 << 8;
constexpr int32_t kMidiEventType = 1;

// One short message, 32 bytes on every platform.
struct MidiRecord {
    int32_t type;  // kMidiEventType
    int32_t byteSize;
    int32_t deltaFrames;  // within the coming block
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    uint8_t midiData[4];
    int8_t detune;
    uint8_t noteOffVelocity;
    uint8_t reserved1, reserved2;
};
static_assert(sizeof(MidiRecord) == 32 && offsetof(MidiRecord, deltaFrames) == 8 &&
                  offsetof(MidiRecord, midiData) == 24 && offsetof(MidiRecord, detune) == 28,
              "MIDI event record layout");

// A count, a pointer-sized reserved field, then that many pointers; the
// plug-in reads only `count` of them.
struct EventList {
    int32_t count;
    intptr_t reserved;
    MidiRecord* events[kMaxMidiPerBlock];
};
static_assert(offsetof(EventList, reserved) == sizeof(void*) && offsetof(EventList, events) == 2 * sizeof(void*),
              "event list layout");

// Fixed storage for one block's events: filling it allocates nothing.
class EventQueue {
public:
    EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Up to kMaxMidiPerBlock events; the rest are the caller's fault and dropped.
    void fill(const MidiEvent* events, size_t count);
    bool empty() const { return list_.count == 0; }
    EventList* list() { return &list_; }
    void clear() { list_.count = 0; }

private:
    MidiRecord records_[kMaxMidiPerBlock];
    EventList list_;
};

}  // namespace classic
