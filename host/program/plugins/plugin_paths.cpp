/*
 * Resolves a plug-in given on the command line to a file to load, and lists the plug-ins loaded by
 * default. Both walk plugin_directories(), which joins the colon-separated folders of
 * XEQHOST_PLUGIN_PATH with two folders found from the running program's location. plugin_path
 * stops at the first folder holding the file, while default_plugins scans each folder for
 * definition files. Filesystem errors go through error_code, so a missing or unreadable folder is
 * passed over rather than thrown.
 */
#include "plugin_paths.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "plugin_loader.hpp"

namespace xeqhost {
namespace {

namespace fs = std::filesystem;

constexpr char kPluginSuffix[] = ".i0.xeq.so";

// The running program's folder; empty when the system cannot say.
fs::path program_directory() {
    std::error_code error;
    // On any error the empty path makes plugin_directories add no program-relative folders,
    // leaving only those of the environment variable.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program.parent_path();
}

void append_search_path(const char* list, std::vector<std::string>& directories) {
    if (list == nullptr) return;
    const std::string text(list);
    // Splits at each colon and drops empty pieces: "a::b" gives "a" (0 to 1), skips the empty
    // piece at 2, then "b" ends at the text's end, and start becomes 5, past the size 4, which
    // stops the loop.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(':', start), text.size());
        if (end > start) directories.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::vector<std::string> plugin_directories() {
    std::vector<std::string> directories;
    append_search_path(std::getenv("XEQHOST_PLUGIN_PATH"), directories);
    const fs::path program = program_directory();
    if (!program.empty()) {
        directories.push_back((program / ".." / "plugins").lexically_normal().string());
        directories.push_back((program / XEQHOST_INSTALLED_PLUGIN_DIR).lexically_normal().string());
    }
    return directories;
}

std::string plugin_path(const std::string& name_or_path) {
    // An empty value or one with a slash is never searched for and goes to the loader as written.
    if (name_or_path.empty() || name_or_path.find('/') != std::string::npos) return name_or_path;
    const std::string file =
        ends_with(name_or_path, kPluginSuffix) ? name_or_path : name_or_path + kPluginSuffix;
    std::string searched;
    for (const std::string& directory : plugin_directories()) {
        const fs::path candidate = fs::path(directory) / file;
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate.string();
        searched += (searched.empty() ? "" : ", ") + directory;
    }
    throw HostError("cannot load plug-in '" + name_or_path + "': no " + file + " in the plug-in folders (" +
                    (searched.empty() ? "none: set XEQHOST_PLUGIN_PATH" : searched) + ")");
}

std::vector<std::string> default_plugins() {
    std::vector<std::string> plugins, names;
    constexpr char kDefinitionSuffix[] = ".xeq.json";
    for (const std::string& directory : plugin_directories()) {
        std::error_code error;
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
            const std::string file = entry.path().filename().string();
            if (!ends_with(file, kDefinitionSuffix)) continue;
            // Cuts the nine characters of ".xeq.json" (sizeof counts the closing null, hence the
            // minus one): "nbx.xeq.json" gives "nbx".
            const std::string name = file.substr(0, file.size() - (sizeof kDefinitionSuffix - 1));
            const fs::path plugin = fs::path(directory) / (name + kPluginSuffix);
            // A name already taken from an earlier folder is skipped, so the first folder wins;
            // sorting happens per folder, so folders keep their search order.
            if (fs::is_regular_file(plugin, error) &&
                std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
                found.push_back(plugin.string());
            }
        }
        std::sort(found.begin(), found.end());
        plugins.insert(plugins.end(), found.begin(), found.end());
    }
    return plugins;
}

} // namespace xeqhost
