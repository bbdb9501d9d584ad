#include "address.hpp"

#include <charconv>

namespace routepolicy {

std::string dotted(Address address) {
    std::string text; // at most 15 characters: held in the string itself
    for (int shift = 24; shift >= 0; shift -= 8) {
        char octet[3];
        text.append(octet, std::to_chars(octet, octet + sizeof octet, (address >> shift) & 255).ptr);
        if (shift > 0) text += '.';
    }
    return text;
}

std::string to_string(const Prefix& prefix) { return dotted(prefix.address) + "/" + std::to_string(prefix.length); }

std::optional<uint32_t> parse_number(std::string_view text, uint32_t high) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > high) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<Address> parse_address(std::string_view text) {
    Address address = 0;
    for (int octet = 0; octet < 4; ++octet) {
        const size_t dot = octet < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos || dot == 0 || dot > 3) return std::nullopt;
        const std::optional<uint32_t> value = parse_number(text.substr(0, dot), 255);
        if (!value) return std::nullopt;
        address = (address << 8) | *value;
        text.remove_prefix(octet < 3 ? dot + 1 : dot);
    }
    return address;
}

std::optional<int> parse_mask(std::string_view text) {
    const std::optional<Address> mask = parse_address(text);
    if (!mask) return std::nullopt;
    for (int length = 0; length <= 32; ++length)
        if (mask_of(length) == *mask) return length;
    return std::nullopt;
}

std::optional<int> parse_wildcard(std::string_view text) {
    const std::optional<Address> wildcard = parse_address(text);
    if (!wildcard) return std::nullopt;
    for (int length = 0; length <= 32; ++length)
        if (~mask_of(length) == *wildcard) return length;
    return std::nullopt;
}

std::optional<AddressWithLength> parse_address_with_length(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<Address> address = parse_address(text.substr(0, slash));
    const std::optional<uint32_t> length = parse_number(text.substr(slash + 1), 32);
    if (!address || !length || slash + 1 == text.size() || text.size() - slash - 1 > 2) return std::nullopt;
    return AddressWithLength{*address, static_cast<int>(*length)};
}

} // namespace routepolicy
