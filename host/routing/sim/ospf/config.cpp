/*
 * Reads a router's OSPF settings from its node into an OspfConfig, warning about every row it
 * cannot use and leaving that row out. An interface row is kept only when it names an interface of
 * the router and gives a readable area ID. A redistribution row is kept only for one of three
 * protocols; a later row for the same protocol replaces an earlier one, and the list is then
 * sorted by protocol. The details of default origination are read only when the toggle is on.
 */
#include "config.hpp"

#include <algorithm>

#include "../core/node_reader.hpp"
#include "../core/policy_reader.hpp"
#include "redistribution_policy.hpp"

namespace routesim {

namespace {

// An area ID: dotted, or a decimal up to 4294967295.
std::optional<uint32_t> parse_area(const std::string& text) {
    // Dotted text is tried first as an address; otherwise only one to ten decimal digits pass. The
    // digit check means std::stoull meets no sign or letter to throw on, and ten digits cannot
    // overflow unsigned long long.
    if (const std::optional<Address> dotted_area = parse_address(text)) return *dotted_area;
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long value = std::stoull(text);
    // Ten digits can still exceed 32 bits: "4294967296" passes the digit check but is rejected
    // here.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Any other text gives nullopt, and the caller warns about and skips the row.
std::optional<Protocol> redistributed_protocol(const std::string& text) {
    if (text == "Directly Connected") return Protocol::Direct;
    if (text == "Static") return Protocol::Static;
    if (text == "BGP") return Protocol::Bgp;
    return std::nullopt;
}

} // namespace

OspfConfig read_ospf_config(const NodeReader& reader) {
    OspfConfig config;
    const std::string ospf = "OSPF Parameters [0]";
    // Without the row, enabled stays false and every other member keeps its default.
    if (!reader.exists(ospf)) return config;
    config.enabled = true;
    config.process = reader.integer_in(ospf + ".Process Tag", 1, 65535, 1);
    const std::string interfaces = ospf + ".Interface Information";
    for (int i = 0, n = reader.count(interfaces); i < n; ++i) {
        const std::string row = row_path(interfaces, i);
        OspfInterface interface;
        interface.name = reader.text(row + ".Name").value_or("");
        interface.interface = reader.router().interface_index(interface.name);
        // A negative index means the name matched no interface. Dropping the row keeps every kept
        // OspfInterface::interface a valid index for later lookups in Router::interfaces.
        if (interface.interface < 0) {
            reader.warn("\"" + row + ".Name\" is \"" + interface.name +
                        "\", which names no interface of the router; it does not run OSPF");
            continue;
        }
        // A row without an area is put in the backbone.
        const std::string area = reader.text(row + ".Area").value_or("0.0.0.0");
        const std::optional<uint32_t> parsed = parse_area(area);
        if (!parsed) {
            reader.warn("\"" + row + ".Area\" is \"" + area + "\", not an area ID; interface " +
                        interface.name + " does not run OSPF");
            continue;
        }
        interface.area = *parsed;
        interface.cost = reader.integer_in(row + ".Cost", 1, 65535, 10);
        interface.passive = reader.toggle(row + ".Passive");
        config.interfaces.push_back(interface);
    }
    const std::string redistribution = ospf + ".Redistribution";
    for (int i = 0, n = reader.count(redistribution); i < n; ++i) {
        const std::string row = row_path(redistribution, i);
        const std::string protocol = reader.text(row + ".Protocol").value_or("");
        const std::optional<Protocol> source = redistributed_protocol(protocol);
        if (!source) {
            reader.warn(
                "\"" + row + ".Protocol\" is \"" + protocol +
                "\"; only \"Directly Connected\", \"Static\" and \"BGP\" are redistributed into OSPF");
            continue;
        }
        OspfRedistribution entry;
        entry.protocol = *source;
        entry.metric = reader.integer_in(row + ".Metric", 0, 16777214, 20);
        entry.metric_type = reader.integer_in(row + ".Metric Type", 1, 2, 2);
        entry.route_map = route_map_named(reader, row + ".Route Map");
        // Removing any earlier entry for the same protocol makes the last row win, so there is at
        // most one entry per protocol.
        std::erase_if(config.redistribution,
                      [&](const OspfRedistribution& e) { return e.protocol == entry.protocol; });
        config.redistribution.push_back(entry);
    }
    // The result is ordered by protocol whatever the row order, as OspfConfig::redistribution
    // promises.
    std::sort(
        config.redistribution.begin(), config.redistribution.end(),
        [](const OspfRedistribution& a, const OspfRedistribution& b) { return a.protocol < b.protocol; });
    config.default_originate = reader.toggle(ospf + ".Default Information Originate");
    // When origination is off, default_information keeps its defaults and is never read.
    if (config.default_originate) config.default_information = read_default_information(reader, ospf);
    return config;
}

} // namespace routesim
