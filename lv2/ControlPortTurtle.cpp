// Writes the plug-in's control ports as Turtle, from the parameter table,
// into the file named by the one argument. The build fills them into
// VevaraRivarrtion.ttl.in.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Parameters.h"

namespace {

// The shortest decimal that reads back as the same float: 20000.08, not
// 20000.080078.
std::string number(float value) {
    // Tries 0, 1, 2 and more decimal places and stops at the first text that strtof reads back as
    // exactly value; 440 stops at zero places as "440", 0.5 at one as "0.5". If no count below 40
    // matches, the text of the last attempt is returned.
    char text[64];
    for (int digits = 0; digits < 40; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

// Puts the separator only between parts, never before the first or after the last; an empty vector
// gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? separator : "") + parts[i];
    return text;
}

// Builds one port's Turtle blank node: each statement on its own indented line, joined by " ;",
// inside brackets. Unit, property and scale-point statements appear only when the parameter has a
// unit, any flag or choices.
std::string port(int32_t index) {
    const Parameter& p = parameters[index];
    std::vector<std::string> statements = {
        "a lv2:InputPort , lv2:ControlPort",
        "lv2:index " + std::to_string(index),
        "lv2:symbol \"" + std::string(p.symbol) + "\"",
        "lv2:name \"" + std::string(plainName(p)) + "\"",
        "lv2:default " + number(p.lv2Default),
        "lv2:minimum " + number(p.minimum),
        "lv2:maximum " + number(p.maximum),
    };
    if (p.unit != nullptr)
        statements.push_back(std::string("units:unit units:") + p.unit);
    std::vector<std::string> properties;
    if (p.integer)
        properties.emplace_back("lv2:integer");
    if (p.enumeration)
        properties.emplace_back("lv2:enumeration");
    if (p.logarithmic)
        properties.emplace_back("pprops:logarithmic");
    if (!properties.empty())
        statements.push_back("lv2:portProperty " + joined(properties, " , "));
    std::vector<std::string> points;
    points.reserve(static_cast<size_t>(p.choiceCount));
    // Choice k is labelled with its text and valued k, so the values run from 0 to choiceCount -
    // 1.
    for (int32_t k = 0; k < p.choiceCount; ++k)
        points.push_back("[ rdfs:label \"" + std::string(p.choices[k]) + "\" ; rdf:value " + std::to_string(k) + " ]");
    if (!points.empty())
        statements.push_back("lv2:scalePoint " + joined(points, " ,\n                       "));
    return "[\n        " + joined(statements, " ;\n        ") + "\n    ]";
}

}  // namespace

// Exit status 2 for wrong usage, 1 when the file cannot be opened or written, 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<std::string> ports;
    ports.reserve(parameterCount);
    for (int32_t i = 0; i < parameterCount; ++i)
        ports.push_back(port(i));
    // One comma-separated list of blank nodes, written without a trailing newline.
    const std::string text = joined(ports, " , ");
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Both the write and the close are checked, since fclose can report a failed flush of buffered
    // text; either failure goes out through perror.
    const bool written = std::fputs(text.c_str(), out) >= 0;
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
