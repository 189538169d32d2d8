// fxhost's commands, in one table: each entry names a command, says what
// it does and how it is called, and defines its options.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

// Runs a command once the command line is parsed into its options.
using CommandRun = std::function<void()>;

struct Command {
    const char* name;
    const char* alias;        // another name for it, or null
    const char* summary;      // one line, in fxhost's overview
    const char* positionals;  // the usage line's arguments where CLI11's would mislead, or null
    const char* footer;       // examples and notes under the options
    // Adds the command's arguments and options to `cmd`; what it returns
    // runs the command.
    CommandRun (*define)(CLI::App& cmd);
};

// In the order of the overview.
const std::vector<Command>& commandTable();

// The defining half of each command, one file each.
CommandRun defineInfo(CLI::App& cmd);
CommandRun defineRender(CLI::App& cmd);
CommandRun defineAnalyze(CLI::App& cmd);
CommandRun defineSavePreset(CLI::App& cmd);
CommandRun defineList(CLI::App& cmd);
CommandRun defineCompare(CLI::App& cmd);
