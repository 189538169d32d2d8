// fxhost render with several inputs: each file through the same chain and
// settings into a folder, one worker process per job. Every file is a
// one-file render of its own (a fresh chain, so no plug-in state passes
// from one file to the next and the bits are those of a one-file render);
// a worker loads the libraries once.
#pragma once

#include <string>
#include <vector>

#include "audio/Render.h"

struct BatchOptions {
    RenderOptions render;             // all but input and output, for every file
    std::vector<std::string> inputs;  // files, and folders standing for their sound files
    std::string outDir;
    std::string format;  // the outputs' extension ("flac"); empty: each input's own
    int jobs = 0;        // 0: one per processor core
};

void renderBatch(const BatchOptions& options);

// Inputs as given, each folder replaced by the sound files right in it
// (by extension, sorted; not its subfolders).
std::vector<std::string> expandInputs(const std::vector<std::string>& arguments);

// DIR/NAME for an input: its file name, with `format` as the extension
// where given.
std::string batchOutputPath(const std::string& input, const std::string& outDir, const std::string& format);
