// fxhost list: the plug-ins in the folders hosts search, or in the given
// folders, with what each says of itself.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "cli/Command.h"
#include "plugin/PluginScan.h"
#include "plugin/PluginSearch.h"
#include "util/FourCharText.h"
#include "util/Json.h"

namespace {

struct ListOptions {
    std::vector<std::string> folders;  // empty: the usual plug-in folders
    bool json = false;
    int timeoutSeconds = 10;
};

void list(const ListOptions& o) {
    const bool named = !o.folders.empty();
    const std::vector<std::string> folders = named ? o.folders : pluginFolders();
    const std::vector<std::string> files = findPluginFiles(folders, named);
    const int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<ScannedPlugin> scanned = scanPlugins(files, jobs, o.timeoutSeconds);

    std::vector<const ScannedPlugin*> plugins, failed;
    for (const ScannedPlugin& s : scanned) {
        if (s.error.empty())
            plugins.push_back(&s);
        // A helper library beside the plug-ins is not worth a word, unless
        // it was named.
        else if (!s.notAPlugin || std::find(o.folders.begin(), o.folders.end(), s.path) != o.folders.end())
            failed.push_back(&s);
    }

    if (o.json) {
        std::printf("{\n  \"plugins\": [");
        for (size_t i = 0; i < plugins.size(); ++i) {
            const ScannedPlugin& p = *plugins[i];
            std::printf("%s\n    {\"path\": %s, \"uniqueID\": %s, \"uniqueIDValue\": %d", i ? "," : "",
                        jsonString(p.path).c_str(), jsonString(fourCharText(p.uniqueID)).c_str(), p.uniqueID);
            const std::pair<const char*, const std::string*> texts[] = {
                {"name", &p.identity.name}, {"vendor", &p.identity.vendor}, {"product", &p.identity.product}};
            for (const auto& [key, text] : texts)
                if (!text->empty())
                    std::printf(", \"%s\": %s", key, jsonString(*text).c_str());
            std::printf(", \"version\": %d, \"inputs\": %d, \"outputs\": %d, \"parameters\": %d, \"programs\": %d}",
                        p.version, p.inputs, p.outputs, p.params, p.programs);
        }
        std::printf("%s],\n  \"failed\": [", plugins.empty() ? "" : "\n  ");
        for (size_t i = 0; i < failed.size(); ++i)
            std::printf("%s\n    {\"path\": %s, \"error\": %s}", i ? "," : "", jsonString(failed[i]->path).c_str(),
                        jsonString(failed[i]->error).c_str());
        std::printf("%s]\n}\n", failed.empty() ? "" : "\n  ");
    } else {
        auto shown = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
        int idWidth = 2, nameWidth = 4, vendorWidth = 6;
        for (const ScannedPlugin* p : plugins) {
            idWidth = std::max(idWidth, static_cast<int>(fourCharText(p->uniqueID).size()));
            nameWidth = std::max(nameWidth, static_cast<int>(shown(p->identity.name).size()));
            vendorWidth = std::max(vendorWidth, static_cast<int>(shown(p->identity.vendor).size()));
        }
        if (!plugins.empty())
            std::printf("%-*s  %-*s  %-*s  %-7s  %s\n", idWidth, "ID", nameWidth, "name", vendorWidth, "vendor",
                        "in/out", "path");
        for (const ScannedPlugin* p : plugins) {
            const std::string io = std::to_string(p->inputs) + "/" + std::to_string(p->outputs);
            std::printf("%-*s  %-*s  %-*s  %-7s  %s\n", idWidth, fourCharText(p->uniqueID).c_str(), nameWidth,
                        shown(p->identity.name).c_str(), vendorWidth, shown(p->identity.vendor).c_str(), io.c_str(),
                        p->path.c_str());
        }
    }
    std::fflush(stdout);
    if (plugins.empty() && failed.empty() && !o.json) {
        std::string where;
        for (const std::string& f : folders)
            where += (where.empty() ? "" : ", ") + f;
        std::fprintf(stderr, "fxhost: note: no plug-ins in %s\n", where.c_str());
    }
    for (const ScannedPlugin* f : failed)
        std::fprintf(stderr, "fxhost: %s: not listed: %s\n", f->path.c_str(), f->error.c_str());
}

}  // namespace

CommandRun defineList(CLI::App& cmd) {
    auto o = std::make_shared<ListOptions>();
    cmd.add_option("DIR", o->folders, "Folders (or libraries) to scan instead");
    cmd.add_flag("--json", o->json, "Write JSON for scripts");
    cmd.add_option("--timeout", o->timeoutSeconds, "Seconds a plug-in may take to load")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    return [o] { list(*o); };
}
