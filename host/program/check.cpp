// xeqhost check: the mistakes a person makes writing a model by hand, each
// reported with the object and the attribute, before a simulation or an
// analysis gives quiet wrong answers from them. The addressing is checked
// here, from the model as the host holds it; the routing configuration by
// the simulation's own reading and run, so that both say the same.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "attribute_slips.hpp"
#include "check.hpp"
#include "commands.hpp"
#include "json_in_order.hpp"
#include "open_model.hpp"
#include "plugin_loader.hpp"
#include "plugin_set.hpp"
#include "utf8.hpp"
#include "routesim.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

using routesim::Address;
using routesim::Prefix;

// One address of an interface, where it was written.
struct AddressAt {
    std::string object;
    std::string attribute; // the "Address" path
    std::string interface;
    Address address = 0;
    int length = 32;
    Prefix subnet() const { return Prefix::of(address, length); }
};

// Texts a model uses for an interface without an address.
bool unaddressed(const std::string& text) {
    return text.empty() || text == "Unassigned" || text == "Auto Assigned";
}

// What the plug-ins declare they read: those given with --plugin, else
// those a user gets without naming any.
std::vector<ReadAttributes> plugin_reads(const Args& args) {
    const auto named = args.all.find("plugin");
    return xeqhost::plugin_reads(named == args.all.end() ? std::vector<std::string>{} : named->second);
}

// An addressed end of a link, on the link's layer-2 segment: its
// interface's primary address, then its secondaries.
struct SegmentEnd {
    std::string link;
    std::vector<AddressAt> addresses;
    const AddressAt& primary() const { return addresses.front(); }
    // A secondary address in a neighbour's subnet is how a router is
    // moved from one subnet to another: it still talks there.
    bool shares_subnet(const SegmentEnd& other) const {
        return std::any_of(addresses.begin(), addresses.end(), [&](const AddressAt& mine) {
            return std::any_of(other.addresses.begin(), other.addresses.end(),
                               [&](const AddressAt& theirs) { return mine.subnet() == theirs.subnet(); });
        });
    }
};

// What a layer-2 segment joins: the addressed ends in model order and the
// switches and hubs between them.
struct Segment {
    std::vector<SegmentEnd> ends;
    std::vector<std::string> bridges;
};

class ModelCheck {
public:
    ModelCheck(XeqT_Model_Handle model, const AttributeCatalogue& catalogue)
        : model_(model), catalogue_(catalogue), segments_(model) {}

    void object(const Json& object) {
        const std::string name = object["name"].get<std::string>();
        // The type by name, or by its code.
        const bool a_node = is_node(object);
        const Json& type = object["type"];
        const bool is_link = type == "link" || type == XEQC_OBJ_LINK;
        const bool has_attributes = object.contains("attributes") && object["attributes"].is_object();
        if (a_node && has_attributes) node(name, object["attributes"]);
        const auto has = [&](const char* attribute) {
            return has_attributes && object["attributes"].contains(attribute);
        };
        if (a_node && !has("IP Routing Parameters") && !has("IP Host Parameters")) bridges_.insert(name);
        if (is_link && object.contains("ends")) link(name, object["ends"]);
    }

    // Each end of a segment outside its most common subnet, against the
    // first end inside it: in a LAN of many routers the odd one out is
    // named, not its neighbours.
    void segments() {
        for (const auto& [number, segment] : segment_list_) {
            const SegmentEnd* reference = most_common_subnet(segment.ends);
            for (const SegmentEnd& end : segment.ends)
                if (!end.shares_subnet(*reference))
                    add(Severity::Error, end.link,
                        "\"ends\": the ends lie in different subnets: " + end_text(reference->primary()) +
                            " and " + end_text(end.primary()) + joined_through(segment.bridges));
        }
    }

    const std::vector<Finding>& findings() const { return findings_; }
    void add(Severity severity, const std::string& object, const std::string& text) {
        findings_.push_back({severity, object, text});
    }

private:
    void node(const std::string& name, const Json& attributes) {
        for (const AttributeSlip& slip : attribute_slips(attributes, catalogue_))
            add(Severity::Error, name, slip.text());
        std::vector<AddressAt> addresses;
        if (const Json* ip = rows_of(attributes, "IP Routing Parameters"); ip && !ip->empty()) {
            const std::string group = row_path("IP Routing Parameters", 0);
            interfaces(name, (*ip)[0], group, "Interface Information", addresses);
            interfaces(name, (*ip)[0], group, "Loopback Interfaces", addresses);
        }
        if (const Json* host = rows_of(attributes, "IP Host Parameters"); host && !host->empty())
            interfaces(name, (*host)[0], row_path("IP Host Parameters", 0), "Interface Information",
                       addresses);
        overlaps(name, addresses);
        for (const AddressAt& address : addresses) held_once(address);
    }

    // Each row of the table: its address, its secondaries' addresses.
    void interfaces(const std::string& name, const Json& group, const std::string& group_path,
                    const std::string& table, std::vector<AddressAt>& addresses) {
        const Json* rows = rows_of(group, table);
        if (!rows) return;
        const std::string table_path = group_path + "." + table;
        for (size_t r = 0; r < rows->size(); ++r) {
            const Json& row = (*rows)[r];
            if (!row.is_object()) continue;
            const std::string interface = text_of(row, "Name").value_or(row_path(table, r));
            const std::string path = row_path(table_path, r);
            if (auto address = read_address(name, row, path, interface)) {
                addresses.push_back(*address);
                if (table == "Interface Information") ports_[name][interface] = {*address};
            }
            const Json* secondaries = rows_of(row, "Secondary Address Information");
            for (size_t s = 0; secondaries && s < secondaries->size(); ++s)
                if ((*secondaries)[s].is_object())
                    if (auto address =
                            read_address(name, (*secondaries)[s],
                                         row_path(path + ".Secondary Address Information", s), interface)) {
                        addresses.push_back(*address);
                        if (auto port = ports_[name].find(interface);
                            table == "Interface Information" && port != ports_[name].end())
                            port->second.push_back(*address);
                    }
        }
    }

    // "Address" with "Subnet Mask", or "a.b.c.d/len"; an error and nothing
    // when either is malformed.
    std::optional<AddressAt> read_address(const std::string& name, const Json& row, const std::string& path,
                                          const std::string& interface) {
        const std::string text = text_of(row, "Address").value_or("");
        if (unaddressed(text)) return std::nullopt;
        AddressAt at{name, path + ".Address", interface};
        const std::optional<routesim::AddressWithLength> parsed = routesim::parse_address_with_length(text);
        if (!parsed) {
            const bool address = routesim::parse_address(text.substr(0, text.find('/'))).has_value();
            add(Severity::Error, name,
                in_quotes(at.attribute) + ": " + in_quotes(text) +
                    (address ? " has no prefix length 0 to 32" : " is not an IPv4 address"));
            return std::nullopt;
        }
        at.address = parsed->address;
        if (parsed->length) {
            at.length = *parsed->length;
            return at;
        }
        const std::string mask_path = path + ".Subnet Mask";
        const std::optional<std::string> mask = text_of(row, "Subnet Mask");
        if (!mask) {
            add(Severity::Warning, name,
                in_quotes(at.attribute) + ": " + text + " has no \"Subnet Mask\"; it is taken as /32");
            return at;
        }
        const std::optional<int> length = routesim::parse_mask(*mask);
        if (!length) {
            add(Severity::Error, name,
                in_quotes(mask_path) + ": " + in_quotes(*mask) +
                    (routesim::parse_address(*mask)
                         ? " is not a subnet mask (its one bits are not contiguous)"
                         : " is not a subnet mask"));
            return std::nullopt;
        }
        at.length = *length;
        return at;
    }

    // Two interfaces of one node in overlapping subnets: a router cannot
    // tell which one a destination lies behind. Two subnets overlap when one
    // holds the other, so in the order of networks (a holding subnet before
    // those it holds) the subnets holding an address's are the ones still
    // open before it, the nearest last: each address is compared with the
    // nearest of another interface and another address (the same address
    // twice is reported as held twice), not with every address of the node.
    // Of two that overlap, the later in the model is reported, naming the
    // earliest one found.
    void overlaps(const std::string& name, const std::vector<AddressAt>& addresses) {
        constexpr size_t kNone = std::numeric_limits<size_t>::max();
        std::vector<size_t> order(addresses.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::sort(order.begin(), order.end(), [&](size_t i, size_t j) {
            return std::pair(addresses[i].subnet(), i) < std::pair(addresses[j].subnet(), j);
        });
        const auto holds = [](const Prefix& outer, const Prefix& inner) {
            return outer.length <= inner.length && outer.contains(inner.address);
        };
        const auto apart = [](const AddressAt& a, const AddressAt& b) {
            return a.interface != b.interface && a.address != b.address;
        };
        std::vector<size_t> overlapped(addresses.size(), kNone);
        std::vector<size_t> open; // holding subnets, the nearest last
        for (const size_t i : order) {
            const AddressAt& a = addresses[i];
            while (!open.empty() && !holds(addresses[open.back()].subnet(), a.subnet())) open.pop_back();
            const auto nearest =
                std::find_if(open.rbegin(), open.rend(), [&](size_t j) { return apart(a, addresses[j]); });
            if (nearest != open.rend()) {
                const size_t later = std::max(i, *nearest);
                overlapped[later] = std::min(overlapped[later], std::min(i, *nearest));
            }
            // One subnet of an interface, or of an address, stands for the
            // others like it.
            if (open.empty() || addresses[open.back()].subnet() != a.subnet() ||
                apart(a, addresses[open.back()]))
                open.push_back(i);
        }
        for (size_t i = 0; i < addresses.size(); ++i) {
            if (overlapped[i] == kNone) continue;
            const AddressAt& a = addresses[i];
            const AddressAt& b = addresses[overlapped[i]];
            add(Severity::Error, name,
                in_quotes(a.attribute) + ": subnet " + routesim::to_string(a.subnet()) + " of interface " +
                    a.interface + " overlaps " + routesim::to_string(b.subnet()) + " of interface " +
                    b.interface + " (" + in_quotes(b.attribute) + ")");
        }
    }

    void held_once(const AddressAt& address) {
        const auto [first, added] = holders_.try_emplace(address.address, address);
        if (added) return;
        add(Severity::Error, address.object,
            in_quotes(address.attribute) + ": address " + routesim::dotted(address.address) +
                " is also held by " + first->second.object + " (" + in_quotes(first->second.attribute) + ")");
    }

    // Interfaces that reach each other at layer 2 (one link, or links
    // through switches and hubs) lie in one subnet, or they cannot talk. A
    // switch's port has no address and is not checked.
    void link(const std::string& name, const Json& ends) {
        if (!ends.is_array()) return;
        const int number = segments_.of(Xeq_Obj_From_Hname_Get(model_, name.c_str()));
        if (number < 0) return;
        Segment& segment = segment_list_[number];
        for (const Json& end : ends) {
            if (!end.is_object() || !end.contains("node") || !end.contains("interface")) continue;
            const std::string node = end["node"].get<std::string>();
            if (bridges_.count(node)) {
                if (std::find(segment.bridges.begin(), segment.bridges.end(), node) == segment.bridges.end())
                    segment.bridges.push_back(node);
                continue;
            }
            const auto ports = ports_.find(node);
            if (ports == ports_.end()) continue;
            const auto port = ports->second.find(end["interface"].get<std::string>());
            if (port != ports->second.end()) segment.ends.push_back({name, port->second});
        }
    }

    static const SegmentEnd* most_common_subnet(const std::vector<SegmentEnd>& ends) {
        const SegmentEnd* best = nullptr;
        long best_count = 0;
        for (const SegmentEnd& end : ends) {
            const long count = std::count_if(ends.begin(), ends.end(), [&](const SegmentEnd& other) {
                return other.primary().subnet() == end.primary().subnet();
            });
            if (count > best_count) {
                best = &end;
                best_count = count;
            }
        }
        return best;
    }

    static std::string end_text(const AddressAt& end) {
        return end.object + " " + end.interface + " " + routesim::dotted(end.address) + "/" +
               std::to_string(end.length) + " (subnet " + routesim::to_string(end.subnet()) + ")";
    }

    static std::string joined_through(const std::vector<std::string>& bridges) {
        std::string text;
        for (const std::string& bridge : bridges)
            text += (text.empty() ? ", joined through " : ", ") + bridge;
        return text;
    }

    XeqT_Model_Handle model_;
    const AttributeCatalogue& catalogue_;
    routesim::Segments segments_;
    std::set<std::string> bridges_; // nodes neither router nor host
    std::map<int, Segment> segment_list_;
    std::vector<Finding> findings_;
    std::map<Address, AddressAt> holders_;
    // The addressed physical interfaces of each node by name, what a link's
    // end names: the primary address, then the secondaries.
    std::map<std::string, std::map<std::string, std::vector<AddressAt>>> ports_;
};

// The simulation's warnings, but for those about interface addresses,
// which the check reports itself as errors with their attribute.
bool about_addresses(const routesim::Warning& warning) {
    return warning.text.find("\" has no usable address (") != std::string::npos ||
           warning.text.find(" is also an address of ") != std::string::npos;
}

} // namespace

int run_check(const Args& args) {
    if (args.words.size() != 1) throw HostError("check takes one model file");
    for (const auto& [option, unused] : args.options)
        if (option != "routes" && option != "plugin")
            throw HostError("check has no option --" + option + " (it takes --routes, --plugin)");
    const AttributeCatalogue catalogue(plugin_reads(args));
    const OpenModel model(args.words[0]);
    ModelCheck check(model.get(), catalogue);
    const Json text = xeq::json::parse_in_order(Xeq_Host_Model_Text_Get(model.get()));
    for (const Json& object : text["objects"]) check.object(object);
    check.segments();
    const routesim::Result run = routesim::simulate(model.get());
    for (const routesim::Warning& warning : run.warnings)
        if (!about_addresses(warning)) check.add(Severity::Warning, warning.object, warning.text);
    if (const std::string routes = args.optional("routes"); !routes.empty()) {
        for (const Finding& finding : check_routes_file(routes, model.get()))
            check.add(finding.severity, finding.object, finding.text);
        if (const std::optional<Finding> stale = routes_older_than_model(routes, args.words[0]))
            check.add(stale->severity, stale->object, stale->text);
        for (const Finding& finding : check_forwarding(routes, model.get()))
            check.add(finding.severity, finding.object, finding.text);
    }
    if (!run.settled)
        check.add(Severity::Warning, "(model)",
                  "the routing did not settle after " + std::to_string(run.rounds) +
                      " rounds (xeqhost simulate names the prefixes)");

    int errors = 0, warnings = 0;
    for (const Finding& finding : check.findings()) {
        (finding.severity == Severity::Error ? errors : warnings)++;
        std::printf("%s\n", printable(finding_line(finding)).c_str());
    }
    char name[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(model.get(), name);
    std::printf("model '%s': %d object(s), %d error(s), %d warning(s)\n", printable(name).c_str(),
                Xeq_Host_Model_Object_Count(model.get()), errors, warnings);
    return errors > 0 ? 1 : 0;
}

} // namespace xeqhost
