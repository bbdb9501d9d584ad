#include "speakers.hpp"

#include <algorithm>

namespace routesim {

void Speaker::mark(uint32_t prefix, uint32_t prefixes) {
    if (marked.size() <= prefix) marked.resize(prefixes, 0);
    if (marked[prefix]) return;
    marked[prefix] = 1;
    dirty.push_back(prefix);
}

void Speaker::set_path(uint32_t prefix, const BgpPath& path, uint32_t prefixes) {
    if (ribs.size() <= prefix) ribs.resize(prefixes);
    std::vector<BgpPath>& paths = ribs[prefix].paths;
    auto at = std::lower_bound(paths.begin(), paths.end(), path.from,
                               [](const BgpPath& held, int from) { return held.from < from; });
    if (at != paths.end() && at->from == path.from) {
        if (*at == path) return;
        *at = path;
    } else {
        paths.insert(at, path);
    }
    mark(prefix, prefixes);
}

void Speaker::remove_path(uint32_t prefix, int from, uint32_t prefixes) {
    if (ribs.size() <= prefix) return;
    std::vector<BgpPath>& paths = ribs[prefix].paths;
    auto at =
        std::find_if(paths.begin(), paths.end(), [&](const BgpPath& held) { return held.from == from; });
    if (at == paths.end()) return;
    paths.erase(at);
    mark(prefix, prefixes);
}

} // namespace routesim
