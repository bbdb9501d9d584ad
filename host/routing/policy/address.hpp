// IPv4 addresses and prefixes as routing policy and router configurations
// write them: plain 32-bit numbers, first octet most significant.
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
struct Prefix {
    Address address = 0;
    int length = 0;

    static Prefix of(Address address, int length) { return {address & mask_of(length), length}; }
    bool contains(Address a) const { return (a & mask_of(length)) == address; }
    auto operator<=>(const Prefix&) const = default;
};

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
// "a.b.c.d/n": the address as written (host bits kept) and the length.
struct AddressWithLength {
    Address address = 0;
    int length = 32;
};
std::optional<AddressWithLength> parse_address_with_length(std::string_view text);

} // namespace routepolicy
