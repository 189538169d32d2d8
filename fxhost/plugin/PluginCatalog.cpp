#include "plugin/PluginCatalog.h"

#include <algorithm>
#include <thread>

#include "plugin/PluginSearch.h"

namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

Catalog catalogPlugins(const CatalogRequest& request) {
    Catalog c;
    const PluginFormat f = request.format;
    std::vector<std::string> found;
    if (!request.folders.empty()) {
        c.folders = request.folders;
        found = findPluginFiles(request.folders, true);
    } else {
        // Each format's folders only where it is wanted; the entry of a
        // library decides its format wherever it lies.
        std::vector<std::string> libraryFolders;
        if (formatWanted(f, PluginFormat::classic))
            append(libraryFolders, pluginFolders());
        if (formatWanted(f, PluginFormat::ladspa))
            append(libraryFolders, ladspaFolders());
        append(c.folders, libraryFolders);
        append(found, findPluginFiles(libraryFolders, false));
        if (formatWanted(f, PluginFormat::lv2)) {
            const std::vector<std::string> lv2 = lv2Folders();
            append(c.folders, lv2);
            append(found, findPluginFiles(lv2, false));
        }
    }
    // Bundles too are read in child processes: lilv reading their Turtle
    // is the bulk of the work, and so it spreads over the cores.
    std::vector<std::string> wanted;
    for (const std::string& file : found)
        if (isLv2Bundle(file) ? formatWanted(f, PluginFormat::lv2) : f != PluginFormat::lv2)
            wanted.push_back(file);
    const int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (ScannedPlugin& s : scanPlugins(wanted, jobs, request.timeoutSeconds))
        if (formatWanted(f, s.format) || !s.error.empty())
            c.entries.push_back(std::move(s));
    return c;
}
