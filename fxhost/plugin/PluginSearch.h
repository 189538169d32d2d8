// Where plug-ins live: the folders hosts search, and the libraries in them.
#pragma once

#include <string>
#include <vector>

// VST_PATH's folders (colon-separated), then ~/.vst, /usr/lib/vst,
// /usr/local/lib/vst and /usr/lib/lxvst.
std::vector<std::string> pluginFolders();

// Every .so file in the folders and their subfolders (a file named among
// them is taken as it is), in folder order and sorted within each. Links
// to files are followed; links to folders only right in one of `folders`,
// not further down. A
// library reached twice (through a link, or a folder named twice) comes
// once, under the path first seen. Throws HostError for a named folder or
// file that does not exist when `mustExist` is set.
std::vector<std::string> findPluginFiles(const std::vector<std::string>& folders, bool mustExist);

// A plug-in argument as a path: one with a '/' or naming a file here is
// taken as it is; a bare name like "ZamEQ2-vst.so" (".so" may be left out)
// is looked up in the plug-in folders. Throws HostError if it is nowhere.
std::string locatePlugin(const std::string& argument);
