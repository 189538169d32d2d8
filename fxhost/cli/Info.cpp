/*
 * Implements fxhost info against a plug-in's AEffect record. It loads the library, instantiates
 * the plug-in and opens it at 44100 Hz with 512-frame blocks. It then gathers identity, programs,
 * parameters, flags and running delay, and prints them either as JSON or as aligned text.
 * Gathering selects every program in turn and restores the one that was current, and only then
 * applies the command-line settings, so the printed current program and parameter values are those
 * after the settings. Texts are trimmed unless raw output is asked for.
 */
#include "Info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <vector>

#include "Json.h"
#include "PluginIdentity.h"
#include "PluginLibrary.h"

namespace {

// Pairs a flag bit with the word it is printed as.
struct FlagName {
    int32_t bit;
    const char* name;
};
// A set flag bit found in this table prints by its name. Any other set bit prints as bit-0x
// followed by its hex value.
const FlagName kFlagNames[] = {
    {effFlagsHasEditor, "has-editor"},     {effFlagsHasClip, "has-clip"},
    {effFlagsHasVu, "has-vu"},             {effFlagsCanMono, "can-mono"},
    {effFlagsCanReplacing, "can-replacing"}, {effFlagsProgramChunks, "program-chunks"},
};

// Names the set flags: first the table's names in table order, clearing each named bit from
// `rest`, then whatever is left, one entry per bit from the lowest up. For example, if a named bit
// and the unnamed bit 1u << 6 are both set, the result is that bit's name followed by bit-0x40. An
// input of zero gives an empty list.
std::vector<std::string> flagNames(int32_t flags) {
    std::vector<std::string> names;
    // An unsigned copy, so the sign bit can be tested and cleared like any other bit.
    uint32_t rest = static_cast<uint32_t>(flags);
    for (const FlagName& f : kFlagNames)
        if (flags & f.bit) {
            names.push_back(f.name);
            rest &= ~static_cast<uint32_t>(f.bit);
        }
    for (int b = 0; b < 32; ++b)
        if (rest & (1u << b)) {
            // The longest possible text, bit-0x80000000, is 14 characters plus the terminator, so
            // 24 bytes is enough.
            char buf[24];
            std::snprintf(buf, sizeof buf, "bit-0x%x", 1u << b);
            names.push_back(buf);
        }
    return names;
}

// One parameter as read: its three texts (trimmed unless raw) and the float that getParameter
// returned.
struct Param {
    std::string name, label, display;
    float value;
};

}  // namespace

// Reads the code's four bytes from the most significant down. If every byte is printable ASCII
// (0x20–0x7E) they form the text, so 0x41424344 gives ABCD. A single byte outside that range makes
// the whole code print as hex instead, so 0x00000001 gives 0x00000001.
std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The code is shifted as unsigned, so a negative code cannot sign-extend into the byte.
        unsigned char c = static_cast<unsigned char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        if (c < 0x20 || c >= 0x7F) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08" PRIx32, static_cast<uint32_t>(code));
            return buf;
        }
        text += static_cast<char>(c);
    }
    return text;
}

void info(const InfoOptions& o) {
    PluginLibrary library(o.plugin);
    PluginInstance plugin = library.instantiate();
    const AEffect& r = plugin.record();
    // Opened with a fixed 44100 Hz and a 512-frame block before anything is read. The running
    // delay below is measured with the same block size.
    plugin.open(44100.0f, 512);
    auto shown = [&](const std::string& s) { return o.raw ? s : trimmed(s); };
    const PluginIdentity asked = askIdentity(plugin);
    const PluginIdentity identity{shown(asked.name), shown(asked.vendor), shown(asked.product)};
    // Pointers into `identity`, which lives until the function returns. Entries whose text is
    // empty are skipped by both printers.
    const std::pair<const char*, const std::string*> identityTexts[] = {
        {"name", &identity.name}, {"vendor", &identity.vendor}, {"product", &identity.product}};

    // Listing the programs means selecting each; the original comes back after.
    const int original = static_cast<int>(plugin.dispatch(effGetProgram));
    std::vector<std::string> programs;
    for (int i = 0; i < plugin.numPrograms(); ++i) {
        plugin.dispatch(effSetProgram, 0, i);
        programs.push_back(shown(plugin.programName()));
    }
    // Only an index within range is restored. If the plug-in reports a negative or too-large
    // current program, it stays on whichever program the loop selected last.
    if (plugin.numPrograms() > 0 && original >= 0 && original < plugin.numPrograms())
        plugin.dispatch(effSetProgram, 0, original);
    // Applied after the restore, so a program chosen in the settings wins over the original, and
    // `current` is read afterwards to show it.
    applySettings(plugin, o.settings);
    const int current = static_cast<int>(plugin.dispatch(effGetProgram));
    // What render compensates: many plug-ins report their delay only once
    // they run.
    const int delay = plugin.runningDelay(512);

    // Read after the settings, so values and display texts reflect them.
    std::vector<Param> params;
    for (int i = 0; i < plugin.numParams(); ++i)
        params.push_back({shown(plugin.paramName(i)), shown(plugin.paramLabel(i)),
                          shown(plugin.paramDisplay(i)), plugin.getParameter(i)});
    const std::vector<std::string> flags = flagNames(r.flags);

    // The JSON is written by hand with printf, and every text goes through jsonString for quoting
    // and escaping. Each array element is preceded by a comma except the first, so no trailing
    // comma appears.
    if (o.json) {
        std::printf("{\n  \"path\": %s,\n", jsonString(library.path()).c_str());
        for (const auto& [key, text] : identityTexts)
            if (!text->empty())
                std::printf("  \"%s\": %s,\n", key, jsonString(*text).c_str());
        // The ID is given both as the text fourCharText makes of it and as the signed number
        // itself.
        std::printf("  \"uniqueID\": %s,\n  \"uniqueIDValue\": %d,\n", jsonString(fourCharText(r.uniqueID)).c_str(),
                    r.uniqueID);
        std::printf("  \"version\": %d,\n  \"flags\": %d,\n  \"flagNames\": [", r.version, r.flags);
        for (size_t i = 0; i < flags.size(); ++i)
            std::printf("%s%s", i ? ", " : "", jsonString(flags[i]).c_str());
        std::printf("],\n  \"inputs\": %d,\n  \"outputs\": %d,\n  \"initialDelay\": %d,\n", r.numInputs,
                    r.numOutputs, delay);
        std::printf("  \"currentProgram\": %d,\n  \"programs\": [", current);
        for (size_t i = 0; i < programs.size(); ++i)
            std::printf("%s\n    {\"index\": %zu, \"name\": %s}", i ? "," : "", i, jsonString(programs[i]).c_str());
        // The closing bracket goes on its own indented line only after at least one element, so an
        // empty array prints as [].
        std::printf("%s],\n  \"parameters\": [", programs.empty() ? "" : "\n  ");
        for (size_t i = 0; i < params.size(); ++i)
            std::printf("%s\n    {\"index\": %zu, \"name\": %s, \"label\": %s, \"value\": %s, \"display\": %s}",
                        i ? "," : "", i, jsonString(params[i].name).c_str(), jsonString(params[i].label).c_str(),
                        jsonNumber(params[i].value).c_str(), jsonString(params[i].display).c_str());
        std::printf("%s]\n}\n", params.empty() ? "" : "\n  ");
        return;
    }

    // In raw mode texts are wrapped in quotes so leading and trailing blanks stay visible, which
    // also makes each one two characters wider.
    auto quoted = [&](const std::string& s) { return o.raw ? "\"" + s + "\"" : s; };
    std::printf("plugin         %s\n", library.path().c_str());
    for (const auto& [key, text] : identityTexts)
        if (!text->empty())
            std::printf("%-15s%s\n", key, quoted(*text).c_str());
    std::printf("unique ID      %s (0x%08" PRIx32 ")\n", fourCharText(r.uniqueID).c_str(),
                static_cast<uint32_t>(r.uniqueID));
    std::printf("version        %d\n", r.version);
    std::printf("flags          %d", r.flags);
    for (size_t i = 0; i < flags.size(); ++i)
        std::printf("%s%s", i ? ", " : ": ", flags[i].c_str());
    std::printf("\ninputs         %d\noutputs        %d\ninitial delay  %d\n", r.numInputs, r.numOutputs,
                delay);
    std::printf("\nprograms (%zu, current %d)\n", programs.size(), current);
    for (size_t i = 0; i < programs.size(); ++i)
        std::printf("  %3zu  %s\n", i, quoted(programs[i]).c_str());
    // Columns as wide as their longest entry, so long names keep the
    // table aligned.
    int nameWidth = 20, displayWidth = 16;
    // 20 and 16 are minimum widths. The widths are measured on the quoted form, so raw mode's
    // quotes are counted.
    for (const Param& p : params) {
        nameWidth = std::max(nameWidth, static_cast<int>(quoted(p.name).size()));
        displayWidth = std::max(displayWidth, static_cast<int>(quoted(p.display).size()));
    }
    // Each %-*s takes its column width from the argument just before the string.
    std::printf("\nparameters (%zu)\n  idx  %-*s %-10s %-*s %s\n", params.size(), nameWidth, "name", "value",
                displayWidth, "display", "label");
    // Values print with six decimals, left-aligned in a 10-character column.
    for (size_t i = 0; i < params.size(); ++i)
        std::printf("  %3zu  %-*s %-10.6f %-*s %s\n", i, nameWidth, quoted(params[i].name).c_str(),
                    static_cast<double>(params[i].value), displayWidth, quoted(params[i].display).c_str(),
                    quoted(params[i].label).c_str());
}
