// The simulation's names for the host's one reader of IPv4 addresses and
// prefixes (routepolicy's address.hpp), so that its code reads as its own.
#pragma once

#include "address.hpp"

namespace routesim {

using routepolicy::Address;
using routepolicy::AddressWithLength;
using routepolicy::classful_length;
using routepolicy::dotted;
using routepolicy::DottedAddress;
using routepolicy::kDefaultPrefix;
using routepolicy::mask_of;
using routepolicy::parse_address;
using routepolicy::parse_address_with_length;
using routepolicy::parse_mask;
using routepolicy::parse_prefix;
using routepolicy::Prefix;
using routepolicy::to_string;

} // namespace routesim
