// A plug-in that crashes takes fxhost with it. The guard turns that into
// one line naming the plug-in, the signal and the call it was in, removes
// the temporary files it was told about and exits with status 3. A crash
// outside any call once a plug-in has run is most likely memory the
// plug-in damaged: it is reported the same way, naming the last call that
// returned. A crash before that goes on to whatever handled the signal
// before.
#pragma once

#include <string>

namespace crashGuard {

// Installs the signal handlers; once, early in main.
void install();

// Names the call into a plug-in for as long as it lives. `call` must be a
// string literal; a call that takes an opcode also gives it, and its name
// (a string literal) where the format has one for it.
class PluginCall {
public:
    PluginCall(const std::string& plugin, const char* call, int opcode = -1, const char* opcodeName = nullptr) noexcept;
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

private:
    const char* plugin_;
    const char* call_;
    int opcode_;
    const char* opcodeName_;
    char* progName_;
};

// Temporary files to remove should a plug-in crash before they are done.
void addTempFile(const std::string& path);
void removeTempFile(const std::string& path);

}  // namespace crashGuard
