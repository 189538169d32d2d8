/*
 * Turns the --preset, --program and --param options into plug-in state. applySettings first
 * resolves every parameter name or index against the loaded plug-in. It then loads the preset,
 * selects the program and sends each parameter value in the order given, recording what the
 * plug-in reports after each step. Names are compared after normalized(), and an all-digit string
 * is always read as an index first. The helpers throw usage errors that quote the option as typed.
 */
#include "settings/PluginSettings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "settings/Preset.h"
#include "settings/ValueSearch.h"
#include "util/HostError.h"

// Only ASCII decimal digits count, so "+3", "-1", " 3" and the empty string are not indices; the
// cast keeps isdigit defined for negative chars.
bool isDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

namespace {

// An index below COUNT, or -1 where TEXT is not one (it may still be a name).
// Throws for a number out of range, however many digits it has.
int indexIn(const std::string& text, int count, const std::string& thing, const std::string& what) {
    if (!isDigits(text))
        return -1;
    // The limit of nine digits keeps strtol's result within int before the comparison. With COUNT
    // 10, "7" returns 7, while "12" falls through to the range error.
    if (text.size() <= 9 && std::strtol(text.c_str(), nullptr, 10) < count)
        return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    if (count <= 0)
        throw usageError(thing, "the plug-in has no " + what + "s");
    // The message spells out the valid range: COUNT 1 gives "0", and COUNT 10 gives "0 to 9".
    const std::string range = count == 1 ? "0" : "0 to " + std::to_string(count - 1);
    throw usageError(thing, "out of range (the plug-in has " + std::to_string(count) + " " + what +
                                (count == 1 ? "" : "s") + ", " + range + ")");
}

// The one index whose name reads as WANTED; a usage error for none or several.
template <class NameOf>
int uniqueName(const std::string& wanted, int count, NameOf nameOf, const std::string& thing, const std::string& what) {
    const std::string key = normalized(wanted);
    // Every match is collected rather than the first returned, so that duplicate names are
    // reported with their indices instead of one being picked silently.
    std::vector<int> found;
    for (int i = 0; i < count; ++i)
        if (normalized(nameOf(i)) == key)
            found.push_back(i);
    if (found.size() > 1)
        throw usageError(thing, "ambiguous: " + what + "s " + indexList(found) + " share the name '" + wanted +
                                    "'; give the index instead");
    if (found.empty())
        throw usageError(thing, "no " + what + " named '" + wanted + "' (see fxhost info)");
    return found[0];
}

// The value is read back from the plug-in, with the name, display text and label trimmed, so the
// summary shows what the plug-in made of the value sent.
AppliedParam appliedParam(Plugin& plugin, int index) {
    return {index, plugin.getParameter(index), trimmed(plugin.paramName(index)), trimmed(plugin.paramDisplay(index)),
            trimmed(plugin.paramLabel(index))};
}

}  // namespace

ParamAssignment parseParamAssignment(const std::string& option) {
    const std::string thing = "--param " + option;
    // The last '=' splits, so a name may itself contain one.
    const size_t eq = option.rfind('=');
    // Splitting at the last '=' turns "Mix=Dry=0.5" into the name "Mix=Dry" and the value "0.5",
    // so a value can never contain '='.
    if (eq == std::string::npos)
        throw usageError(thing, "expected NAME=VALUE or INDEX=VALUE");
    ParamAssignment a;
    a.option = option;
    a.name = trimmed(option.substr(0, eq));
    a.value = trimmed(option.substr(eq + 1));
    if (a.name.empty())
        throw usageError(thing, "missing parameter name");
    if (a.value.empty())
        throw usageError(thing, "missing value");
    return a;
}

int resolveParameter(Plugin& plugin, const ParamAssignment& a) {
    const std::string thing = a.optionName + " " + a.option;
    // An all-digit name is only ever an index; one out of range throws inside indexIn without any
    // name being tried.
    const int index = indexIn(a.name, plugin.numParams(), thing, "parameter");
    if (index >= 0)
        return index;
    // A symbol (LV2's) where no name fits; symbols are unique.
    bool named = false;
    int bySymbol = -1;
    // One pass checks both things: whether any parameter's normalized name matches, and which
    // parameter's symbol equals the text exactly, without normalizing.
    for (int i = 0; i < plugin.numParams(); ++i) {
        named = named || normalized(plugin.paramName(i)) == normalized(a.name);
        if (plugin.paramSymbol(i) == a.name)
            bySymbol = i;
    }
    // A matching name wins over a symbol. When neither a name nor a symbol matches, uniqueName
    // below produces the "no parameter named" error.
    if (!named && bySymbol >= 0)
        return bySymbol;
    return uniqueName(
        a.name, plugin.numParams(), [&](int i) { return plugin.paramName(i); }, thing, "parameter");
}

int resolveProgram(Plugin& plugin, const std::string& text) {
    const std::string thing = "--program " + text;
    const int count = plugin.numPrograms();
    const int index = indexIn(trimmed(text), count, thing, "program");
    if (index >= 0)
        return index;
    if (count <= 0)
        throw usageError(thing, "the plug-in has no programs");
    // A plug-in names only its current program, so each is selected in turn.
    std::vector<std::string> names;
    // The selection is remembered so the loop can be undone. A current program outside 0..count-1
    // is not restored, which leaves the last program selected.
    const long long original = plugin.currentProgram();
    for (int i = 0; i < count; ++i) {
        plugin.setProgram(i);
        names.push_back(plugin.programName());
    }
    if (original >= 0 && original < count)
        plugin.setProgram(static_cast<int>(original));
    return uniqueName(
        trimmed(text), count, [&](int i) { return names[static_cast<size_t>(i)]; }, thing, "program");
}

AppliedSettings applySettings(Plugin& plugin, const PluginSettings& settings) {
    // Resolve every name first so a typo late in the list fails before the
    // slow work of loading and searching.
    std::vector<int> indices;
    for (const ParamAssignment& a : settings.params)
        indices.push_back(resolveParameter(plugin, a));
    // Only after every name has resolved does anything change in the plug-in, so a bad name leaves
    // it as it was.
    AppliedSettings applied;
    if (!settings.preset.empty()) {
        loadPreset(plugin, settings.preset, settings.forcePreset);
        // The whole parameter list is captured right after the preset, before the program or any
        // --param changes it.
        for (int i = 0; i < plugin.numParams(); ++i)
            applied.preset.push_back(appliedParam(plugin, i));
    }
    if (!settings.program.empty()) {
        applied.program = resolveProgram(plugin, settings.program);
        plugin.setProgram(applied.program);
        applied.programName = trimmed(plugin.programName());
    }
    // Each value in turn: what one parameter shows may depend on another.
    for (size_t i = 0; i < indices.size(); ++i) {
        const ParamAssignment& a = settings.params[i];
        const int index = indices[i];
        // Values are resolved only now, against the plug-in as the preset, the program and the
        // earlier assignments left it. An index-given parameter is flagged so that its value is
        // taken raw.
        const float value = resolveParamValue(plugin, index, a.value, "--param " + a.option, isDigits(a.name));
        plugin.setParameter(index, value);
        applied.params.push_back(appliedParam(plugin, index));
    }
    return applied;
}

std::string appliedText(const AppliedParam& a) {
    char value[32];
    // %.6g keeps at most six significant digits, so 0.37900001 prints as "0.379".
    std::snprintf(value, sizeof value, "%.6g", static_cast<double>(a.value));
    std::string shown = a.display;
    if (!a.label.empty())
        shown += (shown.empty() ? "" : " ") + a.label;
    return a.name + " = " + value + " (" + shown + ")";
}

std::string describeSettings(const PluginSettings& settings) {
    std::vector<std::string> parts;
    if (!settings.preset.empty())
        parts.push_back("preset " + settings.preset);
    if (!settings.program.empty())
        parts.push_back("program " + settings.program);
    for (const ParamAssignment& a : settings.params)
        parts.push_back(a.name + "=" + a.value);
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}
