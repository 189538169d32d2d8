// fxhost compare: a null test of two sound files, sample by sample, as
// cmp compares bytes.
#pragma once

#include <string>

struct CompareOptions {
    std::string a, b;
    std::string tolerance;  // empty: bit-identical; "-120 dB" (or "-120"), "0.001", "2 lsb"
    bool quiet = false;
};

// Prints the report; throws a HostError of status 1 when the files differ
// past the tolerance, of status 2 when they cannot be compared (missing,
// unreadable, other channel count or rate, a bad tolerance).
void compare(const CompareOptions& options);

// The largest difference a tolerance text allows, as a sample value
// (full scale 1); `lsb` is one step of the files' integer format, 0 for
// float. Throws a usage error for text it cannot read.
double parseTolerance(const std::string& text, double lsb);
