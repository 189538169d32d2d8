#include "plugin/PluginSearch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "util/HostError.h"

namespace fs = std::filesystem;

namespace {

// A colon-separated list of folders from the environment, then the
// defaults, "~/" standing for $HOME (left out where HOME is unset).
std::vector<std::string> foldersFrom(const char* variable, std::initializer_list<const char*> defaults,
                                     bool defaultsToo) {
    std::vector<std::string> folders;
    const char* list = std::getenv(variable);
    if (list) {
        std::string all = list;
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            if (end == std::string::npos)
                end = all.size();
            if (end > start)
                folders.push_back(all.substr(start, end - start));
            start = end + 1;
        }
    }
    if (list && !defaultsToo)
        return folders;
    const char* home = std::getenv("HOME");
    for (const std::string f : defaults) {
        if (f.rfind("~/", 0) != 0)
            folders.push_back(f);
        else if (home && *home)
            folders.push_back(std::string(home) + f.substr(1));
    }
    return folders;
}

}  // namespace

std::vector<std::string> pluginFolders() {
    return foldersFrom("VST_PATH", {"~/.vst", "/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst"}, true);
}

std::vector<std::string> ladspaFolders() {
    return foldersFrom("LADSPA_PATH", {"~/.ladspa", "/usr/local/lib/ladspa", "/usr/lib/ladspa"}, false);
}

std::vector<std::string> lv2Folders() {
    return foldersFrom("LV2_PATH", {"~/.lv2", "/usr/local/lib/lv2", "/usr/lib/lv2"}, false);
}

namespace {

bool isLibraryName(const fs::path& p) { return p.extension() == ".so"; }

// The .so files in `folder` and below, links to files included. Links to
// folders are not followed (one deep in a wine prefix leads to /), except
// those right in `folder`, where packages link their plug-in folders from
// elsewhere: those go to `linked`, for the caller to search in turn. An LV2
// bundle's libraries are its own: the bundle goes to `files` whole.
void collectLibraries(const fs::path& folder, std::vector<fs::path>& files, std::vector<fs::path>* linked) {
    std::error_code ec;
    // Unreadable corners are skipped: a listing shows what it can.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (it->path().extension() == ".lv2") {
                files.push_back(it->path());
                it.disable_recursion_pending();
                continue;
            }
            if (linked && it.depth() == 0 && it->is_symlink(typeError))
                linked->push_back(it->path());
        } else if (isLibraryName(it->path()) && it->is_regular_file(typeError)) {
            files.push_back(it->path());
        }
    }
}

}  // namespace

std::vector<std::string> findPluginFiles(const std::vector<std::string>& folders, bool mustExist) {
    if (folders.empty())
        return {};
    std::vector<std::string> found;
    std::set<fs::path> seen;  // canonical paths
    auto take = [&](const fs::path& file) {
        std::error_code ec;
        const fs::path real = fs::canonical(file, ec);
        if (!ec && seen.insert(real).second)
            found.push_back(file.string());
    };
    for (const std::string& folder : folders) {
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        if (!fs::exists(status)) {
            if (mustExist)
                throw HostError(folder, "No such file or directory");
            continue;
        }
        if (!fs::is_directory(status) || fs::path(folder).extension() == ".lv2") {
            take(folder);
            continue;
        }
        std::vector<fs::path> files;
        std::vector<fs::path> linked;
        collectLibraries(folder, files, &linked);
        std::set<fs::path> walked{fs::canonical(folder, ec)};
        for (const fs::path& link : linked)
            if (walked.insert(fs::canonical(link, ec)).second)
                collectLibraries(link, files, nullptr);
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            take(f);
    }
    return found;
}

bool isLv2Bundle(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && fs::path(path).extension() == ".lv2";
}
