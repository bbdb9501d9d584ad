// Whether a name read from a model or a user's text can stand for a file
// in a folder the host chooses: not empty, not "." or "..", and holding no
// "/" (it would reach another folder) nor a control character (it would
// name a file no one can type or see). Header-only, as replace_file.hpp.
#pragma once

#include <algorithm>
#include <string_view>

namespace hostfiles {

inline bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c == '/' || c < 0x20 || c == 0x7F; });
}

} // namespace hostfiles
