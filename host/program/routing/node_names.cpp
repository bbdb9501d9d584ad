/*
 * Resolves a node name given on the command line to its index in a list of names. It tries an
 * exact match first, then, for a name without a dot, a match on the last level that only one node
 * has. Otherwise it throws a HostError that either suggests the closest name within a small edit
 * distance or lists every name.
 */
#include "node_names.hpp"

#include "edit_distance.hpp"
#include "plugin_loader.hpp"

namespace xeqhost {
namespace {

// The nodes whose name ends in ".name": a node named as it is shown.
std::vector<size_t> nodes_shown_as(const std::vector<std::string>& names, const std::string& name) {
    std::vector<size_t> found;
    const std::string tail = "." + name;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].size() > tail.size() && names[i].ends_with(tail)) found.push_back(i);
    return found;
}

} // namespace

size_t node_named(const std::vector<std::string>& names, const std::string& name, const std::string& kind,
                  const std::string& where) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    if (name.find('.') == std::string::npos) {
        const std::vector<size_t> shown = nodes_shown_as(names, name);
        // When several nodes bear the own name, the error lists their full names rather than
        // picking one.
        if (shown.size() == 1) return shown.front();
        if (shown.size() > 1) {
            std::string which;
            for (size_t i : shown) which += " \"" + names[i] + "\"";
            throw HostError("\"" + name + "\" names several " + kind + "s; give one of:" + which);
        }
    }
    const std::string* nearest = nullptr;
    // Only distances below this count, so at most 1 for names shorter than 8 characters and at
    // most 3 otherwise. On a tie the first candidate in list order is kept.
    size_t best = name.size() < 8 ? 2 : 4;
    for (const std::string& candidate : names) {
        // A name without a level is measured against the own names.
        const size_t dot = name.find('.') == std::string::npos ? candidate.rfind('.') : std::string::npos;
        const std::string measured = dot == std::string::npos ? candidate : candidate.substr(dot + 1);
        if (const size_t d = edit_distance(name, measured); d < best) {
            best = d;
            nearest = &candidate;
        }
    }
    if (nearest != nullptr)
        throw HostError("no " + kind + " \"" + name + "\" " + where + "; did you mean \"" + *nearest + "\"?");
    std::string known;
    for (const std::string& candidate : names) known += " \"" + candidate + "\"";
    throw HostError("no " + kind + " \"" + name + "\" " + where + "; its " + kind +
                    "s:" + (known.empty() ? " none" : known));
}

} // namespace xeqhost
