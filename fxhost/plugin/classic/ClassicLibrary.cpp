/*
 * Loads a classic-interface plug-in library and hands out one new ClassicPlugin per instantiate()
 * call. The constructor checks the path with stat, opens the file with dlopen and finds the entry
 * symbol, so a bad file fails at once with a HostError or NotAPluginError. Loading, unloading and
 * each entry call run under the crash guard with a ChatterAside in scope. instantiate() checks the
 * returned record before a ClassicPlugin takes it over.
 */
#include "plugin/classic/ClassicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "plugin/ChatterAside.h"
#include "plugin/CrashGuard.h"
#include "plugin/classic/ClassicPlugin.h"
#include "plugin/classic/HostCallback.h"
#include "util/HostError.h"

ClassicLibrary::ClassicLibrary(std::string path) : path_(std::move(path)) {
    // stat runs before dlopen so that a missing file reports the system's errno text, not the
    // loader's message.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0)
        throw HostError(path_, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw HostError(path_, "is a directory, not a plug-in library");
    // dlopen looks a bare name up in the library path; a bare name that got
    // here is a file in the current folder.
    std::string open = path_.find('/') == std::string::npos ? "./" + path_ : path_;
    {
        // Loading runs the library's own initialisers.
        crashGuard::PluginCall call(path_, "loading the library");
        const ChatterAside aside;
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than
        // partway through processing. RTLD_LOCAL keeps this library's symbols from satisfying
        // other libraries' lookups.
        handle_ = ::dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) {
        const char* why = ::dlerror();
        throw HostError(path_, std::string("cannot load library: ") + (why ? why : "unknown error"));
    }
    // Newer plug-ins export the entry under a second name; prefer it, since
    // `main` may be missing there.
    void* sym = ::dlsym(handle_, "VSTPluginMain");
    if (!sym)
        sym = ::dlsym(handle_, "main");
    if (!sym) {
        // The LV2 probe needs the handle, so it runs before dlclose; it changes only the error
        // message.
        const bool lv2 = ::dlsym(handle_, "lv2_descriptor") != nullptr;
        ::dlclose(handle_);
        if (lv2)
            throw NotAPluginError(path_, "an LV2 plug-in's library: name its bundle folder or its URI instead");
        throw NotAPluginError(path_,
                              "not a plug-in: exports neither 'VSTPluginMain' nor 'main', nor 'ladspa_descriptor'");
    }
    entry_ = reinterpret_cast<EntryProc>(sym);
}

ClassicLibrary::~ClassicLibrary() {
    if (handle_) {
        crashGuard::PluginCall call(path_, "unloading the library");
        const ChatterAside aside;
        ::dlclose(handle_);
    }
}

// Each call runs the entry again with hostCallback, so two calls give two records.
std::unique_ptr<Plugin> ClassicLibrary::instantiate() const {
    AEffect* effect;
    {
        crashGuard::PluginCall call(path_, "the entry point");
        const ChatterAside aside;
        effect = entry_(hostCallback);
    }
    // The record is checked for null, for magic and for a dispatcher before a ClassicPlugin takes
    // ownership of it.
    if (!effect)
        throw HostError(path_, "the plug-in's entry returned no effect");
    if (effect->magic != kEffectMagic)
        throw HostError(path_, "not a plug-in: wrong magic in the effect record");
    if (!effect->dispatcher)
        throw HostError(path_, "the effect record has no dispatcher");
    return std::make_unique<ClassicPlugin>(effect, path_);
}
