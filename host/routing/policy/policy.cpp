/*
 * Parses and writes community and AS texts, translates router regular expressions to ECMAScript,
 * and evaluates Policy's named lists. Each add keeps a list's vector sorted by sequence through
 * one shared helper. Each evaluator returns the first matching entry's action, and denies when
 * nothing matches or the name is absent. Route map entries reach the list evaluators through
 * member pointers in clause_matches, and route_map applies sets only for a permitting entry.
 */
#include "policy.hpp"

#include <algorithm>

namespace routepolicy {
namespace {

// Both parse_community and community_text scan this table, so each name reads and writes alike.
struct WellKnown {
    const char* name;
    Community value;
};

constexpr WellKnown kWellKnown[] = {{"no-export", kNoExport},
                                    {"no-advertise", kNoAdvertise},
                                    {"local-AS", kLocalAs},
                                    {"internet", kInternet}};

// Routers write "_" for any boundary between ASes, and for the start and
// the end of the path.
std::string router_regex_to_ecmascript(const std::string& expression) {
    // Each "_" becomes a group matching the start, the end or one separator, so "^65001_" finds
    // "65001 65002" and "65001" but not "650010". The separator is consumed by the match, so
    // "_65001_65002_" still works: each "_" takes its own space.
    std::string translated;
    for (const char c : expression) {
        if (c == '_')
            translated += "(?:^|$|[ ,{}()])";
        else
            translated += c;
    }
    return translated;
}

template <class Entry>
void insert_in_sequence(std::vector<Entry>& entries, Entry entry, int sequence, auto sequence_of) {
    // Entries must already be ascending. With sequences 10 and 20, adding 15 inserts before 20 and
    // adding 20 overwrites it, so no sequence appears twice.
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return sequence_of(e) >= sequence; });
    if (at != entries.end() && sequence_of(*at) == sequence)
        *at = std::move(entry);
    else
        entries.insert(at, std::move(entry));
}

} // namespace

// Names are tried first. Text without a colon is read as a whole 32-bit number, so "0" reads as
// internet; with a colon, each half must be 0..65535.
std::optional<Community> parse_community(std::string_view text) {
    for (const WellKnown& known : kWellKnown)
        if (text == known.name) return known.value;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return parse_number(text);
    const std::optional<uint32_t> high = parse_number(text.substr(0, colon), 65535);
    const std::optional<uint32_t> low = parse_number(text.substr(colon + 1), 65535);
    if (!high || !low) return std::nullopt;
    return (*high << 16) | *low;
}

// A value of 0 is written "internet", not "0:0".
std::string community_text(Community community) {
    for (const WellKnown& known : kWellKnown)
        if (community == known.value) return known.name;
    return std::to_string(community >> 16) + ":" + std::to_string(community & 0xFFFF);
}

// No leading or trailing space; an empty vector gives "", which "^$" matches.
std::string communities_text(const std::vector<Community>& communities) {
    std::string text;
    for (const Community community : communities) {
        if (!text.empty()) text += ' ';
        text += community_text(community);
    }
    return text;
}

// Dotted "1.10" is 65536 + 10 = 65546. The comparison with 0u is true only for a present zero, so
// "0" and "0.0" are refused.
std::optional<uint32_t> parse_as(std::string_view text) {
    std::optional<uint32_t> as;
    if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
        const std::optional<uint32_t> high = parse_number(text.substr(0, dot), 65535);
        const std::optional<uint32_t> low = parse_number(text.substr(dot + 1), 65535);
        if (high && low) as = (*high << 16) | *low;
    } else {
        as = parse_number(text);
    }
    if (as == 0u) return std::nullopt;
    return as;
}

// The object keeps the text as written, not its translation. A malformed expression's
// std::regex_error becomes an empty result.
std::optional<RouterRegex> RouterRegex::make(std::string expression) {
    try {
        std::regex compiled(router_regex_to_ecmascript(expression),
                            std::regex::ECMAScript | std::regex::nosubs);
        return RouterRegex(std::move(expression), std::move(compiled));
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

// The search is unanchored: the expression may match anywhere unless it uses "^" or "$".
bool RouterRegex::found_in(const std::string& subject) const { return std::regex_search(subject, compiled_); }

std::string as_path_text(const std::vector<uint32_t>& path) {
    std::string text;
    for (const uint32_t as : path) {
        if (!text.empty()) text += ' ';
        text += std::to_string(as);
    }
    return text;
}

bool PrefixListEntry::matches(const Prefix& route) const {
    if (route.length < prefix.length || Prefix::of(route.address, prefix.length) != prefix) return false;
    const int low = ge.value_or(prefix.length);
    const int high = le.value_or(ge ? 32 : prefix.length);
    return route.length >= low && route.length <= high;
}

std::optional<AsPathEntry> AsPathEntry::make(int sequence, Action action, std::string expression) {
    std::optional<RouterRegex> compiled = RouterRegex::make(std::move(expression));
    if (!compiled) return std::nullopt;
    return AsPathEntry(sequence, action, std::move(*compiled));
}

// An expression decides alone. Without one, an entry listing no communities matches every route
// when any is false and none when it is true, as all_of and any_of behave on an empty range.
bool CommunityListEntry::matches(const std::vector<Community>& route, bool any) const {
    if (expression) return expression->found_in(communities_text(route));
    if (std::find(communities.begin(), communities.end(), kInternet) != communities.end()) return true;
    const auto carried = [&](Community c) { return std::find(route.begin(), route.end(), c) != route.end(); };
    return any ? std::any_of(communities.begin(), communities.end(), carried)
               : std::all_of(communities.begin(), communities.end(), carried);
}

// The sequence is read before entry is moved into the helper.
void Policy::add(const std::string& name, PrefixListEntry entry) {
    const int sequence = entry.sequence;
    insert_in_sequence(prefix_lists_[name], std::move(entry), sequence,
                       [](const PrefixListEntry& e) { return e.sequence; });
}

void Policy::add(const std::string& name, AsPathEntry entry) {
    const int sequence = entry.sequence();
    insert_in_sequence(as_path_lists_[name], std::move(entry), sequence,
                       [](const AsPathEntry& e) { return e.sequence(); });
}

void Policy::add(const std::string& name, CommunityListEntry entry) {
    const int sequence = entry.sequence;
    insert_in_sequence(community_lists_[name], std::move(entry), sequence,
                       [](const CommunityListEntry& e) { return e.sequence; });
}

void Policy::add(const std::string& name, RouteMapEntry entry) {
    const int sequence = entry.sequence;
    insert_in_sequence(route_maps_[name], std::move(entry), sequence,
                       [](const RouteMapEntry& e) { return e.sequence; });
}

Action Policy::prefix_list(const std::string& name, const Prefix& prefix) const {
    const auto list = prefix_lists_.find(name);
    if (list == prefix_lists_.end()) return Action::Deny;
    for (const PrefixListEntry& entry : list->second)
        if (entry.matches(prefix)) return entry.action;
    return Action::Deny;
}

Action Policy::as_path_list(const std::string& name, const std::vector<uint32_t>& as_path) const {
    const auto list = as_path_lists_.find(name);
    if (list == as_path_lists_.end()) return Action::Deny;
    // The path is written once, and every entry searches that same text.
    const std::string text = as_path_text(as_path);
    for (const AsPathEntry& entry : list->second)
        if (entry.matches(text)) return entry.action();
    return Action::Deny;
}

Action Policy::community_list(const std::string& name, const std::vector<Community>& communities,
                              bool any) const {
    const auto list = community_lists_.find(name);
    if (list == community_lists_.end()) return Action::Deny;
    for (const CommunityListEntry& entry : list->second)
        if (entry.matches(communities, any)) return entry.action;
    return Action::Deny;
}

// An empty clause imposes nothing; otherwise the first list that permits ends the search.
bool Policy::clause_matches(const std::vector<std::string>& names, const Route& route,
                            Action (Policy::*list)(const std::string&, const Route&) const) const {
    return names.empty() || std::any_of(names.begin(), names.end(), [&](const std::string& name) {
               return (this->*list)(name, route) == Action::Permit;
           });
}

// The checks short-circuit, so a failing prefix clause skips the later lookups.
bool Policy::entry_matches(const RouteMapEntry& entry, const Route& route) const {
    return clause_matches(entry.match_prefix_lists, route, &Policy::prefix_of) &&
           clause_matches(entry.match_as_paths, route, &Policy::as_path_of) &&
           clause_matches(entry.match_communities, route,
                          entry.match_communities_any ? &Policy::any_communities_of
                                                      : &Policy::communities_of);
}

// The pointer refers into route_maps_, and a later add to the same map may invalidate it.
const RouteMapEntry* Policy::deciding_entry(const std::string& name, const Route& route) const {
    const auto map = route_maps_.find(name);
    if (map == route_maps_.end()) return nullptr;
    for (const RouteMapEntry& entry : map->second)
        if (entry_matches(entry, route)) return &entry;
    return nullptr;
}

// Prepended ASes go ahead of the path in their written order: {65000, 65010} on {65001} gives
// 65000 65010 65001. Communities are sorted and deduplicated again, which restores the Route
// invariant; an empty replacing list just clears them.
void Policy::apply_sets(const RouteMapEntry& entry, Route& route) {
    if (entry.set_local_preference) route.local_preference = *entry.set_local_preference;
    if (entry.set_metric) route.med = *entry.set_metric;
    if (entry.set_weight) route.weight = *entry.set_weight;
    route.as_path.insert(route.as_path.begin(), entry.set_as_path_prepend.begin(),
                         entry.set_as_path_prepend.end());
    if (entry.set_community) {
        if (!entry.set_community_additive) route.communities.clear();
        route.communities.insert(route.communities.end(), entry.set_community->begin(),
                                 entry.set_community->end());
        std::sort(route.communities.begin(), route.communities.end());
        route.communities.erase(std::unique(route.communities.begin(), route.communities.end()),
                                route.communities.end());
    }
}

Action Policy::route_map(const std::string& name, Route& route) const {
    const RouteMapEntry* entry = deciding_entry(name, route);
    if (entry == nullptr) return Action::Deny;
    if (entry->action == Action::Permit) apply_sets(*entry, route);
    return entry->action;
}

} // namespace routepolicy
