/*
 * Sets and reads the host preference "mod_dirs" as a list of strings: setting builds a scratch
 * list of the directories and hands it to the host, and reading copies each entry of the host's
 * list out.
 */
#include "mod_dirs.hpp"

#include "kpllib.h"
#include "xeq_owners.hpp"

void set_model_directories(const std::vector<std::string>& directories) {
    QovT_Ll_Desc values;
    kpl_list_init(&values);
    for (const std::string& d : directories) kpl_list_insert(&values, const_cast<char*>(d.c_str()), -1);
    kpl_env_attr_value_set("mod_dirs", &values);
    kpl_list_free(&values);
}

std::vector<std::string> model_directories() {
    xeq::OwnedListValue values;
    kpl_env_attr_value_get(1, "mod_dirs", values.get());
    std::vector<std::string> directories;
    // Entries are read back as C strings in list order, index 0 first.
    for (int i = 0; i < kpl_list_size(values.get()); ++i)
        directories.emplace_back(static_cast<const char*>(kpl_list_access(values.get(), i)));
    return directories;
}
