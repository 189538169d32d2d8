// fxhost render: a sound file (or the demo signal) through a plug-in, or a
// chain of them, into a new sound file.
#pragma once

#include <string>
#include <vector>

#include "audio/ChainLink.h"
#include "settings/PluginSettings.h"

struct RenderOptions {
    std::string plugin;
    std::string input;  // empty: the built-in demo signal
    std::string output;
    std::string midi;                        // a MIDI file the first plug-in plays; empty: none
    PluginSettings settings;                 // the first plug-in's
    std::vector<AutomationLane> automation;  // the first plug-in's
    std::vector<ChainSlot> chain;            // the plug-ins after the first, in order
    int blockSize = 512;
    int automationStep = 32;
    bool accumulate = false;
    bool mixdown = false;    // a one-input plug-in gets the mean of the channels, not an instance per channel
    bool pairs = false;      // more channels than a stereo plug-in takes go through it a pair at a time
    bool keepDelay = false;  // leave the plug-ins' reported delay in, not trimmed
    double tailSeconds = 0.0;
    int bits = 0;  // 0: 32-bit float where the container allows
    bool quiet = false;
    bool progress = false;  // show progress even where stderr is no terminal
    bool force = false;     // let the demo signal replace an existing OUT
};

// What a render made, for a caller that reports it itself (a batch).
struct RenderResult {
    long long frames = 0;
    int sampleRate = 0;
    std::vector<double> peak;  // per output channel, linear
};

RenderResult render(const RenderOptions& options);

// Options that address one plug-in of a chain take an "N:" prefix, N from
// 1 ("2:Cutoff=0.3"); without one they mean the first. Takes the prefix off
// `option` and answers the plug-in's settings and automation.
struct ChainTarget {
    PluginSettings& settings;
    std::vector<AutomationLane>& automation;
};
ChainTarget chainTarget(RenderOptions& options, std::string& option, const std::string& optionName);
