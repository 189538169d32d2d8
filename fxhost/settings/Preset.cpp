#include "Preset.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AtomicFile.h"
#include "HostError.h"
#include "Info.h"
#include "PresetFile.h"
#include "Text.h"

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

int currentProgram(const PluginInstance& plugin) {
    const intptr_t p = plugin.dispatch(effGetProgram);
    return p >= 0 && p < plugin.numPrograms() ? static_cast<int>(p) : 0;
}

bool keepsChunks(const PluginInstance& plugin) {
    return (plugin.record().flags & effFlagsProgramChunks) != 0;
}

void setChunk(const PluginInstance& plugin, const std::vector<uint8_t>& chunk, bool program) {
    // The plug-in gets a pointer to bytes it may keep until the call
    // returns; a copy keeps the record const.
    std::vector<uint8_t> copy(chunk);
    copy.push_back(0);
    plugin.dispatch(effSetChunk, program ? 1 : 0, static_cast<intptr_t>(chunk.size()), copy.data());
}

// The plug-in's chunk; false where it gives none.
bool getChunk(const PluginInstance& plugin, bool program, std::vector<uint8_t>& chunk) {
    void* data = nullptr;
    const intptr_t size = plugin.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data)
        return false;
    if (size > kMaxPresetBytes)
        throw HostError(plugin.path(), "the plug-in's chunk claims " + std::to_string(size) + " bytes");
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    chunk.assign(bytes, bytes + size);
    return true;
}

void setProgramName(const PluginInstance& plugin, const std::string& name) {
    if (plugin.numPrograms() <= 0)
        return;
    // Plug-ins keep 24 bytes for a name; the file has room for 28.
    char text[32] = {};
    std::memcpy(text, name.data(), std::min<size_t>(name.size(), 23));
    plugin.dispatch(effSetProgramName, 0, 0, text);
}

void note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "fxhost: note: %s: %s\n", path.c_str(), text.c_str());
}

void checkId(const PluginInstance& plugin, const std::string& path, int32_t id, bool force) {
    const int32_t own = plugin.record().uniqueID;
    if (id != own && !force)
        throw usageError(path, "made for plug-in ID " + fourCharText(id) + ", not this one's " +
                                   fourCharText(own) + " (--force loads it anyway)");
}

void loadProgram(const PluginInstance& plugin, const std::string& path, const ProgramRecord& p) {
    if (p.isChunk) {
        setChunk(plugin, p.chunk, true);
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

ProgramRecord saveProgram(const PluginInstance& plugin) {
    ProgramRecord p;
    p.pluginId = plugin.record().uniqueID;
    p.pluginVersion = plugin.record().version;
    p.numParams = plugin.numParams();
    p.name = plugin.numPrograms() > 0 ? plugin.programName() : "";
    if (p.name.size() > kProgramNameBytes)
        p.name.resize(kProgramNameBytes);
    p.isChunk = keepsChunks(plugin) && getChunk(plugin, true, p.chunk);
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

void loadPreset(const PluginInstance& plugin, const std::string& path, bool force) {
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
    if (chunk && !keepsChunks(plugin) && !force)
        throw usageError(path, "holds a chunk, but the plug-in keeps its state in parameters (--force loads it anyway)");

    if (!file.isBank) {
        loadProgram(plugin, path, file.program);
        return;
    }
    const BankRecord& b = file.bank;
    const int count = std::max(0, plugin.numPrograms());
    const int current = b.version >= 2 && b.currentProgram >= 0 && b.currentProgram < count
                            ? b.currentProgram
                            : currentProgram(plugin);
    if (b.isChunk) {
        setChunk(plugin, b.chunk, false);
        if (count > 0)
            plugin.dispatch(effSetProgram, 0, current);
        return;
    }
    if (b.programs.size() != static_cast<size_t>(count))
        note(path, std::to_string(b.programs.size()) + " programs, the plug-in has " + std::to_string(count));
    // The current program last: selecting a program may reset it.
    const int n = std::min(count, static_cast<int>(b.programs.size()));
    for (int i = 0; i < n; ++i)
        if (i != current) {
            plugin.dispatch(effSetProgram, 0, i);
            loadProgram(plugin, path, b.programs[static_cast<size_t>(i)]);
        }
    if (count > 0)
        plugin.dispatch(effSetProgram, 0, current);
    if (current < n)
        loadProgram(plugin, path, b.programs[static_cast<size_t>(current)]);
}

SavedPreset savePreset(const PluginInstance& plugin, const std::string& path) {
    SavedPreset saved;
    saved.isBank = isBankPath(path);
    std::vector<uint8_t> bytes;
    if (!saved.isBank) {
        const ProgramRecord p = saveProgram(plugin);
        saved.isChunk = p.isChunk;
        saved.count = static_cast<int>(p.isChunk ? p.chunk.size() : p.params.size());
        saved.programName = p.name;
        bytes = programBytes(p);
    } else {
        BankRecord b;
        b.pluginId = plugin.record().uniqueID;
        b.pluginVersion = plugin.record().version;
        b.numPrograms = std::max(0, plugin.numPrograms());
        b.currentProgram = currentProgram(plugin);
        b.isChunk = keepsChunks(plugin) && getChunk(plugin, false, b.chunk);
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
                plugin.dispatch(effSetProgram, 0, i);
                b.programs.push_back(saveProgram(plugin));
            }
            if (b.numPrograms > 0) {
                plugin.dispatch(effSetProgram, 0, b.currentProgram);
                loadProgram(plugin, path, current);
            }
        }
        saved.isChunk = b.isChunk;
        saved.count = static_cast<int>(b.isChunk ? b.chunk.size() : b.programs.size());
        bytes = bankBytes(b);
    }

    AtomicFile out(path);
    File f(std::fopen(out.tempPath().c_str(), "wb"));
    if (!f)
        throw HostError(path, std::string("cannot create: ") + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (std::fclose(f.release()) != 0 || !written)
        throw HostError(path, std::string("cannot write: ") + std::strerror(errno));
    out.commit();
    return saved;
}
