// Model files: JSON, loaded and saved whole (format in host/MODEL_FORMAT.md).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "replace_file.hpp"
#include "json_in_order.hpp"
#include "model.hpp"
#include "xeq_host.h"

namespace xeq {
namespace {

using json::append_member;
using json::Json;

// Both values are written by serialise_model and required exactly by parse_model, so every file
// this code saves passes its own format and version checks.
constexpr const char* kFormat = "xeq-model";
constexpr int kVersion = 1;

// Object type words, used both ways. type_named turns a word into a code. type_json turns a code
// into its word, or writes the bare code when no word is listed. For example, XEQC_OBJ_LINK is
// saved as "link".
const std::pair<const char*, XeqT_Obj_Type> kTypeNames[] = {
    {"subnet", XEQC_OBJ_SUBNET}, {"node", XEQC_OBJ_NODE},     {"link", XEQC_OBJ_LINK},
    {"path", XEQC_OBJ_PATH},     {"demand", XEQC_OBJ_DEMAND},
};

// Words for attribute kinds in the long form's "type". kind_named reads a word and kind_name
// writes one; both scan the whole table, so the order of entries does not matter.
const std::pair<const char*, Kind> kKindNames[] = {
    {"integer", Kind::Integer}, {"double", Kind::Double},     {"text", Kind::Text},
    {"toggle", Kind::Toggle},   {"compound", Kind::Compound},
};

// Where in the file the reader is, for error messages.
struct Place {
    // A reference, so a Place must not outlive the string it was built from; parse_model and
    // read_object build theirs from their own source parameter.
    const std::string& source;
    // Stays empty until the object's name has been read, so earlier errors name only the source.
    std::string object;
    // Grows as the reader descends, for example "Interface Information [0].Name". read_rows and
    // read_attributes append to it and then resize it back to their entry length, so siblings
    // never inherit each other's suffix.
    std::string attribute;

    // Joins the non-empty parts and throws LoadError. For example, source "m.json", object
    // "top.r1", no attribute and what "name given twice" give "m.json: object 'top.r1': name given
    // twice".
    [[noreturn]] void fail(const std::string& what) const {
        std::string message = source;
        if (!object.empty()) message += ": object '" + object + "'";
        if (!attribute.empty()) message += ": attribute '" + attribute + "'";
        throw LoadError{message + ": " + what};
    }
};

// Refuses a key of j outside allowed, and one given twice.
void only_keys(const Json& j, std::initializer_list<std::string_view> allowed, const Place& place) {
    // One flag per allowed key, indexed by the key's position in allowed; the shown callers pass
    // four to six keys, so a linear find per key is enough.
    std::vector<bool> seen(allowed.size());
    for (const auto& [key, _] : j.items()) {
        const auto known = std::find(allowed.begin(), allowed.end(), key);
        if (known == allowed.end()) place.fail("unknown key \"" + key + "\"");
        // Duplicates are found by position in allowed rather than by comparing against earlier
        // keys, so the second occurrence of an allowed key fails here.
        if (seen[static_cast<size_t>(known - allowed.begin())]) place.fail("key \"" + key + "\" given twice");
        seen[static_cast<size_t>(known - allowed.begin())] = true;
    }
}

// j's whole number when it lies in [low, high], else nullopt: a float, or a
// number beyond the range (one above int64's is kept unsigned).
std::optional<int64_t> whole_number_in(const Json& j, int64_t low, int64_t high) {
    // An unsigned number cannot lie in a range whose top is negative. Otherwise u <= high <=
    // INT64_MAX makes the cast exact, so the low check is sound. For example, 2^63 against an int
    // range fails on u > high.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (high < 0 || u > static_cast<uint64_t>(high) || static_cast<int64_t>(u) < low) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    // Floats such as 3.0, strings and null all give nullopt, so a whole-valued float is still
    // refused wherever a whole number is required.
    if (!j.is_number_integer()) return std::nullopt;
    const int64_t v = j.get<int64_t>();
    if (v < low || v > high) return std::nullopt;
    return v;
}

// Builds a Scalar of the kind the caller chose: from the JSON's own type in the short form, from
// "type" in the long form, or the symbol kind. Any mismatch fails through place.
Scalar read_scalar(const Json& j, Kind kind, const Place& place) {
    Scalar v;
    v.kind = kind;
    switch (kind) {
    case Kind::Integer:
        if (!j.is_number_integer()) place.fail("expected an integer");
        // Checked against int's range, so for example 3000000000 gives nullopt and fails, and the
        // cast below cannot overflow.
        if (const auto n =
                whole_number_in(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
            v.i = static_cast<int>(*n);
        else
            place.fail("integer out of the 32-bit range");
        break;
    case Kind::Double:
        // Any JSON number is accepted, including an integer literal under a long-form "double".
        // The three strings mirror what scalar_json writes, since JSON has no NaN or infinity, so
        // a save followed by a load keeps them.
        if (j.is_number())
            v.d = j.get<double>();
        else if (j == "nan")
            v.d = std::numeric_limits<double>::quiet_NaN();
        else if (j == "inf")
            v.d = std::numeric_limits<double>::infinity();
        else if (j == "-inf")
            v.d = -std::numeric_limits<double>::infinity();
        else
            place.fail("expected a number");
        break;
    case Kind::Text:
        if (!j.is_string()) place.fail("expected a text");
        v.text = j.get<std::string>();
        break;
    case Kind::Toggle:
        if (!j.is_boolean()) place.fail("expected true or false");
        // A toggle is kept in the integer field as 0 or 1; scalar_json turns v.i != 0 back into a
        // boolean.
        v.i = j.get<bool>() ? 1 : 0;
        break;
    case Kind::Compound:
        // The shown callers never pass Compound: read_long_form handles compounds separately and
        // reads their symbols as integers. fail never returns, so there is no fall-through.
        place.fail("a compound has no scalar value");
    }
    return v;
}

// Declared ahead because read_rows and read_long_form call back into read_attributes for rows and
// templates; how deep this recursion goes is bounded by the kMostNesting check made before
// parsing.
void read_attributes(const Json& j, Obj& obj, Place& place);

// Each element becomes a row from make_row(compound, r), appended to compound.rows and then filled
// by read_attributes, with " [r]" added to the error path.
void read_rows(const Json& rows, Obj& compound, Place& place) {
    if (!rows.is_array()) place.fail("expected an array of rows");
    // base is restored before every row and after the loop, so row 2 of "Table" reports as "Table
    // [2]" and its attributes as "Table [2].Name".
    const size_t base = place.attribute.size();
    for (size_t r = 0; r < rows.size(); ++r) {
        place.attribute.resize(base);
        place.attribute.append(" [").append(std::to_string(r)).append("]");
        if (!rows[r].is_object()) place.fail("a row must be an object of attributes");
        compound.rows.push_back(make_row(compound, r));
        read_attributes(rows[r], *compound.rows.back(), place);
    }
    place.attribute.resize(base);
}

// Matches a string against kKindNames. A non-string or an unknown word reaches fail, which never
// returns, so no return is needed after it.
Kind kind_named(const Json& j, const Place& place) {
    if (j.is_string())
        for (const auto& [name, kind] : kKindNames)
            if (j == name) return kind;
    place.fail("\"type\" must be one of integer, double, text, toggle, compound");
}

// {"type": ..., "value"|"rows": ..., "symbols": {...}, "template": {...}}
void read_long_form(const Json& j, Obj& owner, Attr& attr, Place& place) {
    // Each form accepts only its own keys: a compound refuses "value", and a scalar refuses "rows"
    // and "template".
    only_keys(j, {"type", "value", "rows", "symbols", "template"}, place);
    if (!j.contains("type")) place.fail("missing \"type\"");
    const Kind kind = kind_named(j["type"], place);
    if (kind == Kind::Compound) {
        if (j.contains("value")) place.fail("a compound takes \"rows\", not \"value\"");
        attr.value.kind = Kind::Compound;
        // The compound is created even when "rows" is absent, so a long-form compound with no rows
        // loads as an empty compound.
        attr.compound = make_compound(owner, attr.name);
        if (j.contains("template")) {
            if (!j["template"].is_object()) place.fail("\"template\" must be an object");
            // The template is an ATTR_ROW object named after the compound's hname plus "
            // [template]". Its attributes are read like a row's, with " [template]" added to the
            // error path.
            attr.compound->row_template =
                std::make_unique<Obj>(XEQC_OBJ_ATTR_ROW, owner.model, attr.compound->hname + " [template]");
            const size_t base = place.attribute.size();
            place.attribute += " [template]";
            read_attributes(j["template"], *attr.compound->row_template, place);
            place.attribute.resize(base);
        }
        if (j.contains("rows")) read_rows(j["rows"], *attr.compound, place);
    } else {
        if (j.contains("rows") || j.contains("template"))
            place.fail("only a compound takes \"rows\" or \"template\"");
        if (!j.contains("value")) place.fail("missing \"value\"");
        attr.value = read_scalar(j["value"], kind, place);
    }
    // Symbol values take the attribute's own kind, except under a compound, where they are
    // integers. For example, in a text attribute {"off": "0"} reads "0" as text.
    if (j.contains("symbols")) {
        if (!j["symbols"].is_object()) place.fail("\"symbols\" must be an object");
        const Kind symbol_kind = kind == Kind::Compound ? Kind::Integer : kind;
        // Holds views into the JSON's keys, which stay alive for the whole loop.
        std::unordered_set<std::string_view> names;
        for (const auto& [name, value] : j["symbols"].items()) {
            if (!names.insert(name).second) place.fail("symbol \"" + name + "\" given twice");
            attr.symbols.push_back({name, read_scalar(value, symbol_kind, place)});
        }
    }
}

// An object may hold many attributes: the names read are kept in a hash set
// to find one given twice, where Obj::find would search them all each time.
void read_attributes(const Json& j, Obj& obj, Place& place) {
    // Top-level attributes start from an empty path, so no leading '.' is added; inside a row or
    // template the name follows a '.'.
    const size_t base = place.attribute.size();
    std::unordered_set<std::string_view> names;
    names.reserve(j.size());
    for (const auto& [name, value] : j.items()) {
        place.attribute.resize(base);
        place.attribute.append(base == 0 ? "" : ".").append(name);
        // Refuses '.', '[' and ']', the characters used to build attribute paths such as "Table
        // [0].Name".
        if (name.empty() || name.find_first_of(".[]") != std::string::npos)
            place.fail("attribute names may not be empty or contain '.', '[' or ']'");
        if (!names.insert(name).second) place.fail("attribute given twice");
        Attr attr;
        attr.name = name;
        // In the short form the JSON type picks the kind. An array becomes a compound, an object
        // is read as the long form, 5 becomes an Integer, 5.0 a Double, a string Text and a
        // boolean a Toggle. Only null is refused.
        if (value.is_array()) {
            attr.value.kind = Kind::Compound;
            attr.compound = make_compound(obj, name);
            read_rows(value, *attr.compound, place);
        } else if (value.is_object()) {
            read_long_form(value, obj, attr, place);
        } else if (value.is_number_integer()) {
            attr.value = read_scalar(value, Kind::Integer, place);
        } else if (value.is_number_float()) {
            attr.value = read_scalar(value, Kind::Double, place);
        } else if (value.is_string()) {
            attr.value = read_scalar(value, Kind::Text, place);
        } else if (value.is_boolean()) {
            attr.value = read_scalar(value, Kind::Toggle, place);
        } else {
            place.fail("null is not a value");
        }
        // The attribute is handed over only after its compound rows or long form have been fully
        // read.
        obj.add(std::move(attr));
    }
    place.attribute.resize(base);
}

// A number within int's range is taken as a type code with no check against kTypeNames; this is
// also how type_json writes unnamed types, so they read back. Otherwise a listed word is required.
XeqT_Obj_Type type_named(const Json& j, const Place& place) {
    if (const auto code =
            whole_number_in(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return static_cast<XeqT_Obj_Type>(*code);
    if (j.is_string())
        for (const auto& [name, type] : kTypeNames)
            if (j == name) return type;
    // j.dump() shows the offending value exactly as it appears in the JSON.
    place.fail("unknown object type " + j.dump());
}

// The "Name"s of a node's physical IP interfaces, a router's or a host's.
std::vector<std::string> interface_names(const Obj& node) {
    // Looks under "IP Routing Parameters" and "IP Host Parameters", and under both when both
    // exist. In each, it reads only the group's first row, walks its "Interface Information" table
    // and collects every non-compound "Name". The result is empty when neither is present.
    std::vector<std::string> names;
    for (const char* group : {"IP Routing Parameters", "IP Host Parameters"}) {
        const Attr* g = node.find(group);
        if (!g || !g->compound || g->compound->rows.empty()) continue;
        const Attr* table = g->compound->rows.front()->find("Interface Information");
        if (!table || !table->compound) continue;
        for (const auto& row : table->compound->rows)
            if (const Attr* name = row->find("Name"); name && !name->compound)
                names.push_back(as_text(name->value));
    }
    return names;
}

// What the loader looks up for every link, kept while a file loads so that
// each end is checked in constant time, however many links came before.
struct LinkIndex {
    // Keyed by (node handle, interface), so each interface carries at most one link; std::less<>
    // lets lookups compare keys without building a std::pair first.
    std::map<std::pair<XeqT_Obj_Handle, std::string>, const Obj*, std::less<>>
        carried; // (node, interface) -> link
    // Filled at a node's first link. That is safe because a link can only name a node read
    // earlier, and that node's attributes were already complete when it was read.
    std::unordered_map<const Obj*, std::set<std::string, std::less<>>>
        interfaces; // a node's, read at its first link

    // try_emplace inserts an empty set only on the first call for a node; added tells whether to
    // fill it.
    const std::set<std::string, std::less<>>& interfaces_of(const Obj& node) {
        auto [it, added] = interfaces.try_emplace(&node);
        if (added)
            for (std::string& name : interface_names(node)) it->second.insert(std::move(name));
        return it->second;
    }
};

// "position" of nodes and subnets, "ends" of links, "route" of paths.
void read_placement(const Json& j, Obj& obj, const Place& place, LinkIndex& links) {
    const bool placeable = obj.type == XEQC_OBJ_NODE || obj.type == XEQC_OBJ_SUBNET;
    if (j.contains("position")) {
        const Json& p = j["position"];
        if (!placeable) place.fail("only nodes and subnets take a \"position\"");
        // Bounds each coordinate to ±1000000, which fits in int. For example, [10, -20] gives (10,
        // -20), while [1.5, 2] or [1, 2, 3] fails.
        constexpr int64_t kFarthest = 1000000;
        const auto x =
            p.is_array() && p.size() == 2 ? whole_number_in(p[0], -kFarthest, kFarthest) : std::nullopt;
        const auto y =
            p.is_array() && p.size() == 2 ? whole_number_in(p[1], -kFarthest, kFarthest) : std::nullopt;
        if (!x || !y) place.fail("\"position\" must be [x, y], whole numbers from -1000000 to 1000000");
        obj.position = {static_cast<int>(*x), static_cast<int>(*y)};
    }
    // Every link must have "ends". A demand may have them too, but its ends are read later, in
    // read_ends.
    if (obj.type == XEQC_OBJ_LINK && !j.contains("ends")) place.fail("a link needs its \"ends\"");
    if (j.contains("ends") && obj.type != XEQC_OBJ_LINK && obj.type != XEQC_OBJ_DEMAND)
        place.fail("only links and demands take \"ends\"");
    if (obj.type == XEQC_OBJ_LINK) {
        const Json& ends = j["ends"];
        if (!ends.is_array() || ends.size() != 2) place.fail("\"ends\" must list two ends");
        for (const Json& end : ends) {
            // An end must have exactly the keys node and interface, both strings, and the
            // interface must not be empty.
            if (!end.is_object() || end.size() != 2 || !end.contains("node") || !end.contains("interface") ||
                !end["node"].is_string() || !end["interface"].is_string() ||
                end["interface"].get<std::string>().empty())
                place.fail("an end is {\"node\": name, \"interface\": name}");
            const std::string node_name = end["node"].get<std::string>();
            auto node = obj.model->by_hname.find(node_name);
            if (node == obj.model->by_hname.end() || node->second->type != XEQC_OBJ_NODE)
                place.fail("no node '" + node_name + "' before the link");
            const std::string interface = end["interface"].get<std::string>();
            const auto& names = links.interfaces_of(*node->second);
            // A node that lists no interfaces accepts any interface name. For example, a router
            // listing "eth0" and "eth1" refuses "eth2".
            if (!names.empty() && !names.contains(interface))
                place.fail("'" + node_name + "' has no interface '" + interface + "'");
            // The first end is registered before the second is checked. So a link whose two ends
            // give the same node and interface fails here, as already carrying itself, before the
            // different-node check below.
            const auto [taken, added] = links.carried.try_emplace({node->second->handle, interface}, &obj);
            if (!added)
                place.fail("interface '" + interface + "' of '" + node_name + "' already carries '" +
                           taken->second->hname + "'");
            obj.ends.push_back({node->second->handle, interface});
            node->second->links.push_back(&obj);
        }
        // Both ends are recorded before this check. The throw unwinds to parse_model, whose
        // unique_ptr then destroys the half-built model.
        if (obj.ends[0].node == obj.ends[1].node) place.fail("a link joins two different nodes");
    }
    // Each step names any object read earlier, not only nodes or links, and is stored as that
    // object's handle.
    if (j.contains("route")) {
        if (obj.type != XEQC_OBJ_PATH) place.fail("only paths take a \"route\"");
        if (!j["route"].is_array()) place.fail("\"route\" must list object names");
        for (const Json& step : j["route"]) {
            // A non-string step is treated as not found, so it fails with the same message,
            // showing the step as dumped JSON.
            auto it = step.is_string() ? obj.model->by_hname.find(step.get<std::string>())
                                       : obj.model->by_hname.end();
            if (it == obj.model->by_hname.end())
                place.fail("the route names no object before the path: " + step.dump());
            obj.route.push_back(it->second->handle);
        }
    }
}

// Refuses empty segments. For example, "top.r1" passes, while "", ".top", "top." and "top..r1" all
// fail.
bool valid_hname(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    return name.find("..") == std::string::npos;
}

// The name is checked first, so every later error carries it. The object is created before its
// attributes and placement are read, because both fill it in place and read_placement needs its
// type.
void read_object(const Json& j, Model& model, const std::string& source, LinkIndex& links) {
    Place place{source, {}, {}};
    if (!j.is_object()) place.fail("every object must be a JSON object");
    if (!j.contains("name") || !j["name"].is_string()) place.fail("an object needs a \"name\" text");
    place.object = j["name"].get<std::string>();
    if (!valid_hname(place.object)) place.fail("malformed hierarchical name");
    // Duplicates are checked against by_hname, the same map read_placement and read_ends use to
    // find earlier objects by name.
    if (model.by_hname.count(place.object)) place.fail("name given twice");
    only_keys(j, {"name", "type", "attributes", "position", "ends", "route"}, place);
    if (!j.contains("type")) place.fail("missing \"type\"");
    const XeqT_Obj_Type type = type_named(j["type"], place);
    // These codes are classes that objects_of_type maps to node and subnet lists; no single object
    // may have one as its type.
    if (type == XEQC_OBJC_NODES || type == XEQC_OBJC_SUBNETS)
        place.fail("type codes 2 and 4 name classes of objects, not a type");
    Obj& obj = model.add_object(type, place.object);
    if (j.contains("attributes")) {
        if (!j["attributes"].is_object()) place.fail("\"attributes\" must be an object");
        read_attributes(j["attributes"], obj, place);
    }
    read_placement(j, obj, place, links);
    // A missing "name" attribute gets the last segment of the hname, so "top.office.r1" gives
    // "r1". For a name with no dot, rfind returns npos, npos + 1 wraps to 0, and the whole name is
    // used.
    if (!obj.find("name")) {
        Attr name;
        name.name = "name";
        name.value.kind = Kind::Text;
        name.value.text = place.object.substr(place.object.rfind('.') + 1);
        obj.add(std::move(name));
    }
}

// "ends": [source, destination] of a placed demand, read once every object
// is known, as an end may come later in the file.
void read_ends(const Json& j, Model& model, const std::string& source) {
    // Runs in parse_model's second pass. Every "name" was accepted in the first pass, so both
    // j["name"] and by_hname.at below are known to succeed.
    if (!j.contains("ends")) return;
    Place place{source, j["name"].get<std::string>(), {}};
    Obj* demand = model.by_hname.at(place.object);
    // Links' ends were read in read_placement, and objects of other types with "ends" were already
    // refused there.
    if (demand->type != XEQC_OBJ_DEMAND) return; // a link's, read with the link
    const Json& ends = j["ends"];
    if (!ends.is_array() || ends.size() != 2 || !ends[0].is_string() || !ends[1].is_string())
        place.fail("\"ends\" must be two object names");
    XeqT_Obj_Handle handles[2];
    for (int e = 0; e < 2; ++e) {
        auto it = model.by_hname.find(ends[e].get<std::string>());
        if (it == model.by_hname.end() || it->second->type != XEQC_OBJ_NODE)
            place.fail("demand end '" + ends[e].get<std::string>() + "' is not a node of the model");
        handles[e] = it->second->handle;
    }
    if (handles[0] == handles[1]) place.fail("a demand's two ends must be different nodes");
    // Demand ends are kept in the model's demand_ends map, keyed by the demand's handle, rather
    // than in the object's ends; serialise_model reads them back from there.
    model.demand_ends[demand->handle] = {handles[0], handles[1]};
}

// ---- writing -------------------------------------------------------------------

Json scalar_json(const Scalar& v) {
    // Does the reverse of read_scalar: toggles are written as booleans, and non-finite doubles as
    // the strings "nan", "inf" and "-inf".
    switch (v.kind) {
    case Kind::Integer:
        return v.i;
    case Kind::Toggle:
        return v.i != 0;
    case Kind::Double:
        if (std::isnan(v.d)) return "nan";
        if (std::isinf(v.d)) return v.d > 0 ? "inf" : "-inf";
        return v.d;
    case Kind::Text:
        return v.text;
    case Kind::Compound:
        break;
    }
    return nullptr;
}

// Gives the long form's "type" word for a kind, or "" when the kind is not listed.
const char* kind_name(Kind kind) {
    for (const auto& [name, k] : kKindNames)
        if (k == kind) return name;
    return "";
}

Json attributes_json(const Obj& obj);

// Mutually recursive with attr_json through attributes_json, with one nested array per compound
// level.
Json rows_json(const Obj& compound) {
    Json rows = Json::array();
    for (const auto& row : compound.rows) rows.push_back(attributes_json(*row));
    return rows;
}

Json attr_json(const Attr& a) {
    // The short form is used only when reading it back gives the same kind: no symbols, a compound
    // with no template, and a double only when finite. A NaN double written short as "nan" would
    // read back as Text, so it becomes {"type": "double", "value": "nan"} instead.
    const bool plain_double = a.kind() == Kind::Double && std::isfinite(a.value.d);
    const bool short_form =
        a.symbols.empty() &&
        (a.kind() == Kind::Compound ? !a.compound->row_template : a.kind() != Kind::Double || plain_double);
    if (short_form) return a.compound ? rows_json(*a.compound) : scalar_json(a.value);
    // The long form writes "type", then "template" and "rows" for a compound or "value" for a
    // scalar, then "symbols".
    Json j;
    j["type"] = kind_name(a.kind());
    if (a.compound) {
        if (a.compound->row_template) j["template"] = attributes_json(*a.compound->row_template);
        j["rows"] = rows_json(*a.compound);
    } else {
        j["value"] = scalar_json(a.value);
    }
    if (!a.symbols.empty()) {
        Json symbols = Json::object();
        // Symbols are written in the order the attribute holds them.
        for (const Symbol& s : a.symbols) append_member(symbols, s.name, scalar_json(s.value));
        j["symbols"] = symbols;
    }
    return j;
}

// Writes every attribute in the order obj.attrs holds them.
Json attributes_json(const Obj& obj) {
    Json j = Json::object();
    for (const Attr& a : obj.attrs) append_member(j, a.name, attr_json(a));
    return j;
}

// Writes the word when one is listed, otherwise the raw code, which type_named accepts as a
// number.
Json type_json(XeqT_Obj_Type type) {
    for (const auto& [name, t] : kTypeNames)
        if (t == type) return name;
    return type;
}

void write_placement(const Obj& obj, Json& o) {
    // The position is written as [x, y], the form read_placement accepts.
    if (obj.position) o["position"] = {obj.position->first, obj.position->second};
    if (!obj.ends.empty()) {
        Json ends = Json::array();
        // Node handles are written as hnames; a handle that no longer resolves is written as an
        // empty name.
        for (const Obj::LinkEnd& end : obj.ends)
            ends.push_back(
                {{"node", resolve(end.node) ? resolve(end.node)->hname : ""}, {"interface", end.interface}});
        o["ends"] = std::move(ends);
    }
    // Every path gets a "route", even an empty one; steps whose object no longer resolves are left
    // out.
    if (obj.type == XEQC_OBJ_PATH) {
        Json route = Json::array();
        for (XeqT_Obj_Handle step : obj.route)
            if (const Obj* o_step = resolve(step)) route.push_back(o_step->hname);
        o["route"] = std::move(route);
    }
}

} // namespace

// Deeper than any model needs: compound attributes take two or three levels
// each. Refused before the JSON is parsed, as the parser, the reader, the
// saver and the picture all recurse into what nests.
constexpr int kMostNesting = 100;

// Where text's arrays and objects first nest deeper than kMostNesting
// ("line L, column C"), or empty.
static std::string too_deep_at(std::string_view text) {
    int depth = 0;
    bool in_text = false, escaped = false;
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            line_start = i + 1;
        }
        if (in_text) {
            // A backslash inside a string escapes the next character, so \" does not end the
            // string, and brackets inside strings are never counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if ((c == '[' || c == '{') && ++depth > kMostNesting) {
            return "line " + std::to_string(line) + ", column " + std::to_string(i - line_start + 1);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

// Checks depth before parsing and the top-level keys before any object. Objects are then read in
// two passes: read_object in file order, then read_ends for demands.
std::unique_ptr<Model> parse_model(std::string_view text, const std::string& source) {
    Place place{source, {}, {}};
    if (const std::string at = too_deep_at(text); !at.empty())
        place.fail("arrays and objects nest more than " + std::to_string(kMostNesting) + " levels deep (" +
                   at + ")");
    Json j;
    try {
        j = json::parse_in_order(text);
    } catch (const Json::exception& e) { // malformed, or a number beyond a double
        std::string what = e.what();
        // Keeps the library's message text after the first "] ", dropping a bracketed prefix when
        // there is one.
        const size_t cut = what.find("] ");
        place.fail(cut == std::string::npos ? what : what.substr(cut + 2));
    }
    if (!j.is_object()) place.fail("a model file is a JSON object");
    if (!j.contains("format") || j["format"] != kFormat) place.fail("\"format\" must be \"xeq-model\"");
    if (!j.contains("version") || j["version"] != kVersion)
        place.fail("unsupported \"version\" (this host reads version 1)");
    only_keys(j, {"format", "version", "name", "objects"}, place);
    if (!j.contains("name") || !j["name"].is_string()) place.fail("a model needs a \"name\" text");
    // The model is created before any object is read; a later throw frees it through the
    // unique_ptr.
    auto model = std::make_unique<Model>(j["name"].get<std::string>());
    if (j.contains("objects")) {
        if (!j["objects"].is_array()) place.fail("\"objects\" must be an array");
        // Lives only for this load, so its pointers never outlive the objects they refer to.
        LinkIndex links;
        for (const Json& object : j["objects"]) read_object(object, *model, source, links);
        for (const Json& object : j["objects"]) read_ends(object, *model, source);
    }
    return model;
}

// Writes objects in model.objects order. Reading requires a link's nodes and a path's route
// objects to appear before it, while demand ends may appear anywhere.
std::string serialise_model(const Model& model) {
    Json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["name"] = model.name;
    Json objects = Json::array();
    for (const auto& obj : model.objects) {
        Json o;
        o["name"] = obj->hname;
        o["type"] = type_json(obj->type);
        o["attributes"] = attributes_json(*obj);
        write_placement(*obj, o);
        auto ends = model.demand_ends.find(obj->handle);
        // A demand's ends are written only when both handles still resolve; objects with no entry
        // in demand_ends get no "ends" from here.
        const Obj* from = ends == model.demand_ends.end() ? nullptr : resolve(ends->second.first);
        const Obj* to = ends == model.demand_ends.end() ? nullptr : resolve(ends->second.second);
        if (from && to) o["ends"] = {from->hname, to->hname};
        objects.push_back(std::move(o));
    }
    j["objects"] = std::move(objects);
    // Indented by two spaces, with a trailing newline.
    return j.dump(2) + "\n";
}

} // namespace xeq

using namespace xeq;

namespace {
// Gives up ownership: the handle is the Model pointer itself, so it is freed only by
// Xeq_Host_Model_Close.
XeqT_Model_Handle handle_of(std::unique_ptr<Model> model) {
    return reinterpret_cast<XeqT_Model_Handle>(model.release());
}

void report(const std::string& message, char* error, size_t error_size) {
    copy_bounded(message, error, error_size);
}
} // namespace

extern "C" {

// A null text returns null without writing error. A LoadError already carries its source, while
// any other exception gets the source or "<model>" added in front. Every failure returns null.
XeqT_Model_Handle Xeq_Host_Model_Parse(const char* text, const char* source, char* error, size_t error_size) {
    if (!text) return nullptr;
    try {
        return handle_of(parse_model(text, source ? source : "<model>"));
    } catch (const LoadError& e) {
        report(e.message, error, error_size);
    } catch (const std::exception& e) {
        report(std::string(source ? source : "<model>") + ": " + e.what(), error, error_size);
    }
    return nullptr;
}

XeqT_Model_Handle Xeq_Host_Model_Load(const char* path, char* error, size_t error_size) {
    if (!path) return nullptr;
    // The file is read in binary mode, so its bytes reach the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report(std::string(path) + ": cannot open the model file", error, error_size);
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file is not a read error here; it fails later, in parsing.
    if (in.bad()) {
        report(std::string(path) + ": cannot read the model file", error, error_size);
        return nullptr;
    }
    // The temporary from text.str() lives until the end of this statement, so the c_str pointer
    // stays valid while Parse runs.
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(text.str().c_str(), path, error, error_size);
    // The path is recorded only on success; Xeq_Host_Model_Path_Get returns it.
    if (model) reinterpret_cast<Model*>(model)->path = path;
    return model;
}

XeqT_Model_Handle Xeq_Host_Model_New(const char* name) {
    return handle_of(std::make_unique<Model>(name ? name : ""));
}

// Returns 1 on success. A dead model or a null path returns 0 without a message. A nonzero result
// from replace_file is reported through strerror, and the model's path changes only after a
// successful write.
int Xeq_Host_Model_Save(XeqT_Model_Handle handle, const char* path, char* error, size_t error_size) {
    Model* model = reinterpret_cast<Model*>(handle);
    if (!model_alive(model) || !path) return 0;
    if (const int failure = hostfiles::replace_file(path, serialise_model(*model)); failure != 0) {
        report(std::string(path) + ": cannot write the model file: " + std::strerror(failure), error,
               error_size);
        return 0;
    }
    model->path = path;
    return 1;
}

const char* Xeq_Host_Model_Text_Get(XeqT_Model_Handle handle) {
    // Each call overwrites the text of the one before, so a caller must copy it before calling
    // again.
    static std::string text; // the host's one user-interface thread reads it
    Model* model = reinterpret_cast<Model*>(handle);
    if (!model_alive(model)) return "";
    text = serialise_model(*model);
    return text.c_str();
}

// A handle model_alive refuses is ignored. Otherwise client states are destroyed before the Model
// is deleted.
void Xeq_Host_Model_Close(XeqT_Model_Handle handle) {
    Model* model = reinterpret_cast<Model*>(handle);
    if (!model_alive(model)) return;
    destroy_client_states(*model);
    delete model;
}

void Xeq_Host_Model_Current_Set(XeqT_Model_Handle handle) {
    Model* model = reinterpret_cast<Model*>(handle);
    // A handle model_alive refuses clears the current model rather than keeping the previous one.
    set_current_model(model_alive(model) ? model : nullptr);
}

const char* Xeq_Host_Model_Path_Get(XeqT_Model_Handle handle) {
    Model* model = reinterpret_cast<Model*>(handle);
    // Empty for a model from Xeq_Host_Model_New or Xeq_Host_Model_Parse until it is saved.
    return model_alive(model) ? model->path.c_str() : "";
}

} // extern "C"
