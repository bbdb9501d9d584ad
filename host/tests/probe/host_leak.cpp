// A library built as the host libraries were before they hid their inner
// working: besides its declared call it exports its own C++ function and
// the standard containers it instantiates, which the export check must
// refuse.
#include <map>
#include <string>

#include "kpllib.h"

std::map<std::string, int>& leaked_table() {
    static std::map<std::string, int> table;
    return table;
}

extern "C" int kpl_list_size(const QovT_Ll_Desc* list) {
    return list == nullptr ? 0 : ++leaked_table()[std::to_string(list->count)];
}
