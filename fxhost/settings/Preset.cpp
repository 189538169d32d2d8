/*
 * Moves presets between files and a live plug-in. loadPreset reads a file into memory, parses it
 * with parsePreset, and checks that the plug-in can take it and that the IDs match. Only then does
 * it write programs or chunks into the plug-in. savePreset goes the other way: it captures the
 * current program or every program as ProgramRecord and BankRecord values, then serializes them to
 * bytes. writePreset later puts those bytes on disk through a temporary file. Paths that are not
 * .fxp or .fxb go to the plug-in's own preset calls when it has any.
 */
#include "settings/Preset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "settings/PresetFile.h"
#include "util/AtomicFile.h"
#include "util/FourCharText.h"
#include "util/HostError.h"
#include "util/Text.h"

namespace {

// No plug-in state comes near this; a bigger file is not a preset.
constexpr long long kMaxPresetBytes = 1LL << 30;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::vector<uint8_t> readFile(const std::string& path) {
    // The stat call rejects folders and oversized files before opening, with a clearer message
    // than a failed read would give.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw HostError(path, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw HostError(path, "is a folder, not a preset file");
    if (st.st_size > kMaxPresetBytes)
        throw HostError(path, "too large for a preset file (" + std::to_string(st.st_size) + " bytes)");
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        throw HostError(path, std::strerror(errno));
    std::vector<uint8_t> data;
    // The file is read in 64 KiB pieces and the limit is checked again as data arrives, since the
    // size stat reported need not match what is actually read.
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        data.insert(data.end(), buffer, buffer + n);
        if (static_cast<long long>(data.size()) > kMaxPresetBytes)
            throw HostError(path, "too large for a preset file");
    }
    // A zero return from fread means either end of file or an error; ferror tells the two apart.
    if (std::ferror(f.get()))
        throw HostError(path, std::string("cannot read: ") + std::strerror(errno));
    return data;
}

int currentProgram(const Plugin& plugin) {
    const long long p = plugin.currentProgram();
    // A current program that is negative or not below numPrograms, as with a plug-in without
    // programs, falls back to 0.
    return p >= 0 && p < plugin.numPrograms() ? static_cast<int>(p) : 0;
}

void setProgramName(Plugin& plugin, const std::string& name) {
    if (plugin.numPrograms() > 0)
        plugin.setProgramName(name);
}

void checkId(const Plugin& plugin, const std::string& path, int32_t id, bool force) {
    const int32_t own = plugin.uniqueId();
    // With FORCE, a mismatched ID is accepted without a word; fourCharText renders both IDs for
    // the message.
    if (id != own && !force)
        throw usageError(path, "made for plug-in ID " + fourCharText(id) + ", not this one's " + fourCharText(own) +
                                   " (--force loads it anyway)");
}

// A program the plug-in can take whole: a parameter list of its length.
void checkProgram(const Plugin& plugin, const std::string& path, const ProgramRecord& p) {
    // A chunk program is left for the plug-in to judge. A parameter list must match numParams
    // exactly, or setParameter would be sent too few values or indices the plug-in lacks.
    if (p.isChunk || p.params.size() == static_cast<size_t>(plugin.numParams()))
        return;
    throw usageError(path, "holds " + std::to_string(p.params.size()) + " parameter values, but the plug-in has " +
                               std::to_string(plugin.numParams()) + " parameters");
}

// Whether the plug-in can take what the file holds, before anything is
// loaded; --force does not change what it can take.
void checkContents(const Plugin& plugin, const std::string& path, const PresetFile& file) {
    // A bank's chunk flag is on the bank record and a program's is on the program, so the check
    // reads the one the file actually holds.
    const bool chunk = file.isBank ? file.bank.isChunk : file.program.isChunk;
    if (chunk && !plugin.keepsChunks())
        throw usageError(path, "holds a chunk, but the plug-in keeps its state in parameters");
    if (!file.isBank) {
        checkProgram(plugin, path, file.program);
        return;
    }
    if (chunk)
        return;
    const int count = std::max(0, plugin.numPrograms());
    // A parameter bank must hold exactly as many programs as the plug-in has, because loadPreset
    // indexes b.programs by program number.
    if (file.bank.programs.size() != static_cast<size_t>(count))
        throw usageError(path, "holds " + std::to_string(file.bank.programs.size()) +
                                   " programs, but the plug-in has " + std::to_string(count));
    for (const ProgramRecord& p : file.bank.programs)
        checkProgram(plugin, path, p);
}

void loadProgram(Plugin& plugin, const ProgramRecord& p) {
    // The true passed to setChunk here, and to getChunk in saveProgram, marks one program; the
    // bank paths pass false.
    if (p.isChunk)
        plugin.setChunk(p.chunk, true);
    else
        for (size_t i = 0; i < p.params.size(); ++i)
            plugin.setParameter(static_cast<int>(i), p.params[i]);
    // The name is applied after the values, so a program name stored in the file replaces whatever
    // name the values brought with them.
    setProgramName(plugin, p.name);
}

ProgramRecord saveProgram(Plugin& plugin) {
    ProgramRecord p;
    p.pluginId = plugin.uniqueId();
    p.pluginVersion = plugin.version();
    p.numParams = plugin.numParams();
    // Without programs there is no program name to ask for, so the record gets an empty one.
    p.name = plugin.numPrograms() > 0 ? plugin.programName() : "";
    if (p.name.size() > kProgramNameBytes)
        p.name.resize(kProgramNameBytes);
    // A plug-in that keeps chunks but returns false from getChunk is saved as a parameter list
    // instead.
    p.isChunk = plugin.keepsChunks() && plugin.getChunk(true, p.chunk);
    if (!p.isChunk)
        for (int i = 0; i < plugin.numParams(); ++i)
            p.params.push_back(plugin.getParameter(i));
    return p;
}

}  // namespace

std::string presetBundleName(const std::string& path) {
    std::string name = path;
    // Trailing slashes are stripped but a lone "/" is kept. For example, "out/My.LV2/" becomes
    // "My.LV2", then "My"; a bare ".lv2" keeps its name because nothing precedes the extension.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const size_t slash = name.rfind('/');
    name = name.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 4 && lowered(name.substr(name.size() - 4)) == ".lv2")
        name.resize(name.size() - 4);
    return name;
}

bool isBankPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    // The extension runs from the last dot, case-insensitively, so "A.FXB" is a bank and a name
    // without a dot is refused.
    const std::string ext = dot == std::string::npos ? "" : lowered(path.substr(dot));
    if (ext != ".fxp" && ext != ".fxb")
        throw usageError(path, "a preset file ends in .fxp (one program) or .fxb (a bank of programs)");
    return ext == ".fxb";
}

bool isOwnPreset(const Plugin& plugin, const std::string& path) {
    if (!plugin.hasOwnPresets())
        return false;
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : lowered(path.substr(dot));
    return ext != ".fxp" && ext != ".fxb";
}

void loadPreset(Plugin& plugin, const std::string& path, bool force) {
    // Only a plug-in with presets of its own takes a non-.fxp/.fxb path here; for any other
    // plug-in such a path reaches parsePreset and fails there as a file.
    if (isOwnPreset(plugin, path)) {
        plugin.loadOwnPreset(path, force);
        return;
    }
    const std::vector<uint8_t> data = readFile(path);
    PresetFile file;
    try {
        file = parsePreset(data.data(), data.size());
    } catch (const PresetFormatError& e) {
        throw HostError(path, e.what());
    }
    // What the plug-in cannot take first: --force does not help there.
    checkContents(plugin, path, file);
    checkId(plugin, path, file.isBank ? file.bank.pluginId : file.program.pluginId, force);
    // A program file leaves bank.programs empty, so this loop checks IDs only for banks, where
    // each program record carries its own ID.
    for (const ProgramRecord& p : file.bank.programs)
        checkId(plugin, path, p.pluginId, force);

    if (!file.isBank) {
        loadProgram(plugin, file.program);
        return;
    }
    const BankRecord& b = file.bank;
    const int count = std::max(0, plugin.numPrograms());
    // The bank's current program is used only from a version 2 bank and only when it exists in the
    // plug-in. Otherwise the plug-in's own current program, clamped to 0, is kept.
    const int current =
        b.version >= 2 && b.currentProgram >= 0 && b.currentProgram < count ? b.currentProgram : currentProgram(plugin);
    if (b.isChunk) {
        plugin.setChunk(b.chunk, false);
        // After a bank chunk the plug-in is told which program is current; a plug-in without
        // programs gets no setProgram call.
        if (count > 0)
            plugin.setProgram(current);
        return;
    }
    // The current program last: selecting a program may reset it.
    for (int i = 0; i < count; ++i)
        if (i != current) {
            plugin.setProgram(i);
            loadProgram(plugin, b.programs[static_cast<size_t>(i)]);
        }
    if (count > 0) {
        plugin.setProgram(current);
        loadProgram(plugin, b.programs[static_cast<size_t>(current)]);
    }
}

SavedPreset savePreset(Plugin& plugin, const std::string& path, const std::string& name) {
    SavedPreset saved;
    if (isOwnPreset(plugin, path)) {
        saved.programName = presetBundleName(path);
        // The plug-in writes its own format at once, so written is set and writePreset leaves the
        // file alone.
        saved.count = plugin.saveOwnPreset(path, saved.programName);
        saved.written = true;
        return saved;
    }
    // isBankPath throws for any other extension, before any name is set in the plug-in.
    saved.isBank = isBankPath(path);
    if (name.size() > kProgramNameBytes)
        throw usageError("--name " + name,
                         "longer than the " + std::to_string(kProgramNameBytes) + " bytes a preset file holds");
    // The plug-in's own name for the program too: a chunk carries it.
    if (!name.empty())
        setProgramName(plugin, name);
    std::vector<uint8_t>& bytes = saved.bytes;
    if (!saved.isBank) {
        ProgramRecord p = saveProgram(plugin);
        // The record takes NAME too, because a plug-in without programs ignores setProgramName and
        // its record would otherwise get an empty name.
        if (!name.empty())
            p.name = name;
        saved.isChunk = p.isChunk;
        saved.count = static_cast<int>(p.isChunk ? p.chunk.size() : p.params.size());
        saved.programName = p.name;
        bytes = programBytes(p);
    } else {
        BankRecord b;
        b.pluginId = plugin.uniqueId();
        b.pluginVersion = plugin.version();
        b.numPrograms = std::max(0, plugin.numPrograms());
        // currentProgram clamps to 0, so the index stored is always one the loop below visits when
        // there are programs.
        b.currentProgram = currentProgram(plugin);
        b.isChunk = plugin.keepsChunks() && plugin.getChunk(false, b.chunk);
        // A chunk bank may have no programs at all; a parameter bank needs at least one.
        if (!b.isChunk && b.numPrograms == 0)
            throw usageError(path, "the plug-in has no programs to put in a bank; save one program (.fxp)");
        if (!b.isChunk) {
            // The current program as it is now: selecting a program may
            // reset it, so it is read first and put back last.
            ProgramRecord current = saveProgram(plugin);
            if (!name.empty())
                current.name = name;
            for (int i = 0; i < b.numPrograms; ++i) {
                if (i == b.currentProgram) {
                    b.programs.push_back(current);
                    continue;
                }
                plugin.setProgram(i);
                b.programs.push_back(saveProgram(plugin));
            }
            if (b.numPrograms > 0) {
                // The original program is reselected and its captured values are written back,
                // undoing any reset caused by visiting the other programs.
                plugin.setProgram(b.currentProgram);
                loadProgram(plugin, current);
            }
        }
        saved.isChunk = b.isChunk;
        // count holds chunk bytes for a chunk bank and the number of programs for a parameter
        // bank.
        saved.count = static_cast<int>(b.isChunk ? b.chunk.size() : b.programs.size());
        bytes = bankBytes(b);
    }
    return saved;
}

void writePreset(const std::string& path, const SavedPreset& preset) {
    if (preset.written)
        return;
    const std::vector<uint8_t>& bytes = preset.bytes;
    // The bytes go to AtomicFile's temporary path; commit makes the file appear under PATH only
    // after a full write and a successful close.
    AtomicFile out(path);
    File f(std::fopen(out.tempPath().c_str(), "wb"));
    if (!f)
        throw HostError(path, std::string("cannot create: ") + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // release hands the FILE to fclose so the unique_ptr does not close it again. Close is checked
    // because buffered data is flushed there, and a failure at that point means an incomplete
    // file.
    if (std::fclose(f.release()) != 0 || !written)
        throw HostError(path, std::string("cannot write: ") + std::strerror(errno));
    out.commit();
}
