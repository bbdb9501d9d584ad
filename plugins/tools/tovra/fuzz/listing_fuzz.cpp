// libFuzzer target: a router's BGP table listing on arbitrary bytes, read
// line by line as the route-file import reads it. Every route it gives
// must be one the route file can hold: a network, a next hop, numbers of
// digits only, a path ending in ";" and its origin letter, no line break
// or ";" where a field would split. Build and run with run_fuzz.sh beside
// this file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bgp_listing.hpp"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// A field of its own in the route file's line.
bool one_field(const char* field) { return std::strpbrk(field, "\n\r;") == nullptr; }

void check(tovra::Route& route) {
    require(route.network[0] != '\0' && one_field(route.network) && !std::strchr(route.network, ' '));
    require(route.next_hop[0] != '\0' && one_field(route.next_hop));
    for (const char* number : {route.med, route.local_pref})
        for (const char* c = number; *c != '\0'; ++c) require(*c >= '0' && *c <= '9');
    const size_t path = std::strlen(route.path);
    require(path >= 3 && path < tovra::kPathSize && route.path[path - 2] == ';');
    require(std::strchr("ie?", route.path[path - 1]) != nullptr);
    route.path[path - 2] = ',';
    require(one_field(route.path));
    route.path[path - 2] = ';';
    require(route.first_as[0] != '\0' && one_field(route.first_as) && !std::strchr(route.first_as, ' '));
}

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::unique_ptr<std::FILE, FileClose> in(fmemopen(const_cast<uint8_t*>(data), size, "r"));
    if (!in) return 0;
    tovra::ListingParser parser;
    tovra::Route route;
    char line[tovra::kLineSize];
    size_t lines = 0;
    while (tovra::read_listing_line(in.get(), line)) {
        require(++lines <= size); // every line holds at least one byte
        require(std::strlen(line) < tovra::kLineSize);
        const tovra::Outcome outcome = parser.feed(line, &route);
        if (outcome == tovra::Outcome::kStop) break;
        if (outcome == tovra::Outcome::kRoute) check(route);
    }
    return 0;
}
