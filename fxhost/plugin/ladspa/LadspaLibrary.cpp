/*
 * Opens a LADSPA library and selects one plug-in from it by label. The private constructor loads
 * the file and collects every descriptor in index order, along with its label as an owned string.
 * The public constructor delegates to it and then picks a descriptor, checks it has the functions
 * every instance needs, and turns path_ into "file:label". labelsIn() loads a library only to list
 * its labels, and instantiate() gives each caller a fresh LadspaPlugin over the chosen descriptor.
 */
#include "plugin/ladspa/LadspaLibrary.h"

#include <dlfcn.h>

#include "plugin/ChatterAside.h"
#include "plugin/CrashGuard.h"
#include "plugin/ladspa/LadspaPlugin.h"
#include "util/HostError.h"

namespace {

// Joins the labels with ", ", e.g. "lp, hp, bp", for the error messages.
std::string labelList(const std::vector<std::string>& labels) {
    std::string all;
    for (const std::string& l : labels)
        all += (all.empty() ? "" : ", ") + l;
    return all;
}

}  // namespace

LadspaLibrary::LadspaLibrary(std::string file) : file_(std::move(file)), path_(file_) {
    // The "./" prefix stops dlopen from searching the library path for a bare name.
    const std::string open = file_.find('/') == std::string::npos ? "./" + file_ : file_;
    {
        crashGuard::PluginCall call(file_, "loading the library");
        const ChatterAside aside;
        handle_ = ::dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) {
        const char* why = ::dlerror();
        throw HostError(file_, std::string("cannot load library: ") + (why ? why : "unknown error"));
    }
    const auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(::dlsym(handle_, "ladspa_descriptor"));
    if (!entry)
        throw NotAPluginError(file_, "not a LADSPA library: no 'ladspa_descriptor'");
    {
        crashGuard::PluginCall call(file_, "ladspa_descriptor");
        const ChatterAside aside;
        // Descriptors are requested by index until the first null. The loop stops at 100000 if no
        // null ever comes.
        for (unsigned long i = 0; i < 100000; ++i) {
            const LADSPA_Descriptor* d = entry(i);
            if (!d)
                break;
            all_.push_back(d);
        }
    }
    for (const LADSPA_Descriptor* d : all_)
        labels_.push_back(d->Label ? d->Label : "");
    if (all_.empty())
        throw NotAPluginError(file_, "the LADSPA library holds no plug-in");
}

// The temporary library is unloaded at the end of the statement; its labels are owned strings and
// survive that.
std::vector<std::string> LadspaLibrary::labelsIn(const std::string& file) { return LadspaLibrary(file).labels_; }

LadspaLibrary::LadspaLibrary(std::string file, const std::string& label) : LadspaLibrary(std::move(file)) {
    const std::vector<const LADSPA_Descriptor*>& all = all_;
    // An empty label is accepted only when the library holds exactly one plug-in.
    if (label.empty() && all.size() > 1)
        throw usageError(file_, "holds " + std::to_string(all.size()) + " plug-ins; pick one as " + file_ +
                                    ":LABEL (labels: " + labelList(labels_) + ")");
    // If a label appears twice, the first descriptor with it wins.
    for (size_t i = 0; i < all.size() && !descriptor_; ++i)
        if (label.empty() || labels_[i] == label)
            descriptor_ = all[i];
    if (!descriptor_)
        throw usageError(file_ + ":" + label, "no such label (labels: " + labelList(labels_) + ")");
    // These functions are called unconditionally later. Running needs only one of run and
    // run_adding.
    if (!descriptor_->instantiate || !descriptor_->connect_port || (!descriptor_->run && !descriptor_->run_adding))
        throw HostError(path_, "the LADSPA descriptor lacks a function every plug-in has");
    // path_ becomes the library and label together, e.g. "amp.so:gain", so the same plug-in can be
    // opened again by name.
    path_ = file_ + ":" + (descriptor_->Label ? descriptor_->Label : "");
}

LadspaLibrary::~LadspaLibrary() {
    if (handle_) {
        crashGuard::PluginCall call(file_, "unloading the library");
        const ChatterAside aside;
        ::dlclose(handle_);
    }
}

// Each instance gets the chosen descriptor, which came from this still-loaded library, and the
// "file:label" path.
std::unique_ptr<Plugin> LadspaLibrary::instantiate() const {
    return std::make_unique<LadspaPlugin>(descriptor_, path_);
}
