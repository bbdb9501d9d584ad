#include "import.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "reader.hpp"

namespace routeconfigs {
namespace {

namespace fs = std::filesystem;

// FRR's per-daemon files, in the order the daemons start; a folder holding
// one of them is one router.
constexpr const char* kDaemonFiles[] = {"frr.conf", "zebra.conf", "staticd.conf", "ospfd.conf", "bgpd.conf"};

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError("cannot read '" + path.string() + "': " + std::strerror(errno));
    std::string text;
    std::array<char, 1 << 16> chunk;
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
        text.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (in.bad()) throw ImportError("cannot read '" + path.string() + "': " + std::strerror(errno));
    return text;
}

// The files of one router and the name it goes by when it names no host.
struct RouterSource {
    std::vector<ConfigFile> files;
    std::string fallback_name;
    std::optional<Dialect> dialect; // known when its one file was recognised on its own
};

size_t daemon_rank(const fs::path& file) {
    const std::string name = file.filename().string();
    for (size_t i = 0; i < std::size(kDaemonFiles); ++i)
        if (name == kDaemonFiles[i]) return i;
    return std::size(kDaemonFiles);
}

// A folder's entries by name, hidden ones left out. Each entry keeps the
// type the folder listing gave, so that telling files from folders asks
// the system nothing more.
std::vector<fs::directory_entry> sorted_entries(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->path().filename().string().starts_with(".")) entries.push_back(*it);
    if (error) throw ImportError("cannot read the folder '" + folder.string() + "': " + error.message());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A router folder's ".conf" files, the daemons' in their order first.
std::vector<fs::path> conf_files(const std::vector<fs::directory_entry>& entries) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : entries)
        if (entry.is_regular_file() && entry.path().extension() == ".conf") files.push_back(entry.path());
    std::stable_sort(files.begin(), files.end(),
                     [](const fs::path& a, const fs::path& b) { return daemon_rank(a) < daemon_rank(b); });
    return files;
}

bool holds_daemon_files(const std::vector<fs::path>& files) {
    return std::any_of(files.begin(), files.end(),
                       [](const fs::path& f) { return daemon_rank(f) < std::size(kDaemonFiles); });
}

RouterSource folder_router(const fs::path& folder, const std::vector<fs::path>& files) {
    RouterSource source;
    source.fallback_name = fs::absolute(folder).lexically_normal().filename().string();
    if (source.fallback_name.empty())
        source.fallback_name = fs::absolute(folder).parent_path().filename().string();
    for (const fs::path& file : files) source.files.push_back({file.string(), read_whole(file)});
    return source;
}

void add_folder(const fs::path& folder, std::vector<RouterSource>& sources, std::vector<std::string>& notes) {
    const std::vector<fs::directory_entry> entries = sorted_entries(folder);
    if (const std::vector<fs::path> files = conf_files(entries); holds_daemon_files(files)) {
        sources.push_back(folder_router(folder, files));
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        if (entry.is_directory()) {
            const std::vector<fs::path> files = conf_files(sorted_entries(entry.path()));
            if (files.empty())
                notes.push_back(entry.path().string() + ": left out, no \".conf\" file in it");
            else
                sources.push_back(folder_router(entry.path(), files));
        } else if (entry.is_regular_file()) {
            std::string text = read_whole(entry.path());
            const std::optional<Dialect> dialect = recognise(text);
            if (!dialect) {
                notes.push_back(entry.path().string() + ": left out, not a router configuration");
                continue;
            }
            sources.push_back(
                {{{entry.path().string(), std::move(text)}}, entry.path().stem().string(), dialect});
        }
    }
}

std::vector<RouterSource> find_sources(const std::vector<std::string>& paths,
                                       std::vector<std::string>& notes) {
    std::vector<RouterSource> sources;
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status)) throw ImportError("'" + path + "': no such file or folder");
        if (fs::is_directory(status)) {
            add_folder(path, sources, notes);
            continue;
        }
        std::string text = read_whole(path);
        const std::optional<Dialect> dialect = recognise(text);
        if (!dialect) throw ImportError("'" + path + "' is not a router configuration");
        sources.push_back({{{path, std::move(text)}}, fs::path(path).stem().string(), dialect});
    }
    if (sources.empty()) throw ImportError("no router configuration found");
    return sources;
}

// Letters, digits, "_" and "-" as they are; anything else (the dots that
// separate a hierarchical name's levels among them) "_".
std::string object_name(const std::string& text) {
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
    return name.empty() ? "_" : name;
}

std::string network_name(const std::vector<std::string>& paths, const ImportOptions& options) {
    if (!options.name.empty()) return object_name(options.name);
    const fs::path first = fs::absolute(paths.front()).lexically_normal();
    const std::string last = fs::is_directory(first) ? first.filename().string() : first.stem().string();
    return object_name(last.empty() ? first.parent_path().filename().string() : last);
}

Dialect dialect_of(const RouterSource& source) {
    if (source.dialect) return *source.dialect;
    return recognise(source.files).value_or(Dialect::Frr);
}

// Node names: the host name, else the folder's or file's; a name taken
// twice gets "_2", "_3"...
std::vector<std::string> node_names(const std::vector<RouterConfig>& routers,
                                    const std::vector<RouterSource>& sources,
                                    std::vector<std::string>& notes) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t i = 0; i < routers.size(); ++i) {
        const std::string wanted =
            object_name(routers[i].hostname.empty() ? sources[i].fallback_name : routers[i].hostname);
        std::string name = wanted;
        for (int n = 2; taken.contains(name); ++n) name = wanted + "_" + std::to_string(n);
        if (name != wanted)
            notes.push_back(sources[i].files.front().path + ": router " + wanted + " is named " + name +
                            ", another router bears its name");
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

// A line read that the model cannot hold after all.
void unresolved(RouterConfig& router, const LineAt& at) {
    --router.lines_read;
    router.skipped.push_back({at, skip::kUnresolved});
}

// The AS of the router owning address, or 0.
int64_t as_of_owner(const std::vector<RouterConfig>& routers, Address address) {
    for (const RouterConfig& router : routers)
        for (const InterfaceConfig& interface : router.interfaces)
            for (const AddressConfig& own : interface.addresses)
                if (own.address == address) return router.bgp.as;
    return 0;
}

// Neighbours take their peer group's settings, and "internal" and
// "external" become AS numbers: the router's own, or that of the router
// the neighbour's address belongs to.
void resolve_neighbors(std::vector<RouterConfig>& routers) {
    for (RouterConfig& router : routers) {
        BgpConfig& bgp = router.bgp;
        std::erase_if(bgp.neighbors, [&](BgpNeighbor& neighbor) {
            for (const PeerGroup& group : bgp.peer_groups)
                if (group.name == neighbor.peer_group) neighbor.settings.inherit(group.settings);
            NeighborSettings& settings = neighbor.settings;
            using Kind = NeighborSettings::RemoteKind;
            if (settings.remote_kind == Kind::Internal) settings.remote_as = bgp.as;
            if (settings.remote_kind == Kind::External) {
                const int64_t owner = as_of_owner(routers, neighbor.address);
                settings.remote_as = owner != bgp.as ? owner : 0;
            }
            if (settings.remote_kind && settings.remote_as > 0) return false;
            unresolved(router, neighbor.at);
            return true;
        });
    }
}

// A static route through an interface goes to the one router at its far
// end; any other is left out.
void resolve_static_interfaces(std::vector<RouterConfig>& routers, const std::vector<Segment>& segments) {
    for (size_t r = 0; r < routers.size(); ++r) {
        RouterConfig& router = routers[r];
        std::erase_if(router.static_routes, [&](StaticRouteConfig& route) {
            if (route.discard || route.next_hop) return false;
            if (const auto peer = peer_address(segments, routers, {r, route.interface})) {
                route.next_hop = *peer;
                return false;
            }
            unresolved(router, route.at);
            return true;
        });
    }
}

// A router's skipped lines in the order of its files and their lines: the
// reader notes some only at the end of a block or of the router, the
// import others once every router is read.
void order_skipped(RouterConfig& router) {
    const auto place = [&](const LineAt& at) {
        const auto file = std::find(router.files.begin(), router.files.end(), *at.file);
        return std::pair(file - router.files.begin(), at.line);
    };
    std::stable_sort(router.skipped.begin(), router.skipped.end(),
                     [&](const SkippedLine& a, const SkippedLine& b) { return place(a.at) < place(b.at); });
}

} // namespace

Import import_configs(const std::vector<std::string>& paths, const ImportOptions& options) {
    if (paths.empty()) throw ImportError("no configuration is given");
    Import import;
    import.name = network_name(paths, options);
    const std::vector<RouterSource> sources = find_sources(paths, import.notes);
    for (const RouterSource& source : sources)
        import.routers.push_back(read_router(source.files, dialect_of(source)));
    import.names = node_names(import.routers, sources, import.notes);
    Topology topology;
    if (!options.topology.empty()) topology = read_topology({options.topology, read_whole(options.topology)});
    import.topology_unreadable = topology.unreadable;
    import.segments = find_segments(import.routers, import.names, topology, import.topology_unreadable);
    std::stable_sort(import.topology_unreadable.begin(), import.topology_unreadable.end(),
                     [](const UnreadableLine& a, const UnreadableLine& b) { return a.at.line < b.at.line; });
    resolve_neighbors(import.routers);
    resolve_static_interfaces(import.routers, import.segments);
    for (RouterConfig& router : import.routers) order_skipped(router);
    return import;
}

} // namespace routeconfigs
