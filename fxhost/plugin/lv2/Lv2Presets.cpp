// LV2 presets for an Lv2Plugin: loaded by name, URI, file or bundle, and
// saved as a bundle (manifest.ttl and one preset file) lilv reads back.
#include <dirent.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plugin/ChatterAside.h"
#include "plugin/CrashGuard.h"
#include "plugin/lv2/Lv2Plugin.h"
#include "plugin/lv2/Lv2World.h"
#include "util/HostError.h"
#include "util/Text.h"

namespace {

namespace fs = std::filesystem;

// Lets a State own a LilvState and free it with lilv_state_free on every exit, throws included.
struct StateDeleter {
    void operator()(LilvState* state) const { lilv_state_free(state); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

bool isFolder(const std::string& path) {
    struct stat st {};
    // True only for a path that exists and is a folder; a failed stat counts as not one.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    // True for anything stat can reach, folders included, so callers test isFolder first.
    return ::stat(path.c_str(), &st) == 0;
}

// A preset's port value as lilv gives it: a float, or an integer, double
// or boolean where the file wrote one (`pset:value 50`).
void readNumber(const void* value, uint32_t size, uint32_t type, float& port) {
    Lv2World& w = Lv2World::get();
    // The atom type is matched by URID, and the size must fit that type exactly. A value of any
    // other type or size leaves the port unchanged. Booleans arrive as 32-bit integers, so true
    // sets 1 and false sets 0.
    if (type == w.map(LV2_ATOM__Float) && size == sizeof(float)) {
        std::memcpy(&port, value, sizeof(float));
    } else if (type == w.map(LV2_ATOM__Double) && size == sizeof(double)) {
        double d;
        std::memcpy(&d, value, sizeof d);
        port = static_cast<float>(d);
    } else if ((type == w.map(LV2_ATOM__Int) || type == w.map(LV2_ATOM__Bool)) && size == sizeof(int32_t)) {
        int32_t i;
        std::memcpy(&i, value, sizeof i);
        port = static_cast<float>(i);
    } else if (type == w.map(LV2_ATOM__Long) && size == sizeof(int64_t)) {
        int64_t i;
        std::memcpy(&i, value, sizeof i);
        // Very large integers lose precision when stored in the float.
        port = static_cast<float>(i);
    }
}

// The preset files of a bundle: its .ttl files but the manifest.
std::vector<std::string> presetFiles(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // A name must be longer than the suffix, so a file called just .ttl is left out. The
            // files come in whatever order readdir gives.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ttl") == 0 && name != "manifest.ttl")
                files.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    return files;
}

State stateFromFile(const std::string& path) {
    Lv2World& w = Lv2World::get();
    return State(lilv_state_new_from_file(w.world(), w.mapFeature(), nullptr, path.c_str()));
}

// The preset of the plug-in whose URI or label is TEXT; null for none.
State stateByName(const LilvPlugin* plugin, const std::string& text, std::vector<std::string>& known) {
    Lv2World& w = Lv2World::get();
    const Node presetClass = w.uri(LV2_PRESETS__Preset), label = w.uri(LILV_NS_RDFS "label");
    // Each preset is loaded into the world before its label is read, so that the label can be
    // found.
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass.get());
    State found;
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(w.world(), preset);
        const Node name(lilv_world_get(w.world(), preset, label.get(), nullptr));
        // A preset without a label is shown and matched by its URI.
        const std::string shown = name ? lilv_node_as_string(name.get()) : lilv_node_as_uri(preset);
        known.push_back(shown);
        // Every preset is added to KNOWN, even after a match, so the error can list them all; only
        // the first match is kept. A URI must match exactly, while a label matches after both
        // texts pass through normalized.
        if (!found && (text == lilv_node_as_uri(preset) || normalized(text) == normalized(shown)))
            found.reset(lilv_state_new_from_world(w.world(), w.mapFeature(), preset));
    }
    lilv_nodes_free(presets);
    return found;
}

// The state PRESET names, or a usage error listing the plug-in's presets.
State findState(const LilvPlugin* plugin, const std::string& preset) {
    const std::string thing = "--preset " + preset;
    // The order decides what a text means: first a folder, then an existing file, then a preset
    // URI or label of the plug-in.
    if (isFolder(preset)) {
        const std::vector<std::string> files = presetFiles(preset);
        // A bundle with zero or several preset files is refused rather than guessed at.
        if (files.size() != 1)
            throw usageError(thing, "a preset bundle holds one preset file beside manifest.ttl; this one holds " +
                                        std::to_string(files.size()) + " (name the file)");
        if (State s = stateFromFile(files[0]))
            return s;
        throw HostError(files[0], "no LV2 preset lilv can read");
    }
    if (exists(preset)) {
        if (State s = stateFromFile(preset))
            return s;
        throw HostError(preset, "no LV2 preset lilv can read");
    }
    std::vector<std::string> known;
    if (State s = stateByName(plugin, preset, known))
        return s;
    // A plug-in named by its bundle knows only that bundle's presets so
    // far; the user's own (~/.lv2) come with the rest.
    if (!Lv2World::get().loadedAll()) {
        Lv2World::get().loadAll();
        known.clear();
        if (State s = stateByName(plugin, preset, known))
            return s;
    }
    // The names are sorted and duplicates removed, so the message lists each name once, in order.
    std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    std::string list;
    for (const std::string& k : known)
        list += (list.empty() ? "" : ", ") + k;
    throw usageError(thing, "no preset file, and no preset of the plug-in by that name or URI" +
                                (list.empty() ? std::string(" (it has none)") : " (it has " + list + ")"));
}

// A fresh folder beside TARGET, removed with what is left in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& target) {
        std::string base = target;
        // Trailing slashes are stripped first so the folder is made beside TARGET rather than
        // inside it: out/ gives out.partial-XXXXXX. A lone slash is kept.
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        std::string pattern = base + ".partial-XXXXXX";
        // mkdtemp replaces the six X characters in place and creates the folder.
        if (!::mkdtemp(pattern.data()))
            throw HostError(target, std::string("cannot create a folder beside it: ") + std::strerror(errno));
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // Errors are ignored so the destructor never throws. After moveInto the folder is empty;
        // after a failure, removing it takes the partial bundle with it.
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // Each file into TARGET (made where missing), replacing its namesake.
    void moveInto(const std::string& target) const {
        std::error_code error;
        // Each entry is moved by renaming, which works without copying because the temporary
        // folder sits next to TARGET. A failure stops the loop: files moved so far stay in TARGET,
        // and the destructor removes the rest.
        fs::create_directories(target, error);
        for (const fs::directory_entry& e : fs::directory_iterator(path_, error)) {
            if (error)
                break;
            fs::rename(e.path(), fs::path(target) / e.path().filename(), error);
            if (error)
                break;
        }
        if (error)
            throw HostError(target, "cannot write the preset bundle: " + error.message());
    }

private:
    std::string path_;
};

}  // namespace

void Lv2Plugin::loadOwnPreset(const std::string& preset, bool force) {
    State state = findState(plugin_, preset);
    const LilvNode* own = lilv_plugin_get_uri(plugin_);
    const LilvNode* made = lilv_state_get_plugin_uri(state.get());
    // The check is skipped with force, or when the state names no plug-in.
    if (!force && made && !lilv_node_equals(own, made))
        throw usageError(preset, std::string("made for ") + lilv_node_as_uri(made) + ", not " + lilv_node_as_uri(own) +
                                     " (--force loads it anyway)");
    if (!instance_)
        throw HostError(path_, "a preset needs the plug-in opened first");
    // Called by lilv for each port value in the preset; a symbol with no matching control port is
    // skipped.
    auto setPort = [](const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
        float* port = static_cast<Lv2Plugin*>(self)->controlBySymbol(symbol);
        if (port)
            readNumber(value, size, type, *port);
    };
    crashGuard::PluginCall call(path_, "restore");
    const ChatterAside aside;
    // Passes no flags and hands on the instance's feature list.
    lilv_state_restore(state.get(), instance_, setPort, this, 0, features_->list());
}

int Lv2Plugin::saveOwnPreset(const std::string& folder, const std::string& name) {
    if (!instance_)
        throw HostError(path_, "a preset needs the plug-in opened first");
    // Gives lilv each control port's value as one float. An unknown symbol gets a null pointer,
    // with size and type 0.
    auto getPort = [](const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
        const float* port = static_cast<Lv2Plugin*>(self)->controlBySymbol(symbol);
        *size = port ? sizeof(float) : 0;
        *type = port ? Lv2World::get().map(LV2_ATOM__Float) : 0;
        return port;
    };
    // Written beside the bundle first, so that a failure or a crash leaves
    // any bundle of that name as it was.
    TempFolder temp(folder);
    Lv2World& w = Lv2World::get();
    State state;
    {
        crashGuard::PluginCall call(path_, "save");
        const ChatterAside aside;
        // The temporary folder is the save directory, so any files the plug-in writes go into the
        // bundle being built. The POD and PORTABLE flags are passed on to the plug-in's save.
        state.reset(lilv_state_new_from_instance(plugin_, instance_, w.mapFeature(), nullptr, nullptr, nullptr,
                                                 temp.path().c_str(), getPort, this,
                                                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_->list()));
    }
    if (!state)
        throw HostError(folder, "lilv made no state of the plug-in");
    // The label is what stateByName later compares with a given name.
    lilv_state_set_label(state.get(), name.c_str());
    // Writes NAME.ttl and the manifest into the temporary folder; a non-zero result means the
    // write failed.
    if (lilv_state_save(w.world(), w.mapFeature(), w.unmapFeature(), state.get(), nullptr, temp.path().c_str(),
                        (name + ".ttl").c_str()) != 0)
        throw HostError(folder, "cannot write the preset bundle");
    // Only a fully written bundle is moved into FOLDER, replacing any files of the same names.
    temp.moveInto(folder);
    return numParams();
}
