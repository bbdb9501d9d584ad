// A list of the host's run-time library, owned: destroyed with its items.
#pragma once

#include <memory>

#include "kpllib.h"

namespace routesim {

struct KplListDeleter {
    void operator()(QovT_Ll_Desc* list) const { kpl_list_destroy(list, 1); }
};
using KplList = std::unique_ptr<QovT_Ll_Desc, KplListDeleter>;

inline KplList make_kpl_list() { return KplList(kpl_list_create()); }

} // namespace routesim
