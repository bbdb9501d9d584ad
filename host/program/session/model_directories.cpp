/*
 * Reads and changes the model directories kept under the environment attribute "mod_dirs", and
 * finds model files through the library. ModelDirectoryInUse adds a directory for the session
 * while it lives and removes it when destroyed. given_model_file checks a file's name against its
 * model, then puts the file's directory first.
 */
#include "model_directories.hpp"

#include "kpllib.h"

namespace xeqhost {

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b/net.m" gives "a/b", "/net.m" gives "/", and "net.m" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> model_directories() {
    std::vector<std::string> dirs;
    QovT_Ll_Desc values;
    kpl_list_init(&values);
    kpl_env_attr_value_get(1, "mod_dirs", &values);
    // Each string is taken off the head, copied and freed, so the list is empty by the time it is
    // freed.
    while (kpl_list_size(&values) > 0) {
        char* dir = static_cast<char*>(kpl_list_remove(&values, KPLC_LISTPOS_HEAD));
        dirs.emplace_back(dir);
        kpl_mem_free(dir);
    }
    kpl_list_free(&values);
    return dirs;
}

ModelDirectoryInUse::ModelDirectoryInUse(std::string directory, Place place)
    : directory_(std::move(directory)) {
    if (!kpl_env_session_value_add("mod_dirs", directory_.c_str(), place == First))
        throw HostError("'" + directory_ + "' cannot be a model directory");
}

ModelDirectoryInUse::~ModelDirectoryInUse() { kpl_env_session_value_remove("mod_dirs", directory_.c_str()); }

std::unique_ptr<ModelDirectoryInUse> given_model_file(const std::string& option, const std::string& file,
                                                      const std::string& model, const std::string& suffix) {
    const std::string expected = model + "." + suffix;
    const size_t slash = file.rfind('/');
    // Only the part after the last slash is compared: model "net" with suffix "x" needs a file
    // named "net.x" in any directory.
    if (file.substr(slash == std::string::npos ? 0 : slash + 1) != expected)
        throw HostError("--" + option + " '" + file + "': the file for model '" + model + "' is named '" +
                        expected + "'");
    return std::make_unique<ModelDirectoryInUse>(directory_of(file), ModelDirectoryInUse::First);
}

std::optional<std::string> model_file_path(const std::string& name, int file_type) {
    char path[4096];
    // Nothing when kpl_tfile_path_get does not give a path.
    if (!kpl_tfile_path_get(name.c_str(), file_type, path, sizeof path)) return std::nullopt;
    return std::string(path);
}

} // namespace xeqhost
