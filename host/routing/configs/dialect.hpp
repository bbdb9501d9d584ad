// What tells the router dialects apart: how a text is recognised, and the
// few readings where the same lines mean different things.
#pragma once

#include "router_config.hpp"

namespace routeconfigs {

// FRR keeps every "ip address" line of an interface (the first is the
// primary); IOS replaces the primary unless the line says "secondary".
bool dialect_adds_addresses(Dialect dialect);
// FRR refuses routes over an eBGP session without a policy unless told
// "no bgp ebgp-requires-policy"; IOS has no such rule.
bool dialect_requires_ebgp_policy(Dialect dialect);
// A second "match" line of the same kind in a route-map entry: FRR
// replaces the first, IOS adds its lists to it (any of them matches).
bool dialect_replaces_match(Dialect dialect);
// The metric of OSPF's default route when the configuration gives none:
// FRR advertises 10, or 1 with "always"; IOS 1.
int dialect_default_information_metric(Dialect dialect, bool always);

} // namespace routeconfigs
