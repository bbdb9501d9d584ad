/*
 * Finds attribute names in a node's JSON attribute tree that are one slip away from a name the
 * host or a plug-in reads. The known names per group come from AttributeCatalogue, which joins the
 * built-in table with the reads that plugin_reads collects from plug-in definitions. find_slips
 * walks the tree group by group and asks near_miss, which measures edit distance, for each name. A
 * name that is far from every known one is left alone. attribute_slips starts this walk at one
 * node's root, and routing_attribute_slips runs it over every node of a model text, keeping only
 * the slips in the routing configuration.
 */
#include "attribute_slips.hpp"

#include <algorithm>

#include "edit_distance.hpp"
#include "plugin_paths.hpp"

namespace xeqhost {

namespace {

// The attribute groups the host and its routing simulation read
// (host/MODEL_FORMAT.md), by path with the row numbers left out; "" is a
// node's own attributes. Models carry many more attributes that other
// tools read, so a name missing here is reported only when it is one slip
// away from a known one, as what was meant is silently not read at all (a
// misspelt group makes a router no router).
struct AttributeGroup {
    // The group's path as names() matches it, compared as whole text.
    const char* path;
    std::vector<const char*> names;
};

// names() assigns a matching entry rather than appending to it, so a path listed twice here would
// keep only its last list.
const AttributeGroup kAttributeGroups[] = {
    {"",
     {"name", "model", "IP Routing Parameters", "IP Host Parameters", "OSPF Parameters", "BGP Parameters",
      "External AS Node", "RIP Parameters", "IGRP Parameters", "EIGRP Parameters", "IS-IS Parameters",
      "Routing Policy"}},
    {"IP Routing Parameters",
     {"Router ID", "Autonomous System Number", "Interface Information", "Loopback Interfaces",
      "Static Routing Table"}},
    {"IP Routing Parameters.Interface Information",
     {"Name", "Address", "Subnet Mask", "Secondary Address Information", "Status", "Description"}},
    {"IP Routing Parameters.Interface Information.Secondary Address Information", {"Address", "Subnet Mask"}},
    {"IP Routing Parameters.Loopback Interfaces",
     {"Name", "Address", "Subnet Mask", "Status", "Description"}},
    {"IP Routing Parameters.Static Routing Table",
     {"Destination", "Subnet Mask", "Next Hop", "Administrative Distance"}},
    {"IP Host Parameters", {"Interface Information", "Default Gateway"}},
    {"IP Host Parameters.Interface Information", {"Name", "Address", "Subnet Mask"}},
    {"OSPF Parameters",
     {"Process Tag", "Router ID", "Interface Information", "Area Information", "Redistribution",
      "Default Information Originate", "Default Information Requires Default Route",
      "Default Information Always", "Default Information Metric", "Default Information Metric Type",
      "Default Information Route Map"}},
    {"OSPF Parameters.Interface Information", {"Name", "Area", "Cost", "Passive"}},
    {"OSPF Parameters.Area Information", {"Area", "Type"}},
    {"OSPF Parameters.Redistribution", {"Protocol", "Metric", "Metric Type", "Route Map"}},
    {"BGP Parameters",
     {"Router ID", "Default Local Preference", "Network Import Check", "eBGP Requires Policy",
      "Neighbor Information", "Networks", "Redistribution"}},
    {"BGP Parameters.Neighbor Information",
     {"IP Address", "Remote AS", "Next Hop Self", "Route Reflector Client", "Local Preference", "Route File",
      "Peer Group", "Description", "Update Source", "Weight", "Route Map In", "Route Map Out",
      "Prefix List In", "Prefix List Out", "Filter List In", "Filter List Out", "Default Originate",
      "Default Originate Route Map", "Shutdown"}},
    {"BGP Parameters.Networks", {"Address", "Subnet Mask", "Route Map"}},
    {"BGP Parameters.Redistribution", {"Routing Protocols"}},
    {"BGP Parameters.Redistribution.Routing Protocols", {"OSPF", "Static", "Directly Connected"}},
    {"BGP Parameters.Redistribution.Routing Protocols.OSPF",
     {"Redistribution", "Process Tag", "Metric", "Route Map"}},
    {"BGP Parameters.Redistribution.Routing Protocols.Static", {"Redistribution", "Metric", "Route Map"}},
    {"BGP Parameters.Redistribution.Routing Protocols.Directly Connected",
     {"Redistribution", "Metric", "Route Map"}},
    {"Routing Policy", {"Prefix Lists", "AS Path Lists", "Community Lists", "Route Maps"}},
    {"Routing Policy.Prefix Lists", {"Name", "Entries"}},
    {"Routing Policy.Prefix Lists.Entries",
     {"Sequence", "Action", "Prefix", "Minimum Length", "Maximum Length"}},
    {"Routing Policy.AS Path Lists", {"Name", "Entries"}},
    {"Routing Policy.AS Path Lists.Entries", {"Sequence", "Action", "Regular Expression"}},
    {"Routing Policy.Community Lists", {"Name", "Entries"}},
    {"Routing Policy.Community Lists.Entries", {"Sequence", "Action", "Communities", "Regular Expression"}},
    {"Routing Policy.Route Maps", {"Name", "Entries"}},
    {"Routing Policy.Route Maps.Entries",
     {"Sequence", "Action", "Match Prefix Lists", "Match AS Path Lists", "Match Community Lists",
      "Match Community Any", "Set Local Preference", "Set Metric", "Set Weight", "Set AS Path Prepend",
      "Set Community", "Set Community Additive"}},
};

// The groups of the routing configuration, and a node's names for them.
const char* const kRoutingGroups[] = {"IP Routing Parameters", "OSPF Parameters",  "BGP Parameters",
                                      "Routing Policy",        "External AS Node", "RIP Parameters",
                                      "IGRP Parameters",       "EIGRP Parameters", "IS-IS Parameters"};

// The known name a slip away from name (one edit in a short name, two in a
// longer one), or null when name is known or near none.
const std::string* near_miss(const std::vector<std::string>& names, const std::string& name) {
    // An exact match returns first, so a known name is never reported as a slip of another known
    // name close to it.
    if (std::find(names.begin(), names.end(), name) != names.end()) return nullptr;
    const std::string* nearest = nullptr;
    // best is an exclusive bound: names under 8 characters accept distance 1, longer ones up to 2.
    // For example, "Cst" (3 characters) against "Cost" has distance 1, which is below 2, so it is
    // reported. On a tie the first known name in the list wins, because the test is strict.
    size_t best = name.size() < 8 ? 2 : 3;
    for (const std::string& known : names)
        if (const size_t d = edit_distance(name, known); d < best) {
            best = d;
            nearest = &known;
        }
    return nearest;
}

// Names of a known group a slip away from a known one, with the rows of
// its known compounds, at any depth.
void find_slips(const Json& attributes, const AttributeCatalogue& catalogue, const std::string& object_model,
                const std::string& group_path, const std::string& written,
                std::vector<AttributeSlip>& slips) {
    // An empty list means no one reads this group as a whole, so its subtree is not walked at all.
    // A non-object value has no names to test.
    const std::vector<std::string> known = catalogue.names(group_path, object_model);
    if (known.empty() || !attributes.is_object()) return;
    for (const auto& [attribute, value] : attributes.items()) {
        // written keeps the row numbers so the report points at the exact row, while group_path
        // leaves them out to look up the catalogue.
        const std::string path = written.empty() ? attribute : written + "." + attribute;
        // A slip is not walked into, since its misspelt name leads to no known group.
        if (const std::string* meant = near_miss(known, attribute)) {
            slips.push_back({path, *meant});
            continue;
        }
        const Json* rows = rows_in(value);
        // A value without rows gives a null pointer and no recursion. Each row is walked with the
        // group path extended by the bare name and the written path by the numbered row.
        for (size_t r = 0; rows && r < rows->size(); ++r)
            find_slips((*rows)[r], catalogue, object_model,
                       group_path.empty() ? attribute : group_path + "." + attribute, row_path(path, r),
                       slips);
    }
}

} // namespace

std::vector<std::string> AttributeCatalogue::names(const std::string& path,
                                                   const std::string& object_model) const {
    std::vector<std::string> known;
    // A path with no built-in entry starts empty, so it is known only through plug-in reads.
    for (const AttributeGroup& group : kAttributeGroups)
        if (path == group.path) known.assign(group.names.begin(), group.names.end());
    // A plug-in read applies to every object model when its model is "*", otherwise only to nodes
    // of that exact model. Names repeated this way are harmless, because near_miss takes the first
    // match.
    for (const ReadAttributes& read : plugins_)
        if (read.group == path && (read.object_model == "*" || read.object_model == object_model))
            known.insert(known.end(), read.names.begin(), read.names.end());
    return known;
}

std::vector<ReadAttributes> plugin_reads(const std::vector<std::string>& named) {
    std::vector<std::string> plugins;
    // With no plug-ins named, the defaults are used. Otherwise each name or path is resolved
    // through plugin_path, and the reads are concatenated in the order given.
    if (named.empty())
        plugins = default_plugins();
    else
        for (const std::string& plugin : named) plugins.push_back(plugin_path(plugin));
    std::vector<ReadAttributes> reads;
    for (const std::string& plugin : plugins) {
        const PluginDefinition definition = read_plugin_definition(plugin);
        reads.insert(reads.end(), definition.reads.begin(), definition.reads.end());
    }
    return reads;
}

std::string AttributeSlip::text() const {
    return in_quotes(path) + " is not an attribute the host or its plug-ins read; did you mean " +
           in_quotes(meant) + "?";
}

bool AttributeSlip::in_routing_configuration() const {
    // A slip counts as routing when what was meant is a routing group itself, for example "OSPF
    // Paramters" for "OSPF Parameters". It also counts when its written path begins with a routing
    // group's name followed by a space, as its numbered row is written.
    return std::any_of(std::begin(kRoutingGroups), std::end(kRoutingGroups), [&](const char* group) {
        const std::string name(group);
        return meant == name || path.compare(0, name.size() + 1, name + " ") == 0;
    });
}

std::vector<AttributeSlip> attribute_slips(const Json& attributes, const AttributeCatalogue& catalogue) {
    std::vector<AttributeSlip> slips;
    // A node without a "model" text is looked up with the empty text, so only plug-in reads whose
    // model matches it, such as "*", add names.
    find_slips(attributes, catalogue, text_of(attributes, "model").value_or(""), "", "", slips);
    return slips;
}

std::vector<std::pair<std::string, std::string>>
routing_attribute_slips(const Json& model, const AttributeCatalogue& catalogue) {
    std::vector<std::pair<std::string, std::string>> found;
    // A text that is not an object, or that has no "objects", yields no warnings, as does an
    // "objects" that is not an array.
    const Json* objects = model.is_object() && model.contains("objects") ? &model["objects"] : nullptr;
    for (size_t i = 0; objects && objects->is_array() && i < objects->size(); ++i) {
        const Json& object = (*objects)[i];
        // Only nodes with attributes and a text name are checked, because the name is what the
        // warning is paired with.
        if (!is_node(object) || !object.contains("attributes") || !object.contains("name") ||
            !object["name"].is_string())
            continue;
        // Slips outside the routing configuration are dropped here. Each one kept becomes a pair
        // of the node's name and the slip's text.
        for (const AttributeSlip& slip : attribute_slips(object["attributes"], catalogue))
            if (slip.in_routing_configuration())
                found.emplace_back(object["name"].get<std::string>(), slip.text());
    }
    return found;
}

} // namespace xeqhost
