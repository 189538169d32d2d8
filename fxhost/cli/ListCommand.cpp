// fxhost list: the plug-ins of every format in the folders hosts search,
// or in the given folders, with what each says of itself; a word narrows
// the list.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "cli/Command.h"
#include "cli/SettingsOptions.h"
#include "plugin/PluginCatalog.h"
#include "util/FourCharText.h"
#include "util/Json.h"

namespace {

// Every positional word lands in `arguments`. Sorting them into scan targets and filters waits
// until list runs.
struct ListOptions {
    std::vector<std::string> arguments;  // folders, libraries and words
    PluginFormat format = PluginFormat::any;
    bool json = false;
    int timeoutSeconds = 10;
};

// Each char goes through unsigned char, because std::tolower is undefined for negative values
// other than EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A plug-in a word picks: in its name, product, vendor, path, URI or
// label, in any case.
bool matches(const ScannedPlugin& p, const std::vector<std::string>& words) {
    // The fields are joined with newlines, so a word cannot match across the end of one field and
    // the start of the next.
    const std::string all = lower(p.identity.name + "\n" + p.identity.product + "\n" + p.identity.vendor + "\n" +
                                  p.path + "\n" + p.uri + "\n" + p.label);
    // Every word must occur somewhere, so ["reverb", "stereo"] keeps only plug-ins mentioning
    // both. With no words, every plug-in matches.
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return all.find(lower(w)) != std::string::npos; });
}

// Classic IDs as four characters, LADSPA's as the number they are; LV2
// names plug-ins by URI alone.
std::string idText(const ScannedPlugin& p) {
    if (p.format == PluginFormat::lv2)
        return "-";
    // Cast to unsigned, so an ID with the top bit set prints as a positive number.
    if (p.format == PluginFormat::ladspa)
        return std::to_string(static_cast<uint32_t>(p.uniqueID));
    return fourCharText(p.uniqueID);
}

// LV2 entries carry their URI and the others their unique ID in both forms. A label and the
// identity texts appear only when non-empty. Failed libraries go into a separate array with their
// path and error.
void printJson(const std::vector<const ScannedPlugin*>& plugins, const std::vector<const ScannedPlugin*>& failed) {
    std::printf("{\n  \"plugins\": [");
    for (size_t i = 0; i < plugins.size(); ++i) {
        const ScannedPlugin& p = *plugins[i];
        std::printf("%s\n    {\"format\": \"%s\", \"path\": %s", i ? "," : "", formatName(p.format),
                    jsonString(p.path).c_str());
        if (p.format == PluginFormat::lv2)
            std::printf(", \"uri\": %s", jsonString(p.uri).c_str());
        else
            std::printf(", \"uniqueID\": %s, \"uniqueIDValue\": %d", jsonString(idText(p)).c_str(), p.uniqueID);
        if (!p.label.empty())
            std::printf(", \"label\": %s", jsonString(p.label).c_str());
        const std::pair<const char*, const std::string*> texts[] = {
            {"name", &p.identity.name}, {"vendor", &p.identity.vendor}, {"product", &p.identity.product}};
        for (const auto& [key, text] : texts)
            if (!text->empty())
                std::printf(", \"%s\": %s", key, jsonString(*text).c_str());
        std::printf(", \"version\": %d, \"inputs\": %d, \"outputs\": %d, \"parameters\": %d, \"programs\": %d}",
                    p.version, p.inputs, p.outputs, p.params, p.programs);
    }
    // The closing bracket gets its own line only after at least one element, so an empty array
    // prints as [].
    std::printf("%s],\n  \"failed\": [", plugins.empty() ? "" : "\n  ");
    for (size_t i = 0; i < failed.size(); ++i)
        std::printf("%s\n    {\"path\": %s, \"error\": %s}", i ? "," : "", jsonString(failed[i]->argument()).c_str(),
                    jsonString(failed[i]->error).c_str());
    std::printf("%s]\n}\n", failed.empty() ? "" : "\n  ");
}

// Empty names and vendors show as -. The column widths start at the header words' lengths (ID 2,
// name 4, vendor 6) and grow to the longest entry.
void printRows(const std::vector<const ScannedPlugin*>& plugins) {
    auto shown = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    int idWidth = 2, nameWidth = 4, vendorWidth = 6;
    for (const ScannedPlugin* p : plugins) {
        idWidth = std::max(idWidth, static_cast<int>(idText(*p).size()));
        nameWidth = std::max(nameWidth, static_cast<int>(shown(p->identity.name).size()));
        vendorWidth = std::max(vendorWidth, static_cast<int>(shown(p->identity.vendor).size()));
    }
    // With nothing to show, even the header is left out, and list prints its note on stderr
    // instead.
    if (!plugins.empty())
        std::printf("%-7s  %-*s  %-*s  %-*s  %-7s  %s\n", "format", idWidth, "ID", nameWidth, "name", vendorWidth,
                    "vendor", "in/out", "path or URI");
    for (const ScannedPlugin* p : plugins) {
        // Input and output counts as in/out, for example 2/2.
        const std::string io = std::to_string(p->inputs) + "/" + std::to_string(p->outputs);
        std::printf("%-7s  %-*s  %-*s  %-*s  %-7s  %s\n", formatName(p->format), idWidth, idText(*p).c_str(), nameWidth,
                    shown(p->identity.name).c_str(), vendorWidth, shown(p->identity.vendor).c_str(), io.c_str(),
                    p->argument().c_str());
    }
}

void list(const ListOptions& o) {
    // A word that is a file or folder (or has a slash) is one to scan; the
    // others filter.
    std::vector<std::string> folders, words;
    for (const std::string& a : o.arguments) {
        std::error_code ec;
        (std::filesystem::exists(a, ec) || a.find('/') != std::string::npos ? folders : words).push_back(a);
    }
    // Each library is loaded under the timeout, limited to the chosen format.
    const Catalog catalog = catalogPlugins({folders, o.format, o.timeoutSeconds});
    std::vector<const ScannedPlugin*> plugins, failed;
    for (const ScannedPlugin& s : catalog.entries) {
        if (s.error.empty()) {
            if (matches(s, words))
                plugins.push_back(&s);
        }
        // A helper library beside the plug-ins is not worth a word, unless
        // it was named; a failure is news only to a list of everything.
        else if ((!s.notAPlugin && words.empty()) || std::find(folders.begin(), folders.end(), s.path) != folders.end())
            failed.push_back(&s);
    }
    if (o.json)
        printJson(plugins, failed);
    else
        printRows(plugins);
    // Flushed first, so the list comes out before the notes on stderr when both reach the same
    // terminal.
    std::fflush(stdout);
    // In JSON mode the empty arrays already say so, so the note is only for text output.
    if (plugins.empty() && failed.empty() && !o.json) {
        std::string where;
        for (const std::string& f : catalog.folders)
            where += (where.empty() ? "" : ", ") + f;
        // Only the first filter word is named in the note, even when several were given.
        std::fprintf(stderr, "fxhost: note: no plug-ins%s in %s\n",
                     words.empty() ? "" : (" matching '" + words[0] + "'").c_str(), where.c_str());
    }
    // Printed in both modes, so JSON on stdout stays parseable while the failures still show on
    // stderr.
    for (const ScannedPlugin* f : failed)
        std::fprintf(stderr, "fxhost: %s: not listed: %s\n", f->argument().c_str(), f->error.c_str());
}

}  // namespace

// --timeout is limited to 1–3600 seconds. Deciding which words are scan targets and which are
// filters waits until list runs.
CommandRun defineList(CLI::App& cmd) {
    auto o = std::make_shared<ListOptions>();
    cmd.add_option("DIR|WORD", o->arguments,
                   "Folders (or libraries, bundles) to scan instead of the usual ones; other words filter the "
                   "list by name, product, vendor, path or URI");
    addFormatOption(&cmd, o->format);
    cmd.add_flag("--json", o->json, "Write JSON for scripts");
    cmd.add_option("--timeout", o->timeoutSeconds, "Seconds a plug-in may take to load")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    return [o] { list(*o); };
}
