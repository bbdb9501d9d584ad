/*
 * Turns IPv4 addresses held as 32-bit numbers into dotted text and back, and parses the numbers,
 * masks, wildcards, address/length pairs and prefixes built on them. Every parser returns nullopt
 * for malformed text instead of throwing. parse_address is the base that the mask, wildcard and
 * prefix parsers share.
 */
#include "address.hpp"

#include <bit>

namespace routepolicy {

// Octets are written from the top without leading zeros: 205 writes 2, 0, 5 and 7 writes 7, with a
// dot after all but the last.
DottedAddress::DottedAddress(Address address) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t octet = (address >> shift) & 255;
        if (octet >= 100) text_[size_++] = static_cast<char>('0' + octet / 100);
        if (octet >= 10) text_[size_++] = static_cast<char>('0' + octet / 10 % 10);
        text_[size_++] = static_cast<char>('0' + octet % 10);
        if (shift > 0) text_[size_++] = '.';
    }
}

std::string dotted(Address address) { return std::string(DottedAddress(address).view()); }

std::string to_string(const Prefix& prefix) {
    return dotted(prefix.address) + "/" + std::to_string(prefix.length);
}

// Ten digits at most keep value inside 64 bits before the check against high; empty text, signs
// and blanks fail.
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

// One pass over the text: addresses are most of what a router
// configuration is made of.
std::optional<Address> parse_address(std::string_view text) {
    Address address = 0;
    uint32_t octet = 0;
    int digits = 0, dots = 0;
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0 || ++dots > 3) return std::nullopt;
            address = (address << 8) | octet;
            octet = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            octet = octet * 10 + static_cast<uint32_t>(c - '0');
            ++digits;
            // 256 fails here, and a fourth digit falls to the else and fails; an empty octet, a
            // fourth dot or a trailing dot fail at the dot test or at the end.
            if (octet > 255) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || dots != 3) return std::nullopt;
    return (address << 8) | octet;
}

namespace {

// The length of a mask whose ones are contiguous from the top.
std::optional<int> contiguous_length(Address mask) {
    const Address inverse = ~mask;
    if ((inverse & (inverse + 1)) != 0) return std::nullopt;
    return std::popcount(mask);
}

} // namespace

std::optional<int> parse_mask(std::string_view text) {
    const std::optional<Address> mask = parse_address(text);
    if (!mask) return std::nullopt;
    return contiguous_length(*mask);
}

std::optional<int> parse_wildcard(std::string_view text) {
    const std::optional<Address> wildcard = parse_address(text);
    if (!wildcard) return std::nullopt;
    return contiguous_length(~*wildcard);
}

std::optional<AddressWithLength> parse_address_with_length(std::string_view text) {
    const size_t slash = text.find('/');
    const std::optional<Address> address = parse_address(text.substr(0, slash));
    if (!address) return std::nullopt;
    // Without a slash, the whole text is the address and the length is absent.
    if (slash == std::string_view::npos) return AddressWithLength{*address, std::nullopt};
    // A length is one or two plain digits: no sign, no blanks.
    const std::string_view digits = text.substr(slash + 1);
    // Together with the size check, parse_number takes one or two digits up to 32; a slash with
    // nothing after it fails.
    if (digits.size() > 2) return std::nullopt;
    const std::optional<uint32_t> length = parse_number(digits, 32);
    if (!length) return std::nullopt;
    return AddressWithLength{*address, static_cast<int>(*length)};
}

std::optional<Prefix> parse_prefix(std::string_view text) {
    const std::optional<AddressWithLength> parsed = parse_address_with_length(text);
    // A prefix needs a length, so a bare address is refused.
    if (!parsed || !parsed->length) return std::nullopt;
    return Prefix::of(parsed->address, *parsed->length);
}

std::optional<int> classful_length(Address address) {
    const uint32_t first = address >> 24;
    // The length is chosen by the first octet: below 128 gives 8, below 192 gives 16, below 224
    // gives 24, and 224 and above give none.
    if (first < 128) return 8;
    if (first < 192) return 16;
    if (first < 224) return 24;
    return std::nullopt;
}

} // namespace routepolicy
