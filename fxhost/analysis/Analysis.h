// fxhost's side of the analysis module (analysis/module/Module.h): found beside
// the executable, or in lib/fxhost/ under the prefix it is installed in,
// and loaded only by a command that plots.
#pragma once

#include <complex>
#include <string>
#include <vector>

class Plot;

namespace analysis {

// Loads the module, once; a failure is a HostError naming `command`. Call
// before anything that leaves files behind.
void load(const std::string& command);

// These need load() first.
// Writes atomically: the PNG appears complete or not at all.
void writePng(const Plot& plot, const std::string& path);
void releaseFontCaches();
// The n / 2 + 1 bins of a real signal of n values.
std::vector<std::complex<double>> realFft(std::vector<double> signal);

}  // namespace analysis
