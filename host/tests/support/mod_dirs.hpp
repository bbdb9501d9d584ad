// The model directories, the host preference "mod_dirs", as the tests set
// and read them.
#pragma once

#include <string>
#include <vector>

void set_model_directories(const std::vector<std::string>& directories);
std::vector<std::string> model_directories();

// Points "mod_dirs" at directories for the length of a test; the
// directories held before come back at its end.
class ModelDirectories {
public:
    explicit ModelDirectories(const std::vector<std::string>& directories) : before_(model_directories()) {
        set_model_directories(directories);
    }
    ~ModelDirectories() { set_model_directories(before_); }
    ModelDirectories(const ModelDirectories&) = delete;
    ModelDirectories& operator=(const ModelDirectories&) = delete;

private:
    std::vector<std::string> before_;
};
