/*
 * Translates between routesim protocols and their export-file names, both ways, through
 * kProtocolNames, so that every name comes from that one table.
 */
#include "format.hpp"

namespace routeexport {

const char* protocol_name(routesim::Protocol protocol) {
    for (const ProtocolName& known : kProtocolNames)
        if (known.protocol == protocol) return known.name;
    return "none";
}

std::string protocol_text(const routesim::Route& route) {
    // A process below 0 adds nothing: Ospf with process 10 gives "ospf 10", Static with -1 gives
    // "static".
    return std::string(protocol_name(route.protocol)) +
           (route.process >= 0 ? " " + std::to_string(route.process) : std::string());
}

std::optional<routesim::Protocol> protocol_named(std::string_view name) {
    for (const ProtocolName& known : kProtocolNames)
        if (known.name == name) return known.protocol;
    return std::nullopt;
}

} // namespace routeexport
