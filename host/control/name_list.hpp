// Names listed in a message. A large network may name thousands of routers
// in one warning (a route that never settles, a black hole fed by every
// router), so a message names the first few and counts the rest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xeq::text {

inline std::string name_list(const std::vector<std::string>& names, size_t named) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < named; ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > named) text += " and " + std::to_string(names.size() - named) + " more";
    return text;
}

} // namespace xeq::text
