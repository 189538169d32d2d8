// Presets between files and a live plug-in: parameter lists through
// setParameter, opaque state through the plug-in's chunk calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/Plugin.h"

// Loads a program file into the current program, or a bank file into all
// programs. A file made for another plug-in ID is refused unless FORCE.
void loadPreset(Plugin& plugin, const std::string& path, bool force);

// A preset file's bytes, and what they hold for the summary.
struct SavedPreset {
    bool isBank = false;
    bool isChunk = false;
    int count = 0;  // parameters, programs, or chunk bytes
    std::string programName;
    std::vector<uint8_t> bytes;
};

// The current program (PATH.fxp) or every program (PATH.fxb), as a chunk
// where the plug-in keeps one.
SavedPreset savePreset(Plugin& plugin, const std::string& path);

// Writes what savePreset made; the file appears only when complete. Called
// once the plug-in is closed, so that a crash in closing leaves no file.
void writePreset(const std::string& path, const SavedPreset& preset);

// Throws a usage error unless PATH ends in .fxp or .fxb.
bool isBankPath(const std::string& path);
