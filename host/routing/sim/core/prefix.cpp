/*
 * Converts IPv4 addresses and prefixes between 32-bit values and dotted text, and gives the
 * classful length of an address. parse_address is the strict base that the mask, length and prefix
 * readers build on, so they all refuse the same malformed octets.
 */
#include "prefix.hpp"

#include <algorithm>
#include <charconv>

namespace routesim {

std::string dotted(Address address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::string to_string(const Prefix& prefix) {
    return dotted(prefix.address) + '/' + std::to_string(prefix.length);
}

std::optional<Address> parse_address(std::string_view text) {
    Address value = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
        // Octets are plain decimals: no sign, no blanks, at most three digits.
        if (at == end || *at < '0' || *at > '9') return std::nullopt;
        unsigned part = 0;
        const auto [next, error] = std::from_chars(at, std::min(end, at + 3), part);
        if (error != std::errc() || part > 255) return std::nullopt;
        at = next;
        value = value << 8 | part;
    }
    if (at != end) return std::nullopt;
    return value;
}

std::optional<int> parse_mask(std::string_view text) {
    const std::optional<Address> mask = parse_address(text);
    if (!mask) return std::nullopt;
    const int length = __builtin_popcount(*mask);
    if (mask_of(length) != *mask) return std::nullopt;
    return length;
}

std::optional<AddressWithLength> parse_address_with_length(std::string_view text) {
    const size_t slash = text.find('/');
    const std::optional<Address> address = parse_address(text.substr(0, slash));
    if (!address) return std::nullopt;
    // Without a slash the whole text is the address and the length is left empty.
    if (slash == std::string_view::npos) return AddressWithLength{*address, std::nullopt};
    // A length is one or two plain digits: no sign, no blanks.
    const std::string_view digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int length = 0;
    // The digits were already checked, so the error can be ignored; "09" reads as 9.
    std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (length > 32) return std::nullopt;
    return AddressWithLength{*address, length};
}

std::optional<Prefix> parse_prefix(std::string_view text) {
    const std::optional<AddressWithLength> parsed = parse_address_with_length(text);
    // A bare address is not a prefix: the length is required.
    if (!parsed || !parsed->length) return std::nullopt;
    return Prefix::of(parsed->address, *parsed->length);
}

std::optional<int> classful_length(Address address) {
    const uint32_t first = address >> 24;
    // The first octet picks the class: 10.x gives 8, 172.16.x gives 16, 192.168.x gives 24, and
    // 224 and above give none.
    if (first < 128) return 8;
    if (first < 192) return 16;
    if (first < 224) return 24;
    return std::nullopt;
}

} // namespace routesim
