// The model directories ("mod_dirs" preference) as a session sees them.
#pragma once

#include <memory>
#include <optional>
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

// A file given on the command line for the model (--routes FILE, say) is
// found where the model's own file of its kind is looked for: it must bear
// that file's name, "<model>.<suffix>" (else HostError naming option),
// and its folder is searched first while the result lives.
std::unique_ptr<ModelDirectoryInUse> given_model_file(const std::string& option, const std::string& file,
                                                      const std::string& model, const std::string& suffix);

// "<name>.<suffix>" of a kpllib file type (KPLC_TFILE_...) in the first
// model directory holding it; nothing when none does.
std::optional<std::string> model_file_path(const std::string& name, int file_type);

} // namespace xeqhost
