/*
 * Text helpers for comparing user input with plug-in texts, plus a length-prefixed field encoding.
 * A blank is any byte std::isspace accepts, tested as unsigned char.
 */
#include "util/Text.h"

#include <cctype>
#include <cstdlib>

namespace {
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Blanks are only noted, and become one space before the next non-blank, so "  Low   Pass " gives
// "low pass".
std::string normalized(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : trimmed(text)) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Expects sorted input: a run of two prints both ("4, 5"), a run of three or more prints a range;
// {0,2,3,4,5,9} gives "0, 2-5, 9".
std::string indexList(const std::vector<int>& indices) {
    std::string out;
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(indices[i]);
        if (j >= i + 2)
            out += "-" + std::to_string(indices[j]);
        else if (j == i + 1)
            out += ", " + std::to_string(indices[j]);
        i = j + 1;
    }
    return out;
}

void putField(std::string& out, const std::string& field) { out += std::to_string(field.size()) + ":" + field; }

// Reads the decimal length before the colon and checks that the field fits in what remains;
// "5:hello" at 0 gives "hello" and moves pos to 7.
bool takeField(const std::string& in, size_t& pos, std::string& field) {
    const size_t colon = in.find(':', pos);
    if (colon == std::string::npos || colon == pos)
        return false;
    const size_t length = std::strtoul(in.c_str() + pos, nullptr, 10);
    if (colon + 1 + length > in.size())
        return false;
    field = in.substr(colon + 1, length);
    pos = colon + 1 + length;
    return true;
}
