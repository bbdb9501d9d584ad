// The text layouts read_capture knows, each with the look that names it.
#pragma once

#include "capture.hpp"

namespace routeimport {

// "show ip route": a codes legend, "is subnetted" headers, wrapped prefixes,
// "Routing Table: NAME" for a VRF.
extern const Layout kClassicLayout;
// The same routes under "VRF: NAME" headers, with two-word codes.
extern const Layout kVrfBlocksLayout;
// Prefix lines "A.B.C.D/N, ubest/mbest: ..." with "*via" next hops below.
extern const Layout kViaLinesLayout;
// Codes carrying selection marks ("C>*", "S>*"), "IPv4 unicast VRF NAME:"
// headers.
extern const Layout kSelectedMarksLayout;
// "inet.0: N destinations, ..." tables, active routes marked "*", used next
// hops ">".
extern const Layout kTableBlocksLayout;

} // namespace routeimport
