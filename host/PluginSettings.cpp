/*
 * Checks --param text on its own, then matches it against a loaded plug-in and applies it.
 * parseParamAssignment needs no plug-in, so syntax and range errors surface before loading.
 * resolveParameter needs the plug-in's parameter count and names. applySettings selects the
 * program, resolves every assignment, and only then sets values. Each failure throws a usage error
 * quoting the option as typed.
 */
#include "PluginSettings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "HostError.h"

// Strips blanks at both ends, so "  Gain " gives "Gain" and an all-blank text gives an empty one.
// The casts to unsigned char keep isspace and tolower defined for bytes above 127.
std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

static std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Nine digits at most, so the value strtol gives (up to 999999999) always fits in an int.
static bool isIndex(const std::string& text) {
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

ParamAssignment parseParamAssignment(const std::string& option) {
    const std::string thing = "--param " + option;
    // The last '=' splits, so a name may itself contain one.
    size_t eq = option.rfind('=');
    if (eq == std::string::npos)
        throw usageError(thing, "expected NAME=VALUE or INDEX=VALUE");
    ParamAssignment a;
    a.option = option;
    a.name = trimmed(option.substr(0, eq));
    std::string valueText = trimmed(option.substr(eq + 1));
    if (a.name.empty())
        throw usageError(thing, "missing parameter name");
    if (valueText.empty())
        throw usageError(thing, "missing value");
    char* end = nullptr;
    double v = std::strtod(valueText.c_str(), &end);
    // The whole text must be consumed: "0.5x" stops at 'x' and is rejected. Infinities and NaN
    // parse but fail isfinite.
    if (*end != '\0' || !std::isfinite(v))
        throw usageError(thing, "value '" + valueText + "' is not a number");
    // Both ends are inclusive: "1" passes, "1.01" does not.
    if (v < 0.0 || v > 1.0)
        throw usageError(thing, "value " + valueText + " out of range 0..1");
    a.value = static_cast<float>(v);
    return a;
}

int resolveParameter(const PluginInstance& plugin, const ParamAssignment& a) {
    const std::string thing = "--param " + a.option;
    // A name made only of digits is always taken as an index, never looked up by name; "007" means
    // parameter 7. It cannot be negative, so only the upper bound is checked.
    if (isIndex(a.name)) {
        long index = std::strtol(a.name.c_str(), nullptr, 10);
        if (index >= plugin.numParams())
            throw usageError(thing, "no parameter " + a.name + " (the plug-in has " +
                                        std::to_string(plugin.numParams()) + ")");
        return static_cast<int>(index);
    }
    const std::string wanted = lowered(a.name);
    // When names repeat, the first match wins.
    for (int i = 0; i < plugin.numParams(); ++i)
        if (lowered(trimmed(plugin.paramName(i))) == wanted)
            return i;
    throw usageError(thing, "no parameter named '" + a.name + "' (see fxhost info)");
}

void applySettings(const PluginInstance& plugin, const PluginSettings& settings) {
    if (settings.program >= 0) {
        if (settings.program >= plugin.numPrograms())
            throw usageError("--program " + std::to_string(settings.program),
                             "out of range (the plug-in has " +
                                 std::to_string(plugin.numPrograms()) + " programs)");
        plugin.dispatch(effSetProgram, 0, settings.program);
    }
    // Resolve every name first so a typo late in the list changes nothing.
    std::vector<int> indices;
    for (const ParamAssignment& a : settings.params)
        indices.push_back(resolveParameter(plugin, a));
    // indices lines up with settings.params entry for entry. When one parameter is given twice,
    // the later value is the one left.
    for (size_t i = 0; i < indices.size(); ++i)
        plugin.setParameter(indices[i], settings.params[i].value);
}
