// What fxhost-analysis.so gives fxhost: the code that needs cairo,
// fontconfig or FFTW. Those libraries and the dozens they pull in (X11,
// xcb, freetype, png, pixman) took most of fxhost's start-up time, for every
// command; now only the commands that plot load them.
#pragma once

#include <complex>
#include <cstddef>

class Plot;

// Bumped whenever the table or Plot changes shape: a module from another
// build is refused instead of misread.
constexpr int kAnalysisModuleVersion = 1;

struct AnalysisModule {
    int version;
    size_t plotSize;  // sizeof(Plot) where the module was built
    // Draws `plot` into a PNG file at `path`; null, or why it failed.
    const char* (*writePng)(const Plot& plot, const char* path);
    // Drops the font caches cairo and fontconfig keep for the process, so a
    // leak checker sees only real leaks. Call once no plot is in use.
    void (*releaseFontCaches)();
    // The n / 2 + 1 bins of the real signal in[0..n); `in` may be
    // overwritten.
    void (*realFft)(double* in, int n, std::complex<double>* out);
};

// The module's one exported symbol.
#define FXHOST_ANALYSIS_ENTRY "fxhostAnalysis"
extern "C" const AnalysisModule* fxhostAnalysis();
