/*
 * Reads a router's "Routing Policy" compound into a routepolicy::Policy, reporting and leaving out
 * each entry that cannot be used. read_policy reads prefix lists, AS path lists, community lists
 * and route maps in turn. Each kind goes through ListReader, which walks the named lists and their
 * entries, reads the action and sequence that all kinds share, and hands the row to a lambda. The
 * lambda reads the rest, adds the entry and returns an empty text, or returns why it could not.
 * route_map_named and prefix_list_named read a name used elsewhere in the router and check it
 * against the policy already read.
 */
#include "policy_reader.hpp"

#include <optional>
#include <sstream>
#include <vector>

#include "node_reader.hpp"

namespace routesim {

namespace {

using routepolicy::Action;
using routepolicy::Policy;

const std::string kPolicy = "Routing Policy [0]";

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    // Splits on whitespace, so an empty or blank text gives no words.
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// Reads the entries of one compound of the policy: reader_of(row, name,
// sequence, action) reads the rest of a row and adds it, or says why it
// cannot be used.
class ListReader {
public:
    ListReader(const NodeReader& node, std::string compound)
        : node_(node), compound_(kPolicy + "." + compound) {}

    template <class Lists, class ReadEntry>
    void read(const Lists& lists, ReadEntry read_entry) const {
        for (int i = 0, n = node_.count(compound_); i < n; ++i) {
            const std::string list = row_path(compound_, i);
            const std::string name = node_.text(list + ".Name").value_or("");
            // An unnamed list is skipped whole, entries included, with one warning.
            if (name.empty()) {
                node_.warn("\"" + list + "\" has no \"Name\"; its entries are left out");
                continue;
            }
            const std::string entries = list + ".Entries";
            for (int j = 0, m = node_.count(entries); j < m; ++j) {
                const std::string row = row_path(entries, j);
                const std::optional<Action> action = this->action(row);
                // action() has already reported a missing or unknown action.
                if (!action) continue;
                // Without "Sequence", the entry takes what Policy::next_sequence gives for this
                // name, using the lists as they stand after the earlier entries were added.
                const int sequence =
                    node_.integer(row + ".Sequence").value_or(Policy::next_sequence(lists, name));
                // The entry reader returns an empty text when it added the entry, or else the
                // reason; the reason is reported and the entry is dropped.
                const std::string why = read_entry(row, name, sequence, *action);
                if (!why.empty()) node_.warn(why + "; the entry is left out");
            }
        }
    }

private:
    std::optional<Action> action(const std::string& row) const {
        const std::string text = node_.text(row + ".Action").value_or("");
        // Only these exact texts are accepted. A missing action reads as an empty text and is
        // reported like any other.
        if (text == "Permit") return Action::Permit;
        if (text == "Deny") return Action::Deny;
        node_.warn("\"" + row + ".Action\" is \"" + text +
                   "\", neither \"Permit\" nor \"Deny\"; the entry is left out");
        return std::nullopt;
    }

    const NodeReader& node_;
    std::string compound_;
};

// A length of a prefix-list entry: none when not written; why when it is
// outside 0..32.
std::optional<int> length_of(const NodeReader& node, const std::string& path, std::string& why) {
    const std::optional<int> length = node.integer(path);
    // A missing length means no bound and no error; only a written length outside 0..32 sets why.
    if (length && (*length < 0 || *length > 32)) {
        why = "\"" + path + "\" is " + std::to_string(*length) + ", outside 0..32";
        return std::nullopt;
    }
    return length;
}

std::optional<std::vector<routepolicy::Community>> communities_of(const std::string& text) {
    std::vector<routepolicy::Community> communities;
    for (const std::string& word : words(text)) {
        const std::optional<routepolicy::Community> community = routepolicy::parse_community(word);
        // One bad word rejects the whole text. An empty text gives an empty list, which each
        // caller judges on its own.
        if (!community) return std::nullopt;
        communities.push_back(*community);
    }
    return communities;
}

void read_prefix_lists(const NodeReader& node, Policy& policy) {
    ListReader(node, "Prefix Lists")
        .read(
            policy.prefix_lists(),
            [&](const std::string& row, const std::string& name, int sequence, Action action) -> std::string {
                const std::string text = node.text(row + ".Prefix").value_or("");
                const std::optional<routepolicy::Prefix> prefix = routepolicy::parse_prefix(text);
                if (!prefix) return "\"" + row + ".Prefix\" is \"" + text + "\", not a prefix \"a.b.c.d/n\"";
                std::string why;
                // Both bounds are read before why is checked, so when both are bad, the reason
                // reported is the one for the maximum.
                const std::optional<int> ge = length_of(node, row + ".Minimum Length", why);
                const std::optional<int> le = length_of(node, row + ".Maximum Length", why);
                if (!why.empty()) return why;
                policy.add(name, routepolicy::PrefixListEntry{sequence, action, *prefix, ge, le});
                return "";
            });
}

void read_as_path_lists(const NodeReader& node, Policy& policy) {
    ListReader(node, "AS Path Lists")
        .read(
            policy.as_path_lists(),
            [&](const std::string& row, const std::string& name, int sequence, Action action) -> std::string {
                const std::string expression = node.text(row + ".Regular Expression").value_or("");
                // Compiling the expression is left to AsPathEntry::make, and a failure refuses
                // only this entry.
                std::optional<routepolicy::AsPathEntry> entry =
                    routepolicy::AsPathEntry::make(sequence, action, expression);
                if (!entry)
                    return "\"" + row + ".Regular Expression\" is \"" + expression +
                           "\", not a regular expression";
                policy.add(name, std::move(*entry));
                return "";
            });
}

void read_community_lists(const NodeReader& node, Policy& policy) {
    ListReader(node, "Community Lists")
        .read(
            policy.community_lists(),
            [&](const std::string& row, const std::string& name, int sequence, Action action) -> std::string {
                // Expanded: an expression searched in the route's communities.
                if (const std::optional<std::string> expression = node.text(row + ".Regular Expression")) {
                    std::optional<routepolicy::RouterRegex> compiled =
                        routepolicy::RouterRegex::make(*expression);
                    if (!compiled)
                        return "\"" + row + ".Regular Expression\" is \"" + *expression +
                               "\", not a regular expression";
                    // An expanded entry carries no communities, and a standard one below carries
                    // no expression.
                    policy.add(name,
                               routepolicy::CommunityListEntry{sequence, action, {}, std::move(compiled)});
                    return "";
                }
                // A written "Regular Expression" wins over "Communities". Otherwise the entry is
                // standard and needs at least one community, so an empty or blank text is refused.
                const std::string text = node.text(row + ".Communities").value_or("");
                const std::optional<std::vector<routepolicy::Community>> communities = communities_of(text);
                if (!communities || communities->empty())
                    return "\"" + row + ".Communities\" is \"" + text + "\", not a list of communities";
                policy.add(name,
                           routepolicy::CommunityListEntry{sequence, action, *communities, std::nullopt});
                return "";
            });
}

// A set value of a route-map entry: none when not written; why when it is
// below 0.
std::optional<uint32_t> set_value(const NodeReader& node, const std::string& path, std::string& why) {
    const std::optional<int> value = node.integer(path);
    if (!value) return std::nullopt;
    if (*value < 0) {
        why = "\"" + path + "\" is " + std::to_string(*value) + ", below 0";
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

std::string read_sets(const NodeReader& node, const std::string& row, routepolicy::RouteMapEntry& entry) {
    std::string why;
    // All three values are read before why is checked; with more than one bad value, the reason
    // reported is the last one's.
    entry.set_local_preference = set_value(node, row + ".Set Local Preference", why);
    entry.set_metric = set_value(node, row + ".Set Metric", why);
    entry.set_weight = set_value(node, row + ".Set Weight", why);
    if (!why.empty()) return why;
    const std::string prepend = node.text(row + ".Set AS Path Prepend").value_or("");
    for (const std::string& word : words(prepend)) {
        const std::optional<uint32_t> as = routepolicy::parse_number(word);
        // Every word must parse as a non-zero number, and one that does not refuses the whole
        // entry, not just the prepend.
        if (!as || *as == 0)
            return "\"" + row + ".Set AS Path Prepend\" is \"" + prepend + "\", not a list of AS numbers";
        entry.set_as_path_prepend.push_back(*as);
    }
    if (const std::optional<std::string> text = node.text(row + ".Set Community")) {
        const std::optional<std::vector<routepolicy::Community>> communities =
            *text == "none" ? std::vector<routepolicy::Community>{} : communities_of(*text);
        if (!communities || (communities->empty() && *text != "none"))
            return "\"" + row + ".Set Community\" is \"" + *text + "\", neither communities nor \"none\"";
        entry.set_community = *communities;
        entry.set_community_additive = node.toggle(row + ".Set Community Additive") && *text != "none";
    }
    return "";
}

// The lists a match clause at path names; one the policy does not define
// matches nothing, as in routers: reported.
template <class Lists>
std::vector<std::string> matched_lists(const NodeReader& node, const std::string& path, const Lists& lists) {
    // Unknown names stay in the returned list after the warning, so the entry still names them.
    std::vector<std::string> names = words(node.text(path).value_or(""));
    for (const std::string& name : names)
        if (!lists.contains(name))
            node.warn("\"" + path + "\" names \"" + name +
                      "\", which \"Routing Policy\" does not define; it matches nothing");
    return names;
}

void read_route_maps(const NodeReader& node, Policy& policy) {
    ListReader(node, "Route Maps")
        .read(
            policy.route_maps(),
            [&](const std::string& row, const std::string& name, int sequence, Action action) -> std::string {
                routepolicy::RouteMapEntry entry;
                entry.sequence = sequence;
                entry.action = action;
                entry.match_prefix_lists =
                    matched_lists(node, row + ".Match Prefix Lists", policy.prefix_lists());
                entry.match_as_paths =
                    matched_lists(node, row + ".Match AS Path Lists", policy.as_path_lists());
                entry.match_communities =
                    matched_lists(node, row + ".Match Community Lists", policy.community_lists());
                entry.match_communities_any = node.toggle(row + ".Match Community Any");
                // Set clauses are read only for Permit entries; those written on a Deny entry are
                // ignored without a warning.
                if (action == Action::Permit) {
                    const std::string why = read_sets(node, row, entry);
                    if (!why.empty()) return why;
                }
                // A Deny entry is added with its match clauses only.
                policy.add(name, std::move(entry));
                return "";
            });
}

} // namespace

routepolicy::Policy read_policy(const NodeReader& node) {
    Policy policy;
    if (!node.exists(kPolicy)) return policy;
    // Route maps come last, so their match clauses are checked against every list already read,
    // whatever order the rows are in.
    read_prefix_lists(node, policy);
    read_as_path_lists(node, policy);
    read_community_lists(node, policy);
    read_route_maps(node, policy);
    return policy;
}

std::string route_map_named(const NodeReader& node, const std::string& path) {
    const std::string name = node.text(path).value_or("");
    // An empty name means none and is not checked. The check needs router().policy to be read
    // already, which read_network does before the protocols.
    if (!name.empty() && !node.router().policy.route_maps().contains(name))
        node.warn("\"" + path + "\" is \"" + name +
                  "\", a route map \"Routing Policy\" does not define; it refuses every route");
    return name;
}

std::string prefix_list_named(const NodeReader& node, const std::string& path) {
    const std::string name = node.text(path).value_or("");
    // Same check for prefix lists: an unknown name is reported and then returned as written.
    if (!name.empty() && !node.router().policy.prefix_lists().contains(name))
        node.warn("\"" + path + "\" is \"" + name +
                  "\", a prefix list \"Routing Policy\" does not define; it filters nothing");
    return name;
}

} // namespace routesim
