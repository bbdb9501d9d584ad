// A router's routing policy, "Routing Policy" [0]: its prefix lists,
// AS-path access lists, community lists and route maps read into
// host/routing/policy's types, which evaluate them for every protocol.
#pragma once

#include <string>

#include "policy.hpp"

namespace routesim {

class NodeReader;

// Every list and map of the router node reads; an entry that cannot be
// used (an action other than "Permit" and "Deny", a malformed prefix,
// expression or community, a length outside 0..32) is reported and left
// out, so that the list decides as if it were not written. An entry
// without "Sequence" comes 5 after the list's highest, as routers number
// them.
routepolicy::Policy read_policy(const NodeReader& node);

// The route map a configuration names at path ("" when none). One the
// router's policy does not define refuses every route (FRR): reported.
std::string route_map_named(const NodeReader& node, const std::string& path);
// The prefix list a configuration names at path ("" when none). One the
// router's policy does not define filters nothing (FRR): reported.
std::string prefix_list_named(const NodeReader& node, const std::string& path);

} // namespace routesim
