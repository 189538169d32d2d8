/*
 * Keeps each scanned path's report together with a stamp of its files, in one file of
 * length-prefixed fields after a header line. The constructor loads every entry, and find returns
 * a report only while the path's current stamp equals the stored one. put replaces an entry, and
 * save rewrites the file through AtomicFile only after a put. With caching off or no cache
 * location, file_ stays empty: there are no entries, and put and save do nothing.
 */
#include "plugin/ScanCache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "util/AtomicFile.h"
#include "util/Text.h"

namespace fs = std::filesystem;

namespace {

// A file with any other header is ignored whole and replaced on the next save.
constexpr const char* kHeader = "fxhost scan cache 1\n";

bool enabled() {
    const char* off = std::getenv("FXHOST_NO_CACHE");
    // Unset, empty or "0" all leave caching on.
    return !off || !*off || std::string(off) == "0";
}

std::string cacheFile() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/fxhost/scan";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/fxhost/scan";
    return {};
}

std::string statStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // Device and inode change when a file is replaced, even at the same size and time; the
    // nanoseconds catch rewrites within one second.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// A library by its own stamp, a bundle by every file in it.
std::string stamp(const std::string& path) {
    std::string all = statStamp(path);
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return all;
    // Every entry inside the bundle, folders too, adds its own stamp, so adding, removing or
    // touching any of them changes the result.
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        all += "|" + statStamp(it->path().string());
    return all;
}

}  // namespace

ScanCache::ScanCache() {
    if (!enabled())
        return;
    file_ = cacheFile();
    std::ifstream in(file_, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.rfind(kHeader, 0) != 0)
        return;
    size_t pos = std::string(kHeader).size();
    std::string path, stampText, report;
    // Reading stops at the first incomplete entry; a path named twice keeps its last report.
    while (takeField(all, pos, path) && takeField(all, pos, stampText) && takeField(all, pos, report))
        entries_[path] = {stampText, report};
}

const std::string* ScanCache::find(const std::string& path) const {
    const auto it = entries_.find(path);
    // The stamp is taken again on every lookup, so a changed file is never served from the cache.
    if (it == entries_.end() || it->second.first != stamp(path))
        return nullptr;
    return &it->second.second;
}

void ScanCache::put(const std::string& path, const std::string& report) {
    if (file_.empty())
        return;
    entries_[path] = {stamp(path), report};
    changed_ = true;
}

void ScanCache::save() const {
    if (!changed_ || file_.empty())
        return;
    std::string all = kHeader;
    for (const auto& [path, entry] : entries_) {
        std::error_code ec;
        // Entries whose path no longer exists are dropped from the rewritten file.
        if (!fs::exists(path, ec))
            continue;  // gone: not worth keeping
        putField(all, path);
        putField(all, entry.first);
        putField(all, entry.second);
    }
    try {
        std::error_code ec;
        fs::create_directories(fs::path(file_).parent_path(), ec);
        AtomicFile out(file_);
        std::ofstream(out.tempPath(), std::ios::binary) << all;
        out.commit();
    } catch (const std::exception&) {
        // Only slower next time.
    }
}
