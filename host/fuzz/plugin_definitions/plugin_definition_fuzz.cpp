// libFuzzer target: a plug-in definition file ("<name>.xeq.json" beside the
// plug-in) on arbitrary bytes, read as the host program loads a plug-in.
// Whatever it holds, the load ends in a HostError that names the file (the
// plug-in itself is no shared object here): no other exception escapes.
// Build and run with run_fuzz.sh beside this file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "plugin_set.hpp"
#include "scratch_folder.hpp"

namespace {

const std::string& folder() {
    static const fuzz::ScratchFolder scratch("plugin_definition_fuzz");
    static const std::string path = [] {
        const std::string name = scratch.path().string();
        std::ofstream(name + "/fuzz.i0.xeq.so") << "not a shared object\n";
        return name;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(folder() + "/fuzz.xeq.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        xeqhost::PluginSet plugins;
        plugins.load(folder() + "/fuzz.i0.xeq.so");
    } catch (const xeqhost::HostError& e) {
        if (std::string(e.what()).find(folder()) == std::string::npos) std::abort(); // names no file
        return 0;
    }
    std::abort(); // a plug-in that is no shared object was loaded
}
