// A generated enterprise of N routers for the benchmarks of the host's
// routing work: an OSPF backbone and three areas of switched LAN segments,
// iBGP through two route reflectors, and two external AS nodes announcing
// 1,000 routes each from route files (half of them the same networks, so
// best paths are chosen), or a provider's full table each (full_table.hpp).
// Written as a model file and its route files.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "full_table.hpp"

namespace routesim_bench {

namespace fs = std::filesystem;

constexpr int kSegmentSize = 10;      // routers on one switched LAN
constexpr int kExternalRoutes = 1000; // announced by each external AS node
constexpr int kAs = 65000;

inline std::string address(int segment, int host) {
    return "10." + std::to_string(segment / 256) + "." + std::to_string(segment % 256) + "." +
           std::to_string(host);
}

// The model and the route files of its external AS nodes, in dir.
class Enterprise {
public:
    Enterprise(int routers, const fs::path& dir) : dir_(dir) {
        write(routers);
        for (int k = 0; k < 2; ++k) write_route_file(k);
    }
    // With each external AS node announcing table.
    Enterprise(int routers, const fs::path& dir, const FullTable& table) : dir_(dir) {
        write(routers);
        for (int k = 0; k < 2; ++k) {
            std::ofstream out(route_file(k));
            table.write(out, k, external_link(k, 1));
        }
    }
    std::string model_path() const { return (dir_ / "bench.json").string(); }

private:
    void write(int routers) {
        fs::create_directories(dir_);
        plan(routers);
        write_model();
    }
    fs::path route_file(int k) const { return dir_ / ("ext" + std::to_string(k) + ".gdf"); }

    struct Port {
        int segment;
        int area;
        int cost;
    };
    struct RouterPlan {
        std::vector<Port> ports;
    };

    // Backbone routers first (a tenth, at least 5: the two reflectors and
    // the three border routers), then three areas; each group is cut into
    // LAN segments, each segment after the first of a group joined to the
    // one before by its first router.
    void plan(int routers) {
        routers_.resize(static_cast<size_t>(routers));
        const int backbone = std::max(5, routers / 10);
        const int per_area = (routers - backbone + 2) / 3;
        int first = 0;
        for (int area = 0; area < 4; ++area) {
            const int size = area == 0 ? backbone : std::min(per_area, routers - first);
            int previous = -1;
            for (int i = 0; i < size; i += kSegmentSize) {
                const int segment = segments_++;
                for (int j = i; j < std::min(size, i + kSegmentSize); ++j) join(first + j, segment, area);
                if (previous >= 0) join(first + i, previous, area);
                if (area > 0 && previous < 0) join(1 + area, segment, area); // routers 2..4 border the areas
                previous = segment;
            }
            first += size;
        }
    }
    void join(int router, int segment, int area) {
        const int cost = 1 + (router * 7 + segment * 13) % 20;
        routers_[static_cast<size_t>(router)].ports.push_back({segment, area, cost});
    }

    std::string name(int r) const { return "top.r" + std::to_string(r); }
    void write_model() {
        host_numbers();
        std::ofstream out(model_path());
        out << "{\"format\": \"xeq-model\", \"version\": 1, \"name\": \"bench\", \"objects\": [\n";
        const int count = static_cast<int>(routers_.size());
        for (int r = 0; r < count; ++r) write_router(out, r);
        for (int k = 0; k < 2; ++k) write_external(out, k);
        for (int s = 0; s < segments_; ++s)
            out << "{\"name\": \"top.sw" << s
                << "\", \"type\": \"node\", \"attributes\": {\"model\": \"ethernet_switch\"}},\n";
        int link = 0;
        std::vector<int> ports_used(static_cast<size_t>(segments_), 0);
        for (int r = 0; r < count; ++r)
            for (size_t p = 0; p < routers_[static_cast<size_t>(r)].ports.size(); ++p) {
                const int s = routers_[static_cast<size_t>(r)].ports[p].segment;
                out << "{\"name\": \"top.l" << link++ << "\", \"type\": \"link\", \"ends\": [{\"node\": \""
                    << name(r) << "\", \"interface\": \"e" << p << "\"}, {\"node\": \"top.sw" << s
                    << "\", \"interface\": \"p" << ports_used[static_cast<size_t>(s)]++ << "\"}]},\n";
            }
        for (int k = 0; k < 2; ++k)
            out << "{\"name\": \"top.x" << k << "\", \"type\": \"link\", \"ends\": [{\"node\": \"" << name(k)
                << "\", \"interface\": \"x\"}, {\"node\": \"top.ext" << k << "\", \"interface\": \"e0\"}]}"
                << (k == 0 ? ",\n" : "\n");
        out << "]}\n";
    }
    // A router's number on each of its segments: its place among the
    // segment's routers.
    void host_numbers() {
        std::vector<int> next(static_cast<size_t>(segments_), 1);
        numbers_.clear();
        for (const RouterPlan& router : routers_) {
            std::vector<int> own;
            for (const Port& port : router.ports) own.push_back(next[static_cast<size_t>(port.segment)]++);
            numbers_.push_back(own);
        }
    }
    std::string ip(int r, size_t p) const {
        return address(routers_[static_cast<size_t>(r)].ports[p].segment,
                       numbers_[static_cast<size_t>(r)][p]);
    }
    static std::string external_link(int k, int host) {
        return "172.16." + std::to_string(k) + "." + std::to_string(host);
    }

    void write_router(std::ostream& out, int r) const {
        const RouterPlan& router = routers_[static_cast<size_t>(r)];
        const bool reflector = r < 2;
        out << "{\"name\": \"" << name(r)
            << "\", \"type\": \"node\", \"attributes\": {\"model\": \"ip_router\",\n"
            << " \"IP Routing Parameters\": [{\"Autonomous System Number\": " << kAs
            << ", \"Interface Information\": [";
        for (size_t p = 0; p < router.ports.size(); ++p)
            out << (p ? ", " : "") << "{\"Name\": \"e" << p << "\", \"Address\": \"" << ip(r, p)
                << "\", \"Subnet Mask\": \"255.255.255.0\"}";
        if (reflector)
            out << ", {\"Name\": \"x\", \"Address\": \"" << external_link(r, 2)
                << "\", \"Subnet Mask\": \"255.255.255.252\"}";
        out << "]}],\n \"OSPF Parameters\": [{\"Interface Information\": [";
        for (size_t p = 0; p < router.ports.size(); ++p) {
            const Port& port = router.ports[p];
            out << (p ? ", " : "") << "{\"Name\": \"e" << p << "\", \"Area\": \"0.0.0." << port.area
                << "\", \"Cost\": " << port.cost << "}";
        }
        if (reflector) out << ", {\"Name\": \"x\", \"Area\": \"0.0.0.0\", \"Passive\": true}";
        out << "]}],\n \"BGP Parameters\": [{\"Neighbor Information\": [";
        if (reflector) {
            out << "{\"IP Address\": \"" << external_link(r, 1) << "\", \"Remote AS\": " << 64500 + r << "}";
            for (int other = 0; other < static_cast<int>(routers_.size()); ++other) {
                if (other == r) continue;
                out << ", {\"IP Address\": \"" << ip(other, 0) << "\", \"Remote AS\": " << kAs
                    << (other >= 2 ? ", \"Route Reflector Client\": true" : "") << "}";
            }
        } else {
            out << "{\"IP Address\": \"" << ip(0, 0) << "\", \"Remote AS\": " << kAs
                << "}, {\"IP Address\": \"" << ip(1, 0) << "\", \"Remote AS\": " << kAs << "}";
        }
        out << "]}]}},\n";
    }

    void write_external(std::ostream& out, int k) const {
        out << "{\"name\": \"top.ext" << k
            << "\", \"type\": \"node\", \"attributes\": {\"External AS Node\": true,\n"
            << " \"IP Routing Parameters\": [{\"Autonomous System Number\": " << 64500 + k
            << ", \"Interface Information\": [{\"Name\": \"e0\", \"Address\": \"" << external_link(k, 1)
            << "\", \"Subnet Mask\": \"255.255.255.252\"}]}],\n"
            << " \"BGP Parameters\": [{\"Neighbor Information\": [{\"IP Address\": \"" << external_link(k, 2)
            << "\", \"Remote AS\": " << kAs << ", \"Route File\": \"ext" << k << "\"}]}]}},\n";
    }

    // ext0 announces networks 0..999, ext1 500..1499: half of each are
    // offered by both, with paths of different lengths and MEDs.
    void write_route_file(int k) const {
        std::ofstream out(route_file(k));
        out << "# network;next hop;MED;local preference;AS path;origin;\n";
        for (int i = 0; i < kExternalRoutes; ++i) {
            const int n = i + k * kExternalRoutes / 2;
            out << 100 + n / 65536 << "." << (n / 256) % 256 << "." << n % 256 << ".0/24;"
                << external_link(k, 1) << ";" << (n * 17 + k) % 100 << ";;" << 64500 + k << ","
                << 3000 + n % 50 << (n % 3 == k ? ",4000" : "") << ";i;\n";
        }
    }

    fs::path dir_;
    std::vector<RouterPlan> routers_;
    std::vector<std::vector<int>> numbers_;
    int segments_ = 0;
};

} // namespace routesim_bench
