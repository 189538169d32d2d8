/*
 * Turns a plug-in argument from the command line into a PluginArgument: a URI, an existing path,
 * LIBRARY:LABEL, a file or bundle name found in the format folders, or any name a scanned plug-in
 * answers to. resolvePlugin tries these in that order, and only bare names without a slash reach
 * the folder searches. File names are matched without loading anything, while other names cost a
 * full catalog scan whose matches are split into whole and partial. More than one match throws a
 * list of the candidates; none throws naming the folders searched.
 */
#include "plugin/PluginLookup.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "plugin/PluginCatalog.h"
#include "plugin/PluginSearch.h"
#include "util/FourCharText.h"
#include "util/HostError.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    // Each byte is converted to unsigned char first, so bytes above 127 never reach tolower as
    // negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool exists(const std::string& path) {
    // With an error_code, an unreadable path counts as absent rather than throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

// "urn:" counts only at the very start, while "://" counts anywhere.
bool isUri(const std::string& s) { return s.find("://") != std::string::npos || s.rfind("urn:", 0) == 0; }

// LIBRARY:LABEL where LIBRARY is a file; the label may hold ':' itself.
bool splitLabel(const std::string& argument, PluginArgument& found) {
    // The colon search starts at the last slash, so a colon in a folder name is never taken as the
    // separator. For "/a/lib.so:x:y", the prefix "/a/lib.so" is tried first, and if it is a
    // regular file the label is "x:y".
    const size_t slash = argument.rfind('/');
    for (size_t colon = argument.find(':', slash == std::string::npos ? 0 : slash); colon != std::string::npos;
         colon = argument.find(':', colon + 1)) {
        std::error_code ec;
        if (fs::is_regular_file(argument.substr(0, colon), ec)) {
            found.file = argument.substr(0, colon);
            found.label = argument.substr(colon + 1);
            return true;
        }
    }
    return false;
}

std::string joined(const std::vector<std::string>& list) {
    std::string all;
    for (const std::string& s : list)
        all += (all.empty() ? "" : ", ") + s;
    return all;
}

std::vector<std::string> searchedFolders(PluginFormat format) {
    std::vector<std::string> all;
    // Classic, LADSPA, then LV2 folders, keeping only those of the wanted format.
    for (auto [f, folders] :
         {std::pair{PluginFormat::classic, pluginFolders()}, std::pair{PluginFormat::ladspa, ladspaFolders()},
          std::pair{PluginFormat::lv2, lv2Folders()}})
        if (formatWanted(format, f))
            all.insert(all.end(), folders.begin(), folders.end());
    return all;
}

struct Candidate {
    PluginFormat format;
    std::string argument, name;
};

[[noreturn]] void ambiguous(const std::string& argument, const std::vector<Candidate>& all) {
    std::string list;
    for (const Candidate& c : all) {
        std::string format = formatName(c.format);
        // Pads or cuts the format name to 7 columns so the names line up; "classic" fills the
        // width exactly.
        format.resize(7, ' ');
        list += "\n  " + format + "  " + (c.name.empty() ? "-" : c.name) + "  " + c.argument;
    }
    throw usageError(argument, "names " + std::to_string(all.size()) +
                                   " plug-ins; give one as listed (or narrow with --format):" + list);
}

// A file or bundle name in the folders, found without loading a thing.
// The folder's format stands in for the entry's in a message.
std::vector<Candidate> byFileName(const std::string& name, PluginFormat format) {
    // The match is case-insensitive and covers the whole file name.
    const std::string wanted = lower(name);
    std::vector<Candidate> found;
    auto search = [&](PluginFormat f, const std::vector<std::string>& folders) {
        if (!formatWanted(format, f))
            return;
        for (const std::string& file : findPluginFiles(folders, false)) {
            // Bundles are taken only in the LV2 pass and other files only in the others, so one
            // file is never listed under two formats.
            if ((f == PluginFormat::lv2) != isLv2Bundle(file))
                continue;
            const std::string base = lower(fs::path(file).filename().string());
            const bool same = base == wanted;
            // The same file reached through two folders, by a link or a folder listed twice, is
            // listed once. equivalent answers false when either path is missing.
            const bool again = std::any_of(found.begin(), found.end(), [&](const Candidate& c) {
                std::error_code ec;
                return fs::equivalent(c.argument, file, ec);
            });
            if (same && !again)
                found.push_back({f, file, fs::path(file).filename().string()});
        }
    };
    search(PluginFormat::classic, pluginFolders());
    search(PluginFormat::ladspa, ladspaFolders());
    search(PluginFormat::lv2, lv2Folders());
    return found;
}

// The names a plug-in answers to, whole or in part.
std::vector<std::string> namesOf(const ScannedPlugin& s) {
    std::vector<std::string> names = {s.identity.name, s.identity.product, s.label, fs::path(s.path).stem().string(),
                                      fs::path(s.path).filename().string()};
    // Classic plug-ins also answer to their unique ID written as four characters.
    if (s.format == PluginFormat::classic)
        names.push_back(fourCharText(s.uniqueID));
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    return names;
}

// Levenshtein distance kept in one row, where diagonal holds the previous row's entry at j-1. For
// example, "reverb" against "revrb" gives 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Returns up to three distinct names, nearest first, within max(2, length/3) edits of the
// lowercased argument. A 12-character argument allows 4 edits and a 5-character one allows 2.
// Entries that failed to scan are searched too.
std::string closestNames(const std::string& argument, const std::vector<ScannedPlugin>& entries) {
    const std::string wanted = lower(argument);
    std::map<size_t, std::vector<std::string>> byDistance;
    for (const ScannedPlugin& s : entries)
        for (const std::string& n : {s.identity.name, s.label, fs::path(s.path).stem().string()})
            if (!n.empty())
                byDistance[editDistance(wanted, lower(n))].push_back(n);
    std::vector<std::string> names;
    for (auto& [distance, list] : byDistance) {
        // The map runs in ascending distance, so the first distance that is too large ends the
        // search.
        if (distance > std::max<size_t>(2, wanted.size() / 3))
            break;
        for (const std::string& n : list)
            if (names.size() < 3 && std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
    }
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

PluginArgument byListedName(const std::string& argument, PluginFormat format) {
    const Catalog catalog = catalogPlugins({{}, format, 10});
    const std::string wanted = lower(argument);
    std::vector<Candidate> whole, part;
    for (const ScannedPlugin& s : catalog.entries) {
        // A library that failed to scan has no usable entry, so it never matches.
        if (!s.error.empty())
            continue;
        bool isWhole = false, isPart = false;
        for (const std::string& n : namesOf(s)) {
            const std::string l = lower(n);
            isWhole = isWhole || l == wanted;
            isPart = isPart || l.find(wanted) != std::string::npos;
        }
        if (isWhole || isPart)
            (isWhole ? whole : part).push_back({s.format, s.argument(), s.identity.name});
    }
    // Whole-name matches shadow partial ones: one exact match and two partial ones resolve to the
    // exact one without complaint.
    const std::vector<Candidate>& found = whole.empty() ? part : whole;
    if (found.size() > 1)
        ambiguous(argument, found);
    // The matched entry's argument is resolved again, with any format, which gives it its final
    // path, label or URI form.
    if (found.size() == 1)
        return resolvePlugin(found[0].argument);
    const std::string where = joined(catalog.folders);
    const std::string closest = closestNames(argument, catalog.entries);
    throw HostError(argument, "No such file here or in the plug-in folders (" + where + ")" +
                                  (closest.empty() ? "" : "; closest: " + closest));
}

}  // namespace

std::string PluginArgument::text() const {
    // A URI stands alone; otherwise the file, with ":LABEL" added only when a label was given.
    if (!uri.empty())
        return uri;
    return label.empty() ? file : file + ":" + label;
}

PluginArgument resolvePlugin(const std::string& argument, PluginFormat format) {
    PluginArgument found;
    // An argument shaped like a URI that also exists on disk is taken as a path.
    if (isUri(argument) && !exists(argument)) {
        found.format = PluginFormat::lv2;
        found.uri = argument;
        return found;
    }
    if (exists(argument)) {
        found.file = argument;
        // A library file keeps format any, leaving its loader to decide; only bundles are marked
        // LV2 here.
        if (isLv2Bundle(argument))
            found.format = PluginFormat::lv2;
        return found;
    }
    // The argument does not exist as a whole, so it may still be LIBRARY:LABEL.
    if (splitLabel(argument, found))
        return found;
    // Anything with a slash is a path and is never searched for in the folders.
    if (argument.find('/') != std::string::npos || argument.empty()) {
        found.file = argument;  // its loader says what is missing
        return found;
    }
    // A name with its extension (and perhaps a label) is a file's, found
    // without loading a thing; others may be any name a plug-in answers to.
    const size_t colon = argument.find(':');
    // Only the part before the first colon counts, so "delay.so:mono" is a file name with the
    // label "mono".
    const std::string ext = fs::path(argument.substr(0, colon)).extension().string();
    if (ext != ".so" && ext != ".lv2")
        return byListedName(argument, format);
    const std::vector<Candidate> files = byFileName(argument.substr(0, colon), format);
    if (files.size() > 1)
        ambiguous(argument, files);
    if (files.size() == 1) {
        // Only LV2 is fixed here; a library from the classic or LADSPA folders is sorted later by
        // what it exports.
        found.format = files[0].format == PluginFormat::lv2 ? PluginFormat::lv2 : PluginFormat::any;
        found.file = files[0].argument;
        if (colon != std::string::npos)
            found.label = argument.substr(colon + 1);
        return found;
    }
    throw HostError(argument, "No such file here or in the plug-in folders (" + joined(searchedFolders(format)) + ")");
}
