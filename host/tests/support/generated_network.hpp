// A model of a network as a person would draw one, of 40 routers a region
// and without positions: each region a subnet with four core routers linked
// to each other and four site subnets; a site's gateway links to two of the
// cores and to eight access routers, linked to each other in pairs; each
// region's first core links to the second core of the next region.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

inline std::string generated_network(int regions) {
    std::vector<std::string> subnets, routers;
    std::vector<std::pair<std::string, std::string>> links;
    // Not "text" + std::to_string(n): GCC 12 warns wrongly of overlapping
    // copies in it at -O3.
    const auto numbered = [](std::string prefix, int n) { return prefix.append(std::to_string(n)); };
    const auto region_name = [&](int r) { return numbered("top.region", r); };
    for (int r = 0; r < regions; ++r) {
        const std::string region = region_name(r);
        subnets.push_back(region);
        for (int c = 0; c < 4; ++c) routers.push_back(region + ".core" + std::to_string(c));
        for (int c = 0; c < 4; ++c)
            for (int d = c + 1; d < 4; ++d)
                links.emplace_back(region + ".core" + std::to_string(c),
                                   region + ".core" + std::to_string(d));
        for (int s = 0; s < 4; ++s) {
            const std::string site = region + ".site" + std::to_string(s), gateway = site + ".gw";
            subnets.push_back(site);
            routers.push_back(gateway);
            links.emplace_back(gateway, region + ".core" + std::to_string(s));
            links.emplace_back(gateway, region + ".core" + std::to_string((s + 1) % 4));
            for (int a = 0; a < 8; ++a) {
                const std::string access = site + ".access" + std::to_string(a);
                routers.push_back(access);
                links.emplace_back(gateway, access);
                if (a % 2) links.emplace_back(site + ".access" + std::to_string(a - 1), access);
            }
        }
    }
    if (regions > 1)
        for (int r = 0; r < regions; ++r)
            links.emplace_back(region_name(r) + ".core0", region_name((r + 1) % regions) + ".core1");

    // Each link end on an interface of its own, "e0", "e1", ... in link order.
    std::map<std::string, int> interfaces;
    std::vector<std::pair<std::string, std::string>> ends;
    for (const auto& [a, b] : links)
        ends.emplace_back(numbered("e", interfaces[a]++), numbered("e", interfaces[b]++));

    std::string text = R"({"format": "xeq-model", "version": 1, "name": "generated", "objects": [)";
    for (const std::string& subnet : subnets) text += R"({"name": ")" + subnet + R"(", "type": "subnet"},)";
    for (const std::string& router : routers) {
        text += R"({"name": ")" + router +
                R"(", "type": "node", "attributes": {"IP Routing Parameters": [{"Interface Information": [)";
        for (int i = 0; i < interfaces[router]; ++i)
            text += std::string(i ? "," : "") + R"({"Name": "e)" + std::to_string(i) + R"("})";
        text += "]}]}},";
    }
    for (size_t k = 0; k < links.size(); ++k)
        text += R"({"name": "top.link)" + std::to_string(k) + R"(", "type": "link", "ends": [{"node": ")" +
                links[k].first + R"(", "interface": ")" + ends[k].first + R"("}, {"node": ")" +
                links[k].second + R"(", "interface": ")" + ends[k].second + R"("}]},)";
    text.back() = ']';
    return text + "}";
}
