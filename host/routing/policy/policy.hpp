// Routing policy as routers write it and as the model holds it (attribute
// "Routing Policy", host/MODEL_FORMAT.md): prefix lists, AS-path access
// lists, community lists and route maps, and their evaluation on a route.
// Where the router dialects differ, FRR's meaning is the one kept.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "address.hpp"

namespace routepolicy {

enum class Action { Permit, Deny };

// A BGP community, ASN:value in the high and low halves.
using Community = uint32_t;
inline constexpr Community kNoExport = 0xFFFFFF01u;
inline constexpr Community kNoAdvertise = 0xFFFFFF02u;
inline constexpr Community kLocalAs = 0xFFFFFF03u;
// "internet": in a community list it matches every route.
inline constexpr Community kInternet = 0;

// "AA:NN", a 32-bit number, or a well-known name ("no-export",
// "no-advertise", "local-AS", "internet"); nothing for anything else.
std::optional<Community> parse_community(std::string_view text);
// "AA:NN", or the well-known name.
std::string community_text(Community community);

// The route policy is applied to: what a BGP speaker knows of it.
struct Route {
    Prefix prefix;
    std::vector<uint32_t> as_path;      // first the AS nearest to the receiver
    std::vector<Community> communities; // kept sorted and without repeats
    uint32_t med = 0;
    uint32_t local_preference = 100;
    uint32_t weight = 0;
};

// The AS path as routers write it for regular expressions: "65001 65002".
std::string as_path_text(const std::vector<uint32_t>& path);
// Communities as routers write them for regular expressions: "AA:NN" or
// the well-known name, in the order given (a route's: ascending),
// separated by spaces.
std::string communities_text(const std::vector<Community>& communities);

// An AS number as routers write it: plain (1 to 4294967295) or dotted,
// "high.low" ("1.10" is 65546); nothing for anything else, 0 included.
std::optional<uint32_t> parse_as(std::string_view text);

// A regular expression as routers write them over AS paths and
// communities: "_" stands for a boundary (the start, the end, a space, a
// comma, braces, parentheses). It matches when it is found anywhere in the
// text.
class RouterRegex {
public:
    // Nothing when the expression is not well formed.
    static std::optional<RouterRegex> make(std::string expression);

    const std::string& text() const { return text_; }
    bool found_in(const std::string& subject) const;

private:
    RouterRegex(std::string text, std::regex compiled)
        : text_(std::move(text)), compiled_(std::move(compiled)) {}

    std::string text_;
    std::regex compiled_;
};

struct PrefixListEntry {
    int sequence = 0;
    Action action = Action::Permit;
    Prefix prefix;
    std::optional<int> ge; // none: the prefix's own length (or le's floor)
    std::optional<int> le; // none: 32 with ge, else the prefix's own length

    bool matches(const Prefix& route) const;
};

// An AS-path access list entry: a router's regular expression, found in
// the path's text (as_path_text).
class AsPathEntry {
public:
    // Nothing when the expression is not well formed.
    static std::optional<AsPathEntry> make(int sequence, Action action, std::string expression);

    int sequence() const { return sequence_; }
    Action action() const { return action_; }
    const std::string& expression() const { return expression_.text(); }
    bool matches(const std::string& path_text) const { return expression_.found_in(path_text); }

private:
    AsPathEntry(int sequence, Action action, RouterRegex expression)
        : sequence_(sequence), action_(action), expression_(std::move(expression)) {}

    int sequence_;
    Action action_;
    RouterRegex expression_;
};

// A community list entry. Standard (communities): matches a route carrying
// every one of them (with any, one of them); one holding "internet" matches
// every route. Expanded (an expression): matches when the expression is
// found in the route's communities written as routers write them
// (communities_text).
struct CommunityListEntry {
    int sequence = 0;
    Action action = Action::Permit;
    std::vector<Community> communities;
    std::optional<RouterRegex> expression;

    bool matches(const std::vector<Community>& route, bool any = false) const;
};

struct RouteMapEntry {
    int sequence = 0;
    Action action = Action::Permit;
    // Each clause matches when any of its lists permits the route; the
    // entry matches when every clause it has matches.
    std::vector<std::string> match_prefix_lists;
    std::vector<std::string> match_as_paths;
    std::vector<std::string> match_communities;
    bool match_communities_any = false; // FRR's "match community NAME any"
    std::optional<uint32_t> set_local_preference;
    std::optional<uint32_t> set_metric;
    std::optional<uint32_t> set_weight;
    std::vector<uint32_t> set_as_path_prepend;
    // Replaces the route's communities, or with additive adds to them; an
    // empty list that replaces ("set community none") removes them all.
    std::optional<std::vector<Community>> set_community;
    bool set_community_additive = false;
};

// Every list and map of one router, by name; entries in sequence order.
class Policy {
public:
    // Adds an entry, keeping the entries in sequence order; an entry of a
    // sequence the list already has replaces it.
    void add(const std::string& prefix_list, PrefixListEntry entry);
    void add(const std::string& as_path_list, AsPathEntry entry);
    void add(const std::string& community_list, CommunityListEntry entry);
    void add(const std::string& route_map, RouteMapEntry entry);

    // The first entry of the list matching the prefix decides; none, deny.
    // An undefined list matches nothing (deny).
    Action prefix_list(const std::string& name, const Prefix& prefix) const;
    Action as_path_list(const std::string& name, const std::vector<uint32_t>& as_path) const;
    // With any, an entry matches a route carrying one of its communities.
    Action community_list(const std::string& name, const std::vector<Community>& communities,
                          bool any = false) const;
    // The first entry whose clauses all match decides: permit applies its
    // sets to route, deny leaves it as it was; no entry matching, or an
    // undefined map, denies.
    Action route_map(const std::string& name, Route& route) const;
    // The entry that decides for route, or null when none matches (or the
    // map is not defined): for a map whose matches look at one route and
    // whose sets go to another (a default route originated on condition).
    const RouteMapEntry* deciding_entry(const std::string& name, const Route& route) const;
    // A permitting entry's sets applied to route.
    static void apply_sets(const RouteMapEntry& entry, Route& route);

    const std::map<std::string, std::vector<PrefixListEntry>>& prefix_lists() const { return prefix_lists_; }
    const std::map<std::string, std::vector<AsPathEntry>>& as_path_lists() const { return as_path_lists_; }
    const std::map<std::string, std::vector<CommunityListEntry>>& community_lists() const {
        return community_lists_;
    }
    const std::map<std::string, std::vector<RouteMapEntry>>& route_maps() const { return route_maps_; }
    // The next sequence of a list where a router numbers it itself: 5
    // above the highest (prefix lists, route maps without one given).
    template <class Entry>
    static int next_sequence(const std::map<std::string, std::vector<Entry>>& lists, const std::string& name);

private:
    bool clause_matches(const std::vector<std::string>& names, const Route& route,
                        Action (Policy::*list)(const std::string&, const Route&) const) const;
    Action prefix_of(const std::string& name, const Route& route) const {
        return prefix_list(name, route.prefix);
    }
    Action as_path_of(const std::string& name, const Route& route) const {
        return as_path_list(name, route.as_path);
    }
    Action communities_of(const std::string& name, const Route& route) const {
        return community_list(name, route.communities);
    }
    Action any_communities_of(const std::string& name, const Route& route) const {
        return community_list(name, route.communities, true);
    }
    bool entry_matches(const RouteMapEntry& entry, const Route& route) const;

    std::map<std::string, std::vector<PrefixListEntry>> prefix_lists_;
    std::map<std::string, std::vector<AsPathEntry>> as_path_lists_;
    std::map<std::string, std::vector<CommunityListEntry>> community_lists_;
    std::map<std::string, std::vector<RouteMapEntry>> route_maps_;
};

template <class Entry>
int Policy::next_sequence(const std::map<std::string, std::vector<Entry>>& lists, const std::string& name) {
    const auto at = lists.find(name);
    if (at == lists.end() || at->second.empty()) return 5;
    const Entry& last = at->second.back();
    if constexpr (std::is_same_v<Entry, AsPathEntry>)
        return last.sequence() + 5;
    else
        return last.sequence + 5;
}

} // namespace routepolicy
