#pragma once
// The audio path an effect takes: the same batched structure on packs of
// different widths (LanePacks.h). Chosen once per effect, at construction,
// as the widest the processor and the operating system run.
enum class AudioPath : int { scalar, sse2, avx2 };

// Built into this library and runnable on this machine.
bool audioPathRuns(AudioPath path);
AudioPath fastestAudioPath();
