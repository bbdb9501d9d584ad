// Hosts read from a model, and the router each sends through.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "hosts.hpp"
#include "model_fixture.hpp"

namespace forwarding {
namespace {

// The gateway as "ROUTER ADDRESS", or the reason there is none.
std::string gateway_text(const Host& host, const routesim::Network& network) {
    const auto gateway = gateway_of(host, network);
    if (const auto* error = std::get_if<GatewayError>(&gateway)) return error->reason;
    const Gateway& found = std::get<Gateway>(gateway);
    return network.routers[static_cast<size_t>(found.router)].name + " " + routesim::dotted(found.address);
}

// fixtures/hosts.json: r1 and r2 share a switched LAN 10.2.0.0/24; r1 alone
// is on 10.1.0.0/24 (switch sw1); r2 has a host linked to it directly, and
// a LAN 10.4.0.0/24 whose hosts have no link. Each host's name says what it
// shows.
TEST(Hosts, EachWithItsGatewayOrWhyNot) {
    std::ifstream file(FIXTURE_DIR "/hosts.json");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ModelFixture fixture(text);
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
        {"top.gateway_garbled",
         "its \"IP Host Parameters [0].Default Gateway\" \"10.2.0\" is not a dotted address"},
        {"top.direct", "top.r2 10.3.1.1"},
        {"top.unlinked", "top.r2 10.4.0.1"},
        {"top.unlinked_two",
         "several routers are in its subnet: top.r1 (10.2.0.1/24), top.r2 (10.2.0.2/24); give "
         "its \"IP Host Parameters [0].Default Gateway\""},
        {"top.unlinked_none",
         "no router has an address in its subnet 10.6.0.0/24; give its \"IP Host Parameters "
         "[0].Default Gateway\""},
        {"top.unaddressed",
         "it has no address (\"IP Host Parameters [0].Interface Information [0].Address\")"},
        {"top.other_subnet", "no router on its link has an address in its subnet 10.5.0.0/24; give its \"IP "
                             "Host Parameters [0].Default Gateway\""},
    };
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace forwarding
