// A model file open for the length of a command, closed (client states
// destroyed) on every exit.
#pragma once

#include <string>

#include "plugin_loader.hpp"
#include "xeq_host.h"

namespace xeqhost {

class OpenModel {
public:
    // Throws HostError with the loader's reason when the file cannot be loaded.
    explicit OpenModel(const std::string& path) {
        char error[1024] = "";
        handle_ = Xeq_Host_Model_Load(path.c_str(), error, sizeof error);
        if (!handle_) throw HostError(error);
    }
    ~OpenModel() { Xeq_Host_Model_Close(handle_); }
    OpenModel(const OpenModel&) = delete;
    OpenModel& operator=(const OpenModel&) = delete;

    XeqT_Model_Handle get() const { return handle_; }

    void save(const std::string& path) const {
        char error[1024] = "";
        if (!Xeq_Host_Model_Save(handle_, path.c_str(), error, sizeof error)) throw HostError(error);
    }

private:
    XeqT_Model_Handle handle_;
};

} // namespace xeqhost
