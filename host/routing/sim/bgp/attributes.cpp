/*
 * Keeps each distinct list, attribute set and prefix once, named by a dense index. ListPool builds
 * a list back to front, one cell per number keyed by (rest, first), so lists sharing a tail share
 * its cells; AttributePool stores a set first and then probes a hash set whose hash and equality
 * read through that index; PrefixIds numbers prefixes in order of first use.
 */
#include "attributes.hpp"

#include <algorithm>

#include "../core/fingerprint.hpp"

namespace routesim {

uint32_t ListPool::intern(const std::vector<uint32_t>& list) {
    uint32_t id = 0;
    // Walking from the last number makes each prepend extend what is already built: {7, 9} is
    // prepend(0, 9), then 7 in front of it; an empty list stays 0.
    for (auto at = list.rbegin(); at != list.rend(); ++at) id = prepend(id, *at);
    return id;
}

uint32_t ListPool::prepend(uint32_t id, uint32_t value) {
    const uint64_t key = uint64_t{id} << 32 | value;
    // The id a new cell would get is the current size, taken before the push.
    const auto [at, added] = ids_.try_emplace(key, static_cast<uint32_t>(cells_.size()));
    // The length is one more than the list it extends.
    if (added) cells_.push_back({value, id, cells_[id].length + 1});
    return at->second;
}

std::vector<uint32_t> ListPool::list(uint32_t id) const {
    std::vector<uint32_t> numbers;
    numbers.reserve(cells_[id].length);
    for (; id != 0; id = cells_[id].rest) numbers.push_back(cells_[id].first);
    return numbers;
}

bool ListPool::contains(uint32_t id, uint32_t value) const {
    for (; id != 0; id = cells_[id].rest)
        if (cells_[id].first == value) return true;
    return false;
}

AttributePool::AttributePool() : ids_(0, Hash{&sets_}, Equal{&sets_}) {}

size_t AttributePool::Hash::operator()(uint32_t id) const {
    const PathAttributes& a = (*sets)[id];
    uint64_t h = mix(uint64_t{a.as_path} << 32 | a.cluster_list, uint64_t{a.next_hop} << 32 | a.originator);
    h = mix(h, uint64_t{a.med} << 32 | a.local_preference);
    h = mix(h, uint64_t{a.communities} << 32 | a.weight);
    return mix(h, uint64_t{static_cast<uint32_t>(a.sessions)} << 8 | static_cast<uint64_t>(a.origin));
}

uint32_t AttributePool::intern(const PathAttributes& attributes) {
    // Looked up as the set it would become; taken back when already there.
    sets_.push_back(attributes);
    // Hash and Equal read sets_, so the new set must be in sets_ before it is probed.
    const auto [at, added] = ids_.insert(static_cast<uint32_t>(sets_.size() - 1));
    // On a duplicate the copy is dropped and the existing index returned, so sets_ grows only with
    // new sets.
    if (!added) sets_.pop_back();
    return *at;
}

uint32_t PrefixIds::id(const Prefix& prefix) {
    auto [at, added] = ids_.try_emplace(prefix, static_cast<uint32_t>(prefixes_.size()));
    if (added) prefixes_.push_back(prefix);
    return at->second;
}

} // namespace routesim
