// xeqhost check: the mistakes a person makes writing a model by hand, each
// reported with the object and the attribute, before a simulation or an
// analysis gives quiet wrong answers from them. The addressing is checked
// here, from the model as the host holds it; the routing configuration by
// the simulation's own reading and run, so that both say the same.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "commands.hpp"
#include "edit_distance.hpp"
#include "plugin_loader.hpp"
#include "routesim.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

using Json = nlohmann::ordered_json;
using routesim::Address;
using routesim::Prefix;

struct ModelCloser {
    void operator()(XeqS_Model* model) const { Xeq_Host_Model_Close(model); }
};

// One address of an interface, where it was written.
struct AddressAt {
    std::string object;
    std::string attribute; // the "Address" path
    std::string interface;
    Address address = 0;
    int length = 32;
    Prefix subnet() const { return Prefix::of(address, length); }
};

// A compound's rows, short or long form; null for anything else.
const Json* rows_of(const Json& attributes, const std::string& name) {
    const auto at = attributes.find(name);
    if (at == attributes.end()) return nullptr;
    if (at->is_array()) return &*at;
    if (at->is_object() && at->contains("rows") && (*at)["rows"].is_array()) return &(*at)["rows"];
    return nullptr;
}

// A text attribute, short or long form.
std::optional<std::string> text_of(const Json& attributes, const std::string& name) {
    const auto at = attributes.find(name);
    if (at == attributes.end()) return std::nullopt;
    if (at->is_string()) return at->get<std::string>();
    if (at->is_object() && at->contains("value") && (*at)["value"].is_string())
        return (*at)["value"].get<std::string>();
    return std::nullopt;
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

std::string row_path(const std::string& compound, size_t row) {
    return compound + " [" + std::to_string(row) + "]";
}

// Texts a model uses for an interface without an address.
bool unaddressed(const std::string& text) {
    return text.empty() || text == "Unassigned" || text == "Auto Assigned";
}

// A length after "/": one or two digits, 0 to 32.
std::optional<int> parse_length(const std::string& digits) {
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int length = std::stoi(digits);
    return length <= 32 ? std::optional<int>(length) : std::nullopt;
}

// The attribute groups the host and its routing simulation read
// (host/MODEL_FORMAT.md), by path with the row numbers left out; "" is a
// node's own attributes. Models carry many more attributes that other
// tools read, so a name missing here is reported only when it is one slip
// away from a known one; then it is an error, as what was meant is
// silently not read at all (a misspelt group makes a router no router).
struct AttributeGroup {
    const char* path;
    std::vector<const char*> names;
};

const AttributeGroup kAttributeGroups[] = {
    {"",
     {"name", "model", "IP Routing Parameters", "IP Host Parameters", "OSPF Parameters", "BGP Parameters",
      "External AS Node", "RIP Parameters", "IGRP Parameters", "EIGRP Parameters", "IS-IS Parameters"}},
    {"IP Routing Parameters",
     {"Router ID", "Autonomous System Number", "Interface Information", "Loopback Interfaces",
      "Static Routing Table"}},
    {"IP Routing Parameters.Interface Information",
     {"Name", "Address", "Subnet Mask", "Secondary Address Information", "Status"}},
    {"IP Routing Parameters.Interface Information.Secondary Address Information", {"Address", "Subnet Mask"}},
    {"IP Routing Parameters.Loopback Interfaces", {"Name", "Address", "Subnet Mask", "Status"}},
    {"IP Routing Parameters.Static Routing Table",
     {"Destination", "Subnet Mask", "Next Hop", "Administrative Distance"}},
    {"IP Host Parameters", {"Interface Information"}},
    {"IP Host Parameters.Interface Information", {"Name", "Address", "Subnet Mask"}},
    {"OSPF Parameters",
     {"Process Tag", "Interface Information", "Redistribution", "Default Information Originate"}},
    {"OSPF Parameters.Interface Information", {"Name", "Area", "Cost", "Passive"}},
    {"OSPF Parameters.Redistribution", {"Protocol", "Metric", "Metric Type"}},
    {"BGP Parameters", {"Neighbor Information", "Networks", "Redistribution"}},
    {"BGP Parameters.Neighbor Information",
     {"IP Address", "Remote AS", "Next Hop Self", "Route Reflector Client", "Local Preference",
      "Route File"}},
    {"BGP Parameters.Networks", {"Address", "Subnet Mask"}},
    {"BGP Parameters.Redistribution", {"Routing Protocols"}},
    {"BGP Parameters.Redistribution.Routing Protocols", {"OSPF", "Static", "Directly Connected"}},
    {"BGP Parameters.Redistribution.Routing Protocols.OSPF", {"Redistribution", "Process Tag"}},
    {"BGP Parameters.Redistribution.Routing Protocols.Static", {"Redistribution"}},
    {"BGP Parameters.Redistribution.Routing Protocols.Directly Connected", {"Redistribution"}},
};

const AttributeGroup* group_at(const std::string& path) {
    for (const AttributeGroup& group : kAttributeGroups)
        if (path == group.path) return &group;
    return nullptr;
}

// The known name a slip away from name (one edit in a short name, two in a
// longer one), or null when name is known or near none.
const char* near_miss(const AttributeGroup& group, const std::string& name) {
    const char* nearest = nullptr;
    size_t best = name.size() < 8 ? 2 : 3;
    for (const char* known : group.names) {
        if (name == known) return nullptr;
        if (const size_t d = edit_distance(name, known); d < best) {
            best = d;
            nearest = known;
        }
    }
    return nearest;
}

class ModelCheck {
public:
    void object(const Json& object) {
        const std::string name = object["name"].get<std::string>();
        // The type by name, or by its code.
        const Json& type = object["type"];
        const bool is_node = type == "node" || type == XEQC_OBJ_NODE;
        const bool is_link = type == "link" || type == XEQC_OBJ_LINK;
        if (is_node && object.contains("attributes")) node(name, object["attributes"]);
        if (is_link && object.contains("ends")) link(name, object["ends"]);
    }

    const std::vector<Finding>& findings() const { return findings_; }
    void add(Severity severity, const std::string& object, const std::string& text) {
        findings_.push_back({severity, object, text});
    }

private:
    void node(const std::string& name, const Json& attributes) {
        spelling(name, attributes, "", "");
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

    // Names of a known group a slip away from a known one, with the rows
    // of its known compounds, at any depth.
    void spelling(const std::string& name, const Json& attributes, const std::string& group_path,
                  const std::string& written) {
        const AttributeGroup* group = group_at(group_path);
        if (!group || !attributes.is_object()) return;
        for (const auto& [attribute, value] : attributes.items()) {
            const std::string path = written.empty() ? attribute : written + "." + attribute;
            if (const char* known = near_miss(*group, attribute)) {
                add(Severity::Error, name,
                    in_quotes(path) + " is not an attribute the host reads; did you mean " +
                        in_quotes(known) + "?");
                continue;
            }
            const Json* rows = rows_of(attributes, attribute);
            for (size_t r = 0; rows && r < rows->size(); ++r)
                spelling(name, (*rows)[r], group_path.empty() ? attribute : group_path + "." + attribute,
                         row_path(path, r));
        }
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
                if (table == "Interface Information") ports_[name][interface] = *address;
            }
            const Json* secondaries = rows_of(row, "Secondary Address Information");
            for (size_t s = 0; secondaries && s < secondaries->size(); ++s)
                if ((*secondaries)[s].is_object())
                    if (auto address =
                            read_address(name, (*secondaries)[s],
                                         row_path(path + ".Secondary Address Information", s), interface))
                        addresses.push_back(*address);
        }
    }

    // "Address" with "Subnet Mask", or "a.b.c.d/len"; an error and nothing
    // when either is malformed.
    std::optional<AddressAt> read_address(const std::string& name, const Json& row, const std::string& path,
                                          const std::string& interface) {
        const std::string text = text_of(row, "Address").value_or("");
        if (unaddressed(text)) return std::nullopt;
        AddressAt at{name, path + ".Address", interface};
        const size_t slash = text.find('/');
        const std::optional<Address> address = routesim::parse_address(text.substr(0, slash));
        if (!address) {
            add(Severity::Error, name,
                in_quotes(at.attribute) + ": " + in_quotes(text) + " is not an IPv4 address");
            return std::nullopt;
        }
        at.address = *address;
        if (slash != std::string::npos) {
            const std::optional<int> length = parse_length(text.substr(slash + 1));
            if (!length) {
                add(Severity::Error, name,
                    in_quotes(at.attribute) + ": " + in_quotes(text) + " has no prefix length 0 to 32");
                return std::nullopt;
            }
            at.length = *length;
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
    // tell which one a destination lies behind.
    void overlaps(const std::string& name, const std::vector<AddressAt>& addresses) {
        for (size_t i = 0; i < addresses.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const AddressAt& a = addresses[i];
                const AddressAt& b = addresses[j];
                // The same address twice is reported as held twice.
                if (a.interface == b.interface || a.address == b.address) continue;
                const int shorter = std::min(a.length, b.length);
                if (Prefix::of(a.address, shorter) != Prefix::of(b.address, shorter)) continue;
                add(Severity::Error, name,
                    in_quotes(a.attribute) + ": subnet " + routesim::to_string(a.subnet()) +
                        " of interface " + a.interface + " overlaps " + routesim::to_string(b.subnet()) +
                        " of interface " + b.interface + " (" + in_quotes(b.attribute) + ")");
                break;
            }
    }

    void held_once(const AddressAt& address) {
        const auto [first, added] = holders_.try_emplace(address.address, address);
        if (added) return;
        add(Severity::Error, address.object,
            in_quotes(address.attribute) + ": address " + routesim::dotted(address.address) +
                " is also held by " + first->second.object + " (" + in_quotes(first->second.attribute) + ")");
    }

    // The two ends of a link lie in one subnet, or they cannot talk. An end
    // without an address (a switch's port) is not checked.
    void link(const std::string& name, const Json& ends) {
        if (!ends.is_array() || ends.size() != 2) return;
        std::vector<const AddressAt*> found;
        for (const Json& end : ends) {
            if (!end.is_object() || !end.contains("node") || !end.contains("interface")) return;
            const auto node = ports_.find(end["node"].get<std::string>());
            if (node == ports_.end()) return;
            const auto port = node->second.find(end["interface"].get<std::string>());
            if (port == node->second.end()) return;
            found.push_back(&port->second);
        }
        const AddressAt& a = *found[0];
        const AddressAt& b = *found[1];
        if (a.subnet() == b.subnet()) return;
        auto end_text = [](const AddressAt& end) {
            return end.object + " " + end.interface + " " + routesim::dotted(end.address) + "/" +
                   std::to_string(end.length) + " (subnet " + routesim::to_string(end.subnet()) + ")";
        };
        add(Severity::Error, name,
            "\"ends\": the ends lie in different subnets: " + end_text(a) + " and " + end_text(b));
    }

    std::vector<Finding> findings_;
    std::map<Address, AddressAt> holders_;
    // The addressed physical interfaces of each node by name: what a link's
    // end names.
    std::map<std::string, std::map<std::string, AddressAt>> ports_;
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
        if (option != "routes") throw HostError("check has no option --" + option + " (it takes --routes)");
    char error[1024] = "";
    const std::unique_ptr<XeqS_Model, ModelCloser> model(
        Xeq_Host_Model_Load(args.words[0].c_str(), error, sizeof error));
    if (!model) throw HostError(error);
    ModelCheck check;
    const Json text = Json::parse(Xeq_Host_Model_Text_Get(model.get()));
    for (const Json& object : text["objects"]) check.object(object);
    const routesim::Result run = routesim::simulate(model.get());
    for (const routesim::Warning& warning : run.warnings)
        if (!about_addresses(warning)) check.add(Severity::Warning, warning.object, warning.text);
    if (const std::string routes = args.optional("routes"); !routes.empty()) {
        std::vector<std::string> routers;
        for (const routesim::RouterResult& router : run.routers) routers.push_back(router.name);
        for (const Finding& finding : check_routes_file(routes, routers))
            check.add(finding.severity, finding.object, finding.text);
    }
    if (!run.settled)
        check.add(Severity::Warning, "(model)",
                  "the routing did not settle after " + std::to_string(run.rounds) +
                      " rounds (xeqhost simulate names the prefixes)");

    int errors = 0, warnings = 0;
    for (const Finding& finding : check.findings()) {
        const bool is_error = finding.severity == Severity::Error;
        (is_error ? errors : warnings)++;
        std::printf("%s: %s: %s\n", is_error ? "error" : "warning", finding.object.c_str(),
                    finding.text.c_str());
    }
    char name[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(model.get(), name);
    std::printf("model '%s': %d object(s), %d error(s), %d warning(s)\n", name,
                Xeq_Host_Model_Object_Count(model.get()), errors, warnings);
    return errors > 0 ? 1 : 0;
}

} // namespace xeqhost
