/*
 * Reads the route files of external AS nodes. Each line that is not blank and does not start with
 * "#" is split on ";" and its network, MED, AS path and origin are parsed into an AnnouncedRoute.
 * Each line that fails is reported as a warning with its line number and skipped. read_route_file
 * accepts only a plain name, adds ".gdf" and hands the first regular file found along the search
 * directories to read_route_records. default_route_file_search builds that directory list from the
 * "mod_dirs" environment attribute and then the model's own directory.
 */
#include "route_file.hpp"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

#include "../core/kpl_list.hpp"
#include "file_name.hpp"
#include "xeq_host.h"

namespace routesim {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so a line ending in CRLF (getline keeps
// the "\r") parses like one ending in LF; an all-blank text gives an empty view.
std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Succeeds only when from_chars consumes the whole text: "12x", "" and values out of T's range
// give nullopt. For int a leading "-" is accepted, so callers check the sign themselves.
template <typename T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A network, written without a length for its class's.
std::optional<Prefix> parse_network(std::string_view text) {
    // An explicit length wins; without one classful_length supplies it, and an address with no
    // class length makes the network unparsable.
    const std::optional<AddressWithLength> network = parse_address_with_length(text);
    if (!network) return std::nullopt;
    const std::optional<int> length = network->length ? network->length : classful_length(network->address);
    if (!length) return std::nullopt;
    return Prefix::of(network->address, *length);
}

// Only the single characters "i", "e" and "?" are origins; anything else, including an empty
// field, refuses the record.
std::optional<Origin> parse_origin(std::string_view text) {
    if (text == "i") return Origin::Igp;
    if (text == "e") return Origin::Egp;
    if (text == "?") return Origin::Incomplete;
    return std::nullopt;
}

// One record, or the reason it is none.
std::optional<AnnouncedRoute> parse_record(std::string_view line, int own_as, std::string& why) {
    std::vector<std::string_view> fields;
    for (size_t start = 0; start <= line.size();) {
        const size_t end = line.find(';', start);
        if (end == std::string_view::npos) {
            if (!trim(line.substr(start)).empty()) fields.push_back(trim(line.substr(start)));
            break;
        }
        fields.push_back(trim(line.substr(start, end - start)));
        start = end + 1;
    }
    // Fields past the sixth are ignored; the next hop (1) and local preference (3) are never read.
    if (fields.size() < 6) {
        why = "expected 6 fields separated by \";\", found " + std::to_string(fields.size());
        return std::nullopt;
    }
    AnnouncedRoute route;
    const std::optional<Prefix> network = parse_network(fields[0]);
    if (!network) {
        why = std::string("\"").append(fields[0]) + "\" is not a network";
        return std::nullopt;
    }
    route.prefix = *network;
    // An empty MED leaves the default 0.
    if (!fields[2].empty()) {
        const std::optional<uint32_t> med = decimal<uint32_t>(fields[2]);
        if (!med) {
            why = "MED \"" + std::string(fields[2]) + "\" is not a number";
            return std::nullopt;
        }
        route.med = *med;
    }
    // The node's own AS always comes first. An empty path field leaves it alone, and an empty
    // element such as in "1,,2" fails as not a number.
    route.as_path.push_back(own_as);
    for (size_t start = 0; start < fields[4].size();) {
        size_t end = fields[4].find(',', start);
        if (end == std::string_view::npos) end = fields[4].size();
        const std::optional<int> as = decimal<int>(trim(fields[4].substr(start, end - start)));
        if (!as || *as <= 0) {
            why = "AS path \"" + std::string(fields[4]) + "\" is not a list of AS numbers";
            return std::nullopt;
        }
        // The record's own first AS is dropped when it equals own_as, so the node's AS is not
        // doubled: with own_as 65000, "65000,3" gives [65000,3] but "3,65000" gives
        // [65000,3,65000].
        if (!(route.as_path.size() == 1 && *as == own_as && start == 0)) route.as_path.push_back(*as);
        start = end + 1;
    }
    const std::optional<Origin> origin = parse_origin(fields[5]);
    if (!origin) {
        why = "origin \"" + std::string(fields[5]) + "\" is none of \"i\", \"e\", \"?\"";
        return std::nullopt;
    }
    route.origin = *origin;
    return route;
}

} // namespace

// The "mod_dirs" list is used only when the list was created and the lookup returns 1. A model
// path whose parent is empty (a bare file name) adds "." so the working directory is searched.
RouteFileSearch default_route_file_search(XeqT_Model_Handle model) {
    RouteFileSearch search;
    const KplList dirs = make_kpl_list();
    if (dirs && kpl_env_attr_value_get(1, "mod_dirs", dirs.get()) == 1)
        for (int i = 0; i < kpl_list_size(dirs.get()); ++i)
            search.directories.emplace_back(static_cast<const char*>(kpl_list_access(dirs.get(), i)));
    const std::string path = Xeq_Host_Model_Path_Get(model);
    if (!path.empty()) {
        const std::string beside = std::filesystem::path(path).parent_path().string();
        search.directories.push_back(beside.empty() ? "." : beside);
    }
    return search;
}

// Line numbers count every line, comments and blanks included, so warnings point at the file's own
// lines. A later record for an already seen prefix is dropped without a warning.
std::vector<AnnouncedRoute> read_route_records(std::istream& in, const std::string& source, int own_as,
                                               const std::string& node, Warnings& warnings) {
    std::vector<AnnouncedRoute> routes;
    std::set<Prefix> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        std::string why;
        std::optional<AnnouncedRoute> route = parse_record(text, own_as, why);
        if (!route) {
            warnings.push_back({node, "route file " + source + " line " + std::to_string(number) + ": " +
                                          why + "; the line is skipped"});
            continue;
        }
        if (seen.insert(route->prefix).second) routes.push_back(std::move(*route));
    }
    // bad() tells a read error from the normal end of file, which sets only eofbit and failbit.
    if (in.bad()) warnings.push_back({node, "route file " + source + " could not be read to its end"});
    return routes;
}

std::vector<AnnouncedRoute> read_route_file(const std::string& name, const RouteFileSearch& search,
                                            int own_as, const std::string& node, Warnings& warnings) {
    // The name is the model's: a path in it would read whatever file it
    // names, wherever, so only a plain name is looked for, and only in the
    // model directories.
    if (!hostfiles::is_plain_file_name(name)) {
        warnings.push_back({node, "route file \"" + name +
                                      "\" is not a plain file name (no \"/\", \"..\" or control "
                                      "characters); its routes are not announced"});
        return {};
    }
    const std::string file = name + ".gdf";
    for (const std::string& directory : search.directories) {
        // is_regular_file is given an error_code so a missing directory or a permission error does
        // not throw; it just moves the search on to the next directory.
        const std::filesystem::path path = std::filesystem::path(directory) / file;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        std::ifstream in(path);
        // A file that exists but will not open ends the search with a warning; later directories
        // are not tried.
        if (!in) {
            warnings.push_back(
                {node, "route file " + path.string() + " cannot be read: " + std::strerror(errno)});
            return {};
        }
        return read_route_records(in, path.string(), own_as, node, warnings);
    }
    warnings.push_back({node, "route file " + file +
                                  " is in none of the model directories nor beside the model; "
                                  "its routes are not announced"});
    return {};
}

} // namespace routesim
