// Mappings from the host's 0..1 parameter values to what the signal chain
// and the display use. Free functions so that tests can build the same
// values independently of the effect object.
#pragma once

// Cutoff value to filter frequency in Hz: about 104.4 Hz at 0, 20000 Hz at 1.
float cutoffToHz(float x);

// Highest filter frequency at a design rate: the same fraction of the
// rate that cutoffToHz(1) is of 44100 Hz, so it stays below Nyquist at
// every rate. At 44100 it lies above cutoffToHz(1) and never applies.
float maximumCutoffHz(float rate);

// Threshold value to the drive of both fuzz stages; jumps from 57.75 to
// just above 100 past 0.75.
float thresholdToDrive(float t);

// Whole-number text, magnitude rounded half away from zero, no sign.
// Writes at most eight characters and a terminator.
void roundedToString(float value, char* text);
