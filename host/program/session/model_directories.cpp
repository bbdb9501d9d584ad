#include "model_directories.hpp"

#include "kpllib.h"

namespace xeqhost {

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> model_directories() {
    std::vector<std::string> dirs;
    QovT_Ll_Desc values;
    kpl_list_init(&values);
    kpl_env_attr_value_get(1, "mod_dirs", &values);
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

} // namespace xeqhost
