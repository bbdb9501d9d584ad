// A provider's full table, as two transit providers announce the one
// Internet to a network: the same prefixes from both, each with an origin
// AS of its own and a path through transit ASes that differs per provider.
// Prefix lengths follow the shape of the public IPv4 table (six in ten are
// /24s, the rest mostly /16 to /23, a few shorter), addresses are spread
// over the unicast space outside the private and reserved blocks (so none
// meets the enterprise's own 10/8 and 172.16/12), and a shorter prefix may
// cover longer ones, as in the real table. Deterministic for a seed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace routesim_bench {

class FullTable {
public:
    FullTable(int prefixes, uint32_t seed = 1) : random_(seed) {
        std::unordered_set<uint64_t> taken;
        taken.reserve(static_cast<size_t>(prefixes) * 2);
        routes_.reserve(static_cast<size_t>(prefixes));
        while (static_cast<int>(routes_.size()) < prefixes) {
            const int length = draw_length();
            const uint32_t address = draw_address() & mask(length);
            if (!taken.insert(uint64_t{address} << 8 | static_cast<uint64_t>(length)).second) continue;
            routes_.push_back({address, length, origin_as()});
        }
    }

    // The records of provider k (0 or 1), AS provider_as, in the route
    // file's layout; next hop as the route file needs one, not used.
    void write(std::ostream& out, int k, const std::string& next_hop) const {
        out << "# network;next hop;MED;local preference;AS path;origin;\n";
        for (const Route& route : routes_) {
            out << (route.address >> 24) << '.' << ((route.address >> 16) & 255) << '.'
                << ((route.address >> 8) & 255) << '.' << (route.address & 255) << '/' << route.length << ';'
                << next_hop << ";;;";
            write_transit(out, k, route);
            out << route.origin << ";i;\n";
        }
    }

    size_t size() const { return routes_.size(); }

private:
    struct Route {
        uint32_t address;
        int length;
        uint32_t origin;
    };

    static uint32_t mask(int length) { return length == 0 ? 0 : ~uint32_t{0} << (32 - length); }

    int draw_length() {
        // Shares of the public table by length, /8 to /24, in parts of
        // 100,000 (about 950,000 prefixes: 16 /8s, 13,500 /16s, 570,000 /24s).
        static constexpr std::array<int, 17> kShare = {2,   1,    4,    11,   31,   61,    126,   221,  1421,
                                                       842, 1421, 2632, 4737, 5789, 12632, 10000, 60069};
        std::uniform_int_distribution<int> pick(0, 99999);
        int at = pick(random_);
        for (size_t i = 0; i < kShare.size(); ++i) {
            if (at < kShare[i]) return 8 + static_cast<int>(i);
            at -= kShare[i];
        }
        return 24;
    }

    // Unicast space outside 0/8, 10/8, 100.64/10, 127/8, 169.254/16,
    // 172.16/12, 192.0.0/24, 192.0.2/24, 192.168/16, 198.18/15 and up from 224/4.
    uint32_t draw_address() {
        std::uniform_int_distribution<uint32_t> pick(0x01000000u, 0xDFFFFFFFu);
        for (;;) {
            const uint32_t a = pick(random_);
            const uint32_t first = a >> 24;
            if (first == 10 || first == 127 || (a & 0xFFC00000u) == 0x64400000u || (a >> 16) == 0xA9FEu ||
                (a & 0xFFF00000u) == 0xAC100000u || (a >> 8) == 0xC00000u || (a >> 8) == 0xC00002u ||
                (a >> 16) == 0xC0A8u || (a & 0xFFFE0000u) == 0xC6120000u)
                continue;
            return a;
        }
    }

    // Origins skewed as in the real table: a few networks originate many
    // prefixes, most originate one or two.
    uint32_t origin_as() {
        std::geometric_distribution<uint32_t> rank(0.0005);
        return 1000 + std::min<uint32_t>(rank(random_), 60000); // below the private ASes the model uses
    }

    // Between the provider and the origin: 0 to 5 transit ASes (the whole
    // path 2 to 7 long, about 4 on average), chosen per provider, so the
    // two providers' paths differ in length and best paths are chosen.
    void write_transit(std::ostream& out, int k, const Route& route) const {
        const uint32_t h = hash(route.address ^ static_cast<uint32_t>(route.length) << 24 ^
                                static_cast<uint32_t>(k) * 0x9E3779B9u);
        static constexpr std::array<int, 8> kHops = {0, 1, 1, 2, 2, 2, 3, 5};
        const int hops = kHops[h % kHops.size()];
        for (int i = 0; i < hops; ++i) out << 100 + (hash(h + static_cast<uint32_t>(i)) % 400) << ',';
    }

    static uint32_t hash(uint32_t x) {
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return x;
    }

    std::mt19937 random_;
    std::vector<Route> routes_;
};

} // namespace routesim_bench
