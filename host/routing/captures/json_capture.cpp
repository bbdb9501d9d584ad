#include "json_capture.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <iterator>
#include <limits>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <arpa/inet.h>

#include <nlohmann/json.hpp>

#include "legend.hpp"
#include "text.hpp"

namespace routeimport {
namespace {

// Units are small objects: a vector of members builds faster than a tree.
using Json = nlohmann::ordered_json;
using routesim::Address;
using routesim::NextHop;
using routesim::Prefix;
using routesim::Route;

// Thrown where a capture cannot be read; the layout's read turns it into
// a CaptureError, so that nothing of the capture is used.
struct Refusal {
    size_t line;
    std::string reason;
};

[[noreturn]] void refuse(size_t line, std::string reason) { throw Refusal{line, std::move(reason)}; }

// The parser reads the text through this iterator, which counts the line
// ends it passes: the handler's events can then name their line, which
// nlohmann's parser does not give.
class LineCountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    LineCountingIterator(const char* at, size_t* line) : at_(at), line_(line) {}
    reference operator*() const { return *at_; }
    LineCountingIterator& operator++() {
        if (*at_ == '\n') ++*line_;
        ++at_;
        return *this;
    }
    LineCountingIterator operator++(int) {
        LineCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const LineCountingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    size_t* line_;
};

// A container of the text outside the units being read, and where in it
// the parser is.
struct Frame {
    bool object = false;
    std::string key;  // objects: the member being read
    size_t index = 0; // arrays: the element being read
    // An object's scalar members read so far: what a unit inside learns of
    // the containers around it (a table's name, its address family).
    std::vector<std::pair<std::string, Json>> scalars;

    const Json* scalar(std::string_view name) const {
        for (const auto& [key, value] : scalars)
            if (key == name) return &value;
        return nullptr;
    }
};
using JsonPath = std::vector<Frame>;

// Whether the value of kind starting at path (its containers, outermost
// first) is a unit: a value built whole and handed to the layout. A layout
// also takes as units the values where its units' containers should be but
// that are no containers of theirs, to refuse them.
using UnitSelector = bool (*)(const JsonPath& path, Json::value_t kind);

// What a layout reads: its units, and the names of the members it reads
// in them (at any depth) and of the scalars it reads around them. Every
// other member is passed over as the stream goes by it: a unit of a
// hundred thousand members costs what its few read ones cost, where
// building them all took time growing with the square of their count.
struct UnitShape {
    UnitSelector selects;
    std::span<const std::string_view> members;

    bool reads(std::string_view name) const {
        return std::find(members.begin(), members.end(), name) != members.end();
    }
};
// A unit, the containers around it, and the line where it starts.
using UnitSink = std::function<void(const JsonPath& path, Json& unit, size_t line)>;

// Reads a JSON text as events and builds only the units, one at a time;
// everything else is passed over but for the scalars the frames keep.
class UnitStream final : public nlohmann::json_sax<Json> {
public:
    UnitStream(UnitShape shape, UnitSink sink, const size_t& line)
        : shape_(shape), sink_(std::move(sink)), line_(line) {}

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(std::move(v)); }
    bool binary(binary_t&) override { return true; } // a JSON text holds none
    bool start_object(size_t) override { return open(Json::object()); }
    bool start_array(size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        if (passing_ > 0) return true;
        if (open_.empty()) {
            path_.back().key = std::move(name);
        } else {
            pass_next_ = !shape_.reads(name);
            pending_key_ = std::move(name);
        }
        return true;
    }

    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // nlohmann's message starts with its own tag and position.
        const std::string_view message = error.what();
        const size_t colon = message.find(": ");
        refuse(line_, "not valid JSON: " +
                          std::string(colon == std::string_view::npos ? message : message.substr(colon + 2)));
    }

private:
    bool value(Json v) {
        if (passed_over()) return true;
        if (!open_.empty()) {
            place(std::move(v));
        } else if (shape_.selects(path_, v.type())) {
            sink_(path_, v, line_);
            next_element();
        } else {
            if (!path_.empty() && path_.back().object && shape_.reads(path_.back().key))
                path_.back().scalars.emplace_back(path_.back().key, std::move(v));
            next_element();
        }
        return true;
    }

    bool open(Json container) {
        if (passed_over()) {
            ++passing_;
        } else if (!open_.empty()) {
            open_.push_back(&place(std::move(container)));
        } else if (shape_.selects(path_, container.type())) {
            unit_ = std::move(container);
            unit_line_ = line_;
            open_.push_back(&unit_);
        } else {
            path_.push_back(Frame{container.is_object(), {}, 0, {}});
        }
        return true;
    }

    bool close() {
        if (passing_ > 0) {
            --passing_;
            return true;
        }
        if (!open_.empty()) {
            open_.pop_back();
            if (!open_.empty()) return true;
            sink_(path_, unit_, unit_line_);
            unit_ = nullptr;
        } else {
            path_.pop_back();
        }
        next_element();
        return true;
    }

    Json& place(Json v) {
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return parent.back();
        }
        Json& slot = parent[pending_key_];
        slot = std::move(v);
        return slot;
    }

    void next_element() {
        if (!path_.empty() && !path_.back().object) ++path_.back().index;
    }

    // Whether the value starting now is passed over: one inside a member
    // passed over, or a member of a unit the layout does not read.
    bool passed_over() {
        if (passing_ > 0) return true;
        const bool pass = pass_next_;
        pass_next_ = false;
        return pass;
    }

    UnitShape shape_;
    UnitSink sink_;
    const size_t& line_;
    JsonPath path_;
    Json unit_;
    size_t unit_line_ = 0;
    std::vector<Json*> open_; // the unit's containers being built, innermost last
    std::string pending_key_;
    bool pass_next_ = false; // the member whose name was just read is passed over
    size_t passing_ = 0;     // containers open inside a member passed over
};

// Streams text, whose first line is line first_line of the capture.
void stream_units(std::string_view text, size_t first_line, UnitShape shape, UnitSink sink) {
    size_t line = first_line;
    UnitStream stream(shape, std::move(sink), line);
    try {
        Json::sax_parse(LineCountingIterator(text.data(), &line),
                        LineCountingIterator(text.data() + text.size(), &line), &stream);
    } catch (Refusal& refusal) {
        // A text cut short after its last line end is refused on its last
        // line, not on one after it.
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
                             (text.empty() || text.back() == '\n' ? 0 : 1);
        refusal.line = std::min(refusal.line, first_line - 1 + std::max<size_t>(lines, 1));
        throw;
    }
}

// Runs a layout's reader, turning a refusal into the capture's error.
template <typename Read>
CaptureResult guarded(Read read) {
    try {
        return read();
    } catch (const Refusal& refusal) {
        return CaptureError{refusal.line, refusal.reason};
    }
}

// Member access that refuses what a capture of the layout never holds.

const Json* member(const Json& object, std::string_view key) {
    const auto at = object.find(key);
    return at == object.end() ? nullptr : &*at;
}

// A whole number, written as a number or (as YANG encodes 64-bit values)
// as a decimal text.
std::optional<long long> whole_number(const Json& object, std::string_view key, size_t line) {
    const Json* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<long long>();
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        long long number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) return number;
    }
    refuse(line, "\"" + std::string(key) + "\" is not a whole number");
}

int int_member(const Json& object, std::string_view key, int fallback, size_t line) {
    const std::optional<long long> number = whole_number(object, key, line);
    if (!number) return fallback;
    return static_cast<int>(
        std::clamp<long long>(*number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string text_member(const Json& object, std::string_view key, size_t line) {
    const Json* value = member(object, key);
    if (!value) return {};
    if (!value->is_string()) refuse(line, "\"" + std::string(key) + "\" is not a text");
    return value->get<std::string>();
}

// A flag: true, or a presence leaf written [null].
bool flag(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && ((value->is_boolean() && value->get<bool>()) || value->is_array());
}

const Json& empty_list() {
    static const Json kEmpty = Json::array();
    return kEmpty;
}

const Json& list_member(const Json& object, std::string_view key, size_t line) {
    const Json* value = member(object, key);
    if (!value) return empty_list();
    if (!value->is_array()) refuse(line, "\"" + std::string(key) + "\" is not a list");
    return *value;
}

const Json& object_unit(const Json& unit, std::string_view what, size_t line) {
    if (!unit.is_object()) refuse(line, std::string(what) + " is not an object");
    return unit;
}

// The next hops a router uses: those in its forwarding table ("fib") when
// the capture marks them, else the active ones, else all.
const char* used_mark(const Json& next_hops) {
    for (const char* mark : {"fib", "active"})
        if (std::any_of(next_hops.begin(), next_hops.end(),
                        [&](const Json& hop) { return hop.is_object() && hop.contains(mark); }))
            return mark;
    return nullptr;
}

// An IPv6 address, with or without its zone ("fe80::1%eth0").
bool is_ipv6_address(const std::string& text) {
    in6_addr address;
    return inet_pton(AF_INET6, text.substr(0, text.find('%')).c_str(), &address) == 1;
}

// A next hop's address from its address member; an empty or missing one
// (an interface, a discard) is 0.0.0.0. Nothing for an IPv6 address, which
// the file cannot hold; anything else is refused for what it is.
std::optional<Address> next_hop_address(const Json& hop, std::string_view key, size_t line) {
    const std::string text = text_member(hop, key, line);
    if (text.empty()) return Address{0};
    if (const std::optional<Address> address = routesim::parse_address(text)) return address;
    if (is_ipv6_address(text)) return std::nullopt;
    refuse(
        line,
        unreadable(line, "\"" + std::string(key) + "\" is neither an IPv4 nor an IPv6 address", text).reason);
}

constexpr const char* kDefaultTable = "default";

// Address families as YANG names them.
constexpr std::string_view kIpv4 = "ipv4-unicast";
constexpr std::string_view kIpv6 = "ipv6-unicast";

// What a reader keeps of a capture: the routes of the table read, and
// every entry it passed over.
class CaptureSink {
public:
    CaptureSink(const char* format, const ReadOptions& options) : format_(format), choice_(options) {}

    // Whether an entry of vrf's table of family at line is read; one of
    // another table is reported. Another address family's table is named
    // after it and never read: the export file holds IPv4 alone.
    bool enter(const std::string& vrf, std::string_view family, size_t line) {
        const bool ipv4 = family == kIpv4;
        const std::string table = ipv4 ? vrf : vrf + " " + std::string(family);
        if (!current_ || *current_ != table) begin(table);
        const bool reading = choice_.reading() && ipv4;
        if (!reading) skip(line, skip::kOtherTable);
        return reading;
    }
    // A table starts (or starts again).
    void begin(const std::string& table) {
        choice_.begin(table, table == kDefaultTable);
        current_ = table;
    }
    void skip(size_t line, const char* reason) { skipped_.push_back({line, reason}); }
    void add(routesim::Route route) { builder_.add(std::move(route)); }
    CaptureResult finish() && { return routeimport::finish(choice_, format_, builder_, std::move(skipped_)); }

private:
    const char* format_;
    TableChoice choice_;
    TableBuilder builder_;
    std::vector<SkippedLine> skipped_;
    std::optional<std::string> current_;
};

// Adds an entry's route with the next hops the router uses, reporting the
// others. A route listing next hops of which none is used is not
// installed; one listing none at all (a capture may leave them out) is.
void add_route(Route route, const Json& hops, std::string_view address_key, double age, size_t line,
               CaptureSink& sink) {
    const char* mark = used_mark(hops);
    bool used = false;
    for (const Json& hop : hops) {
        if (!hop.is_object()) refuse(line, "a next hop is not an object");
        if (mark && !flag(hop, mark)) {
            sink.skip(line, skip::kNextHopNotUsed);
            continue;
        }
        used = true;
        const std::optional<Address> address = next_hop_address(hop, address_key, line);
        if (!address) {
            sink.skip(line, skip::kIpv6NextHop);
            continue;
        }
        routesim::add_next_hop(route, NextHop{*address, age});
    }
    if (!hops.empty() && !used) return sink.skip(line, skip::kNotInstalled);
    sink.add(std::move(route));
}

// A prefix member name: nothing for an IPv6 one, whose routes belong to
// another table; a refusal for anything else.
std::optional<Prefix> prefix_key(const std::string& key, size_t line) {
    if (const std::optional<Prefix> prefix = routesim::parse_prefix(key)) return prefix;
    if (key.find(':') != std::string::npos) return std::nullopt;
    refuse(line, "\"" + key + "\" is not a prefix");
}

std::string_view family_of(const std::optional<Prefix>& prefix) { return prefix ? kIpv4 : kIpv6; }

// The route of an entry, next hops aside.
Route route_of(const Prefix& prefix, const Json& entry, const char* protocol_key, const char* distance_key,
               size_t line) {
    Route route;
    route.prefix = prefix;
    route.protocol = protocol_named(text_member(entry, protocol_key, line));
    route.process = int_member(entry, "instance", -1, line);
    route.distance = int_member(entry, distance_key, 0, line);
    route.metric = int_member(entry, "metric", 0, line);
    return route;
}

// The route's age applies to each of its next hops; negative: none given.
double age_of(const Json& entry, size_t line) {
    return parse_age(text_member(entry, "uptime", line)).value_or(-1.0);
}

// The first member name of the object starting at at (blanks before it
// allowed), as written (escapes kept), and where after it the text goes
// on; nothing when no object's member starts there.
struct MemberKey {
    std::string_view name;
    size_t end;
};

std::optional<MemberKey> first_member(std::string_view text, size_t at = 0) {
    const auto skip_blanks = [&](size_t from) {
        while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
        return from;
    };
    at = skip_blanks(at);
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    at = skip_blanks(at + 1);
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    const size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return MemberKey{text.substr(at + 1, end - at - 1), end + 1};
}

std::optional<std::string_view> first_key(std::string_view text) {
    const std::optional<MemberKey> key = first_member(text);
    if (!key) return std::nullopt;
    return key->name;
}

// A capture's JSON and the prompt lines around it: a capture of a session
// shows the router's prompt and the command on lines before the JSON, and
// a prompt after it.
struct JsonBody {
    std::string_view text;
    size_t first_line = 1; // the capture's line text starts on
    std::vector<size_t> prompts;
};

// The capture without the prompt and blank lines before its JSON.
JsonBody without_leading_prompts(std::string_view text) {
    JsonBody body{text, 1, {}};
    for (;;) {
        const size_t end = body.text.find('\n');
        const std::string_view line = trim(body.text.substr(0, end));
        if (end == std::string_view::npos || (!line.empty() && !is_prompt(line))) return body;
        if (!line.empty()) body.prompts.push_back(body.first_line);
        body.text.remove_prefix(end + 1);
        ++body.first_line;
    }
}

JsonBody json_body(std::string_view text) {
    JsonBody body = without_leading_prompts(text);
    const size_t end = body.text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return body;
    const size_t start = body.text.rfind('\n', end);
    if (start == std::string_view::npos || !is_prompt(trim(body.text.substr(start + 1, end - start))))
        return body;
    body.prompts.push_back(body.first_line + static_cast<size_t>(std::count(
                                                 body.text.begin(), body.text.begin() + start + 1, '\n')));
    body.text = body.text.substr(0, start + 1);
    return body;
}

// Streams a capture's JSON, reporting its prompt lines.
void stream_capture(std::string_view text, CaptureSink& sink, UnitShape shape, UnitSink units) {
    const JsonBody body = json_body(text);
    for (size_t line : body.prompts) sink.skip(line, skip::kPrompt);
    stream_units(body.text, body.first_line, shape, std::move(units));
}

// A YANG member name without its module ("module:name").
std::string_view local_name(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Prefix to entries.

bool looks_like_prefix(std::string_view key) {
    return key.find('/') != std::string_view::npos && std::all_of(key.begin(), key.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) || std::strchr(".:/\\", c);
           });
}

// An empty object at at (blanks around it allowed).
bool empty_object(std::string_view text, size_t at = 0) {
    const size_t open = text.find_first_not_of(" \t\r\n", at);
    const size_t close = open == std::string_view::npos ? open : text.find_first_not_of(" \t\r\n", open + 1);
    return close != std::string_view::npos && text[open] == '{' && text[close] == '}';
}

// A table's prefixes and entries, or tables by name each holding its own
// (all the VRFs printed at once); an empty table prints as an empty object.
bool recognises_prefix_entries(std::string_view capture) {
    const std::string_view text = without_leading_prompts(capture).text;
    const std::optional<MemberKey> key = first_member(text);
    if (!key) return empty_object(text);
    if (looks_like_prefix(key->name)) return true;
    const size_t colon = text.find_first_not_of(" \t\r\n", key->end);
    if (colon == std::string_view::npos || text[colon] != ':') return false;
    const std::optional<MemberKey> inner = first_member(text, colon + 1);
    return inner ? looks_like_prefix(inner->name) : empty_object(text, colon + 1);
}

// Entries are the elements of a prefix's list, at the top or inside a
// table's object (a member whose name is no prefix); anything else where a
// list or a table should be is a unit too, and refused.
bool selects_prefix_entry(const JsonPath& path, Json::value_t kind) {
    const bool list = kind == Json::value_t::array;
    const bool table = kind == Json::value_t::object && !looks_like_prefix(path.empty() ? "" : path[0].key);
    if (path.size() == 1) return path[0].object && !list && !table;
    if (path.size() == 2 && path[0].object && path[1].object) return !list;
    const size_t depth = path.size() == 3 && path[1].object ? 2 : 1;
    return path.size() == depth + 1 && path[0].object && !path[depth].object;
}

constexpr std::string_view kPrefixEntryMembers[] = {"vrfName",  "selected", "installed", "protocol",
                                                    "instance", "distance", "metric",    "uptime",
                                                    "nexthops", "fib",      "active",    "ip"};
constexpr UnitShape kPrefixEntries{selects_prefix_entry, kPrefixEntryMembers};

struct PrefixEntry {
    Json entry;
    size_t line;
};

// A prefix's entries, and the table they are in where the capture names
// it around them.
struct PrefixGroup {
    std::string prefix;
    std::string table;
    std::vector<PrefixEntry> entries;
};

// One prefix's entries: the selected one is read, or, where no entry says
// whether it is selected, the installed one. An entry's "vrfName" names
// its table, else the table around it, else the default one.
void read_prefix_entries(const PrefixGroup& group, CaptureSink& sink) {
    if (group.entries.empty()) return;
    const std::optional<Prefix> prefix = prefix_key(group.prefix, group.entries.front().line);
    const bool marked = std::any_of(group.entries.begin(), group.entries.end(), [](const PrefixEntry& e) {
        return e.entry.is_object() && e.entry.contains("selected");
    });
    for (const auto& [unit, line] : group.entries) {
        const Json& entry = object_unit(unit, "an entry of \"" + group.prefix + "\"", line);
        const std::string vrf = text_member(entry, "vrfName", line);
        const std::string table = !vrf.empty() ? vrf : !group.table.empty() ? group.table : kDefaultTable;
        if (!sink.enter(table, family_of(prefix), line)) continue;
        if (!flag(entry, marked ? "selected" : "installed")) {
            sink.skip(line, skip::kNotSelected);
            continue;
        }
        add_route(route_of(*prefix, entry, "protocol", "distance", line),
                  list_member(entry, "nexthops", line), "ip", age_of(entry, line), line, sink);
    }
}

CaptureResult read_prefix_entries_text(std::string_view text, const ReadOptions& options) {
    return guarded([&]() -> CaptureResult {
        CaptureSink sink(kJsonPrefixEntries.name, options);
        PrefixGroup group;
        bool any = false;
        stream_capture(text, sink, kPrefixEntries, [&](const JsonPath& path, Json& unit, size_t line) {
            const Frame& holder = path.size() == 3 ? path[1] : path[0];
            if (path.size() == 1 || (path.size() == 2 && path[1].object))
                refuse(line, "the entries of \"" + path.back().key + "\" are not a list");
            const std::string table = path.size() == 3 ? path[0].key : std::string();
            if (!any || holder.key != group.prefix || table != group.table) {
                read_prefix_entries(group, sink);
                group = {holder.key, table, {}};
                any = true;
            }
            group.entries.push_back({std::move(unit), line});
        });
        read_prefix_entries(group, sink);
        if (!any) sink.begin(kDefaultTable);
        return std::move(sink).finish();
    });
}

// "vrfs" and "routes".

bool recognises_vrf_routes(std::string_view text) {
    return first_key(without_leading_prompts(text).text) == "vrfs";
}

bool selects_vrf_route(const JsonPath& path, Json::value_t) {
    return path.size() == 4 && path[0].key == "vrfs" && path[2].key == "routes" &&
           std::all_of(path.begin(), path.end(), [](const Frame& frame) { return frame.object; });
}

constexpr std::string_view kVrfRouteMembers[] = {"routeType", "preference", "instance",    "metric",
                                                 "uptime",    "vias",       "routeAction", "fib",
                                                 "active",    "nexthopAddr"};
constexpr UnitShape kVrfRoutes{selects_vrf_route, kVrfRouteMembers};

CaptureResult read_vrf_routes(std::string_view text, const ReadOptions& options) {
    return guarded([&]() -> CaptureResult {
        CaptureSink sink(kJsonVrfRoutes.name, options);
        stream_capture(text, sink, kVrfRoutes, [&](const JsonPath& path, Json& unit, size_t line) {
            const std::optional<Prefix> prefix = prefix_key(path[3].key, line);
            if (!sink.enter(path[1].key, family_of(prefix), line)) return;
            const Json& entry = object_unit(unit, "route \"" + path[3].key + "\"", line);
            Route route = route_of(*prefix, entry, "routeType", "preference", line);
            const Json& vias = list_member(entry, "vias", line);
            // A route that drops its traffic has no via; it is a discard.
            if (vias.empty() && text_member(entry, "routeAction", line) == "drop")
                routesim::add_next_hop(route, NextHop{0, -1.0});
            add_route(std::move(route), vias, "nexthopAddr", age_of(entry, line), line, sink);
        });
        return std::move(sink).finish();
    });
}

// The YANG-modelled RIB.

bool recognises_yang_rib(std::string_view text) {
    const std::optional<std::string_view> key = first_key(without_leading_prompts(text).text);
    return key && local_name(*key) == "lib";
}

// The containers around a route, outermost first: an object's member by
// its name without module (nullptr: the one member of a vrf that holds its
// routing tables, whatever the module names it), or a list.
struct YangStep {
    bool object;
    const char* member;
};
constexpr YangStep kYangRoutePath[] = {{true, "lib"},    {true, "vrf"},   {false, nullptr},
                                       {true, nullptr},  {true, "ribs"},  {true, "rib"},
                                       {false, nullptr}, {true, "route"}, {false, nullptr}};

bool selects_yang_route(const JsonPath& path, Json::value_t) {
    if (path.size() != std::size(kYangRoutePath)) return false;
    for (size_t i = 0; i < path.size(); ++i) {
        const YangStep& step = kYangRoutePath[i];
        if (path[i].object != step.object || (step.member && local_name(path[i].key) != step.member))
            return false;
    }
    return true;
}

// The route's members, and the scalars around the routes that name their
// vrf and address family.
constexpr std::string_view kYangRouteMembers[] = {
    "prefix", "route-entry", "selected", "nexthop-group", "nexthop", "protocol", "distance",     "instance",
    "metric", "uptime",      "fib",      "active",        "gateway", "name",     "afi-safi-name"};
constexpr UnitShape kYangRoutes{selects_yang_route, kYangRouteMembers};

// A scalar of a container around the routes, which the model writes before
// them.
std::string context_text(const Frame& frame, std::string_view name, size_t line) {
    const Json* value = frame.scalar(name);
    if (value && value->is_string()) return value->get<std::string>();
    if (value && value->is_number_integer()) return std::to_string(value->get<long long>());
    refuse(line, "\"" + std::string(name) + "\" is not given before the routes it holds");
}

void read_yang_route(const Json& route_item, const std::string& vrf, std::string_view family, size_t line,
                     CaptureSink& sink) {
    const Json& item = object_unit(route_item, "a route", line);
    const std::string key = text_member(item, "prefix", line);
    const std::optional<Prefix> prefix = prefix_key(key, line);
    if (!sink.enter(vrf, prefix ? family : family_of(prefix), line)) return;
    const Json& entries = list_member(item, "route-entry", line);
    if (entries.empty()) return sink.skip(line, skip::kNoEntry);
    for (const Json& unit : entries) {
        const Json& entry = object_unit(unit, "an entry of \"" + key + "\"", line);
        if (!flag(entry, "selected")) {
            sink.skip(line, skip::kNotSelected);
            continue;
        }
        const Json* group = member(entry, "nexthop-group");
        const Json& hops = group
                               ? list_member(object_unit(*group, "\"nexthop-group\"", line), "nexthop", line)
                               : empty_list();
        add_route(route_of(*prefix, entry, "protocol", "distance", line), hops, "gateway",
                  age_of(entry, line), line, sink);
    }
}

CaptureResult read_yang_rib(std::string_view text, const ReadOptions& options) {
    return guarded([&]() -> CaptureResult {
        CaptureSink sink(kJsonYangRib.name, options);
        stream_capture(text, sink, kYangRoutes, [&](const JsonPath& path, Json& unit, size_t line) {
            const std::string vrf = context_text(path[3], "name", line);
            const std::string family(local_name(context_text(path[7], "afi-safi-name", line)));
            read_yang_route(unit, vrf, family, line, sink);
        });
        return std::move(sink).finish();
    });
}

} // namespace

const Layout kJsonPrefixEntries{"JSON prefix entries", recognises_prefix_entries, read_prefix_entries_text};
const Layout kJsonVrfRoutes{"JSON VRF routes", recognises_vrf_routes, read_vrf_routes};
const Layout kJsonYangRib{"JSON YANG RIB", recognises_yang_rib, read_yang_rib};

} // namespace routeimport
