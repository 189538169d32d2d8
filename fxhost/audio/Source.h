// Where a render's frames come from, interleaved: a sound file, the demo
// signal, or silence for a plug-in that makes its own sound.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Source {
public:
    virtual ~Source() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    virtual long long frames() const = 0;
    virtual long long read(float* interleaved, long long frames) = 0;
    // Where each channel belongs (SF_CHANNEL_MAP_*), where the file says.
    virtual std::vector<int> channelMap() const { return {}; }
};

std::unique_ptr<Source> fileSource(const std::string& path);
// `channels` 1 gives the mean of the demo's two.
std::unique_ptr<Source> demoSource(int channels);
// Zeros: only the length counts.
std::unique_ptr<Source> silentSource(int sampleRate, long long frames);
