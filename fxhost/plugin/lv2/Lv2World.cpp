/*
 * Holds the single lilv world behind Lv2World::get, plus the URID table shared through the map and
 * unmap features. The constructor reads the specifications and plug-in classes. Plug-ins then come
 * either from single bundles through loadBundle or from every installed bundle through loadAll,
 * which runs only once. map gives each new URI the next number from 1, and unmap turns a number
 * back into its URI.
 */
#include "plugin/lv2/Lv2World.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "util/HostError.h"

namespace {

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2World*>(handle)->map(uri); }

const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<Lv2World*>(handle)->unmap(urid);
}

}  // namespace

Lv2World& Lv2World::get() {
    static Lv2World world;
    return world;
}

Lv2World::Lv2World() : world_(lilv_world_new()), map_{this, mapUri}, unmap_{this, unmapUrid} {
    // Some plug-ins start Qt in their audio part (synthv1), which aborts
    // without a display; fxhost shows nothing, so none is needed.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    lilv_world_load_specifications(world_);
    lilv_world_load_plugin_classes(world_);
}

Lv2World::~Lv2World() { lilv_world_free(world_); }

void Lv2World::loadAll() {
    if (loadedAll_)
        return;
    // After a bundle named by its folder, lilv warns of each plug-in it
    // meets again; that is no news to the user.
    const bool quiet = !bundles_.empty();
    const int saved = quiet ? ::dup(STDERR_FILENO) : -1;
    const int null = quiet ? ::open("/dev/null", O_WRONLY) : -1;
    if (saved >= 0 && null >= 0)
        ::dup2(null, STDERR_FILENO);
    lilv_world_load_all(world_);
    if (saved >= 0 && null >= 0)
        ::dup2(saved, STDERR_FILENO);
    for (int fd : {saved, null})
        if (fd >= 0)
            ::close(fd);
    loadedAll_ = true;
}

std::vector<const LilvPlugin*> Lv2World::loadBundle(const std::string& folder) {
    const Node bundle = folderUri(folder);
    lilv_world_load_bundle(world_, bundle.get());
    bundles_.push_back(folder);
    std::vector<const LilvPlugin*> found;
    // The world may hold plug-ins from other bundles, so only those whose bundle URI equals this
    // folder's are returned.
    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), bundle.get()))
            found.push_back(p);
    }
    return found;
}

const LilvPlugin* Lv2World::plugin(const std::string& uri) const {
    const Node node(lilv_new_uri(world_, uri.c_str()));
    return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node.get());
}

LV2_URID Lv2World::map(const char* uri) {
    // A URI already known keeps its number: mapping a, b, then a gives 1, 2, 1. The number 0 is
    // never handed out.
    auto [it, added] = ids_.emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
    if (added)
        uris_.push_back(uri);
    return it->second;
}

const char* Lv2World::unmap(LV2_URID urid) const {
    // 0, or any number beyond those handed out, gives null.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

Node Lv2World::folderUri(const std::string& path) const {
    char resolved[PATH_MAX];
    // A path realpath cannot resolve is used as given.
    std::string absolute = ::realpath(path.c_str(), resolved) ? resolved : path;
    if (absolute.empty() || absolute.back() != '/')
        absolute += '/';
    return Node(lilv_new_file_uri(world_, nullptr, absolute.c_str()));
}
