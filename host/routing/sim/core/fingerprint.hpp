// 64-bit fingerprints of what a run computes, to tell when it comes back
// to where it was: two different states share one with a chance of about
// one in 2^64 per comparison.
#pragma once

#include <cstdint>

namespace routesim {

// h with value mixed in (splitmix64's finaliser over the sum).
constexpr uint64_t mix(uint64_t h, uint64_t value) {
    uint64_t z = h + 0x9E3779B97F4A7C15ull + value;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace routesim
