#include "format.hpp"

namespace routeexport {

const char* protocol_name(routesim::Protocol protocol) {
    for (const ProtocolName& known : kProtocolNames)
        if (known.protocol == protocol) return known.name;
    return "none";
}

std::optional<routesim::Protocol> protocol_named(std::string_view name) {
    for (const ProtocolName& known : kProtocolNames)
        if (known.name == name) return known.protocol;
    return std::nullopt;
}

} // namespace routeexport
