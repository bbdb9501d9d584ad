// Hosts read from a model, and the router each sends through.
#include <gtest/gtest.h>

#include "hosts.hpp"
#include "model_fixture.hpp"

namespace forwarding {
namespace {

// r1 and r2 share a switched LAN 10.2.0.0/24; r1 alone is on 10.1.0.0/24
// (switch sw1); r2 has a host linked to it directly, and a LAN 10.4.0.0/24
// whose host has no link. Each host's name says what it shows.
const char* const kModel = R"({"format": "xeq-model", "version": 1, "name": "hosts", "objects": [
  {"name": "top.r1", "type": "node", "attributes": {"IP Routing Parameters": [{"Interface Information": [
    {"Name": "r1-sw1", "Address": "10.1.0.1", "Subnet Mask": "255.255.255.0"},
    {"Name": "r1-sw2", "Address": "10.2.0.1/24"}]}]}},
  {"name": "top.r2", "type": "node", "attributes": {"IP Routing Parameters": [{"Interface Information": [
    {"Name": "r2-sw2", "Address": "10.2.0.2/24"},
    {"Name": "r2-h", "Address": "10.3.0.1/24", "Secondary Address Information": [
      {"Address": "10.3.1.1", "Subnet Mask": "255.255.255.0"}]},
    {"Name": "r2-unlinked", "Address": "10.4.0.1/24"}]}]}},
  {"name": "top.sw1", "type": "node"},
  {"name": "top.sw2", "type": "node"},
  {"name": "top.alone_on_lan", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.1.0.10", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.two_routers", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.2.0.10", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.pinned", "type": "node", "attributes": {"IP Host Parameters": [{"Default Gateway": "10.2.0.2",
    "Interface Information": [{"Name": "IF0", "Address": "10.2.0.11", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.gateway_elsewhere", "type": "node", "attributes": {"IP Host Parameters": [{"Default Gateway": "10.9.0.1",
    "Interface Information": [{"Name": "IF0", "Address": "10.2.0.12", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.gateway_nobody", "type": "node", "attributes": {"IP Host Parameters": [{"Default Gateway": "10.2.0.99",
    "Interface Information": [{"Name": "IF0", "Address": "10.2.0.13", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.gateway_garbled", "type": "node", "attributes": {"IP Host Parameters": [{"Default Gateway": "10.2.0",
    "Interface Information": [{"Name": "IF0", "Address": "10.2.0.14", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.direct", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.3.1.10", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.unlinked", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.4.0.10", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.unlinked_two", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.2.0.20", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.unlinked_none", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.6.0.20", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.unaddressed", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "Unassigned"}]}]}},
  {"name": "top.other_subnet", "type": "node", "attributes": {"IP Host Parameters": [{"Interface Information": [
    {"Name": "IF0", "Address": "10.5.0.10", "Subnet Mask": "255.255.255.0"}]}]}},
  {"name": "top.l1", "type": "link", "ends": [{"node": "top.r1", "interface": "r1-sw1"}, {"node": "top.sw1", "interface": "p1"}]},
  {"name": "top.l2", "type": "link", "ends": [{"node": "top.alone_on_lan", "interface": "IF0"}, {"node": "top.sw1", "interface": "p2"}]},
  {"name": "top.l3", "type": "link", "ends": [{"node": "top.other_subnet", "interface": "IF0"}, {"node": "top.sw1", "interface": "p3"}]},
  {"name": "top.l4", "type": "link", "ends": [{"node": "top.r1", "interface": "r1-sw2"}, {"node": "top.sw2", "interface": "p1"}]},
  {"name": "top.l5", "type": "link", "ends": [{"node": "top.r2", "interface": "r2-sw2"}, {"node": "top.sw2", "interface": "p2"}]},
  {"name": "top.l6", "type": "link", "ends": [{"node": "top.two_routers", "interface": "IF0"}, {"node": "top.sw2", "interface": "p3"}]},
  {"name": "top.l7", "type": "link", "ends": [{"node": "top.pinned", "interface": "IF0"}, {"node": "top.sw2", "interface": "p4"}]},
  {"name": "top.l8", "type": "link", "ends": [{"node": "top.gateway_elsewhere", "interface": "IF0"}, {"node": "top.sw2", "interface": "p5"}]},
  {"name": "top.l9", "type": "link", "ends": [{"node": "top.gateway_nobody", "interface": "IF0"}, {"node": "top.sw2", "interface": "p6"}]},
  {"name": "top.l10", "type": "link", "ends": [{"node": "top.direct", "interface": "IF0"}, {"node": "top.r2", "interface": "r2-h"}]}
]})";

// The gateway as "ROUTER ADDRESS", or the reason there is none.
std::string gateway_text(const Host& host, const routesim::Network& network) {
    const auto gateway = gateway_of(host, network);
    if (const auto* error = std::get_if<GatewayError>(&gateway)) return error->reason;
    const Gateway& found = std::get<Gateway>(gateway);
    return network.routers[static_cast<size_t>(found.router)].name + " " + routesim::dotted(found.address);
}

TEST(Hosts, EachWithItsGatewayOrWhyNot) {
    ModelFixture fixture(kModel);
    routesim::Warnings warnings;
    const routesim::Network network = routesim::read_network(fixture.model(), {}, warnings);
    std::map<std::string, std::string> found;
    for (const Host& host : read_hosts(fixture.model())) found[host.name] = gateway_text(host, network);
    const std::map<std::string, std::string> expected = {
        {"top.alone_on_lan", "top.r1 10.1.0.1"},
        {"top.two_routers", "several routers on its link are in its subnet: top.r1 (10.2.0.1/24), top.r2 "
                            "(10.2.0.2/24); give its \"IP Host Parameters [0].Default Gateway\""},
        {"top.pinned", "top.r2 10.2.0.2"},
        {"top.gateway_elsewhere", "its default gateway 10.9.0.1 is not in its subnet 10.2.0.0/24"},
        {"top.gateway_nobody", "no router holds its default gateway 10.2.0.99"},
        {"top.gateway_garbled", "its \"IP Host Parameters [0].Default Gateway\" \"10.2.0\" is not a dotted address"},
        {"top.direct", "top.r2 10.3.1.1"},
        {"top.unlinked", "top.r2 10.4.0.1"},
        {"top.unlinked_two", "several routers are in its subnet: top.r1 (10.2.0.1/24), top.r2 (10.2.0.2/24); give "
                             "its \"IP Host Parameters [0].Default Gateway\""},
        {"top.unlinked_none", "no router has an address in its subnet 10.6.0.0/24; give its \"IP Host Parameters "
                              "[0].Default Gateway\""},
        {"top.unaddressed", "it has no address (\"IP Host Parameters [0].Interface Information [0].Address\")"},
        {"top.other_subnet", "no router on its link has an address in its subnet 10.5.0.0/24; give its \"IP "
                             "Host Parameters [0].Default Gateway\""},
    };
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace forwarding
