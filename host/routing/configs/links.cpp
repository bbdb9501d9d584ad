/*
 * Reads a topology file into links and works out which interfaces share a segment. read_topology
 * splits each line into words and pairs them into router and interface ends. find_segments unites
 * the ends of each topology line with a union-find, so lines that share an interface merge into
 * one segment. It then groups the interfaces no line names by the subnet of their first address.
 * peer_address searches the resulting segments for two-ended ones, and the InterfaceRef indices it
 * gets must be those of the same routers vector.
 */
#include "links.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace routeconfigs {
namespace {

// Words are split on runs of spaces and tabs only, so leading, trailing or repeated blanks never
// give an empty word.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// Union-find over the interfaces the topology names.
class Groups {
public:
    // Each distinct interface gets the next index the first time it is seen and starts as its own
    // root; segments() keeps that first-seen order.
    size_t id(const InterfaceRef& ref) {
        const auto [at, added] = ids_.try_emplace(ref, parent_.size());
        if (added) {
            parent_.push_back(parent_.size());
            refs_.push_back(ref);
        }
        return at->second;
    }
    // Both roots are looked up first, so uniting two ends already in one group, or an end with
    // itself, changes nothing.
    void unite(size_t a, size_t b) { parent_[find(a)] = find(b); }
    bool contains(const InterfaceRef& ref) const { return ids_.contains(ref); }

    // Each group of two or more, in the order its first member was named.
    std::vector<Segment> segments() {
        // Maps each root to the index of its segment, so a segment is placed where its earliest
        // interface was named and its ends keep the order they were named in.
        std::map<size_t, size_t> index_of_root;
        std::vector<Segment> segments;
        for (size_t i = 0; i < refs_.size(); ++i) {
            const auto [at, added] = index_of_root.try_emplace(find(i), segments.size());
            if (added) segments.emplace_back();
            segments[at->second].ends.push_back(refs_[i]);
        }
        // A line whose other ends were all rejected leaves a group of one, which is no segment.
        std::erase_if(segments, [](const Segment& s) { return s.ends.size() < 2; });
        return segments;
    }

private:
    size_t find(size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    std::map<InterfaceRef, size_t> ids_;
    std::vector<size_t> parent_;
    std::vector<InterfaceRef> refs_;
};

// Host names are tried on every router before any node name is tried, so a host name that equals
// another router's node name picks the router with that host name.
std::optional<size_t> router_named(const std::vector<RouterConfig>& routers,
                                   const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < routers.size(); ++i)
        if (routers[i].hostname == name) return i;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}

} // namespace

Topology read_topology(const ConfigFile& file) {
    Topology topology;
    // One shared path serves every LineAt of this file.
    const auto path = std::make_shared<const std::string>(file.path);
    size_t number = 0, start = 0;
    while (start < file.text.size()) {
        // A last line without a trailing newline is still read; number counts every line, empty or
        // comment, so reports give the file's own line numbers.
        size_t end = file.text.find('\n', start);
        if (end == std::string::npos) end = file.text.size();
        std::string line = file.text.substr(start, end - start);
        start = end + 1;
        ++number;
        // A '#' anywhere on the line drops the rest of it, including words before it on no other
        // condition.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        const LineAt at{path, number};
        // Needs at least two ends and whole pairs: three or five words are rejected, while "r1
        // eth0 r2 eth1 r3 eth2" is one LAN of three ends.
        if (words.size() < 4 || words.size() % 2 != 0) {
            topology.unreadable.push_back(
                {at, line, "a link is \"router interface router interface\" (more pairs for a LAN)"});
            continue;
        }
        TopologyLink link{at, {}};
        for (size_t i = 0; i < words.size(); i += 2) link.ends.emplace_back(words[i], words[i + 1]);
        topology.links.push_back(std::move(link));
    }
    return topology;
}

std::vector<Segment> find_segments(const std::vector<RouterConfig>& routers,
                                   const std::vector<std::string>& names, const Topology& topology,
                                   std::vector<UnreadableLine>& unreadable) {
    Groups groups;
    for (const TopologyLink& link : topology.links) {
        std::optional<size_t> first;
        for (const auto& [router_name, interface] : link.ends) {
            const std::optional<size_t> router = router_named(routers, names, router_name);
            const InterfaceConfig* named = router ? routers[*router].interface(interface) : nullptr;
            // Only this end is reported and skipped; the line's other ends are still joined to
            // each other.
            if (!named || named->loopback) {
                unreadable.push_back({link.at, router_name + " " + interface,
                                      !router  ? "no router is called " + router_name
                                      : !named ? "router " + router_name + " has no interface " + interface
                                               : interface + " is a loopback, which has no link"});
                continue;
            }
            const size_t id = groups.id({*router, interface});
            // Every accepted end is united with the first accepted end of its line.
            if (first)
                groups.unite(*first, id);
            else
                first = id;
        }
    }
    std::vector<Segment> segments = groups.segments();

    std::map<Prefix, std::vector<InterfaceRef>> by_subnet;
    for (size_t r = 0; r < routers.size(); ++r)
        for (const InterfaceConfig& interface : routers[r].interfaces) {
            const InterfaceRef ref{r, interface.name};
            // An interface any topology line named is kept out of inference, even when its line
            // left it in a group of one.
            if (interface.loopback || interface.addresses.empty() || groups.contains(ref)) continue;
            const AddressConfig& primary = interface.addresses.front();
            // A /32 address shares its subnet with nobody, so it is never grouped.
            if (primary.length >= 32) continue;
            // Only the first address counts; secondary addresses never join an inferred segment.
            by_subnet[primary.subnet()].push_back(ref);
        }
    // The std::map walks subnets in ascending order, so the inferred segments follow the topology
    // ones in a fixed order.
    for (auto& [subnet, ends] : by_subnet) {
        std::set<size_t> distinct;
        for (const InterfaceRef& end : ends) distinct.insert(end.router);
        // At least two distinct routers are needed; once they are present, every end in the subnet
        // joins, including two interfaces of one router.
        if (distinct.size() >= 2) segments.push_back({ends, subnet});
    }
    return segments;
}

std::optional<Address> peer_address(const std::vector<Segment>& segments,
                                    const std::vector<RouterConfig>& routers, const InterfaceRef& interface) {
    for (const Segment& segment : segments) {
        // A LAN gives no peer; the first two-ended segment holding the interface whose other end
        // has an address decides.
        if (segment.ends.size() != 2) continue;
        const auto at = std::find(segment.ends.begin(), segment.ends.end(), interface);
        if (at == segment.ends.end()) continue;
        // The other end is whichever of the two the interface is not.
        const InterfaceRef& other = segment.ends[at == segment.ends.begin() ? 1 : 0];
        const InterfaceConfig* peer = routers[other.router].interface(other.interface);
        if (peer && !peer->addresses.empty()) return peer->addresses.front().address;
    }
    return std::nullopt;
}

} // namespace routeconfigs
