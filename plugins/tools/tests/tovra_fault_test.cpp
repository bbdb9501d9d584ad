// The route-file import with memory running out at every allocation in
// turn: nothing crashes, no descriptor stays open, and with memory back the
// route files and their assignments are the whole import's or the user was
// told that the import did not happen as a whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_faults.hpp"
#include "mod_dirs.hpp"
#include "script_in_parts.hpp"
#include "session.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The descriptors open in this process.
long open_descriptors() {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// Every file the import wrote beside the model, with its text.
std::string route_files(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".gdf")
            files.push_back(entry.path().filename().string() + ":\n" + read_file(entry.path().string()));
    std::sort(files.begin(), files.end());
    std::string all;
    for (const std::string& file : files) all += file;
    return all;
}

struct Outcome {
    std::string said;  // what the import showed the user
    std::string files; // the route files
    std::string model; // the assignments
};

// Runs the import on a fresh copy of the model in dir; point fails its
// allocations from the menu item to the end of the import. dir is the same
// for every run: the transcript names it, and runs are compared whole.
Outcome import(const fs::path& dir, FailurePoint* point) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(FIXTURE_DIR) / "bgp_peers.json", dir / "bgp_peers.json");
    set_model_directories({});
    Outcome outcome;
    {
        xeqhost::Session session(
            xeqhost::Session::Options{(dir / "bgp_peers.json").string(), {TOVRA_PLUGIN}});
        const std::string act = "menu Import BGP Route Files\n"
                                "press bgp/bgp_route_file_import src_btn\n"
                                "choose " FIXTURE_DIR "/listings\n"
                                "press bgp/bgp_route_file_import tar_btn\n"
                                "choose " +
                                dir.string() +
                                "\n"
                                "press bgp/bgp_route_file_import ok_btn\n";
        std::string after;
        for (int row = 0; row < 4; ++row)
            after += "attr top.as300 BGP Parameters [0].Neighbor Information [" + std::to_string(row) +
                     "].Route File\n";
        after += "attr top.as700 BGP Parameters [0].Neighbor Information [0].Route File\nshow\n";
        ScriptInParts script({"", act, after}, [&](size_t part) {
            if (point != nullptr) part == 1 ? point->start() : point->stop();
        });
        std::istream in(&script);
        std::ostringstream out;
        session.run(in, out);
        const std::string transcript = out.str();
        const size_t split = transcript.find("> attr top.as300");
        outcome.said = transcript.substr(0, split);
        outcome.model = split == std::string::npos ? "" : transcript.substr(split);
    }
    outcome.files = route_files(dir);
    return outcome;
}

TEST(TovraOutOfMemory, TheImportIsWholeOrTheUserIsTold) {
    Xeq_Host_Echo_Set(0);
    const TempDir scratch;
    const fs::path dir = fs::path(scratch.path()) / "model";
    const Outcome whole = import(dir, nullptr);
    ASSERT_NE(whole.said.find("info: Route files assigned to 4 external AS neighbors"), std::string::npos)
        << whole.said;
    at_every_failure_point_of_run(
        [&](FailurePoint& point) {
            const Outcome got = import(dir, &point);
            if (got.files == whole.files && got.model == whole.model && got.said == whole.said) return true;
            // A warning, or the host's error for an act it could not do.
            const bool told = got.said.find("\nwarning: ") != std::string::npos ||
                              got.said.find("\nerror: ") != std::string::npos;
            EXPECT_TRUE(told) << got.said << got.files << got.model;
            return false;
        },
        open_descriptors);
}

} // namespace
