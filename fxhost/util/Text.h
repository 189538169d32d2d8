// Small text helpers for matching what a user types against what a
// plug-in writes.
#pragma once

#include <string>
#include <vector>

std::string trimmed(const std::string& text);
std::string lowered(std::string text);
// Trimmed, lower case, inner runs of blanks as one space: the form in which
// names and value texts are compared.
std::string normalized(const std::string& text);
// "0, 2-5, 9": indices, runs of three or more shown as ranges.
std::string indexList(const std::vector<int>& sortedIndices);

// Length-prefixed fields ("5:hello"), for records any byte may stand in.
void putField(std::string& out, const std::string& field);
// The field at POS, POS moved past it; false for a damaged record.
bool takeField(const std::string& in, size_t& pos, std::string& field);
