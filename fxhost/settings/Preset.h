// Presets between files and a live plug-in: parameter lists through
// setParameter, opaque state through the plug-in's chunk calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/Plugin.h"

// Loads a program file into the current program, or a bank file into all
// programs. A file made for another plug-in ID is refused unless FORCE; one
// the plug-in cannot take (a chunk into a plug-in without chunks, a
// parameter list or bank of another length) is refused in any case.
// Anything else goes to a plug-in with presets of its own format.
void loadPreset(Plugin& plugin, const std::string& path, bool force);

// A preset file's bytes, and what they hold for the summary.
struct SavedPreset {
    bool isBank = false;
    bool isChunk = false;
    int count = 0;  // parameters, programs, or chunk bytes
    std::string programName;
    std::vector<uint8_t> bytes;
    bool written = false;  // in the plug-in's own format, by the plug-in
};

// The current program (OUT.fxp) or every program (OUT.fxb), as a chunk
// where the plug-in keeps one. NAME, where given, names the current
// program first. A plug-in with presets of its own format writes any other
// name as its own preset (an LV2 bundle folder, OUT.lv2) at once.
SavedPreset savePreset(Plugin& plugin, const std::string& path, const std::string& name = "");

// Writes what savePreset made; the file appears only when complete. Called
// once the plug-in is closed, so that a crash in closing leaves no file.
void writePreset(const std::string& path, const SavedPreset& preset);

// Throws a usage error unless PATH ends in .fxp or .fxb.
bool isBankPath(const std::string& path);

// A preset bundle's name: OUT for OUT.lv2.
std::string presetBundleName(const std::string& path);

// True where PATH goes to PLUGIN's own preset format.
bool isOwnPreset(const Plugin& plugin, const std::string& path);
