/*
 * Loads the analysis module at run time and forwards PNG writing, font-cache release and real FFTs
 * to its function table. load finds the file, opens it, fetches the table through the exported
 * entry and checks version and Plot size before keeping it; every other call goes through
 * module().
 */
#include "analysis/Analysis.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "analysis/Plot.h"
#include "analysis/module/Module.h"
#include "util/AtomicFile.h"
#include "util/HostError.h"

namespace fs = std::filesystem;

namespace {

// Set only after every check in load passes; module() treats use before that as a programming
// error, not a user-facing HostError.
const AnalysisModule* loaded = nullptr;

const AnalysisModule& module() {
    if (!loaded)
        throw std::logic_error("the analysis module is used before it is loaded");
    return *loaded;
}

// Beside the executable in a build folder; <prefix>/lib/fxhost/ for
// <prefix>/bin/fxhost. The first that exists, else the one expected.
std::string modulePath() {
    constexpr const char* kName = "fxhost-analysis.so";
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Without the link the bare name lets dlopen search its usual library paths.
    if (ec)
        return kName;
    const fs::path dir = self.parent_path();
    const fs::path beside = dir / kName, installed = dir.parent_path() / "lib" / "fxhost" / kName;
    // For /usr/local/bin/fxhost, /usr/local/lib/fxhost/ is tried first, then the executable's
    // folder; if neither exists the expected path is returned so the load error names it.
    const bool inBin = dir.filename() == "bin";
    for (const fs::path& p : inBin ? std::vector{installed, beside} : std::vector{beside, installed})
        if (fs::exists(p, ec))
            return p.string();
    return (inBin ? installed : beside).string();
}

}  // namespace

namespace analysis {

void load(const std::string& command) {
    if (loaded)
        return;
    const std::string path = modulePath();
    auto fail = [&](std::string why) {
        // dlerror's text starts with the path, which the message already names.
        if (why.compare(0, path.size() + 2, path + ": ") == 0)
            why.erase(0, path.size() + 2);
        return HostError(command, "cannot load " + path + ": " + why);
    };
    // Kept until exit, like the libraries fxhost links.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw fail(why ? why : "unknown error");
    }
    auto entry = reinterpret_cast<const AnalysisModule* (*)()>(::dlsym(handle, FXHOST_ANALYSIS_ENTRY));
    const AnalysisModule* table = entry ? entry() : nullptr;
    if (!table) {
        ::dlclose(handle);
        throw fail("not fxhost's analysis module");
    }
    // Plot crosses the boundary by reference, so its layout must match the one the module was
    // built with.
    if (table->version != kAnalysisModuleVersion || table->plotSize != sizeof(Plot)) {
        ::dlclose(handle);
        throw fail("built for another version of fxhost");
    }
    loaded = table;
}

void writePng(const Plot& plot, const std::string& path) {
    AtomicFile file(path);
    if (const char* why = module().writePng(plot, file.tempPath().c_str()))
        throw HostError(path, std::string("cannot write PNG: ") + why);
    file.commit();
}

void releaseFontCaches() { module().releaseFontCaches(); }

// n values give n / 2 + 1 bins, e.g. 8 give 5; the vector arrives by value so callers can move
// their buffer in.
std::vector<std::complex<double>> realFft(std::vector<double> signal) {
    const int n = static_cast<int>(signal.size());
    std::vector<std::complex<double>> bins(static_cast<size_t>(n / 2 + 1));
    module().realFft(signal.data(), n, bins.data());
    return bins;
}

}  // namespace analysis
