// The one lilv world fxhost reads LV2 plug-ins from, and the URIDs every
// instance shares. Made on first use; lives until the process ends, since
// plug-ins keep the URIDs they were given.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A lilv node owned here; freed with it.
struct NodeDeleter {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

class Lv2World {
public:
    // The world with the LV2 vocabularies read (for unit symbols) and,
    // once `loadAll` has been called, every bundle on LV2_PATH.
    static Lv2World& get();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const { return world_; }
    // Every bundle in LV2_PATH and the default folders; once.
    void loadAll();
    bool loadedAll() const { return loadedAll_; }
    // One bundle folder; returns the plug-ins it holds.
    std::vector<const LilvPlugin*> loadBundle(const std::string& folder);
    const LilvPlugin* plugin(const std::string& uri) const;

    Node uri(const char* text) const { return Node(lilv_new_uri(world_, text)); }
    // A folder's file URI, made absolute, with the final slash a bundle has.
    Node folderUri(const std::string& path) const;
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    Lv2World();
    LilvWorld* world_;
    bool loadedAll_ = false;
    std::vector<std::string> bundles_;  // loaded one by one
    std::unordered_map<std::string, LV2_URID> ids_;
    std::deque<std::string> uris_;  // URID n is uris_[n - 1]; a deque keeps the texts in place
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};
