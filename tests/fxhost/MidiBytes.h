// Standard MIDI files written byte by byte, for tests that need exact
// timing or exact damage.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes vlq(uint32_t v) {
    Bytes out{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7)
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

inline Bytes big(uint32_t v, int count) {
    Bytes out;
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

inline Bytes chunk(const std::string& type, const Bytes& body) {
    Bytes out(type.begin(), type.end());
    const Bytes length = big(static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One event: the delta in ticks from the one before, then its bytes as
// written (a running-status event leaves out its status).
struct Ev {
    uint32_t delta;
    Bytes bytes;
};

inline Bytes tempoBytes(uint32_t microsPerQuarter) {
    Bytes out{0xFF, 0x51, 0x03};
    const Bytes t = big(microsPerQuarter, 3);
    out.insert(out.end(), t.begin(), t.end());
    return out;
}

// A track's body; ends with an end-of-track event `endDelta` ticks after
// the last.
inline Bytes trackBody(const std::vector<Ev>& events, uint32_t endDelta = 0) {
    Bytes out;
    for (const Ev& e : events) {
        const Bytes d = vlq(e.delta);
        out.insert(out.end(), d.begin(), d.end());
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    const Bytes d = vlq(endDelta);
    out.insert(out.end(), d.begin(), d.end());
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
}

inline Bytes midiFile(int format, uint16_t division, const std::vector<Bytes>& trackBodies) {
    Bytes header = big(static_cast<uint32_t>(format), 2);
    const Bytes tracks = big(static_cast<uint32_t>(trackBodies.size()), 2), div = big(division, 2);
    header.insert(header.end(), tracks.begin(), tracks.end());
    header.insert(header.end(), div.begin(), div.end());
    Bytes out = chunk("MThd", header);
    for (const Bytes& body : trackBodies) {
        const Bytes c = chunk("MTrk", body);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
