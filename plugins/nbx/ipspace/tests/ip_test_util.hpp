// Address helpers shared by the IP space tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kpllib.h"

// Parses address and mask into one value, the mask defaulting to a host mask; a failed parse
// records a test failure and returns the zero-initialised value.
inline KplT_IP_Address ip(const char* address, const char* mask = "255.255.255.255") {
    KplT_IP_Address out{};
    EXPECT_EQ(kpl_ip_address_parse(address, mask, &out), 1) << address << " " << mask;
    return out;
}

// Formats a raw 32-bit value as dotted text.
inline std::string dotted(std::uint32_t value) {
    char text[KPLC_IP_ADDRESS_TEXT_SIZE];
    kpl_ip_address_value_to_string(value, text);
    return text;
}
