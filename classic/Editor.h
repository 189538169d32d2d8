// An optional editor window. This plug-in never creates one, but the base
// forwards the editor opcodes to it and owns it when a derived effect does.
#pragma once

#include <cstdint>

class Editor {
public:
    virtual ~Editor() = default;
    virtual int32_t editGetRect(void* ptr) = 0;
    virtual int32_t editOpen(void* ptr) = 0;
    virtual void editClose() = 0;
    virtual void editIdle() = 0;
};

using EditorHandle = Editor*;
