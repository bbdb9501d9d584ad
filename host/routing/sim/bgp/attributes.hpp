// What a BGP path carries from router to router, and the paths a router
// holds: its attributes (AS path, cluster list and communities kept once
// each in a pool and named by an index), and where the path came from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../core/prefix.hpp"
#include "route_file.hpp"

namespace routesim {

// Lists of numbers (AS paths, cluster lists, communities), each kept once
// and named by an index that paths carry; 0 is the empty list. A list is
// kept as its first number and the list it extends, so that the paths a
// run makes, each one router longer than another, cost a few bytes each
// whatever their length.
class ListPool {
public:
    ListPool() { cells_.push_back({0, 0, 0}); }

    uint32_t intern(const std::vector<uint32_t>& list);
    // The list value followed by the list id.
    uint32_t prepend(uint32_t id, uint32_t value);
    size_t size(uint32_t id) const { return cells_[id].length; }
    // The first number; 0 for the empty list.
    uint32_t front(uint32_t id) const { return cells_[id].first; }
    bool contains(uint32_t id, uint32_t value) const;
    // The numbers of the list, first to last (routing policy reads them whole).
    std::vector<uint32_t> list(uint32_t id) const;

private:
    struct Cell {
        uint32_t first;
        uint32_t rest; // the list this one extends
        uint32_t length;
    };
    std::vector<Cell> cells_;
    std::unordered_map<uint64_t, uint32_t> ids_; // (rest, first) -> id
};

// The prefixes BGP carries, each named by an index in order of first use.
class PrefixIds {
public:
    uint32_t id(const Prefix& prefix);
    const Prefix& operator[](uint32_t id) const { return prefixes_[id]; }
    uint32_t size() const { return static_cast<uint32_t>(prefixes_.size()); }

private:
    std::map<Prefix, uint32_t> ids_;
    std::vector<Prefix> prefixes_;
};

inline constexpr uint32_t kDefaultLocalPreference = 100;
// The weight of the paths a router originates, as routers give them.
inline constexpr uint32_t kLocalWeight = 32768;

// The attributes a path carries from router to router.
struct PathAttributes {
    uint32_t as_path = 0;      // ListPool id
    uint32_t cluster_list = 0; // ListPool id
    Address next_hop = 0;      // 0 on a path the router originates: itself
    Address originator = 0;    // 0: none
    uint32_t med = 0;
    uint32_t local_preference = kDefaultLocalPreference;
    uint32_t communities = 0; // ListPool id: ascending, each once
    uint32_t weight = 0;      // local to the router: set where it takes the path in, never sent
    int sessions = 0;         // crossed since the router that originated it
    Origin origin = Origin::Igp;

    bool operator==(const PathAttributes&) const = default;
};

// Attribute sets, each kept once and named by an index that paths carry:
// the same attributes held by every router of a network cost an index each,
// as routing daemons intern them. Sets are kept for the whole run.
class AttributePool {
public:
    AttributePool();
    AttributePool(const AttributePool&) = delete;
    AttributePool& operator=(const AttributePool&) = delete;

    uint32_t intern(const PathAttributes& attributes);
    const PathAttributes& operator[](uint32_t id) const { return sets_[id]; }

private:
    struct Hash {
        const std::vector<PathAttributes>* sets;
        size_t operator()(uint32_t id) const;
    };
    struct Equal {
        const std::vector<PathAttributes>* sets;
        bool operator()(uint32_t a, uint32_t b) const { return (*sets)[a] == (*sets)[b]; }
    };
    std::vector<PathAttributes> sets_;
    std::unordered_set<uint32_t, Hash, Equal> ids_; // indexes into sets_
};

// Where a path came from: an index in the router's session ends, or one of
// these for paths the router originates.
inline constexpr int kFromNetworks = -2;
inline constexpr int kFromRedistribution = -1;

// A path to a prefix as a router holds it.
struct BgpPath {
    int from = kFromNetworks;
    uint32_t attributes = 0; // AttributePool id

    bool local() const { return from < 0; }
    bool operator==(const BgpPath&) const = default;
};

} // namespace routesim
