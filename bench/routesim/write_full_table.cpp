// Writes the full-table benchmark network: the generated enterprise of
// ROUTERS routers (OSPF core and areas, iBGP through two route reflectors)
// with its two external AS nodes each announcing a provider's full table
// of PREFIXES prefixes, into DIR (bench.json, ext0.gdf, ext1.gdf).
//
//   routesim_full_table DIR [ROUTERS] [PREFIXES]     (100 and 900000 unless given)
#include <charconv>
#include <cstdio>
#include <string_view>

#include "generated_enterprise.hpp"

namespace {

bool read_count(const char* text, int& value) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size() && value > 0;
}

} // namespace

int main(int argc, char** argv) {
    int routers = 100, prefixes = 900000;
    if (argc < 2 || argc > 4 || (argc > 2 && !read_count(argv[2], routers)) ||
        (argc > 3 && !read_count(argv[3], prefixes)) || routers < 5) {
        std::fprintf(stderr, "usage: routesim_full_table DIR [ROUTERS (5 or more)] [PREFIXES]\n");
        return 2;
    }
    routesim_bench::FullTable table(prefixes);
    const routesim_bench::Enterprise enterprise(routers, argv[1], table);
    std::printf("%s: %d routers, two external AS nodes announcing %zu prefixes each\n",
                enterprise.model_path().c_str(), routers, table.size());
    return 0;
}
