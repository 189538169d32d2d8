// Where plug-ins live: the folders hosts search, and the libraries in them.
#pragma once

#include <string>
#include <vector>

// The classic interface's: VST_PATH's folders (colon-separated), then
// ~/.vst, /usr/lib/vst, /usr/local/lib/vst and /usr/lib/lxvst.
std::vector<std::string> pluginFolders();
// LADSPA_PATH's folders, or else ~/.ladspa, /usr/local/lib/ladspa and
// /usr/lib/ladspa.
std::vector<std::string> ladspaFolders();
// LV2_PATH's folders, or else ~/.lv2, /usr/local/lib/lv2 and /usr/lib/lv2.
std::vector<std::string> lv2Folders();

// Every .so file and LV2 bundle (a folder named *.lv2, not searched
// further) in the folders and their subfolders (a file or bundle named
// among them is taken as it is), in folder order and sorted within each. Links
// to files are followed; links to folders only right in one of `folders`,
// not further down. A
// library reached twice (through a link, or a folder named twice) comes
// once, under the path first seen. Throws HostError for a named folder or
// file that does not exist when `mustExist` is set.
std::vector<std::string> findPluginFiles(const std::vector<std::string>& folders, bool mustExist);

// A folder named *.lv2.
bool isLv2Bundle(const std::string& path);
