// The line reader shared by both dialects. FRR's vtysh language and IOS's
// agree on most commands; where they differ the reader takes both forms
// (an address with a length or with a mask) or asks the dialect
// (dialect.cpp: defaults and the meaning of repeated lines).
#include "reader.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "dialect.hpp"

namespace routeconfigs {
namespace {

// A word of a line, pointing into the file's text: reading a line
// allocates nothing for its words. Compared with the names of commands,
// whose lengths are known when compiled: most comparisons end at the
// length.
struct Word : std::string_view {
    // Left implicit so that a substring or any string_view can be pushed into Words or passed
    // where a Word is expected, as split and address_family do.
    Word(std::string_view text) : std::string_view(text) {}
    template <size_t N>
    bool operator==(const char (&name)[N]) const {
        // N counts the literal's terminating null, so N - 1 is the name's length: for "area", N is
        // 5 and a word matches only when its size is 4 and those 4 bytes are equal, so a longer or
        // shorter word fails before any bytes are compared.
        return size() == N - 1 && std::memcmp(data(), name, N - 1) == 0;
    }
};
using Words = std::vector<Word>;
using routepolicy::Action;

void split(std::string_view text, Words& words) {
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // A run of separators at the end of the text leaves i equal to start, so no empty word is
        // ever pushed.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
}

// The words of a line from word first on, joined by single spaces.
std::string rest(const Words& words, size_t first) {
    // Spacing in the original line is not kept: "uplink   to core" from word 1 of "description
    // uplink   to core" comes back as "uplink to core". When first is at or past the end, the
    // result is empty, which callers test for a missing regular expression.
    std::string text;
    for (size_t i = first; i < words.size(); ++i) {
        if (i > first) text += ' ';
        text += words[i];
    }
    return text;
}

// Whether the line's first words are these.
template <size_t... N>
bool starts(const Words& words, const char (&... head)[N]) {
    // Checked first so that the fold below never indexes past the last word: starts(w, "ip",
    // "route") on the single word "ip" is false here. The && fold runs left to right and stops at
    // the first word that differs, and i advances once per head compared.
    if (words.size() < sizeof...(N)) return false;
    size_t i = 0;
    return ((words[i++] == head) && ...);
}

// A line's words could not be read: the reason, for the report.
struct Unreadable {
    // Thrown by the readers below and caught only in take, which reports the line and leaves it
    // uncounted; no partial result of the line is stored when it is thrown before the final
    // push_back or add.
    std::string why;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Used wherever a plain dotted address is required; the message quotes the word as written.
Address address_or_throw(std::string_view text) {
    if (const auto address = routepolicy::parse_address(text)) return *address;
    throw Unreadable{quoted(text) + " is not an IPv4 address"};
}

// "a.b.c.d/n", or "a.b.c.d" and a mask in the next word; next is moved past
// what was read.
AddressConfig address_and_length(const Words& words, size_t& next) {
    if (next >= words.size()) throw Unreadable{"an address is missing"};
    if (const auto with_length = routepolicy::parse_address_with_length(words[next]);
        with_length && with_length->length) {
        ++next;
        return {with_length->address, *with_length->length};
    }
    const Address address = address_or_throw(words[next]);
    if (next + 1 >= words.size()) throw Unreadable{"the mask of " + std::string(words[next]) + " is missing"};
    const auto length = routepolicy::parse_mask(words[next + 1]);
    if (!length) throw Unreadable{quoted(words[next + 1]) + " is not a subnet mask"};
    next += 2;
    return {address, *length};
}

// The route or network keeps the subnet of the address read, not the address as written with its
// host part.
Prefix prefix_of(const Words& words, size_t& next) {
    const AddressConfig read = address_and_length(words, next);
    return read.subnet();
}

// The default upper bound is the largest 32-bit signed integer, so callers may cast the result to
// int without loss; callers with a smaller range pass it, as 255 for a distance or 65535 for a
// cost, and a larger value is unreadable rather than clipped.
int64_t number(std::string_view text, uint32_t high = 2147483647u) {
    if (const auto value = routepolicy::parse_number(text, high)) return *value;
    throw Unreadable{quoted(text) + " is not a number from 0 to " + std::to_string(high)};
}

// An AS number as the model holds it; nothing for one above the model's
// integers (its line is skipped: skip::kLargeAs).
std::optional<int64_t> model_as(std::string_view text) {
    // A word that is no AS number at all makes the line unreadable; a valid AS above kModelAsMax
    // is not an error here, and the caller decides what is skipped with it.
    const std::optional<uint32_t> as = routepolicy::parse_as(text);
    if (!as) throw Unreadable{quoted(text) + " is not an AS number (1 to 4294967295, or dotted as 1.10)"};
    if (*as > kModelAsMax) return std::nullopt;
    return *as;
}

// The bounds-checked way to take a word: what names the missing part in the report, so "router
// bgp" alone reports that the AS number is missing.
Word word(const Words& words, size_t i, const char* what) {
    if (i >= words.size()) throw Unreadable{std::string(what) + " is missing"};
    return words[i];
}

// Only these exact lowercase words are accepted.
Action action_of(std::string_view text) {
    if (text == "permit") return Action::Permit;
    if (text == "deny") return Action::Deny;
    throw Unreadable{quoted(text) + " is neither permit nor deny"};
}

// An OSPF area: a number or a dotted quad.
uint32_t area_of(std::string_view text) {
    if (const auto dotted = routepolicy::parse_address(text)) return *dotted;
    return static_cast<uint32_t>(number(text, 0xFFFFFFFFu));
}

// Every word in [first, end) must be a community, and an empty range is itself unreadable, so "set
// community" with no value is reported rather than read as clearing.
std::vector<routepolicy::Community> communities_of(const Words& words, size_t first, size_t end) {
    std::vector<routepolicy::Community> communities;
    for (size_t i = first; i < end; ++i) {
        const auto community = routepolicy::parse_community(words[i]);
        if (!community) throw Unreadable{quoted(words[i]) + " is not a community"};
        communities.push_back(*community);
    }
    if (communities.empty()) throw Unreadable{"no community is given"};
    return communities;
}

// The model's name of a protocol redistributed, or "" when the simulation
// does not run it.
std::string redistributed(std::string_view protocol) {
    // The strings returned must match the model's protocol names exactly, since redistribution
    // entries are later compared and replaced by this name.
    if (protocol == "connected") return "Directly Connected";
    if (protocol == "static") return "Static";
    if (protocol == "bgp") return "BGP";
    if (protocol == "ospf") return "OSPF";
    return "";
}

// Case does not matter: "lo", "Loopback0", "LOOPBACK" and "lo1" are loopbacks, while "lan0" or a
// name such as "local" whose third letter is no digit are not.
bool is_loopback(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "lo" || lower.starts_with("loopback") ||
           (lower.size() > 2 && lower.starts_with("lo") &&
            std::isdigit(static_cast<unsigned char>(lower[2])));
}

// Which kind of block the indented lines that follow belong to; Skipped carries its reason in
// block_reason_ and Banner consumes raw lines until the delimiter.
enum class Block { Top, Interface, Ospf, Bgp, RouteMap, Skipped, Banner };

// One Reader gathers every file of one router into router_; a block never carries over from one
// file to the next, but settings do, so a second file's "router bgp" of the same AS adds to the
// first's.
class Reader {
public:
    explicit Reader(Dialect dialect) { router_.dialect = dialect; }

    // The path is shared by pointer so that every position recorded from this file refers to one
    // string. Lines are numbered from 1; a last line without a newline is still read, and a final
    // newline adds no empty line, since the loop stops once start reaches the end.
    void file(const ConfigFile& file) {
        router_.files.push_back(file.path);
        at_.file = std::make_shared<const std::string>(file.path);
        size_t number = 0, start = 0;
        const std::string_view text = file.text;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            // After the last line without a newline, start becomes one past the end, which also
            // ends the loop.
            start = end + 1;
            at_.line = ++number;
            take(line);
        }
        // A block still open at the end of the file is closed here, so a route-map entry ending
        // the file is stored and the next file starts at the top level.
        close_block();
    }

    // Neighbour activation can depend on peer groups and defaults given anywhere in any file, so
    // inactive neighbours are dropped only once all files are read; router_ is moved out, so the
    // Reader is not for reuse.
    RouterConfig finish() {
        drop_inactive_neighbors();
        return std::move(router_);
    }

private:
    // Trailing carriage returns are trimmed so files with CRLF endings read alike. The banner
    // check comes before the blank, separator and comment checks, so every line of a banner is
    // taken by banner_line whatever it holds.
    void take(std::string_view line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (block_ == Block::Banner) return banner_line(line);
        const size_t indent = line.find_first_not_of(" \t");
        if (indent == std::string_view::npos) return; // blank
        const std::string_view text = line.substr(indent);
        // A lone "!" does not close the current block: only the next line with no indentation
        // does, in take below.
        if (text == "!") return; // a separator
        // A line that only starts with "!" or "#" is recorded as a skipped comment, unlike the
        // bare separator, which is recorded nowhere.
        if (text.front() == '!' || text.front() == '#') return skipped(skip::kComment);
        split(text, words_);
        try {
            // The indentation alone decides block membership: any line at column 0 first closes
            // the current block, even "exit" or "end".
            if (indent == 0) {
                close_block();
                top(words_);
            } else {
                in_block(words_);
            }
        } catch (const Unreadable& unreadable) {
            // The text is recorded without its indentation; since read() was never reached, an
            // unreadable line is not counted in lines_read.
            router_.unreadable.push_back({at_, std::string(text), unreadable.why});
        }
    }

    // Inside an interface block each counted line number is also kept, so that
    // leave_out_vrf_interface can take those lines back out of the count if the interface turns
    // out to be in a VRF.
    void read() {
        ++router_.lines_read;
        if (block_ == Block::Interface) interface_lines_.push_back(at_.line);
    }
    // The reason is kept as the pointer to one of the skip constants, not copied.
    void skipped(const char* reason) { router_.skipped.push_back({at_, reason}); }
    // The opening line is skipped now; every indented line that follows is skipped by in_block
    // with the same reason until the next line at column 0.
    void skip_block(const char* reason) {
        block_ = Block::Skipped;
        block_reason_ = reason;
        skipped(reason);
    }

    // ---- top level ----

    void top(const Words& w) {
        // take has already closed any block, so these lines only count as read.
        if (w[0] == "end" || w[0] == "exit") return read();
        if (w[0] == "hostname") {
            router_.hostname = word(w, 1, "the host name");
            return read();
        }
        // Lines accepted and counted that change nothing in the model.
        if (w[0] == "frr" || starts(w, "ip", "forwarding") || starts(w, "ip", "routing")) return read();
        if (w[0] == "Building" || w[0] == "Current")
            return skipped(skip::kComment); // show running-config's header
        if (w[0] == "router-id") {
            router_.router_id = address_or_throw(word(w, 1, "the router ID"));
            return read();
        }
        if (w[0] == "interface" || w[0] == "int") return open_interface(w);
        if (w[0] == "router") return open_router(w);
        if (w[0] == "route-map") return open_route_map(w);
        if (starts(w, "ip", "route")) return static_route(w);
        if (starts(w, "ip", "prefix-list")) return prefix_list(w);
        // Both forms put the list name at word 3.
        if (starts(w, "ip", "as-path", "access-list")) return as_path_list(w, 3);
        if (starts(w, "bgp", "as-path", "access-list")) return as_path_list(w, 3);
        if (starts(w, "ip", "community-list") || starts(w, "bgp", "community-list")) return community_list(w);
        if (w[0] == "vrf" || starts(w, "ip", "vrf") || starts(w, "vrf", "definition"))
            return skip_block(skip::kOtherVrf);
        // Matches "ipv6" and every longer word that starts with it.
        if (w[0].starts_with("ipv6")) return skip_block(skip::kOtherFamily);
        if (w[0] == "banner") return banner(w);
        // Any other top-level command opens a skipped block, so its indented lines are skipped
        // with the same reason rather than read as top-level lines.
        skip_block(skip::kUnsupported);
    }

    // "banner motd ^C ... ^C": every line up to the closing delimiter.
    void banner(const Words& w) {
        // The banner's first line is always skipped. The delimiter is the two characters "^C" when
        // written that way, otherwise the first character of the third word.
        skipped(skip::kUnsupported);
        if (w.size() < 3) return;
        const Word opening = w[2];
        delimiter_ = opening.starts_with("^C") ? "^C" : opening.substr(0, 1);
        // The text after the opening delimiter decides whether the banner ends on this line: for
        // "banner motd ^C Welcome ^C" it is " Welcome ^C", which holds the delimiter, so the
        // reader stays at the top level; for "banner motd #" it is empty and the following lines
        // are banner text.
        const std::string after = rest(w, 2).substr(delimiter_.size());
        if (after.find(delimiter_) == std::string::npos) block_ = Block::Banner;
    }

    // Blank banner lines are not recorded; the line holding the delimiter is skipped too and ends
    // the banner wherever in the line the delimiter stands.
    void banner_line(std::string_view line) {
        if (!line.empty()) skipped(skip::kUnsupported);
        if (line.find(delimiter_) != std::string_view::npos) block_ = Block::Top;
    }

    // Closing does the work deferred to a block's end: a VRF interface is removed only once all
    // its lines are known, and a route-map entry is stored only after all its match and set lines.
    void close_block() {
        if (block_ == Block::Interface && interface_vrf_) leave_out_vrf_interface();
        if (block_ == Block::RouteMap) router_.policy.add(route_map_name_, std::move(route_map_entry_));
        block_ = Block::Top;
        // Reset so that an unread address family or template cannot reach into the next router bgp
        // block.
        family_reason_ = nullptr;
    }

    // Dispatches an indented line to its open block; with no open block the line is read as a
    // top-level one, though no block is closed for it.
    void in_block(const Words& w) {
        switch (block_) {
        case Block::Interface:
            return interface_line(w);
        case Block::Ospf:
            return ospf_line(w);
        case Block::Bgp:
            return bgp_line(w);
        case Block::RouteMap:
            return route_map_line(w);
        case Block::Skipped:
            return skipped(block_reason_);
        case Block::Top:
        case Block::Banner:
            return top(w); // an indented line outside any block
        }
    }

    // ---- interfaces ----

    void open_interface(const Words& w) {
        // An interface named into a VRF other than default is skipped with all its lines. A
        // repeated interface block reopens the existing entry, so its lines add to what earlier
        // blocks gave.
        const Word name = word(w, 1, "the interface name");
        if (w.size() >= 4 && w[2] == "vrf" && w[3] != "default") return skip_block(skip::kOtherVrf);
        std::vector<InterfaceConfig>& interfaces = router_.interfaces;
        const auto existing = std::find_if(interfaces.begin(), interfaces.end(),
                                           [&](const InterfaceConfig& i) { return i.name == name; });
        // Taken before any push_back: when the name is new, existing is end and the difference is
        // the current size, which is exactly the index the new interface gets, e.g. 3 after three
        // interfaces.
        interface_ = static_cast<size_t>(existing - interfaces.begin());
        if (existing == interfaces.end()) {
            InterfaceConfig created;
            created.name = name;
            created.loopback = is_loopback(name);
            interfaces.push_back(std::move(created));
        }
        // The block is set before read(), so the interface line itself is counted among
        // interface_lines_.
        block_ = Block::Interface;
        interface_vrf_ = false;
        interface_lines_.clear();
        read();
    }

    void interface_line(const Words& w) {
        InterfaceConfig& interface = router_.interfaces[interface_];
        if (w[0] == "exit" || w[0] == "exit-vrf") return read();
        if (w[0] == "description") {
            interface.description = rest(w, 1);
            return read();
        }
        if (w[0] == "shutdown" || starts(w, "no", "shutdown")) {
            // "shutdown" sets the flag and "no shutdown" clears it; the last line read wins.
            interface.shutdown = w[0] == "shutdown";
            return read();
        }
        // Counted, but addresses already read are kept.
        if (starts(w, "no", "ip", "address")) return read();
        if (starts(w, "ip", "address")) return interface_address(interface, w);
        // Only marks the interface; removal waits for close_block, since the VRF line may come
        // after others of the block.
        if (starts(w, "vrf", "forwarding") || starts(w, "ip", "vrf", "forwarding") || w[0] == "vrf") {
            interface_vrf_ = true;
            return read();
        }
        if (starts(w, "ip", "ospf")) return interface_ospf(interface, w);
        if (w[0].starts_with("ipv6")) return skipped(skip::kOtherFamily);
        skipped(skip::kUnsupported);
    }

    void interface_address(InterfaceConfig& interface, const Words& w) {
        // Addresses learned at run time have nothing to read and are skipped.
        if (w.size() >= 3 && (w[2] == "dhcp" || w[2] == "negotiated")) return skipped(skip::kUnsupported);
        size_t next = 2;
        const AddressConfig address = address_and_length(w, next);
        const bool secondary = next < w.size() && w[next] == "secondary";
        // A secondary address, the first address read, or any address in a dialect whose repeated
        // lines add (dialect.cpp) is appended; otherwise a later primary address replaces the
        // first, and any secondaries after it stay.
        if (secondary || interface.addresses.empty() || dialect_adds_addresses(router_.dialect))
            interface.addresses.push_back(address);
        else
            interface.addresses.front() = address;
        read();
    }

    // "ip ospf area A" (FRR), "ip ospf N area A" (IOS), cost, passive.
    void interface_ospf(InterfaceConfig& interface, const Words& w) {
        // The IOS form puts a process number before "area": in "ip ospf 1 area 0" word 2 is a
        // number and word 3 is "area", so the number is passed over. In "ip ospf cost 10" word 2
        // is no number, and in "ip ospf area 0" it is "area", so next stays 2.
        size_t next = 2;
        if (next < w.size() && routepolicy::parse_number(w[next]) && next + 1 < w.size() &&
            w[next + 1] == "area")
            ++next;
        const Word what = word(w, next, "the OSPF setting");
        if (what == "area") {
            interface.ospf_area = area_of(word(w, next + 1, "the area"));
        } else if (what == "cost") {
            interface.ospf_cost = static_cast<int>(number(word(w, next + 1, "the cost"), 65535));
        } else if (what == "passive") {
            interface.ospf_passive = true;
        } else {
            // Returns before read(), so an unknown OSPF setting is recorded as skipped and not
            // counted.
            return skipped(skip::kUnsupported);
        }
        read();
    }

    // An interface in a VRF belongs to another routing table: it and every
    // line of it are left out.
    void leave_out_vrf_interface() {
        // The positions are built from the saved line numbers because this runs when the block
        // closes, when at_.line is already the next line or past the file's end. The counted lines
        // are taken back out of lines_read and reported as skipped.
        router_.interfaces.erase(router_.interfaces.begin() + static_cast<std::ptrdiff_t>(interface_));
        router_.lines_read -= interface_lines_.size();
        for (const size_t line : interface_lines_)
            router_.skipped.push_back({{at_.file, line}, skip::kOtherVrf});
        interface_vrf_ = false;
    }

    // ---- static routes ----

    // ip route [vrf V] PREFIX (NEXT-HOP | INTERFACE [NEXT-HOP] | Null0 |
    // blackhole | reject) [DISTANCE] [tag T] [name N] [permanent] ...
    void static_route(const Words& w) {
        size_t next = 2;
        if (next < w.size() && w[next] == "vrf") return skipped(skip::kOtherVrf);
        StaticRouteConfig route;
        route.at = at_;
        route.prefix = prefix_of(w, next);
        const Word target = word(w, next++, "the next hop");
        std::string lower(target);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        // The target is compared lowercased, so "Null0" and "NULL0" discard alike.
        if (lower == "null0" || lower == "blackhole" || lower == "reject") {
            route.discard = true;
        } else if (const auto hop = routepolicy::parse_address(target)) {
            route.next_hop = *hop;
        } else {
            // A target that is neither a discard keyword nor an address is an interface, which may
            // be followed by a next-hop address.
            route.interface = target;
            if (next < w.size())
                if (const auto hop = routepolicy::parse_address(w[next])) {
                    route.next_hop = *hop;
                    ++next;
                }
        }
        // A distance is read only when the next word is a number; a number above 255 then makes
        // the line unreadable rather than being ignored.
        if (next < w.size() && routepolicy::parse_number(w[next]))
            route.distance = static_cast<int>(number(w[next], 255));
        // Also catches an explicit distance of 0.
        if (route.distance < 1) throw Unreadable{"the distance is 0"};
        router_.static_routes.push_back(std::move(route));
        read();
    }

    // ---- OSPF ----

    void open_router(const Words& w) {
        // "vrf" or "view" anywhere in the line marks another routing table. OSPF for IPv6 and
        // RIPng are other address families; any other protocol, such as RIP, is one the simulation
        // does not run, and both open a skipped block.
        const Word protocol = word(w, 1, "the protocol");
        const bool in_vrf = std::find(w.begin(), w.end(), "vrf") != w.end() ||
                            std::find(w.begin(), w.end(), "view") != w.end();
        if (protocol == "ospf" || protocol == "bgp") {
            if (in_vrf) return skip_block(skip::kOtherVrf);
            return protocol == "ospf" ? open_ospf(w) : open_bgp(w);
        }
        if (protocol == "ospf6" || protocol == "ospfv3" || protocol == "ripng")
            return skip_block(skip::kOtherFamily);
        skip_block(skip::kNotSimulated);
    }

    void open_ospf(const Words& w) {
        // Without a process number, as FRR writes "router ospf", the process is 1. A later block
        // of the same process adds to the same configuration; a block of another process, e.g.
        // "router ospf 2" after "router ospf 1", is skipped with all its lines.
        const int process = w.size() > 2 ? static_cast<int>(number(w[2], 65535)) : 1;
        OspfConfig& ospf = router_.ospf;
        // The model holds one OSPF process.
        if (ospf.enabled && ospf.process != process) return skip_block(skip::kUnsupported);
        ospf.enabled = true;
        ospf.process = process;
        block_ = Block::Ospf;
        read();
    }

    void ospf_line(const Words& w) {
        OspfConfig& ospf = router_.ospf;
        if (w[0] == "exit") return read();
        if (starts(w, "ospf", "router-id") || w[0] == "router-id") {
            // "ospf router-id A" has the address at word 2, "router-id A" at word 1.
            ospf.router_id = address_or_throw(word(w, w[0] == "ospf" ? 2 : 1, "the router ID"));
            return read();
        }
        if (w[0] == "network") return ospf_network(w);
        if (w[0] == "area") return ospf_area(w);
        // Passive interfaces are only recorded here: "passive-interface default" sets the default,
        // named ones and the "no passive-interface" exceptions are kept as lists for the model to
        // combine.
        if (starts(w, "passive-interface")) {
            const Word name = word(w, 1, "the interface");
            if (name == "default")
                ospf.passive_default = true;
            else
                ospf.passive.emplace_back(name);
            return read();
        }
        if (starts(w, "no", "passive-interface")) {
            ospf.not_passive.emplace_back(word(w, 2, "the interface"));
            return read();
        }
        if (w[0] == "redistribute") return ospf_redistribution(w);
        if (starts(w, "default-information", "originate")) return ospf_default(w);
        skipped(skip::kUnsupported);
    }

    // area A stub [no-summary], area A nssa [no-summary]: the area's type.
    // The other area settings (ranges, virtual links, authentication,
    // costs, NSSA translation and defaults) are features the simulation
    // does not have.
    void ospf_area(const Words& w) {
        const uint32_t area = area_of(word(w, 1, "the area"));
        const Word kind = word(w, 2, "the area's setting");
        const bool totally = w.size() == 4 && w[3] == "no-summary";
        if ((kind != "stub" && kind != "nssa") || (w.size() > 3 && !totally))
            return skipped(skip::kFeatureNotSimulated);
        if (area == 0) throw Unreadable{"the backbone (area 0) is neither a stub area nor an NSSA"};
        using Type = OspfAreaType;
        const Type type = kind == "stub" ? (totally ? Type::TotallyStubby : Type::Stub)
                                         : (totally ? Type::TotallyNssa : Type::Nssa);
        std::vector<OspfArea>& areas = router_.ospf.areas;
        std::erase_if(areas, [&](const OspfArea& a) { return a.area == area; });
        areas.push_back({area, type});
        read();
    }

    // network PREFIX area A (FRR), network ADDRESS WILDCARD area A (IOS).
    void ospf_network(const Words& w) {
        size_t next = 1;
        Prefix prefix;
        if (const auto written = routepolicy::parse_prefix(word(w, 1, "the network"))) {
            prefix = *written;
            next = 2;
        } else {
            const Address address = address_or_throw(w[1]);
            const auto length = routepolicy::parse_wildcard(word(w, 2, "the wildcard mask"));
            if (!length) throw Unreadable{quoted(w[2]) + " is not a wildcard mask"};
            prefix = Prefix::of(address, *length);
            next = 3;
        }
        // A missing word and a wrong word both make the line unreadable.
        if (word(w, next, "\"area\"") != "area") throw Unreadable{"\"area\" is missing"};
        router_.ospf.networks.push_back({prefix, area_of(word(w, next + 1, "the area"))});
        read();
    }

    // The options after a redistributed protocol or default-information
    // originate: metric, metric-type, route-map; subnets and always are
    // flags. Others are not modelled.
    bool redistribution_options(const Words& w, size_t next, Redistribution& into, bool* always) {
        // Options that take a value advance next past it inside the call to word, so the loop's
        // own increment then moves to the following option. "subnets" is accepted and changes
        // nothing; "always" is known only when the caller passes a flag for it. The first unknown
        // word returns false and the caller skips the whole line, dropping what was read into its
        // entry.
        for (; next < w.size(); ++next) {
            const Word option = w[next];
            if (option == "metric") {
                // 16777214 is the largest metric accepted; a larger one is unreadable.
                into.metric = number(word(w, ++next, "the metric"), 16777214);
            } else if (option == "metric-type") {
                // The upper bound 2 comes from number and the lower bound is checked next, so only
                // 1 and 2 pass.
                into.metric_type = static_cast<int>(number(word(w, ++next, "the metric type"), 2));
                if (*into.metric_type < 1) throw Unreadable{"the metric type is 1 or 2"};
            } else if (option == "route-map") {
                into.route_map = word(w, ++next, "the route map");
            } else if (option == "subnets") {
            } else if (option == "always" && always) {
                *always = true;
            } else {
                return false;
            }
        }
        return true;
    }

    // A protocol the simulation does not run is skipped as not simulated, and OSPF into itself as
    // unsupported. The IOS form "redistribute bgp 65000" carries an AS number, which is passed
    // over unread. A later line for the same protocol replaces the earlier entry, so one entry per
    // protocol is kept.
    void ospf_redistribution(const Words& w) {
        Redistribution entry;
        entry.protocol = redistributed(word(w, 1, "the protocol"));
        if (entry.protocol.empty()) return skipped(skip::kNotSimulated);
        if (entry.protocol == "OSPF") return skipped(skip::kUnsupported);
        size_t next = 2;
        if (entry.protocol == "BGP" && next < w.size() && routepolicy::parse_number(w[next])) ++next;
        if (!redistribution_options(w, next, entry, nullptr)) return skipped(skip::kUnsupported);
        std::erase_if(router_.ospf.redistribution,
                      [&](const Redistribution& r) { return r.protocol == entry.protocol; });
        router_.ospf.redistribution.push_back(entry);
        read();
    }

    // The options start at word 2, after "default-information originate". Without a metric, the
    // metric comes from the dialect and depends on whether "always" was given (dialect.cpp); the
    // metric type and route map are kept as read, unset or empty when absent. Nothing is recorded
    // when an option is unknown.
    void ospf_default(const Words& w) {
        OspfConfig& ospf = router_.ospf;
        Redistribution options;
        bool always = false;
        if (!redistribution_options(w, 2, options, &always)) return skipped(skip::kUnsupported);
        ospf.default_originate = true;
        ospf.default_always = always;
        ospf.default_metric =
            options.metric.value_or(dialect_default_information_metric(router_.dialect, always));
        ospf.default_metric_type = options.metric_type;
        ospf.default_route_map = options.route_map;
        read();
    }

    // ---- BGP ----

    void open_bgp(const Words& w) {
        // An AS above the model's integers skips the whole block. A second block with another AS
        // is skipped; one with the same AS adds to the first.
        const std::optional<int64_t> large_or_as = model_as(word(w, 2, "the AS number"));
        if (!large_or_as) return skip_block(skip::kLargeAs);
        const int64_t as = *large_or_as;
        BgpConfig& bgp = router_.bgp;
        if (bgp.as != 0 && bgp.as != as) return skip_block(skip::kUnsupported);
        // An AS of 0 means no block has been read, so the dialect's default is set only once; a
        // "no bgp ebgp-requires-policy" read in an earlier block is not undone when the block is
        // reopened.
        if (bgp.as == 0) bgp.ebgp_requires_policy = dialect_requires_ebgp_policy(router_.dialect);
        bgp.as = as;
        block_ = Block::Bgp;
        family_reason_ = nullptr;
        read();
    }

    // While a reason is set, every line is skipped with it, the closing one included:
    // "address-family ipv6 unicast" skips everything up to and including its
    // "exit-address-family", and a template ends at a line starting "exit-peer-".
    void bgp_line(const Words& w) {
        if (family_reason_) {
            const char* reason = family_reason_;
            if (w[0] == "exit-address-family" || w[0].starts_with("exit-peer-")) family_reason_ = nullptr;
            return skipped(reason);
        }
        BgpConfig& bgp = router_.bgp;
        // Lines of the IPv4 unicast family reach here like those outside any family; its
        // "exit-address-family" only counts as read.
        if (w[0] == "exit" || w[0] == "exit-address-family") return read();
        if (w[0] == "address-family") return address_family(w);
        if (w[0] == "template") {
            family_reason_ = skip::kUnsupported;
            return skipped(skip::kUnsupported);
        }
        // Tested before the next check, which would otherwise take "interface" as the router ID
        // and report it unreadable.
        if (starts(w, "bgp", "router-id", "interface")) return skipped(skip::kUnsupported);
        if (starts(w, "bgp", "router-id")) {
            bgp.router_id = address_or_throw(word(w, 2, "the router ID"));
            return read();
        }
        if (starts(w, "bgp", "ebgp-requires-policy") || starts(w, "no", "bgp", "ebgp-requires-policy")) {
            // The same pair of checks serves both forms: the first word is "bgp" for the setting
            // and "no" for its negation.
            bgp.ebgp_requires_policy = w[0] == "bgp";
            return read();
        }
        if (starts(w, "bgp", "network", "import-check") ||
            starts(w, "no", "bgp", "network", "import-check")) {
            bgp.network_import_check = w[0] == "bgp";
            return read();
        }
        if (starts(w, "bgp", "default", "local-preference")) {
            bgp.default_local_preference = number(word(w, 3, "the local preference"));
            return read();
        }
        if (starts(w, "bgp", "default", "ipv4-unicast") ||
            starts(w, "no", "bgp", "default", "ipv4-unicast")) {
            bgp.default_ipv4_unicast = w[0] == "bgp";
            return read();
        }
        if (w[0] == "neighbor") return neighbor(w, false);
        // Only these exact four-word negations are read; any other "no neighbor" line falls
        // through to the unsupported skip.
        if (starts(w, "no", "neighbor") && w.size() == 4 && (w[3] == "activate" || w[3] == "shutdown"))
            return neighbor(w, true);
        if (w[0] == "network") return bgp_network(w);
        if (w[0] == "redistribute") return bgp_redistribution(w);
        skipped(skip::kUnsupported);
    }

    // "address-family ipv4" and "address-family ipv4 unicast" are read and their lines go through
    // bgp_line as usual. "ipv4 vrf X" is another VRF; every other family, or any longer ipv4 line,
    // is another address family, and its lines are skipped until its end.
    void address_family(const Words& w) {
        const Word family = word(w, 1, "the address family");
        const Word kind = w.size() > 2 ? w[2] : Word("unicast");
        if (family == "ipv4" && kind == "unicast" && w.size() <= 3) return read();
        family_reason_ = family == "ipv4" && kind == "vrf" ? skip::kOtherVrf : skip::kOtherFamily;
        skipped(family_reason_);
    }

    // The settings a neighbour statement names: a neighbour by address or
    // a peer group by name; nothing when it names neither (an interface
    // neighbour, which the model cannot hold).
    NeighborSettings* neighbor_settings(std::string_view target, bool defines_group) {
        // An address finds or creates a neighbour; a new one keeps the position of its first line,
        // which drop_inactive_neighbors reports. Any other word must be a known peer group, and a
        // new group is made only by its defining line. The pointer returned points into a vector
        // and is used only for the current line, before anything else is pushed.
        BgpConfig& bgp = router_.bgp;
        if (const auto address = routepolicy::parse_address(target)) {
            auto at = std::find_if(bgp.neighbors.begin(), bgp.neighbors.end(),
                                   [&](const BgpNeighbor& n) { return n.address == *address; });
            if (at == bgp.neighbors.end()) {
                BgpNeighbor created;
                created.at = at_;
                created.address = *address;
                bgp.neighbors.push_back(std::move(created));
                return &bgp.neighbors.back().settings;
            }
            return &at->settings;
        }
        auto group = std::find_if(bgp.peer_groups.begin(), bgp.peer_groups.end(),
                                  [&](const PeerGroup& g) { return g.name == target; });
        if (group != bgp.peer_groups.end()) return &group->settings;
        if (!defines_group) return nullptr;
        bgp.peer_groups.push_back({std::string(target), {}});
        return &bgp.peer_groups.back().settings;
    }

    // A neighbour or peer group whose remote AS the model cannot hold: its
    // lines are skipped, as the line that gave the AS.
    bool beyond_the_model(std::string_view target) const {
        // Names are compared exactly as written in the lines.
        return std::find(large_as_.begin(), large_as_.end(), target) != large_as_.end();
    }

    void neighbor(const Words& w, bool negated) {
        // A negation shifts every word by one: "no neighbor X activate" has the target at word 2.
        const size_t first = negated ? 2 : 1;
        const Word target = word(w, first, "the neighbour");
        // A colon marks an IPv6 neighbour address.
        if (target.find(':') != std::string::npos) return skipped(skip::kOtherFamily);
        if (beyond_the_model(target)) return skipped(skip::kLargeAs);
        const Word what = word(w, first + 1, "the neighbour's setting");
        // "neighbor NAME peer-group" with nothing after it defines the group NAME.
        const bool defines_group = what == "peer-group" && w.size() == first + 2;
        // Read before the neighbour is made, so that a line that cannot be
        // read (or held) leaves no neighbour behind.
        const bool joins_large = what == "peer-group" && !defines_group && beyond_the_model(w[first + 2]);
        // The remote AS word is taken only for a remote-as line, thanks to the short-circuit, and
        // a missing one makes the line unreadable.
        const bool numbered = what == "remote-as" && word(w, first + 2, "the remote AS") != "internal" &&
                              w[first + 2] != "external";
        // Marking the target here sends every later line about it to the kLargeAs skip above, and
        // a neighbour joining such a group is marked in turn. model_as also throws for a word that
        // is no AS number, before any neighbour is made.
        if (joins_large || (numbered && !model_as(w[first + 2]))) {
            large_as_.emplace_back(target);
            return skipped(skip::kLargeAs);
        }
        NeighborSettings* settings = neighbor_settings(target, defines_group);
        if (!settings) return skipped(skip::kUnsupported);
        if (negated) {
            (what == "activate" ? settings->activated : settings->shutdown) = false;
            return read();
        }
        // Every single-valued setting has its value right after the setting's word.
        const auto value = [&](const char* name) { return word(w, first + 2, name); };
        if (what == "remote-as") {
            const Word as = value("the remote AS");
            if (as == "internal") {
                settings->remote_kind = NeighborSettings::RemoteKind::Internal;
            } else if (as == "external") {
                settings->remote_kind = NeighborSettings::RemoteKind::External;
            } else {
                settings->remote_kind = NeighborSettings::RemoteKind::Number;
                // model_as returned a value for this same word above, or the line would already
                // have been skipped.
                settings->remote_as = *model_as(as);
            }
        } else if (what == "peer-group") {
            // A defining line was fully handled when neighbor_settings made the group.
            if (!defines_group) assign_peer_group(target, value("the peer group"));
        } else if (what == "update-source") {
            settings->update_source = value("the update source");
        } else if (what == "next-hop-self") {
            settings->next_hop_self = true;
        } else if (what == "route-reflector-client") {
            settings->route_reflector_client = true;
        } else if (what == "route-map" || what == "prefix-list" || what == "filter-list") {
            const Word direction = word(w, first + 3, "in or out");
            if (direction != "in" && direction != "out")
                throw Unreadable{quoted(direction) + " is neither in nor out"};
            const bool in = direction == "in";
            std::string& name = what == "route-map" ? (in ? settings->route_map_in : settings->route_map_out)
                                : what == "prefix-list"
                                    ? (in ? settings->prefix_list_in : settings->prefix_list_out)
                                    : (in ? settings->filter_list_in : settings->filter_list_out);
            name = value("the name");
        } else if (what == "shutdown") {
            // "shutdown message TEXT" tells the peer why; "shutdown rtt"
            // shuts the session on a round trip time, which is not modelled.
            if (w.size() > first + 2 && w[first + 2] != "message") return skipped(skip::kUnsupported);
            settings->shutdown = true;
        } else if (what == "default-originate") {
            settings->default_originate = true;
            // A route map is kept only in the form "default-originate route-map R"; other trailing
            // words are not read.
            if (w.size() > first + 3 && w[first + 2] == "route-map")
                settings->default_originate_route_map = w[first + 3];
        } else if (what == "activate") {
            settings->activated = true;
        } else if (what == "description") {
            settings->description = rest(w, first + 2);
        } else if (what == "weight") {
            // A weight above 65535 makes the line unreadable.
            settings->weight = number(value("the weight"), 65535);
        } else {
            // An unknown setting returns before read(), so the line is only recorded as skipped.
            return skipped(skip::kUnsupported);
        }
        read();
    }

    // The group must be defined by an earlier line and the target must be a neighbour address, so
    // a group cannot join another. The neighbour always exists here, since neighbor_settings made
    // it earlier in the same line.
    void assign_peer_group(std::string_view target, std::string_view group) {
        BgpConfig& bgp = router_.bgp;
        if (std::none_of(bgp.peer_groups.begin(), bgp.peer_groups.end(),
                         [&](const PeerGroup& g) { return g.name == group; }))
            throw Unreadable{"peer group " + quoted(group) + " is not defined"};
        const auto address = routepolicy::parse_address(target);
        if (!address)
            throw Unreadable{"a peer group is given to " + quoted(target) +
                             ", which is no neighbour address"};
        for (BgpNeighbor& n : bgp.neighbors)
            if (n.address == *address) n.peer_group = group;
    }

    // network PREFIX [route-map R] (FRR), network A [mask M] [route-map R]
    // (IOS; without a mask the class's).
    void bgp_network(const Words& w) {
        BgpNetwork network;
        size_t next = 1;
        const Word first = word(w, 1, "the network");
        if (const auto written = routepolicy::parse_prefix(first)) {
            network.prefix = *written;
            next = 2;
        } else {
            const Address address = address_or_throw(first);
            next = 2;
            int length = routepolicy::classful_length(address).value_or(24);
            if (next < w.size() && w[next] == "mask") {
                const auto mask = routepolicy::parse_mask(word(w, next + 1, "the mask"));
                if (!mask) throw Unreadable{quoted(w[next + 1]) + " is not a subnet mask"};
                length = *mask;
                next += 2;
            }
            network.prefix = Prefix::of(address, length);
        }
        // Only a route map may follow the network; any other trailing word skips the line.
        if (next < w.size()) {
            if (w[next] != "route-map") return skipped(skip::kUnsupported);
            network.route_map = word(w, next + 1, "the route map");
        }
        router_.bgp.networks.push_back(network);
        read();
    }

    // BGP into BGP is unsupported. "redistribute ospf 1" keeps the process number, up to 65535. A
    // metric type makes the line unsupported even though the options read it, since BGP
    // redistribution holds none. A later line for the same protocol replaces the earlier entry.
    void bgp_redistribution(const Words& w) {
        Redistribution entry;
        entry.protocol = redistributed(word(w, 1, "the protocol"));
        if (entry.protocol.empty()) return skipped(skip::kNotSimulated);
        if (entry.protocol == "BGP") return skipped(skip::kUnsupported);
        size_t next = 2;
        if (entry.protocol == "OSPF" && next < w.size() && routepolicy::parse_number(w[next]))
            entry.ospf_process = static_cast<int>(number(w[next++], 65535));
        if (!redistribution_options(w, next, entry, nullptr) || entry.metric_type)
            return skipped(skip::kUnsupported);
        std::erase_if(router_.bgp.redistribution,
                      [&](const Redistribution& r) { return r.protocol == entry.protocol; });
        router_.bgp.redistribution.push_back(entry);
        read();
    }

    // A neighbour that does not exchange IPv4 unicast routes is left out;
    // its first line says why.
    void drop_inactive_neighbors() {
        // A neighbour's effective settings are its own with gaps filled from its peer group. It
        // stays when it was activated explicitly or, lacking that, when IPv4 unicast is on by
        // default: under "no bgp default ipv4-unicast" a neighbour without "activate" is removed.
        // One line is taken out of the count and reported inactive at the neighbour's first
        // position.
        BgpConfig& bgp = router_.bgp;
        std::erase_if(bgp.neighbors, [&](BgpNeighbor& n) {
            NeighborSettings effective = n.settings;
            for (const PeerGroup& group : bgp.peer_groups)
                if (group.name == n.peer_group) effective.inherit(group.settings);
            if (effective.activated.value_or(bgp.default_ipv4_unicast)) return false;
            --router_.lines_read;
            router_.skipped.push_back({n.at, skip::kInactive});
            return true;
        });
    }

    // ---- policy ----

    // ip prefix-list NAME [seq N] permit|deny PREFIX|any [ge N] [le N];
    // "description" and "sequence-number" lines say nothing to evaluate.
    void prefix_list(const Words& w) {
        const std::string name(word(w, 2, "the list name"));
        size_t next = 3;
        if (next < w.size() && (w[next] == "description" || w[next] == "sequence-number")) return read();
        int sequence = routepolicy::Policy::next_sequence(router_.policy.prefix_lists(), name);
        if (next < w.size() && w[next] == "seq") {
            sequence = static_cast<int>(number(word(w, next + 1, "the sequence")));
            next += 2;
        }
        routepolicy::PrefixListEntry entry;
        entry.sequence = sequence;
        entry.action = action_of(word(w, next++, "permit or deny"));
        if (word(w, next, "the prefix") == "any") {
            entry.prefix = {};
            entry.le = 32;
            ++next;
        } else {
            const auto written = routepolicy::parse_prefix(w[next]);
            if (!written) throw Unreadable{quoted(w[next]) + " is not a prefix"};
            entry.prefix = *written;
            ++next;
        }
        // The trailing words go in pairs of keyword and length; a keyword with no length after it
        // is unreadable through word.
        for (; next < w.size(); next += 2) {
            const int length = static_cast<int>(number(word(w, next + 1, "the length"), 32));
            // Checked before the keyword, so a bound shorter than the prefix is reported even for
            // an unknown keyword.
            if (length < entry.prefix.length)
                throw Unreadable{std::string(w[next]) + " " + std::string(w[next + 1]) +
                                 " is shorter than the prefix"};
            if (w[next] == "ge")
                entry.ge = length;
            else if (w[next] == "le")
                entry.le = length;
            else
                throw Unreadable{quoted(w[next]) + " is neither ge nor le"};
        }
        // Both bounds may be given in either order; only their values are compared, ge 16 with le
        // 24 passing and ge 24 with le 16 failing.
        if (entry.ge && entry.le && *entry.ge > *entry.le) throw Unreadable{"ge is greater than le"};
        router_.policy.add(name, entry);
        read();
    }

    // ip as-path access-list NAME permit|deny REGEX (IOS),
    // bgp as-path access-list NAME [seq N] permit|deny REGEX (FRR).
    void as_path_list(const Words& w, size_t first) {
        // first is the index of the list name, 3 in both forms. The expression is rebuilt from the
        // remaining words joined by single spaces, so runs of spaces in it collapse to one.
        // AsPathEntry::make gives nothing for an expression that does not compile, which is
        // unreadable.
        const std::string name(word(w, first, "the list name"));
        size_t next = first + 1;
        int sequence = routepolicy::Policy::next_sequence(router_.policy.as_path_lists(), name);
        if (next < w.size() && w[next] == "seq") {
            sequence = static_cast<int>(number(word(w, next + 1, "the sequence")));
            next += 2;
        }
        const Action action = action_of(word(w, next, "permit or deny"));
        const std::string expression = rest(w, next + 1);
        if (expression.empty()) throw Unreadable{"the regular expression is missing"};
        auto entry = routepolicy::AsPathEntry::make(sequence, action, expression);
        if (!entry) throw Unreadable{"\"" + expression + "\" is not a regular expression"};
        router_.policy.add(name, std::move(*entry));
        read();
    }

    // ip community-list [standard|expanded] NAME permit|deny ... (IOS),
    // bgp community-list [standard|expanded] NAME [seq N] permit|deny ...
    // (FRR). A standard entry lists communities, an expanded one is a
    // regular expression; unnamed by kind, lists 1 to 99 are standard and
    // 100 to 500 expanded.
    void community_list(const Words& w) {
        // An explicit kind wins; a numbered list without one takes its kind from the number, so
        // "ip community-list 100 permit ..." is expanded, and a number outside 1 to 500 is
        // unreadable. A named list without a kind is standard.
        size_t next = 2;
        std::optional<bool> expanded;
        if (next < w.size() && (w[next] == "standard" || w[next] == "expanded"))
            expanded = w[next++] == "expanded";
        const std::string name(word(w, next++, "the list name"));
        if (const auto numbered = routepolicy::parse_number(name); numbered && !expanded) {
            if (*numbered < 1 || *numbered > 500)
                throw Unreadable{"a numbered community list is 1 to 99 (standard) or 100 to 500 (expanded)"};
            expanded = *numbered >= 100;
        }
        const auto& lists = router_.policy.community_lists();
        // A list's kind is fixed by its first entry, read as expanded when that entry has an
        // expression; an entry of the other kind is unreadable rather than mixing kinds in one
        // list.
        if (const auto list = lists.find(name);
            list != lists.end() && !list->second.empty() &&
            list->second.front().expression.has_value() != expanded.value_or(false))
            throw Unreadable{"community list " + name + " is " +
                             (expanded.value_or(false) ? "standard" : "expanded") +
                             "; an entry of the other kind cannot join it"};
        int sequence = routepolicy::Policy::next_sequence(lists, name);
        if (next < w.size() && w[next] == "seq") {
            sequence = static_cast<int>(number(word(w, next + 1, "the sequence")));
            next += 2;
        }
        routepolicy::CommunityListEntry entry;
        entry.sequence = sequence;
        entry.action = action_of(word(w, next++, "permit or deny"));
        // An expanded entry reads the rest of the line as one expression; a standard one reads
        // each remaining word as a community.
        if (expanded.value_or(false)) {
            const std::string expression = rest(w, next);
            if (expression.empty()) throw Unreadable{"the regular expression is missing"};
            entry.expression = routepolicy::RouterRegex::make(expression);
            if (!entry.expression) throw Unreadable{quoted(expression) + " is not a regular expression"};
        } else {
            entry.communities = communities_of(w, next, w.size());
        }
        router_.policy.add(name, std::move(entry));
        read();
    }

    // route-map NAME permit|deny [SEQUENCE]
    void open_route_map(const Words& w) {
        // The entry is built here and in route_map_line, and added to the policy only by
        // close_block. Without a sequence word the entry takes the map's next sequence; a written
        // one may be up to 65535.
        route_map_name_ = word(w, 1, "the route map name");
        route_map_entry_ = {};
        route_map_entry_.action = action_of(word(w, 2, "permit or deny"));
        route_map_entry_.sequence =
            w.size() > 3 ? static_cast<int>(number(w[3], 65535))
                         : routepolicy::Policy::next_sequence(router_.policy.route_maps(), route_map_name_);
        block_ = Block::RouteMap;
        read();
    }

    // Match lines are collected per kind by names, which takes each word from first to the end as
    // a list name: "match ip address prefix-list A B" names A and B. A dialect that replaces
    // repeated match lines (dialect.cpp) clears the earlier names first, the other appends. Any
    // line that is neither a known match nor a set the model holds is skipped.
    void route_map_line(const Words& w) {
        routepolicy::RouteMapEntry& entry = route_map_entry_;
        if (w[0] == "exit" || w[0] == "description") return read();
        const auto names = [&](std::vector<std::string>& into, size_t first, size_t end) {
            if (first >= end) throw Unreadable{"no list is named"};
            if (dialect_replaces_match(router_.dialect)) into.clear();
            into.insert(into.end(), w.begin() + static_cast<std::ptrdiff_t>(first),
                        w.begin() + static_cast<std::ptrdiff_t>(end));
        };
        if (starts(w, "match", "ip", "address", "prefix-list")) {
            names(entry.match_prefix_lists, 4, w.size());
        } else if (starts(w, "match", "as-path")) {
            names(entry.match_as_paths, 2, w.size());
        } else if (starts(w, "match", "community")) {
            // An exact-match anywhere in the line makes it unsupported.
            if (std::find(w.begin(), w.end(), "exact-match") != w.end()) return skipped(skip::kUnsupported);
            // FRR: "match community NAME any", one of an entry's communities
            // enough.
            const bool any = w.back() == "any";
            names(entry.match_communities, 2, any ? w.size() - 1 : w.size());
            entry.match_communities_any = any;
        } else if (!set_line(w, entry)) {
            return skipped(skip::kUnsupported);
        }
        read();
    }

    // A set the model holds; false for another.
    bool set_line(const Words& w, routepolicy::RouteMapEntry& entry) {
        // Takes the value at word 2. A leading sign marks a relative change, such as "set metric
        // +10", which returns false and so skips the line; "set metric 100" sets 100. Values pass
        // number's default bound, so the cast to unsigned keeps them.
        const auto absolute = [&](std::optional<uint32_t>& into, const char* what) {
            const Word value = word(w, 2, what);
            if (value.front() == '+' || value.front() == '-') return false; // relative: not modelled
            into = static_cast<uint32_t>(number(value));
            return true;
        };
        if (starts(w, "set", "local-preference"))
            return absolute(entry.set_local_preference, "the local preference");
        if (starts(w, "set", "metric")) return absolute(entry.set_metric, "the metric");
        if (starts(w, "set", "weight")) return absolute(entry.set_weight, "the weight");
        // "last-as" is unsupported. Each remaining word must be an AS number, dotted forms
        // included, and the list replaces any earlier prepend of the same entry; no model bound is
        // applied here.
        if (starts(w, "set", "as-path", "prepend")) {
            if (w.size() > 3 && w[3] == "last-as") return false;
            entry.set_as_path_prepend.clear();
            for (size_t i = 3; i < w.size(); ++i) {
                const std::optional<uint32_t> as = routepolicy::parse_as(w[i]);
                if (!as) throw Unreadable{quoted(w[i]) + " is not an AS number"};
                entry.set_as_path_prepend.push_back(*as);
            }
            if (entry.set_as_path_prepend.empty()) throw Unreadable{"no AS is given"};
            return true;
        }
        if (starts(w, "set", "community")) {
            // "set community none" stores an empty, non-additive list rather than leaving the set
            // unset.
            if (w.size() == 3 && w[2] == "none") {
                entry.set_community = std::vector<routepolicy::Community>{};
                entry.set_community_additive = false;
                return true;
            }
            // "set community 65000:1 additive" stores one community to add; without "additive" the
            // communities replace the route's.
            const bool additive = w.back() == "additive";
            entry.set_community = communities_of(w, 2, additive ? w.size() - 1 : w.size());
            entry.set_community_additive = additive;
            return true;
        }
        return false;
    }

    // The configuration built up across all files and moved out by finish.
    RouterConfig router_;
    // The current file and line; copied into every position recorded as read, skipped or
    // unreadable.
    LineAt at_;
    Words words_; // the line's, its storage kept from line to line
    Block block_ = Block::Top;
    // The reason given to each line of a Skipped block, set by skip_block.
    const char* block_reason_ = skip::kUnsupported;
    // Inside router bgp: the reason for the lines of an address family or
    // template that is not read, until its end; null in the IPv4 unicast
    // one.
    const char* family_reason_ = nullptr;
    size_t interface_ = 0; // the block's, in router_.interfaces
    // Set by a VRF line inside the interface block; tells close_block to remove the interface.
    bool interface_vrf_ = false;
    std::vector<size_t> interface_lines_; // the lines read in the interface's block, of the file read
    std::vector<std::string> large_as_;   // neighbours and peer groups of an AS beyond the model
    // Both hold the open route-map entry until close_block adds it to the policy.
    std::string route_map_name_;
    routepolicy::RouteMapEntry route_map_entry_;
    // The banner's delimiter while a Banner block is open.
    std::string delimiter_;
};

} // namespace

// Every dialect other than Frr is named "IOS".
const char* dialect_name(Dialect dialect) { return dialect == Dialect::Frr ? "FRR" : "IOS"; }

// Fills only what the neighbour left unset, so a neighbour's own setting always outweighs its
// group's. The remote kind and AS are taken together, keeping a group's AS from being paired with
// the neighbour's kind. Text fields count as unset when empty; each other field is taken from the
// group where the neighbour's own tests false.
void NeighborSettings::inherit(const NeighborSettings& group) {
    if (!remote_kind) {
        remote_kind = group.remote_kind;
        remote_as = group.remote_as;
    }
    const auto text = [](std::string& mine, const std::string& theirs) {
        if (mine.empty()) mine = theirs;
    };
    text(update_source, group.update_source);
    text(default_originate_route_map, group.default_originate_route_map);
    text(route_map_in, group.route_map_in);
    text(route_map_out, group.route_map_out);
    text(prefix_list_in, group.prefix_list_in);
    text(prefix_list_out, group.prefix_list_out);
    text(filter_list_in, group.filter_list_in);
    text(filter_list_out, group.filter_list_out);
    if (!next_hop_self) next_hop_self = group.next_hop_self;
    if (!route_reflector_client) route_reflector_client = group.route_reflector_client;
    if (!default_originate) default_originate = group.default_originate;
    if (!activated) activated = group.activated;
    if (!shutdown) shutdown = group.shutdown;
    if (!weight) weight = group.weight;
}

// The first interface with exactly this name; the pointer points into the vector and holds only
// while the vector is not changed.
InterfaceConfig* RouterConfig::interface(std::string_view name) {
    for (InterfaceConfig& i : interfaces)
        if (i.name == name) return &i;
    return nullptr;
}

const InterfaceConfig* RouterConfig::interface(std::string_view name) const {
    // Reuses the non-const search, which changes nothing.
    return const_cast<RouterConfig*>(this)->interface(name);
}

// Files are read in the order given, so where lines repeat a setting, a later file's line acts on
// what the earlier files left; inactive neighbours are dropped once at the end.
RouterConfig read_router(const std::vector<ConfigFile>& files, Dialect dialect) {
    Reader reader(dialect);
    for (const ConfigFile& file : files) reader.file(file);
    return reader.finish();
}

} // namespace routeconfigs
