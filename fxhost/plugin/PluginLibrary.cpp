#include "plugin/PluginLibrary.h"

#include "plugin/PluginSearch.h"
#include "plugin/classic/ClassicLibrary.h"

std::unique_ptr<PluginLibrary> openPluginLibrary(const std::string& argument) {
    // The classic interface is the one format so far.
    return std::make_unique<ClassicLibrary>(locatePlugin(argument));
}
