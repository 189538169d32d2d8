// The preset file reader with any bytes: it refuses them with a format
// error or gives records that write back to bytes it reads as the same
// records, and those bytes come back unchanged from a second round.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PresetFile.h"

namespace {

bool same(const ProgramRecord& a, const ProgramRecord& b) {
    return a.pluginId == b.pluginId && a.pluginVersion == b.pluginVersion && a.numParams == b.numParams &&
           a.name == b.name && a.isChunk == b.isChunk && a.chunk == b.chunk && a.params.size() == b.params.size() &&
           (a.params.empty() || std::memcmp(a.params.data(), b.params.data(), a.params.size() * sizeof(float)) == 0);
}

bool same(const PresetFile& a, const PresetFile& b) {
    if (a.isBank != b.isBank)
        return false;
    if (!a.isBank)
        return same(a.program, b.program);
    const BankRecord &x = a.bank, &y = b.bank;
    if (x.version != y.version || x.pluginId != y.pluginId || x.pluginVersion != y.pluginVersion ||
        x.numPrograms != y.numPrograms || x.currentProgram != y.currentProgram || x.isChunk != y.isChunk ||
        x.chunk != y.chunk || x.programs.size() != y.programs.size())
        return false;
    for (size_t i = 0; i < x.programs.size(); ++i)
        if (!same(x.programs[i], y.programs[i]))
            return false;
    return true;
}

std::vector<uint8_t> bytesOf(const PresetFile& f) { return f.isBank ? bankBytes(f.bank) : programBytes(f.program); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PresetFile file;
    try {
        file = parsePreset(data, size);
    } catch (const PresetFormatError&) {
        return 0;
    }
    const std::vector<uint8_t> written = bytesOf(file);
    // What the writer makes, the reader must take: no exception handler here.
    const PresetFile again = parsePreset(written.data(), written.size());
    if (!same(file, again) || bytesOf(again) != written)
        std::abort();
    return 0;
}
