// IPv4 addresses and prefixes as the host's routing work handles them
// (router configurations, policy, the simulation, captures): plain 32-bit
// numbers, first octet most significant. The one reader of addresses,
// masks and "A.B.C.D/N" texts.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace routepolicy {

using Address = uint32_t;

constexpr uint32_t mask_of(int length) {
    return length <= 0 ? 0u : length >= 32 ? 0xFFFFFFFFu : ~0u << (32 - length);
}

// A network: its address with the host bits cleared, and its length.
// Ordered by address, then by length, which is the order routes are
// written in (the routing export file).
struct Prefix {
    Address address = 0;
    int length = 0;

    static Prefix of(Address address, int length) { return {address & mask_of(length), length}; }
    uint32_t mask() const { return mask_of(length); }
    bool contains(Address a) const { return (a & mask()) == address; }
    auto operator<=>(const Prefix&) const = default;
};

inline constexpr Prefix kDefaultPrefix{0, 0};

std::string dotted(Address address);
// The dotted form held in place, for writers of many addresses.
class DottedAddress {
public:
    explicit DottedAddress(Address address);
    std::string_view view() const { return {text_, size_}; }

private:
    char text_[15]; // "255.255.255.255"
    size_t size_ = 0;
};
std::string to_string(const Prefix& prefix); // "10.0.0.0/8"

// A dotted quad; nothing for anything else.
std::optional<Address> parse_address(std::string_view text);
// A contiguous dotted mask's length ("255.255.255.0" is 24).
std::optional<int> parse_mask(std::string_view text);
// A contiguous wildcard (inverse) mask's length ("0.0.0.255" is 24).
std::optional<int> parse_wildcard(std::string_view text);
// A decimal number within [0, high]; nothing for anything else.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t high = 0xFFFFFFFFu);
// "A.B.C.D/N" (N one or two digits, 0 to 32) or a bare "A.B.C.D", whose
// length is then none: the caller knows what a bare address stands for.
// The address is as written, host bits included.
struct AddressWithLength {
    Address address = 0;
    std::optional<int> length;
};
std::optional<AddressWithLength> parse_address_with_length(std::string_view text);
// "A.B.C.D/N" only, host bits cleared; nothing for anything else.
std::optional<Prefix> parse_prefix(std::string_view text);

// The length of the classful network holding address: 8 (class A), 16
// (B) or 24 (C); none beyond class C (multicast and reserved addresses
// have no network part).
std::optional<int> classful_length(Address address);

} // namespace routepolicy
