// A trace as a person reads it, for `xeqhost trace` and the host's "Trace
// Route" menu item alike: where it starts (a router, or a host and its
// default gateway), the names of routers, interfaces and hosts as the
// model and the routing export file spell them, and each hop and fate in
// words.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hosts.hpp"
#include "routing_snapshot.hpp"
#include "trace.hpp"

namespace xeqhost {

struct TraceStart {
    std::string name; // the node's hierarchical name
    int router = -1;  // the router the packets leave from: the node itself, or the host's gateway
    const forwarding::Host* host = nullptr;
    forwarding::Gateway gateway;
};

// The start at the node called hname: a router of the snapshot, or one of
// hosts (which outlive the start) with its default gateway; nullopt when
// the node is neither. Throws HostError for a host without a gateway, saying
// why.
std::optional<TraceStart> trace_start(const std::string& hname, const RoutingSnapshot& snapshot,
                                      const std::vector<forwarding::Host>& hosts);

// The trace of destination from start, through the snapshot's tables.
forwarding::Trace trace_from(const RoutingSnapshot& snapshot, const TraceStart& start,
                             routesim::Address destination);

// Whether the branch got where a packet may go: delivered, or out of the
// network.
bool reaches(const forwarding::Branch& branch);

class TraceReport {
public:
    // All four outlive the report.
    TraceReport(const RoutingSnapshot& snapshot, const std::vector<forwarding::Host>& hosts,
                const TraceStart& start, routesim::Address destination);

    std::string router(int index) const;
    // The interface the hop leaves by; none when the model has none there.
    std::optional<std::string> interface(const forwarding::Hop& hop) const;
    // The node the branch ends at: for a delivery, the node holding the
    // address when the model has one (a router or a host).
    std::string at(const forwarding::Branch& branch) const;
    // The host holding the destination, when one does.
    std::optional<std::string> host_at_destination() const;

    // "delivered to top.x", "loop at top.b: top.b -> top.c -> top.b", ...
    std::string fate_text(const forwarding::Branch& branch) const;
    // "top.a  ospf 10.4.0.0/24 metric 30 -> 10.0.0.2 on a-b"
    std::string hop_text(const forwarding::Hop& hop) const;
    // The start, with a host's address and gateway.
    std::string start_text() const;
    // "2 branches: 1 delivered, 1 loop"
    static std::string summary(const forwarding::Trace& trace);

private:
    const RoutingSnapshot& snapshot_;
    const TraceStart& start_;
    const routesim::Address destination_;
    std::map<routesim::Address, std::string> host_at_;
};

} // namespace xeqhost
