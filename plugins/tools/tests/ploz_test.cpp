// The probe model as the plug-in writes it, read back through ygalib: once
// (a new model) and twice (the same probes added again).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_events.hpp"
#include "mod_dirs.hpp"
#include "plugin_loader.hpp"
#include "temp_dir.hpp"
#include "xeq_host.h"
#include "xeq_owners.hpp"
#include "ygalib.h"

namespace {

namespace fs = std::filesystem;

// A function-local static, so the plug-in is loaded once, on first use, and shared by every test
// in this file.
const xeqhost::Plugin& ploz() {
    static const xeqhost::Plugin plugin(PLOZ_PLUGIN);
    return plugin;
}

// Looks up the plug-in's exported "atg_select_probes" and calls it with the model name. The tests
// expect 1 when the model was written and 0 when it was refused.
int select_probes(const char* name) {
    return ploz().function<int (*)(const char*)>("atg_select_probes")(name);
}

std::string text(YgaT_Model m, YgaT_Object o, const char* name) {
    char buffer[256];
    // "<unset>" marks a failed lookup, so an attribute that is absent ("capture mode" on pb5) can
    // be told apart from one set to an empty text ("ordinate label").
    return Yga_Attr_Text_Get(m, o, name, buffer, sizeof buffer) ? buffer : "<unset>";
}
int code(YgaT_Model m, YgaT_Object o, const char* name, int c) {
    int value = -1;
    // -1 marks a failed lookup; c is passed through unchanged as the code to read.
    return Yga_Attr_Code_Get(m, o, name, c, &value) ? value : -1;
}

struct ProbeRun : ::testing::Test {
    void SetUp() override {
        // Only the scratch directory is a model directory, so the model is written there. Echo is
        // off and the events are cleared, so events() holds only what the test itself caused.
        set_model_directories({scratch.path()});
        Xeq_Host_Echo_Set(0);
        Xeq_Host_Events_Clear();
    }
    // Echo is turned back on for any test that runs after this one.
    void TearDown() override { Xeq_Host_Echo_Set(1); }
    TempDir scratch;
};

TEST_F(ProbeRun, ANewModelGetsTheTwentyProbesEachFollowedByItsPosition) {
    EXPECT_EQ(select_probes("scenario"), 1);
    // The 40 in the progress count is the number of objects written: 20 probes, each followed by
    // its position.
    EXPECT_EQ(events().front(), "progress start: Choosing Statistics... (40)");
    EXPECT_EQ(events().back(), "command: rehash_dirs");
    const xeq::ModelFile m(Yga_Model_Read(YGAC_MODEL_PROBE, "scenario"));
    ASSERT_TRUE(m);
    EXPECT_EQ(text(m.get(), nullptr, "network name"), "KYB_TEST-scenario1");
    ASSERT_EQ(Yga_Model_Object_Count(m.get()), 40);
    // The order of creation: pb5 to pb9, then pb0 to pb4, then pb10 to pb19.
    const char* const created[] = {"pb5",  "pb6",  "pb7",  "pb8",  "pb9",  "pb0",  "pb1",
                                   "pb2",  "pb3",  "pb4",  "pb10", "pb11", "pb12", "pb13",
                                   "pb14", "pb15", "pb16", "pb17", "pb18", "pb19"};
    for (int i = 0; i < 20; ++i) {
        // Probe i is object 2i and its position is object 2i+1. Its "pos" text is "#" followed by
        // that position's index; for example, pb5 at 0 has "#1".
        const YgaT_Object probe = Yga_Model_Object_Get(m.get(), 2 * i);
        EXPECT_EQ(text(m.get(), probe, "name"), created[i]);
        EXPECT_EQ(text(m.get(), probe, "pos"), "#" + std::to_string(2 * i + 1)) << created[i];
        EXPECT_EQ(Yga_Object_Kind_Get(Yga_Model_Object_Get(m.get(), 2 * i + 1)), YGAC_OBJ_POSITION);
    }
    // One probe of each kind, every attribute and code.
    const YgaT_Object pb5 = Yga_Model_Object_Get(m.get(), 0);
    EXPECT_EQ(Yga_Object_Kind_Get(pb5), YGAC_OBJ_NODE_PROBE);
    EXPECT_EQ(text(m.get(), pb5, "statistic"), "Task Response Time (sec)");
    EXPECT_EQ(text(m.get(), pb5, "capture mode"), "<unset>");
    EXPECT_EQ(text(m.get(), pb5, "draw style"), "discrete");
    EXPECT_EQ(text(m.get(), pb5, "ordinate label"), "");
    EXPECT_EQ(text(m.get(), pb5, "node"), "*");
    EXPECT_EQ(code(m.get(), pb5, "group", 15), 0);
    // A code lookup on "pos" fails, so code() returns -1.
    EXPECT_EQ(code(m.get(), pb5, "pos", 15), -1); // "pos" has its value only
    // Object 1 is pb5's position.
    EXPECT_EQ(text(m.get(), Yga_Model_Object_Get(m.get(), 1), "x"), "254");

    // Object 20 is probe i=10, which is pb10.
    const YgaT_Object pb10 = Yga_Model_Object_Get(m.get(), 20);
    EXPECT_EQ(Yga_Object_Kind_Get(pb10), YGAC_OBJ_LINK_PROBE);
    EXPECT_EQ(text(m.get(), pb10, "statistic"), "throughput (bits/sec) <--");
    EXPECT_EQ(text(m.get(), pb10, "capture mode"), "bucket/default total/sum_time");
    EXPECT_EQ(text(m.get(), pb10, "channel"), "channel [0]");
    EXPECT_EQ(text(m.get(), pb10, "high bound"), "2e+100");
    EXPECT_EQ(code(m.get(), pb10, "high bound", 10), 1);
    EXPECT_EQ(code(m.get(), pb10, "high bound", 15), 0);

    // Object 38 is probe i=19, which is pb19; its position is object 39.
    const YgaT_Object pb19 = Yga_Model_Object_Get(m.get(), 38);
    EXPECT_EQ(Yga_Object_Kind_Get(pb19), YGAC_OBJ_GLOBAL_PROBE);
    EXPECT_EQ(text(m.get(), pb19, "group"), "Custom Application");
    EXPECT_EQ(text(m.get(), pb19, "subnet"), "<unset>");
    EXPECT_EQ(text(m.get(), Yga_Model_Object_Get(m.get(), 39), "y"), "94");
}

TEST_F(ProbeRun, RunningAgainAddsASecondSetToTheExistingModel) {
    select_probes("scenario");
    Xeq_Host_Events_Clear();
    select_probes("scenario");
    // "Updating" rather than "Choosing" shows that the existing model was found.
    EXPECT_EQ(events().front(), "progress start: Updating Statistics... (40)");
    const xeq::ModelFile m(Yga_Model_Read(YGAC_MODEL_PROBE, "scenario"));
    ASSERT_TRUE(m);
    // The second run appends 40 objects to the 40 already there and replaces none.
    ASSERT_EQ(Yga_Model_Object_Count(m.get()), 80);
    EXPECT_EQ(text(m.get(), Yga_Model_Object_Get(m.get(), 40), "name"), "pb5");
    // Position numbering goes on from the existing objects: the first new probe is object 40, and
    // its position is object 41, so "#41".
    EXPECT_EQ(text(m.get(), Yga_Model_Object_Get(m.get(), 40), "pos"), "#41");
}

TEST_F(ProbeRun, AMalformedProbeModelIsNamedAndLeftAsItWas) {
    const fs::path file = fs::path(scratch.path()) / "scenario.prb";
    // A JSON object cut short, so the existing probe model cannot be parsed.
    std::ofstream(file) << "{\"format\": \"xeq-probe-model\"";
    EXPECT_EQ(select_probes("scenario"), 0); // nothing was written
    // The malformed file is left byte for byte as it was.
    EXPECT_EQ(read_file(file), "{\"format\": \"xeq-probe-model\"");
    bool named = false;
    // rfind(prefix, 0) == 0 tests whether e starts with the warning for this very file.
    for (const std::string& e : events()) named = named || (e.rfind("warning: " + file.string(), 0) == 0);
    EXPECT_TRUE(named);
}

// Regression: a name that would put the file outside the model
// directories wrote nothing, said nothing and reported success.
TEST_F(ProbeRun, ANameThatCannotNameAFileInAModelDirectoryIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        const char* warning;
    };
    const Case cases[] = {
        {"../escape", "warning: probe model '../escape': a name cannot hold \"/\""},
        {"a/b", "warning: probe model 'a/b': a name cannot hold \"/\""},
        {"", "warning: a probe model without a name cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Xeq_Host_Events_Clear();
        // Each name is refused with 0, gives its own warning, and does not rehash the directories.
        EXPECT_EQ(select_probes(c.name), 0);
        const std::vector<std::string> seen = events();
        EXPECT_NE(std::find(seen.begin(), seen.end(), c.warning), seen.end());
        EXPECT_EQ(std::find(seen.begin(), seen.end(), "command: rehash_dirs"), seen.end());
    }
    // Nothing was written to the model directory, and "../escape" did not reach the directory
    // above it.
    EXPECT_TRUE(fs::is_empty(fs::path(scratch.path())));
    EXPECT_FALSE(fs::exists(fs::path(scratch.path()).parent_path() / "escape.prb"));
}

TEST(ProbeLibrary, EntriesItCannotTakeEndTheListWithAFailure) {
    const xeq::ModelFile m(Yga_Model_Create(YGAC_MODEL_PROBE));
    const xeq::ModelFile other(Yga_Model_Create(YGAC_MODEL_PROBE));
    const YgaT_Object o = Yga_Object_Create(m.get(), YGAC_OBJ_NODE_PROBE);
    const YgaT_Object foreign = Yga_Object_Create(other.get(), YGAC_OBJ_POSITION);
    // The list ends at YGAC_EOL. The unknown attribute "colour" makes the call return 0, but
    // "name", set before it, is kept.
    EXPECT_EQ(Yga_Object_Attr_Set(m.get(), o, "name", 6, 0, "pb1", "colour", 6, 0, "red", YGAC_EOL), 0);
    EXPECT_EQ(text(m.get(), o, "name"), "pb1"); // what came before is kept
    // An object of another model is refused as "pos", and so is setting "x" on that object through
    // this model.
    EXPECT_EQ(Yga_Object_Attr_Set(m.get(), o, "pos", 6, 0, foreign, YGAC_EOL), 0);
    EXPECT_EQ(Yga_Object_Attr_Set(m.get(), foreign, "x", 6, 0, 1.0, YGAC_EOL), 0);
    EXPECT_EQ(Yga_Model_Create(4), nullptr);
    // The library also refuses a name with "/" on write.
    EXPECT_EQ(Yga_Model_Write(m.get(), "../escape"), 0);
}

TEST(ProbeCompare, TextsInByteOrder) {
    // The plug-in's comparator, loaded by its exported name.
    const auto compare = ploz().function<int (*)(const void*, const void*)>("gna_string_compare_proc");
    // The sign is the reverse of strcmp: a text that sorts first gives 1.
    EXPECT_EQ(compare("a", "b"), 1);
    EXPECT_EQ(compare("b", "a"), -1);
    EXPECT_EQ(compare("same", "same"), 0);
    // "B" (0x42) comes before "a" (0x61) by byte value, so the result is 1 even though b follows a
    // in the alphabet.
    EXPECT_EQ(compare("B", "a"), 1); // bytes, not letters
}

} // namespace
