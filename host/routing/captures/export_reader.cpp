/*
 * Reads the routing export XML as a stream with libxml2's text reader, and keeps a map of routes
 * for each router. An IpNode element opens a router, an IpRteEntry opens a route, and each
 * IpNextHop inside the route adds a next hop to it. When a route closes it is merged into its
 * router's map. Damage thrown anywhere in the walk ends the read and becomes an ExportError.
 * Anything read but changed to fit the comparison is kept as a note.
 */
#include "export_reader.hpp"

#include <libxml/xmlreader.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace routeimport {
namespace {

using routesim::Protocol;
using routesim::Route;

// Lets a unique_ptr free the reader with xmlFreeTextReader on every return path.
struct ReaderCloser {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// Thrown from deep inside a node handler so that one catch in run() stops the whole read; the
// tables built so far are dropped.
struct Damage {
    size_t line;
    std::string reason;
};

constexpr Protocol kProtocols[] = {Protocol::Direct, Protocol::Static, Protocol::Ospf,
                                   Protocol::Bgp,    Protocol::Isis,   Protocol::Rip,
                                   Protocol::Igrp,   Protocol::Eigrp,  Protocol::None};

// The analysis sets a protocol by its exact name; any other reads as none.
std::optional<Protocol> protocol_by_name(const std::string& name) {
    // Each name is compared with protocol_name, so an exact "none" finds Protocol::None, while an
    // unknown name returns nothing and the caller notes it.
    for (Protocol protocol : kProtocols)
        if (name == routesim::protocol_name(protocol)) return protocol;
    return std::nullopt;
}

// Two entries for one prefix pool their next hops only when protocol, process and metric all
// match.
bool same_kind(const Route& a, const Route& b) {
    return a.protocol == b.protocol && a.process == b.process && a.metric == b.metric;
}

class ExportReader {
public:
    explicit ExportReader(xmlTextReader* reader) : reader_(reader) {
        // libxml2's messages name the damage; they are kept, not printed.
        xmlTextReaderSetStructuredErrorHandler(reader_, keep_error, this);
    }

    // The reader returns 1 for each node, 0 at the end and a negative value on failure. libxml2's
    // own kept message wins over the bare "cannot be read", even when the reader still ended with
    // 0.
    std::variant<ExportedTables, ExportError> run() {
        try {
            int status;
            while ((status = xmlTextReaderRead(reader_)) == 1) node();
            if (status < 0 || error_) throw error_.value_or(Damage{line(), "cannot be read"});
        } catch (const Damage& damage) {
            return ExportError{damage.line, damage.reason};
        }
        return std::move(tables_);
    }

private:
    // A self-closing <IpRteEntry/> sends no end-element node, so the route is closed straight
    // after it is opened.
    void node() {
        const int type = xmlTextReaderNodeType(reader_);
        const std::string name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader_));
        if (type == XML_READER_TYPE_ELEMENT) {
            if (name == "IpNode") router();
            if (name == "IpRteEntry") route();
            if (name == "IpNextHop") next_hop();
            if (name == "IpRteEntry" && xmlTextReaderIsEmptyElement(reader_)) end_route();
        } else if (type == XML_READER_TYPE_END_ELEMENT && name == "IpRteEntry") {
            end_route();
        } else if (type == XML_READER_TYPE_END_ELEMENT && name == "IpNode") {
            router_.reset();
        }
    }

    // The router is held by its index in the vector and not by a reference, which a later
    // push_back could leave dangling. A name that comes again reuses its first index.
    void router() {
        const std::string name = attribute("hname").value_or("");
        const auto [at, added] = index_.try_emplace(name, tables_.routers.size());
        if (added)
            tables_.routers.push_back({name, {}});
        else
            note("router \"" + name + "\" comes again; its routes join the earlier ones");
        router_ = at->second;
    }

    // A missing or bad address throws from address_attribute. A missing process reads as -1, and
    // text that is not a number reads as 0 through atoi.
    void route() {
        if (!router_) throw Damage{line(), "a route outside a router"};
        if (route_) throw Damage{line(), "a route inside a route"};
        const std::optional<routesim::Address> address = address_attribute("addr");
        const std::optional<int> length = routesim::parse_mask(attribute("mask").value_or(""));
        if (!length)
            throw Damage{line(), "mask \"" + attribute("mask").value_or("") + "\" is not a subnet mask"};
        const std::string protocol = attribute("prot").value_or("");
        route_ = Route{};
        route_->prefix = routesim::Prefix::of(*address, *length);
        route_->protocol = protocol_by_name(protocol).value_or(Protocol::None);
        if (!protocol_by_name(protocol)) note("protocol \"" + protocol + "\" reads as \"none\"");
        route_->process = std::atoi(attribute("process").value_or("-1").c_str());
        route_line_ = line();
        first_hop_ = true;
    }

    // address_attribute throws instead of returning nothing, so the dereference always has a
    // value. A missing time gives -1, which marks a next hop of unknown age.
    void next_hop() {
        if (!route_) throw Damage{line(), "a next hop outside a route"};
        const routesim::Address address = *address_attribute("addr");
        const int metric = std::atoi(attribute("metric").value_or("0").c_str());
        if (first_hop_)
            route_->metric = metric;
        else if (metric != route_->metric)
            note("next hops of one route with different metrics; the first one's is compared");
        first_hop_ = false;
        routesim::add_next_hop(*route_, {address, std::atof(attribute("time").value_or("-1").c_str())});
    }

    void end_route() {
        if (!route_) return;
        auto& routes = tables_.routers[*router_].routes;
        const auto [at, added] = routes.try_emplace(route_->prefix, *route_);
        if (!added && same_kind(at->second, *route_)) {
            for (const routesim::NextHop& hop : route_->next_hops) routesim::add_next_hop(at->second, hop);
        } else if (!added) {
            tables_.notes.push_back(
                {route_line_, "a second route for " + routesim::to_string(route_->prefix) + " in router \"" +
                                  tables_.routers[*router_].name + "\"; the first is compared"});
        }
        route_.reset();
    }

    std::optional<routesim::Address> address_attribute(const char* name) {
        const std::string text = attribute(name).value_or("");
        const std::optional<routesim::Address> address = routesim::parse_address(text);
        if (!address) throw Damage{line(), std::string(name) + " \"" + text + "\" is not an IPv4 address"};
        return address;
    }

    std::optional<std::string> attribute(const char* name) {
        xmlChar* value = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name));
        if (!value) return std::nullopt;
        std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    }

    void note(std::string text) { tables_.notes.push_back({line(), std::move(text)}); }

    // Falls back to the parser's line when no node is current. A line number below 1 becomes 0,
    // which stands for the file as a whole.
    size_t line() {
        const xmlNode* node = xmlTextReaderCurrentNode(reader_);
        const long at = node ? xmlGetLineNo(node) : xmlTextReaderGetParserLineNumber(reader_);
        return at > 0 ? static_cast<size_t>(at) : 0;
    }

    // Only the first message of error level or above is kept; warnings pass. Trailing newlines and
    // spaces are trimmed so the reason fits on one line.
    static void keep_error(void* self, xmlErrorPtr error) {
        auto* reader = static_cast<ExportReader*>(self);
        if (reader->error_ || !error || error->level < XML_ERR_ERROR) return;
        std::string message = error->message ? error->message : "damaged";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        reader->error_ = Damage{error->line > 0 ? static_cast<size_t>(error->line) : 0,
                                "damaged or cut short: " + message};
    }

    xmlTextReader* reader_;
    ExportedTables tables_;
    std::map<std::string, size_t> index_; // router name to its place in tables_
    // Reset at </IpNode>, so a route after that closing tag is Damage.
    std::optional<size_t> router_;
    std::optional<Route> route_;
    size_t route_line_ = 0;
    bool first_hop_ = true;
    std::optional<Damage> error_; // libxml2's first
};

} // namespace

std::variant<ExportedTables, ExportError> read_export_file(const std::string& path) {
    const std::unique_ptr<xmlTextReader, ReaderCloser> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET));
    if (!reader) return ExportError{0, "cannot be read"};
    return ExportReader(reader.get()).run();
}

} // namespace routeimport
