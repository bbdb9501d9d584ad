// A map built whole, then only read: its entries in one sorted array. A
// run holds tens of millions of routes and OSPF paths that never change
// once made; a node-based map costs them a block each and a walk of
// pointers to find one.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace routesim {

template <typename Key, typename Value>
class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FlatMap() = default;
    // entries: ascending keys, each once.
    explicit FlatMap(std::vector<value_type> entries) : entries_(std::move(entries)) {}

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator lower_bound(const Key& key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& entry, const Key& k) { return entry.first < k; });
    }
    const_iterator find(const Key& key) const {
        const const_iterator at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    bool contains(const Key& key) const { return find(key) != end(); }
    bool operator==(const FlatMap&) const = default;

private:
    std::vector<value_type> entries_;
};

} // namespace routesim
