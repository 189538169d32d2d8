// Just enough JSON writing for fxhost's reports.
#pragma once

#include <string>

// A quoted JSON string; bytes outside printable ASCII become \u escapes
// (as Latin-1), so any plug-in text yields valid JSON.
std::string jsonString(const std::string& text);
// A number; non-finite values become null.
std::string jsonNumber(double value);
