// Two channels of samples as tests feed and read them, and noise to fill them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

struct Stereo {
    std::vector<float> left, right;

    explicit Stereo(size_t frames = 0, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    size_t frames() const { return left.size(); }
    // memcmp compares bits, so 0.0 and −0.0 differ and identical NaNs match.
    bool operator==(const Stereo& other) const {
        if (frames() != other.frames())
            return false;
        // The frames() == 0 test keeps memcmp from being handed the possibly null data() of empty
        // vectors.
        return frames() == 0 || (std::memcmp(left.data(), other.left.data(), frames() * sizeof(float)) == 0 &&
                                 std::memcmp(right.data(), other.right.data(), frames() * sizeof(float)) == 0);
    }
};

inline Stereo noise(size_t frames, uint32_t seed, float amplitude = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> sample(-amplitude, amplitude);
    Stereo s(frames);
    // Samples alternate left then right from one engine, so a seed fixes both channels together.
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = sample(rng);
        s.right[i] = sample(rng);
    }
    return s;
}
