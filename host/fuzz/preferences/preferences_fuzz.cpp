// libFuzzer target: the host's preferences file on arbitrary bytes. A file
// that loads saves to one that loads again and saves the same, so a save
// followed by a load never changes a preference. Build and run with
// run_fuzz.sh beside this file.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kpllib.h"
#include "scratch_folder.hpp"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

const std::string& directory() {
    static const fuzz::ScratchFolder folder("preferences_fuzz");
    static const std::string path = folder.path().string();
    return path;
}

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forgets every preference a saved text names, so that inputs do not pile
// up in the process.
void forget(const std::string& saved) {
    std::istringstream in(saved);
    QovT_Ll_Desc none;
    kpl_list_init(&none);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) kpl_env_attr_value_set(line.substr(0, colon).c_str(), &none);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = directory() + "/input";
    const std::string first = directory() + "/first";
    const std::string second = directory() + "/second";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (!kpl_env_load(input.c_str())) return 0;
    require(kpl_env_save(first.c_str()) == 1);
    const std::string saved = text_of(first);
    require(kpl_env_load(first.c_str()) == 1);
    require(kpl_env_save(second.c_str()) == 1);
    require(text_of(second) == saved);
    forget(saved);
    return 0;
}
