/*
 * Resolves a command-line argument to one LilvPlugin. An existing folder that looks like a bundle
 * is loaded on its own; any other argument is looked up as a URI after every bundle on the search
 * path is loaded. The plug-in's required features are checked at construction, and instantiate()
 * makes a new Lv2Plugin from the same plug-in each time.
 */
#include "plugin/lv2/Lv2Library.h"

#include <sys/stat.h>

#include <cctype>

#include "plugin/lv2/Lv2Features.h"
#include "plugin/lv2/Lv2Plugin.h"
#include "plugin/lv2/Lv2World.h"
#include "util/HostError.h"

namespace {

bool exists(const std::string& path, bool folder) {
    struct stat st {};
    // With folder false, any existing path counts, file or folder.
    return ::stat(path.c_str(), &st) == 0 && (!folder || S_ISDIR(st.st_mode));
}

const LilvPlugin* pluginInBundle(const std::string& folder) {
    const std::vector<const LilvPlugin*> found = Lv2World::get().loadBundle(folder);
    if (found.empty())
        throw HostError(folder, "an LV2 bundle without plug-ins");
    // Several plug-ins in one bundle is a usage error that lists their URIs, so the user can pick
    // one.
    if (found.size() > 1) {
        std::string uris;
        for (const LilvPlugin* p : found)
            uris += std::string("\n  ") + lilv_node_as_uri(lilv_plugin_get_uri(p));
        throw usageError(folder,
                         "the bundle holds " + std::to_string(found.size()) + " plug-ins; name one by its URI:" + uris);
    }
    return found[0];
}

const LilvPlugin* pluginByUri(const std::string& uri) {
    Lv2World& w = Lv2World::get();
    // Every bundle is loaded before the lookup, so a URI from any bundle on the search path can be
    // found.
    w.loadAll();
    const LilvPlugin* p = w.plugin(uri);
    if (!p)
        throw usageError(uri,
                         "no LV2 plug-in with this URI in LV2_PATH's folders (or ~/.lv2, /usr/local/lib/lv2, "
                         "/usr/lib/lv2)");
    return p;
}

// A bundle folder: named *.lv2, or holding manifest.ttl.
bool namesBundle(const std::string& argument) {
    if (!exists(argument, true))
        return false;
    std::string a = argument;
    // "x.lv2///" becomes "x.lv2"; a lone "/" is kept.
    while (a.size() > 1 && a.back() == '/')
        a.pop_back();
    // The manifest test uses the argument as given, trailing slashes included.
    return (a.size() > 4 && a.compare(a.size() - 4, 4, ".lv2") == 0) || exists(argument + "/manifest.ttl", false);
}

}  // namespace

Lv2Library::Lv2Library(const std::string& argument) : path_(argument) {
    plugin_ = namesBundle(argument) ? pluginInBundle(argument) : pluginByUri(argument);
    // A plug-in needing a feature fxhost lacks is refused before any instance is made.
    checkRequiredFeatures(plugin_, path_);
}

std::unique_ptr<Plugin> Lv2Library::instantiate() const { return std::make_unique<Lv2Plugin>(plugin_, path_); }
