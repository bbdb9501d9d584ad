// The model directories ("mod_dirs" preference) as a session sees them.
#pragma once

#include <string>
#include <vector>

#include "plugin_loader.hpp"

namespace xeqhost {

// The directory part of a path ("." when it has none).
std::string directory_of(const std::string& path);

// The values of "mod_dirs", in order.
std::vector<std::string> model_directories();

// The directory of the open model is a model directory for as long as the
// model is open, as in the editor, where models open from one: searched
// after (or before) the directories of "mod_dirs", for this process only, so
// that the user's preferences neither change nor are saved with it.
class ModelDirectoryInUse {
public:
    enum Place { Last, First };
    // Throws HostError for a directory that could not be a preference value
    // (surrounding blanks, a line break).
    explicit ModelDirectoryInUse(std::string directory, Place place = Last);
    ~ModelDirectoryInUse();
    ModelDirectoryInUse(const ModelDirectoryInUse&) = delete;
    ModelDirectoryInUse& operator=(const ModelDirectoryInUse&) = delete;

private:
    std::string directory_;
};

} // namespace xeqhost
