// A plug-in module loaded the way a host of the platform loads it:
// LoadLibrary and GetProcAddress on Windows, dlopen and dlsym elsewhere.
#pragma once

#include <string>

#include "AEffect.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class LoadedModule {
public:
    using MainProc = AEffect* (*)(audioMasterCallback);

    explicit LoadedModule(const char* path) {
#ifdef _WIN32
        handle = LoadLibraryA(path);
        if (handle == nullptr)
            loadError = "LoadLibrary failed, error " + std::to_string(GetLastError());
#else
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            loadError = dlerror();
#endif
    }
    ~LoadedModule() {
        if (handle == nullptr)
            return;
#ifdef _WIN32
        FreeLibrary(handle);
#else
        dlclose(handle);
#endif
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return loadError; }

    // The exported `main`, or null.
    MainProc entry() const {
        if (handle == nullptr)
            return nullptr;
#ifdef _WIN32
        return reinterpret_cast<MainProc>(reinterpret_cast<void*>(GetProcAddress(handle, "main")));
#else
        return reinterpret_cast<MainProc>(dlsym(handle, "main"));
#endif
    }

private:
#ifdef _WIN32
    HMODULE handle;
#else
    void* handle;
#endif
    std::string loadError;
};
