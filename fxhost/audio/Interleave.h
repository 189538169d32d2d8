// Between the interleaved frames of sound files and the planar buffers
// plug-ins take, gathering the output's peak and energy on the way.
#pragma once

// What the output's samples came to, per channel.
struct ChannelStats {
    double peak = 0.0;  // NaN ignored
    double sumSquares = 0.0;
    long long overFullScale = 0;  // samples beyond +-1: clipped in integer files
};

// Splits a stereo chunk into its two channels.
void deinterleaveStereo(const float* src, float* left, float* right, long long frames);

// Interleaves one output channel into dst (stride `outs`), adding to its
// stats.
void interleaveWithStats(const float* s, float* dst, int outs, long long frames, ChannelStats& stats);

#if defined(__SSE2__)
// Both channels of a stereo output at once; stats for each.
void interleaveStereoWithStats(const float* left, const float* right, float* dst, long long frames,
                               ChannelStats* stats);
#endif
