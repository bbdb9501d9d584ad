// Attribute names a slip away from those the host and its plug-ins read:
// what was meant is silently not read at all. xeqhost check reports every
// one as an error; xeqhost simulate and the host's "Run Simulation" report
// those of the routing configuration with the simulation's warnings.
#pragma once

#include <string>
#include <vector>

#include "model_json.hpp"
#include "plugin_set.hpp"

namespace xeqhost {

// The attribute groups the host and its routing simulation read
// (host/MODEL_FORMAT.md), and those the plug-ins declare they read on
// nodes of their models: the names known in each.
class AttributeCatalogue {
public:
    explicit AttributeCatalogue(std::vector<ReadAttributes> plugins) : plugins_(std::move(plugins)) {}

    // The names known in a group (its path with the row numbers left out;
    // "" is a node's own attributes) on a node of object_model; empty for
    // a group no one reads as a whole.
    std::vector<std::string> names(const std::string& path, const std::string& object_model) const;

private:
    std::vector<ReadAttributes> plugins_;
};

// What the plug-ins given (names or paths) declare they read, or when none
// are given, those a user gets without naming any.
std::vector<ReadAttributes> plugin_reads(const std::vector<std::string>& plugins);

struct AttributeSlip {
    std::string path;  // as written, rows included: "OSPF Parameters [0].Interface Information [1].Cst"
    std::string meant; // the known name a slip away: "Cost"

    // "\"PATH\" is not an attribute the host or its plug-ins read; did you mean \"MEANT\"?"
    std::string text() const;
    // Whether the slip lies in the routing configuration (a routing
    // protocol's group or the routing policy, or a node's name for one).
    bool in_routing_configuration() const;
};

// The slips in one node's attributes (the model file's "attributes"), at
// any depth of the groups known.
std::vector<AttributeSlip> attribute_slips(const Json& attributes, const AttributeCatalogue& catalogue);

// The slips in the routing configuration of every node of the model file's
// text, as the simulation's warnings (the node, the slip's text).
std::vector<std::pair<std::string, std::string>> routing_attribute_slips(const Json& model,
                                                                         const AttributeCatalogue& catalogue);

} // namespace xeqhost
