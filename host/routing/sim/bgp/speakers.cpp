/*
 * Keeps each speaker's paths per prefix sorted by source, one per source, and queues a prefix for
 * reselection only when its paths really change and it is not frozen. The network's best-path
 * fingerprint is a running sum of per-router, per-prefix shares: set_best removes the held best's
 * share and adds the new one's, so it always equals the sum over all current best paths.
 */
#include "speakers.hpp"

#include <algorithm>

#include "../core/fingerprint.hpp"

namespace routesim {

void Speaker::mark(uint32_t prefix) {
    if (!frozen.contains(prefix)) dirty.push_back(prefix);
}

void Speaker::set_path(uint32_t prefix, const BgpPath& path, uint32_t prefixes) {
    // Grows to the full count of prefix ids at once, not to one past prefix, so later ids need no
    // further growth.
    if (ribs.size() <= prefix) ribs.resize(prefixes);
    auto& paths = ribs[prefix].paths;
    auto at = std::lower_bound(paths.begin(), paths.end(), path.from,
                               [](const BgpPath& held, int from) { return held.from < from; });
    if (at != paths.end() && at->from == path.from) {
        // An identical path from the same source changes nothing, so the prefix is not queued
        // again.
        if (*at == path) return;
        *at = path;
    } else {
        paths.insert(at, path);
    }
    mark(prefix);
}

void Speaker::remove_path(uint32_t prefix, int from) {
    if (ribs.size() <= prefix) return;
    auto& paths = ribs[prefix].paths;
    auto at =
        std::find_if(paths.begin(), paths.end(), [&](const BgpPath& held) { return held.from == from; });
    if (at == paths.end()) return;
    paths.erase(at);
    mark(prefix);
}

namespace {

// A best path's share of the fingerprint; none for no path.
uint64_t print_of(int router, uint32_t prefix, const BestPath& best) {
    // An empty best adds 0, so clearing a best path removes its share and adds none.
    if (!best) return 0;
    // One attribute set has one id: the id stands for the attributes.
    return mix(mix(static_cast<uint64_t>(router), prefix),
               uint64_t{static_cast<uint32_t>(best->from)} << 32 | best->attributes);
}

} // namespace

void BgpSpeakers::set_best(int router, uint32_t prefix, std::optional<BgpPath> best) {
    BestPath& held = speaker(router).ribs[prefix].best;
    // Unsigned arithmetic wraps, so subtracting the held share and adding the new one keeps the
    // sum exact in any order of changes.
    best_paths_print += print_of(router, prefix, best) - print_of(router, prefix, held);
    held = best;
}

} // namespace routesim
