// Where xeqhost finds a plug-in named without a folder.
#pragma once

#include <string>
#include <vector>

namespace xeqhost {

// The folders searched for a plug-in given by bare name, in order: those of
// XEQHOST_PLUGIN_PATH (colon-separated), the build tree's plugins/ beside
// bin/, and the installed plug-in folder; the last two relative to the
// running program, so that a moved or packaged tree still finds its own.
std::vector<std::string> plugin_directories();

// A value of --plugin as a path to load. One with a "/" is a path and stays
// as given; a bare name ("nbx" or "nbx.i0.xeq.so") is the first such file in
// plugin_directories(). Throws HostError naming the folders searched when
// there is none.
std::string plugin_path(const std::string& name_or_path);

// The plug-ins a user gets without naming any: each plug-in in
// plugin_directories() that ships a definition ("<name>.xeq.json" beside
// "<name>.i0.xeq.so"), the first of each name, by folder and then by name.
std::vector<std::string> default_plugins();

} // namespace xeqhost
