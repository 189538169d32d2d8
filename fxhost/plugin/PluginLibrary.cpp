/*
 * Decides which loader opens a plug-in argument. LV2 goes to its own library type. Any other file
 * is loaded once with dlopen and is sorted by whether it exports the LADSPA entry point. Loading
 * and unloading run under the crash guard, with the library's stdout chatter sent to stderr.
 */
#include "plugin/PluginLibrary.h"

#include <dlfcn.h>

#include "plugin/ChatterAside.h"
#include "plugin/CrashGuard.h"
#include "plugin/PluginLookup.h"
#include "plugin/classic/ClassicLibrary.h"
#include "plugin/ladspa/LadspaLibrary.h"
#include "plugin/lv2/Lv2Library.h"

namespace {

// A library held open while its format is decided, so that the format's
// own loader finds it loaded rather than running its initialisers twice.
class LoadedFile {
public:
    explicit LoadedFile(const std::string& file) : file_(file) {
        // Given a name without a slash, dlopen would search the library path; prefixing "./" keeps
        // it to the file named.
        const std::string open = file.find('/') == std::string::npos ? "./" + file : file;
        // The crash guard blames this file should its initialisers crash.
        crashGuard::PluginCall call(file_, "loading the library");
        const ChatterAside aside;
        handle_ = ::dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~LoadedFile() {
        if (handle_) {
            crashGuard::PluginCall call(file_, "unloading the library");
            const ChatterAside aside;
            ::dlclose(handle_);
        }
    }
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;
    bool exports(const char* name) const { return handle_ && ::dlsym(handle_, name); }

private:
    std::string file_;
    void* handle_ = nullptr;
};

}  // namespace

PluginFormat libraryFormat(const std::string& file) {
    // The temporary is closed at the end of the full expression, after exports has answered.
    return LoadedFile(file).exports("ladspa_descriptor") ? PluginFormat::ladspa : PluginFormat::classic;
}

std::unique_ptr<PluginLibrary> openPluginLibrary(const std::string& argument, PluginFormat format) {
    const PluginArgument found = resolvePlugin(argument, format);
    if (found.format == PluginFormat::lv2)
        return std::make_unique<Lv2Library>(found.file.empty() ? found.uri : found.file);
    // Held open until the format's library object has been built, so that its loader finds the
    // library already loaded. It is closed only when this function returns.
    const LoadedFile loaded(found.file);
    if (loaded.exports("ladspa_descriptor"))
        return std::make_unique<LadspaLibrary>(found.file, found.label);
    // Only LADSPA libraries hold several plug-ins, so a label given with a classic library is
    // refused.
    if (!found.label.empty())
        throw usageError(argument, found.file + " is no LADSPA library; only those take a :LABEL");
    return std::make_unique<ClassicLibrary>(found.file);
}
