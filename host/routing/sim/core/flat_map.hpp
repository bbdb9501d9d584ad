// Maps built whole, then only read: their entries in one sorted array. A
// run holds tens of millions of routes and OSPF paths that never change
// once made; a node-based map costs them a block each and a walk of
// pointers to find one.
#pragma once

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace routesim {

// Entries in ascending order of the key KeyOf gives of each.
template <typename Entry, typename KeyOf>
class SortedEntries {
public:
    using value_type = Entry;
    using key_type = std::remove_cvref_t<decltype(KeyOf{}(std::declval<const Entry&>()))>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    SortedEntries() = default;
    // entries: ascending keys, each once.
    explicit SortedEntries(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator lower_bound(const key_type& key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const Entry& entry, const key_type& k) { return KeyOf{}(entry) < k; });
    }
    const_iterator find(const key_type& key) const {
        const const_iterator at = lower_bound(key);
        return at != end() && KeyOf{}(*at) == key ? at : end();
    }
    bool contains(const key_type& key) const { return find(key) != end(); }
    bool operator==(const SortedEntries&) const = default;

private:
    std::vector<Entry> entries_;
};

struct FirstOfPair {
    template <typename Pair>
    const auto& operator()(const Pair& pair) const {
        return pair.first;
    }
};

// A value for each key.
template <typename Key, typename Value>
using FlatMap = SortedEntries<std::pair<Key, Value>, FirstOfPair>;

} // namespace routesim
