#include "plugin/PluginSearch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "util/HostError.h"

namespace fs = std::filesystem;

std::vector<std::string> pluginFolders() {
    std::vector<std::string> folders;
    if (const char* list = std::getenv("VST_PATH")) {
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
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.vst");
    for (const char* f : {"/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst"})
        folders.push_back(f);
    return folders;
}

namespace {

bool isLibraryName(const fs::path& p) { return p.extension() == ".so"; }

// The .so files in `folder` and below, links to files included. Links to
// folders are not followed (one deep in a wine prefix leads to /), except
// those right in `folder`, where packages link their plug-in folders from
// elsewhere: those go to `linked`, for the caller to search in turn.
void collectLibraries(const fs::path& folder, std::vector<fs::path>& files, std::vector<fs::path>* linked) {
    std::error_code ec;
    // Unreadable corners are skipped: a listing shows what it can.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (linked && it.depth() == 0 && it->is_symlink(typeError))
                linked->push_back(it->path());
        } else if (isLibraryName(it->path()) && it->is_regular_file(typeError)) {
            files.push_back(it->path());
        }
    }
}

}  // namespace

std::vector<std::string> findPluginFiles(const std::vector<std::string>& folders, bool mustExist) {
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
        if (!fs::is_directory(status)) {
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

std::string locatePlugin(const std::string& argument) {
    std::error_code ec;
    if (argument.find('/') != std::string::npos || fs::exists(argument, ec))
        return argument;
    const std::vector<std::string> folders = pluginFolders();
    const std::vector<std::string> files = findPluginFiles(folders, false);
    for (const std::string& name : {argument, argument + ".so"})
        for (const std::string& file : files)
            if (fs::path(file).filename() == name)
                return file;
    std::string where;
    for (const std::string& f : folders)
        where += (where.empty() ? "" : ", ") + f;
    throw HostError(argument, "No such file here or in the plug-in folders (" + where + ")");
}
