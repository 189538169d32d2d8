#include "plugin/PluginLibrary.h"

#include "plugin/PluginSearch.h"
#include "plugin/classic/ClassicLibrary.h"
#include "plugin/lv2/Lv2Library.h"

std::unique_ptr<PluginLibrary> openPluginLibrary(const std::string& argument) {
    if (isLv2Bundle(argument) || isLv2Uri(argument))
        return std::make_unique<Lv2Library>(argument);
    return std::make_unique<ClassicLibrary>(locatePlugin(argument));
}
