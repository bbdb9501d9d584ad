// The routing export file, laid out line for line as the analysis side's
// writer lays it out (its reader takes nothing else; format.hpp shows the
// layout): every element on a line of its own, a router's block followed by
// an empty line, its name with & < > " ' as entities, gateway and cloud
// "false", times as printf's %g. Next hops come in ascending address (the
// order routesim::Route keeps); every next hop of a route carries the
// route's metric.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "export_file.hpp"
#include "replace_file.hpp"

namespace routeexport {

namespace {

using namespace names;

// The fixed pieces of the lines, put together once from the names.
struct Pieces {
    static std::string start(std::string_view element) { return "<" + std::string(element); }
    static std::string end(std::string_view element) { return "</" + std::string(element) + ">\n"; }
    static std::string first(std::string_view attribute) { return " " + std::string(attribute) + "=\""; }
    static std::string then(std::string_view attribute) { return "\" " + std::string(attribute) + "=\""; }

    const std::string head = "<?xml version=\"1.0\"?>\n" + start(kRoot) + ">\n" + start(kNetwork) + ">\n";
    const std::string tail = end(kNetwork) + end(kRoot);
    const std::string node = start(kRouter) + first(kHname);
    const std::string node_rest = "\">\n" + start(kConfig) + first(kGateway) + "false" + then(kCloud) +
                                  "false\"/>\n" + start(kTable) + ">\n";
    const std::string node_end = end(kTable) + end(kRouter) + "\n";
    const std::string route = start(kRoute) + first(kAddr);
    const std::string route_mask = then(kMask);
    const std::string route_prot = then(kProt);
    const std::string route_process = then(kProcess);
    const std::string route_rest = "\">\n";
    const std::string route_end = end(kRoute);
    const std::string hop = start(kNextHop) + first(kAddr);
    const std::string hop_metric = then(kMetric);
    const std::string hop_time = then(kTime);
    const std::string hop_end = "\"/>\n";
};

void append_escaped(std::string& out, const std::string& text) {
    for (char c : text) switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
}

// Appenders into the output text; a run writes millions of lines.
void append_dotted(std::string& out, routesim::Address address) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (address >> shift) & 0xFF;
        if (octet >= 100) out += static_cast<char>('0' + octet / 100);
        if (octet >= 10) out += static_cast<char>('0' + octet / 10 % 10);
        out += static_cast<char>('0' + octet % 10);
        if (shift > 0) out += '.';
    }
}

void append_number(std::string& out, int value) {
    char text[16];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// As printf's %g (6 significant digits) writes it in the C locale.
void append_time(std::string& out, double value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

void append_route(std::string& out, const Pieces& p, const routesim::Route& route) {
    out += p.route;
    append_dotted(out, route.prefix.address);
    out += p.route_mask;
    append_dotted(out, route.prefix.mask());
    out += p.route_prot;
    out += protocol_name(route.protocol);
    out += p.route_process;
    append_number(out, route.process);
    out += p.route_rest;
    for (const routesim::NextHop& hop : route.next_hops) {
        out += p.hop;
        append_dotted(out, hop.address);
        out += p.hop_metric;
        append_number(out, route.metric);
        out += p.hop_time;
        append_time(out, hop.time);
        out += p.hop_end;
    }
    out += p.route_end;
}

FileError write_error(int error) { return {0, std::strerror(error)}; }

} // namespace

std::optional<FileError> write_export_file(const Tables& tables, const std::string& path) {
    hostfiles::Replacement file(path);
    if (file.error() != 0) return write_error(file.error());
    constexpr size_t kChunk = size_t{1} << 20;
    const Pieces p;
    std::string out = p.head;
    for (const RouterTable& router : tables) {
        out += p.node;
        append_escaped(out, router.name);
        out += p.node_rest;
        for (const routesim::Route& route : router.routes) {
            append_route(out, p, route);
            if (out.size() >= kChunk) {
                if (!file.write(out)) return write_error(file.error());
                out.clear();
            }
        }
        out += p.node_end;
    }
    out += p.tail;
    if (!file.write(out)) return write_error(file.error());
    if (const int error = file.commit(); error != 0) return write_error(error);
    return std::nullopt;
}

} // namespace routeexport
