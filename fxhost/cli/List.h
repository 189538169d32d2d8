// fxhost list: the plug-ins in the folders hosts search, or in the given
// folders, with what each says of itself.
#pragma once

#include <string>
#include <vector>

struct ListOptions {
    std::vector<std::string> folders;  // empty: the usual plug-in folders
    bool json = false;
    int timeoutSeconds = 10;
};

void list(const ListOptions& options);
