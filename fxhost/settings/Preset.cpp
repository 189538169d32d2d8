#include "settings/Preset.h"

#include <sys/stat.h>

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
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        data.insert(data.end(), buffer, buffer + n);
        if (static_cast<long long>(data.size()) > kMaxPresetBytes)
            throw HostError(path, "too large for a preset file");
    }
    if (std::ferror(f.get()))
        throw HostError(path, std::string("cannot read: ") + std::strerror(errno));
    return data;
}

int currentProgram(const Plugin& plugin) {
    const long long p = plugin.currentProgram();
    return p >= 0 && p < plugin.numPrograms() ? static_cast<int>(p) : 0;
}

void setProgramName(Plugin& plugin, const std::string& name) {
    if (plugin.numPrograms() > 0)
        plugin.setProgramName(name);
}

void note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "fxhost: note: %s: %s\n", path.c_str(), text.c_str());
}

void checkId(const Plugin& plugin, const std::string& path, int32_t id, bool force) {
    const int32_t own = plugin.uniqueId();
    if (id != own && !force)
        throw usageError(path, "made for plug-in ID " + fourCharText(id) + ", not this one's " + fourCharText(own) +
                                   " (--force loads it anyway)");
}

void loadProgram(Plugin& plugin, const std::string& path, const ProgramRecord& p) {
    if (p.isChunk) {
        plugin.setChunk(p.chunk, true);
    } else {
        const size_t n = std::min(p.params.size(), static_cast<size_t>(std::max(0, plugin.numParams())));
        if (p.params.size() != static_cast<size_t>(plugin.numParams()))
            note(path, std::to_string(p.params.size()) + " parameters, the plug-in has " +
                           std::to_string(plugin.numParams()) + "; setting " + std::to_string(n));
        for (size_t i = 0; i < n; ++i)
            plugin.setParameter(static_cast<int>(i), p.params[i]);
    }
    setProgramName(plugin, p.name);
}

ProgramRecord saveProgram(Plugin& plugin) {
    ProgramRecord p;
    p.pluginId = plugin.uniqueId();
    p.pluginVersion = plugin.version();
    p.numParams = plugin.numParams();
    p.name = plugin.numPrograms() > 0 ? plugin.programName() : "";
    if (p.name.size() > kProgramNameBytes)
        p.name.resize(kProgramNameBytes);
    p.isChunk = plugin.keepsChunks() && plugin.getChunk(true, p.chunk);
    if (!p.isChunk)
        for (int i = 0; i < plugin.numParams(); ++i)
            p.params.push_back(plugin.getParameter(i));
    return p;
}

}  // namespace

bool isBankPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : lowered(path.substr(dot));
    if (ext != ".fxp" && ext != ".fxb")
        throw usageError(path, "a preset file ends in .fxp (one program) or .fxb (a bank of programs)");
    return ext == ".fxb";
}

void loadPreset(Plugin& plugin, const std::string& path, bool force) {
    const std::vector<uint8_t> data = readFile(path);
    PresetFile file;
    try {
        file = parsePreset(data.data(), data.size());
    } catch (const PresetFormatError& e) {
        throw HostError(path, e.what());
    }
    checkId(plugin, path, file.isBank ? file.bank.pluginId : file.program.pluginId, force);
    for (const ProgramRecord& p : file.bank.programs)
        checkId(plugin, path, p.pluginId, force);
    const bool chunk = file.isBank ? file.bank.isChunk : file.program.isChunk;
    if (chunk && !plugin.keepsChunks() && !force)
        throw usageError(path,
                         "holds a chunk, but the plug-in keeps its state in parameters (--force loads it anyway)");

    if (!file.isBank) {
        loadProgram(plugin, path, file.program);
        return;
    }
    const BankRecord& b = file.bank;
    const int count = std::max(0, plugin.numPrograms());
    const int current =
        b.version >= 2 && b.currentProgram >= 0 && b.currentProgram < count ? b.currentProgram : currentProgram(plugin);
    if (b.isChunk) {
        plugin.setChunk(b.chunk, false);
        if (count > 0)
            plugin.setProgram(current);
        return;
    }
    if (b.programs.size() != static_cast<size_t>(count))
        note(path, std::to_string(b.programs.size()) + " programs, the plug-in has " + std::to_string(count));
    // The current program last: selecting a program may reset it.
    const int n = std::min(count, static_cast<int>(b.programs.size()));
    for (int i = 0; i < n; ++i)
        if (i != current) {
            plugin.setProgram(i);
            loadProgram(plugin, path, b.programs[static_cast<size_t>(i)]);
        }
    if (count > 0)
        plugin.setProgram(current);
    if (current < n)
        loadProgram(plugin, path, b.programs[static_cast<size_t>(current)]);
}

SavedPreset savePreset(Plugin& plugin, const std::string& path) {
    SavedPreset saved;
    saved.isBank = isBankPath(path);
    std::vector<uint8_t>& bytes = saved.bytes;
    if (!saved.isBank) {
        const ProgramRecord p = saveProgram(plugin);
        saved.isChunk = p.isChunk;
        saved.count = static_cast<int>(p.isChunk ? p.chunk.size() : p.params.size());
        saved.programName = p.name;
        bytes = programBytes(p);
    } else {
        BankRecord b;
        b.pluginId = plugin.uniqueId();
        b.pluginVersion = plugin.version();
        b.numPrograms = std::max(0, plugin.numPrograms());
        b.currentProgram = currentProgram(plugin);
        b.isChunk = plugin.keepsChunks() && plugin.getChunk(false, b.chunk);
        if (!b.isChunk && b.numPrograms == 0)
            throw usageError(path, "the plug-in has no programs to put in a bank; save one program (.fxp)");
        if (!b.isChunk) {
            // The current program as it is now: selecting a program may
            // reset it, so it is read first and put back last.
            const ProgramRecord current = saveProgram(plugin);
            for (int i = 0; i < b.numPrograms; ++i) {
                if (i == b.currentProgram) {
                    b.programs.push_back(current);
                    continue;
                }
                plugin.setProgram(i);
                b.programs.push_back(saveProgram(plugin));
            }
            if (b.numPrograms > 0) {
                plugin.setProgram(b.currentProgram);
                loadProgram(plugin, path, current);
            }
        }
        saved.isChunk = b.isChunk;
        saved.count = static_cast<int>(b.isChunk ? b.chunk.size() : b.programs.size());
        bytes = bankBytes(b);
    }
    return saved;
}

void writePreset(const std::string& path, const SavedPreset& preset) {
    const std::vector<uint8_t>& bytes = preset.bytes;
    AtomicFile out(path);
    File f(std::fopen(out.tempPath().c_str(), "wb"));
    if (!f)
        throw HostError(path, std::string("cannot create: ") + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (std::fclose(f.release()) != 0 || !written)
        throw HostError(path, std::string("cannot write: ") + std::strerror(errno));
    out.commit();
}
