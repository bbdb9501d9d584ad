// Probe model files as ygalib writes them: a user's file, replaced whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "mod_dirs.hpp"
#include "temp_dir.hpp"
#include "ygalib.h"

namespace {

namespace fs = std::filesystem;

// Written through a link into the file it names, which keeps its mode; a
// file that happens to bear a likely temporary name is left alone, and
// nothing is left beside either.
TEST(ProbeFile, WritingReplacesTheFileWholeThroughALink) {
    const TempDir dir;
    fs::create_directory(dir.file("store"));
    fs::create_directory(dir.file("models"));
    const std::string file = dir.write("store/scenario.prb", "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../store/scenario.prb", dir.file("models/scenario.prb"));
    dir.write("models/scenario.prb.tmp", "someone else's");
    const ModelDirectories directories({dir.file("models")});
    const YgaT_Model model = Yga_Model_Create(YGAC_MODEL_PROBE);
    Yga_Object_Create(model, YGAC_OBJ_NODE_PROBE);
    EXPECT_EQ(Yga_Model_Write(model, "scenario"), 1);
    Yga_Model_Destroy(model);
    EXPECT_TRUE(fs::is_symlink(dir.file("models/scenario.prb")));
    EXPECT_EQ(read_file(file).rfind("{", 0), 0u) << read_file(file);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(dir.file("models/scenario.prb.tmp")), "someone else's");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("models")), {}), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("store")), {}), 1);
}

} // namespace
