// Mappings from the host's 0..1 parameter values to what the signal chain
// and the display use. Free functions so that tests can build the same
// values independently of the effect object.
#pragma once

// Cutoff value to filter frequency in Hz: about 104.4 Hz at 0, 20000 Hz at 1.
float cutoffToHz(float x);

// Threshold value to the drive of both fuzz stages; jumps from 57.75 to
// just above 100 past 0.75.
float thresholdToDrive(float t);

// Whole-number text, magnitude rounded half away from zero, no sign.
// Writes at most eight characters and a terminator.
void roundedToString(float value, char* text);
