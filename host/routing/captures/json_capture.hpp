// The JSON forms of captured routing tables. Each is read as a stream: only
// one route's part of the text is built into values at a time, so a
// capture of millions of routes is read in memory bounded by its text.
#pragma once

#include "capture.hpp"

namespace routeimport {

// An object from prefix to the list of that prefix's entries ("selected",
// "protocol", "distance", "metric", "uptime", "nexthops"), the table named
// by each entry's "vrfName".
extern const Layout kJsonPrefixEntries;

// "vrfs" → table name → "routes" → prefix → {"routeType", "preference",
// "metric", "vias": [{"nexthopAddr", "interface"}]}.
extern const Layout kJsonVrfRoutes;

// The YANG-modelled RIB: "lib" → "vrf"[] → (the vrf's routing-table
// manager) → "ribs" → "rib"[] → "route"[] → "route-entry"[] →
// "nexthop-group" → "nexthop"[], presence leaves written as [null].
extern const Layout kJsonYangRib;

} // namespace routeimport
