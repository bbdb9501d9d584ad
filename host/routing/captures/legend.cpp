/*
 * Maps the route codes a router prints to protocols. Legend fills codes_ from the layout's default
 * items and then from any "Codes:" block in the capture, with items read later replacing earlier
 * ones. protocol() caches each printed code field in seen_ and falls back to look_up(). look_up()
 * tries the whole normalised code, then its first word, then any listed code that begins with that
 * word.
 */
#include "legend.hpp"

#include <algorithm>
#include <cctype>

#include "text.hpp"

namespace routeimport {

namespace {

// Looked for in order in a code's description, ignoring case: "EIGRP"
// before "IGRP", which it holds.
constexpr ProtocolName kProtocolWords[] = {
    {"connected", routesim::Protocol::Direct}, {"local", routesim::Protocol::Direct},
    {"static", routesim::Protocol::Static},    {"eigrp", routesim::Protocol::Eigrp},
    {"igrp", routesim::Protocol::Igrp},        {"ospf", routesim::Protocol::Ospf},
    {"bgp", routesim::Protocol::Bgp},          {"is-is", routesim::Protocol::Isis},
    {"isis", routesim::Protocol::Isis},        {"rip", routesim::Protocol::Rip},
};

// Each char goes through unsigned char so that std::tolower never sees a negative value.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// "i*L2" and "i L2" alike: the marks of a candidate default are no part
// of the code.
std::string normalised(std::string_view code) {
    // Stars become blanks, and the words are then joined by single blanks, so "i*L2" and "i  L2"
    // both give "i L2".
    std::string spaced(code);
    std::replace(spaced.begin(), spaced.end(), '*', ' ');
    std::string out;
    for (std::string_view word : words(spaced)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// "X - description" with a short code on the left.
bool is_legend_item(std::string_view item) {
    const size_t dash = item.find(" - ");
    // The dash must come one to five characters in: "O E1 - OSPF external type 1" has it at 4; a
    // sentence with " - " further right is not an item.
    return dash != std::string_view::npos && dash > 0 && dash <= 5;
}

} // namespace

// The first entry in table order that occurs anywhere in the lower-cased text wins, so the table's
// order decides overlapping words.
routesim::Protocol protocol_named(std::string_view description) {
    const std::string text = lower(description);
    for (const ProtocolName& entry : kProtocolWords)
        if (text.find(entry.name) != std::string::npos) return entry.protocol;
    return routesim::Protocol::None;
}

Legend::Legend(std::string_view defaults) { read_items(defaults); }

bool Legend::read_line(std::string_view line) {
    // After "Codes:", continuation items are read only while the legend is open. The first line
    // that is not an item closes it, so a stray "X - y" line further down is not read as a legend
    // item.
    if (line.starts_with("Codes:")) {
        open_ = true;
        read_items(line.substr(6));
        return true;
    }
    if (!open_ || !is_legend_item(trim(line))) {
        open_ = false;
        return false;
    }
    read_items(line);
    return true;
}

void Legend::read_items(std::string_view items) {
    // Cached lookups are dropped because the new items may change what an already seen code maps
    // to.
    seen_.clear();
    for (std::string_view item : split(items, ',')) {
        const size_t dash = item.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::string code = normalised(item.substr(0, dash));
        // A code listed again overwrites its earlier protocol, so the capture's own legend
        // replaces the defaults.
        if (!code.empty()) codes_[code] = protocol_named(item.substr(dash + 3));
    }
}

routesim::Protocol Legend::protocol(std::string_view code) {
    if (const auto it = seen_.find(code); it != seen_.end()) return it->second;
    // Misses are cached too, with a result of none.
    return seen_.emplace(std::string(code), look_up(code)).first->second;
}

routesim::Protocol Legend::look_up(std::string_view code) const {
    const std::string full = normalised(code);
    if (const auto it = codes_.find(full); it != codes_.end()) return it->second;
    // "O E1" not listed falls back to "O".
    const std::string first = full.substr(0, full.find(' '));
    if (const auto it = codes_.find(first); it != codes_.end()) return it->second;
    // "B" where the legend lists only "B I" and "B E".
    const auto it = codes_.lower_bound(first + ' ');
    // lower_bound gives the smallest key at or above "B ", which is "B E" before "B I"; that key's
    // protocol is returned.
    if (it != codes_.end() && it->first.starts_with(first + ' ')) return it->second;
    return routesim::Protocol::None;
}

} // namespace routeimport
