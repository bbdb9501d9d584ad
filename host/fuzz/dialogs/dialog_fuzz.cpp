// libFuzzer target: a dialog definition file on arbitrary bytes, loaded by
// name as plug-ins load theirs. It is either shown as a dialog or refused
// with a warning that says why; a shown dialog closes again. Build and run
// with run_fuzz.sh beside this file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kpllib.h"
#include "vyqlib.h"
#include "scratch_folder.hpp"
#include "xeq_host.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// The folder on the dialog path that holds the definition under test.
const std::string& folder() {
    static const fuzz::ScratchFolder scratch("dialog_fuzz");
    static const std::string path = [] {
        std::string name = scratch.path().string();
        QovT_Ll_Desc dirs;
        kpl_list_init(&dirs);
        kpl_list_insert(&dirs, name.data(), KPLC_LISTPOS_TAIL);
        kpl_env_attr_value_set("dbox_dirs", &dirs);
        kpl_list_free(&dirs);
        Xeq_Host_Echo_Set(0);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(folder() + "/fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Xeq_Host_Events_Clear();
    const XeqT_Dbox dbox = Xeq_Dbox_Load("fuzz", nullptr);
    require(dbox != nullptr || Xeq_Host_Event_Count() > 0); // refused without a word
    if (dbox != nullptr) Xeq_Dbox_Destroy(dbox);
    return 0;
}
