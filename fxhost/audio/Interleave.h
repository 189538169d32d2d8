// Between the interleaved frames of sound files and the planar buffers
// plug-ins take, gathering the output's peak and energy on the way.
#pragma once

// Splits a stereo chunk into its two channels.
void deinterleaveStereo(const float* src, float* left, float* right, long long frames);

// Interleaves one output channel into dst (stride `outs`) and gathers its
// peak (NaN ignored) and sum of squares.
void interleaveWithStats(const float* s, float* dst, int outs, long long frames, double& peak, double& sumSquares);

#if defined(__SSE2__)
// Both channels of a stereo output at once; peak and sumSquares per channel.
void interleaveStereoWithStats(const float* left, const float* right, float* dst, long long frames, double* peak,
                               double* sumSquares);
#endif
