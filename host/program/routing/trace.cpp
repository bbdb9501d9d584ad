// xeqhost trace: where packets from a router or host to an address go,
// hop by hop through the routing export file's tables, down every
// equal-cost branch, each to its fate.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "commands.hpp"
#include "hosts.hpp"
#include "node_names.hpp"
#include "open_model.hpp"
#include "output_format.hpp"
#include "plugin_loader.hpp"
#include "routing_snapshot.hpp"
#include "trace_report.hpp"
#include "utf8.hpp"

namespace xeqhost {
namespace {

using forwarding::Branch;
using forwarding::Fate;
using forwarding::Hop;
using forwarding::Step;
using Json = nlohmann::ordered_json;
using routesim::Address;

// Builds a list of the snapshot's routers followed by the hosts, and lets node_named pick the name
// from it. trace_start searches exactly these routers and hosts, so the picked name is one it
// finds.
TraceStart start_of(const std::string& name, const RoutingSnapshot& snapshot,
                    const std::vector<forwarding::Host>& hosts) {
    std::vector<std::string> names = snapshot.router_names();
    for (const forwarding::Host& host : hosts) names.push_back(host.name);
    return *trace_start(names[node_named(names, name, "node", "in the model")], snapshot, hosts);
}

Json hop_json(const TraceReport& report, const Hop& hop) {
    // Only a hop that passes the packet on (a forward, a connected step or an unresolved next hop)
    // has a next hop to show; a discard gets null.
    const bool leaves = hop.step.kind == Step::Kind::Forward || hop.step.kind == Step::Kind::Connected ||
                        hop.step.kind == Step::Kind::Unresolved;
    // An unresolved step gets a null interface whatever index it carries, matching hop_text, which
    // names no interface for it.
    const std::optional<std::string> name = report.interface(hop);
    return {{"node", report.router(hop.router)},
            {"prefix", routesim::to_string(hop.route->prefix)},
            {"protocol", routeexport::protocol_name(hop.route->protocol)},
            {"metric", hop.route->metric},
            {"next_hop", leaves ? Json(routesim::dotted(hop.step.next_hop)) : Json(nullptr)},
            {"interface", name && hop.step.kind != Step::Kind::Unresolved ? Json(*name) : Json(nullptr)}};
}

Json branch_json(const TraceReport& report, const Branch& branch) {
    Json hops = Json::array();
    for (const Hop& hop : branch.hops) hops.push_back(hop_json(report, hop));
    Json out = {
        {"hops", std::move(hops)}, {"fate", forwarding::fate_name(branch.fate)}, {"at", report.at(branch)}};
    // Only a loop carries its cycle, given as router names in the order branch.cycle holds them.
    if (branch.fate == Fate::Loop) {
        Json cycle = Json::array();
        for (int r : branch.cycle) cycle.push_back(report.router(r));
        out["cycle"] = std::move(cycle);
    }
    return out;
}

void print_text(const TraceReport& report, const forwarding::Trace& trace, Address destination) {
    std::printf("trace from %s to %s\n", printable(report.start_text()).c_str(),
                routesim::dotted(destination).c_str());
    // Branches and hops are numbered from 1 for reading, while the JSON form keeps them as plain
    // arrays.
    for (size_t b = 0; b < trace.branches.size(); ++b) {
        const Branch& branch = trace.branches[b];
        std::printf("branch %zu: %s\n", b + 1, printable(report.fate_text(branch)).c_str());
        for (size_t h = 0; h < branch.hops.size(); ++h)
            std::printf("  %2zu  %s\n", h + 1, printable(report.hop_text(branch.hops[h])).c_str());
    }
    // A truncated trace is said after the branches, so the reader knows the list is not complete.
    if (trace.truncated)
        std::printf("the trace stops at %zu branches: further equal-cost branches were not followed\n",
                    forwarding::kBranchLimit);
    std::printf("%s\n", TraceReport::summary(trace).c_str());
}

void print_json_trace(const TraceReport& report, const forwarding::Trace& trace, const TraceStart& start,
                      Address destination) {
    Json branches = Json::array();
    for (const Branch& branch : trace.branches) branches.push_back(branch_json(report, branch));
    print_json({{"from", start.name},
                {"to", routesim::dotted(destination)},
                {"branches", std::move(branches)},
                {"truncated", trace.truncated}});
}

Address destination_option(const Args& args) {
    const std::string& text = args.required("to");
    const std::optional<Address> address = routesim::parse_address(text);
    if (!address) throw HostError("--to \"" + text + "\" is not an IPv4 address (A.B.C.D)");
    return *address;
}

} // namespace

int run_trace(const Args& args) {
    // Any option outside these five is refused by name, so a misspelt option fails instead of
    // being ignored.
    for (const auto& [option, unused] : args.options)
        if (option != "model" && option != "routes" && option != "from" && option != "to" &&
            option != "format")
            throw HostError("trace has no option --" + option +
                            " (it takes --model, --routes, --from, --to, --format)");
    if (!args.words.empty()) throw HostError("trace takes options only, not '" + args.words[0] + "'");
    // The format and destination are taken from args before the model is opened, so a bad --format
    // or --to fails before any file is loaded.
    const OutputFormat format = output_format(args);
    const Address destination = destination_option(args);
    const OpenModel model(args.required("model"));
    const std::string& from = args.required("from");
    const RoutingSnapshot snapshot(model.get(), find_routing_export(model.get(), args.optional("routes")));
    say_if_older_than_model(snapshot.path(), args.required("model"));
    const std::vector<forwarding::Host> hosts = forwarding::read_hosts(model.get());
    const TraceStart start = start_of(from, snapshot, hosts);
    const forwarding::Trace trace = trace_from(snapshot, start, destination);
    // The report keeps references to snapshot and start, both locals here that outlive it.
    const TraceReport report(snapshot, hosts, start, destination);
    if (format == OutputFormat::Json)
        print_json_trace(report, trace, start, destination);
    else
        print_text(report, trace, destination);
    // Exit status 0 only when every branch is delivered or leaves the network. A trace with no
    // branches also gives 0, since all_of is true on an empty range.
    return std::all_of(trace.branches.begin(), trace.branches.end(), reaches) ? 0 : 1;
}

} // namespace xeqhost
