// xeqhost import-configs: router configurations read into a model that the
// host opens, simulates and analyses, with every line accounted for.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "commands.hpp"
#include "import.hpp"
#include "open_model.hpp"
#include "plugin_loader.hpp"

namespace xeqhost {
namespace {

namespace rc = routeconfigs;

std::string count(size_t n, const char* one, const char* many) {
    // Both forms are given outright, for plurals such as "switch", "switches": count(1, "switch",
    // "switches") is "1 switch".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void check_options(const Args& args) {
    for (const auto& [option, unused] : args.options)
        if (option != "out" && option != "name" && option != "topology" && option != "strict" &&
            option != "verbose")
            throw HostError("import-configs has no option --" + option +
                            " (it takes --out, --name, --topology, --strict, --verbose)");
    // At least one path is required; the paths go to import_configs as given.
    if (args.words.empty()) throw HostError("import-configs takes one configuration file or folder or more");
}

void print_summary(const rc::Import& import) {
    size_t interfaces = 0, statics = 0, ospf_routers = 0, bgp_routers = 0, neighbors = 0, frr = 0;
    size_t prefix_lists = 0, as_path_lists = 0, community_lists = 0, route_maps = 0;
    for (const rc::RouterConfig& router : import.routers) {
        interfaces += router.interfaces.size();
        statics += router.static_routes.size();
        ospf_routers += router.ospf.enabled ? 1 : 0;
        // A router counts for BGP when its AS number is not 0, and for OSPF when ospf.enabled is
        // set.
        bgp_routers += router.bgp.as != 0 ? 1 : 0;
        neighbors += router.bgp.neighbors.size();
        // Every router whose dialect is not Frr is counted under IOS in the line below.
        frr += router.dialect == rc::Dialect::Frr ? 1 : 0;
        prefix_lists += router.policy.prefix_lists().size();
        as_path_lists += router.policy.as_path_lists().size();
        community_lists += router.policy.community_lists().size();
        route_maps += router.policy.route_maps().size();
    }
    size_t links = 0, switches = 0;
    // A segment of exactly two ends is a link; any other count, one end or three and more, is
    // counted as a switch.
    for (const rc::Segment& segment : import.segments) (segment.ends.size() == 2 ? links : switches)++;
    std::printf("network %s: %s (FRR %zu, IOS %zu), %s, %s, %s\n", import.name.c_str(),
                count(import.routers.size(), "router", "routers").c_str(), frr, import.routers.size() - frr,
                count(interfaces, "interface", "interfaces").c_str(), count(links, "link", "links").c_str(),
                count(switches, "switch", "switches").c_str());
    std::printf("static: %s; ospf: %s; bgp: %s, %s\n", count(statics, "route", "routes").c_str(),
                count(ospf_routers, "router", "routers").c_str(),
                count(bgp_routers, "router", "routers").c_str(),
                count(neighbors, "neighbour", "neighbours").c_str());
    std::printf("policy: %s, %s, %s, %s\n", count(prefix_lists, "prefix list", "prefix lists").c_str(),
                count(as_path_lists, "AS-path list", "AS-path lists").c_str(),
                count(community_lists, "community list", "community lists").c_str(),
                count(route_maps, "route map", "route maps").c_str());
}

// Per router, as import-routes reports a capture: the lines read and the
// lines skipped by reason.
void print_router(const rc::RouterConfig& router, const std::string& node, bool verbose) {
    std::printf("%s <-", node.c_str());
    for (const std::string& file : router.files) std::printf(" %s", file.c_str());
    std::printf(" (%s): %s read, %zu skipped", rc::dialect_name(router.dialect),
                count(router.lines_read, "line", "lines").c_str(), router.skipped.size());
    // Skipped lines grouped by reason; the map yields the reasons in sorted order, each with its
    // count.
    std::map<std::string, size_t> reasons;
    for (const rc::SkippedLine& line : router.skipped) ++reasons[line.reason];
    // The first reason follows ": " and the others ", ", giving e.g. "... 3 skipped: a 2, b 1".
    const char* separator = ": ";
    for (const auto& [reason, n] : reasons) {
        std::printf("%s%s %zu", separator, reason.c_str(), n);
        separator = ", ";
    }
    std::printf("\n");
    // With --verbose, each skipped line follows with its file and line number.
    if (verbose)
        for (const rc::SkippedLine& line : router.skipped)
            std::printf("  %s:%zu: %s\n", line.at.file->c_str(), line.at.line, line.reason);
}

size_t print_unreadable(const std::vector<rc::UnreadableLine>& lines) {
    for (const rc::UnreadableLine& line : lines)
        std::printf("%s:%zu: cannot read \"%s\": %s\n", line.at.file->c_str(), line.at.line,
                    line.text.c_str(), line.why.c_str());
    // Returns the count so the caller can total unreadable lines for --strict.
    return lines.size();
}

// Written beside out and renamed over it once the host has read it back:
// a model the host would refuse is never left behind.
void write_model(const rc::Import& import, const std::string& out) {
    const std::string part = out + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        rc::write_model(import, file);
        // A failed write removes the partial file, so only a complete file is ever read back.
        if (!file.flush()) {
            file.close();
            std::filesystem::remove(part);
            throw HostError("cannot write '" + out + "'");
        }
    }
    try {
        // Opening the model is the check; the handle is dropped at once and only whether it throws
        // matters.
        const OpenModel check(part);
    } catch (const HostError& e) {
        std::filesystem::remove(part);
        throw HostError(std::string("the model written is refused by the host: ") + e.what());
    }
    std::error_code error;
    // The error_code form reports a failed rename here instead of throwing, so the partial file
    // can still be removed.
    std::filesystem::rename(part, out, error);
    if (error) {
        std::filesystem::remove(part);
        throw HostError("cannot write '" + out + "': " + error.message());
    }
}

} // namespace

int run_import_configs(const Args& args) {
    check_options(args);
    rc::Import import;
    try {
        import = rc::import_configs(args.words, {args.optional("name"), args.optional("topology")});
    } catch (const rc::ImportError& e) {
        throw HostError(e.what());
    }
    print_summary(import);
    const bool verbose = args.optional("verbose") == "yes";
    size_t unreadable = 0;
    for (size_t i = 0; i < import.routers.size(); ++i) {
        // names runs parallel to routers by index; each router is shown under its node path
        // top.NAME.ROUTER.
        print_router(import.routers[i], "top." + import.name + "." + import.names[i], verbose);
        unreadable += print_unreadable(import.routers[i].unreadable);
    }
    // Lines of the topology that cannot be read count toward --strict as well.
    unreadable += print_unreadable(import.topology_unreadable);
    for (const std::string& note : import.notes) std::printf("note: %s\n", note.c_str());
    // Checked after every report is printed and before anything is written, so --strict still
    // shows all the unreadable lines.
    if (unreadable > 0 && args.optional("strict") == "yes")
        throw HostError("--strict: " + count(unreadable, "line", "lines") +
                        " cannot be read; nothing written");
    // Without --out the model goes to the network's name with .json, relative to the current
    // folder.
    const std::string out = args.optional("out").empty() ? import.name + ".json" : args.optional("out");
    write_model(import, out);
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

} // namespace xeqhost
