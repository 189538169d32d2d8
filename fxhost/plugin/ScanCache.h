// What earlier scans found, kept in the user's cache folder
// ($XDG_CACHE_HOME/fxhost or ~/.cache/fxhost), so that a bare name is found
// without loading every plug-in again. A library or LV2 bundle is scanned
// again once its files change (size, time, inode); a scan that failed is
// not kept. FXHOST_NO_CACHE set to anything but "" or "0" leaves the cache
// alone.
#pragma once

#include <map>
#include <string>
#include <utility>

class ScanCache {
public:
    // Reads the cache; a missing or damaged one is an empty cache.
    ScanCache();

    // The report kept for `path`, or null where its files have changed.
    const std::string* find(const std::string& path) const;
    void put(const std::string& path, const std::string& report);
    // Writes what changed, replacing the file whole; a cache that cannot
    // be written is no error.
    void save() const;

private:
    std::string file_;
    std::map<std::string, std::pair<std::string, std::string>> entries_;  // path: stamp, report
    bool changed_ = false;
};
