#include "attributes.hpp"

#include <algorithm>

namespace routesim {

uint32_t ListPool::intern(std::vector<uint32_t> list) {
    auto [at, added] = ids_.try_emplace(std::move(list), static_cast<uint32_t>(lists_.size()));
    if (added) lists_.push_back(&at->first);
    return at->second;
}

uint32_t ListPool::prepend(uint32_t id, uint32_t value) {
    const uint64_t key = uint64_t{id} << 32 | value;
    auto at = prepended_.find(key);
    if (at != prepended_.end()) return at->second;
    std::vector<uint32_t> list{value};
    list.insert(list.end(), lists_[id]->begin(), lists_[id]->end());
    const uint32_t result = intern(std::move(list));
    prepended_.emplace(key, result);
    return result;
}

bool ListPool::contains(uint32_t id, uint32_t value) const {
    const std::vector<uint32_t>& list = *lists_[id];
    return std::find(list.begin(), list.end(), value) != list.end();
}

uint32_t PrefixIds::id(const Prefix& prefix) {
    auto [at, added] = ids_.try_emplace(prefix, static_cast<uint32_t>(prefixes_.size()));
    if (added) prefixes_.push_back(prefix);
    return at->second;
}

} // namespace routesim
