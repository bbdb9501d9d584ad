// Model files: a full round trip of every attribute kind, and malformed
// files, each refused with one message naming the place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_size_limit.hpp"
#include "xeq_host.h"
#include "xeqed.h"

namespace {

// Reads a whole file into a string through its stream buffer, so saved files can be compared byte
// for byte.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One directory per process under the system temporary directory, named by process id so parallel
// runs don't collide. It is created if missing, so later tests still get it after one test removes
// it.
std::filesystem::path temp_dir() {
    auto dir = std::filesystem::temp_directory_path() / ("xeq_model_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(ModelFile, RoundTripKeepsEveryKind) {
    const std::string fixture = std::string(FIXTURE_DIR) + "/every_kind.json";
    char error[512] = "";
    XeqT_Model_Handle model = Xeq_Host_Model_Load(fixture.c_str(), error, sizeof error);
    ASSERT_NE(model, nullptr) << error;
    const auto saved = temp_dir() / "saved.json";
    // The comparison below only holds because the fixture is already written exactly as saving
    // writes it.
    ASSERT_EQ(Xeq_Host_Model_Save(model, saved.c_str(), error, sizeof error), 1) << error;
    Xeq_Host_Model_Close(model);
    EXPECT_EQ(read_file(saved), read_file(fixture)) << "the fixture is in saved form";
    // Removes the whole per-process directory; the next temp_dir call makes it again.
    std::filesystem::remove_all(saved.parent_path());
}

// A text to parse, paired with the prefix its error message must start with.
struct BadFile {
    const char* text;
    const char* message;
};

// The valid opening keys, pasted after "{" so each case differs only in what follows.
#define HEAD R"("format": "xeq-model", "version": 1, "name": "m")"
// For the empty and unclosed texts only the "fixture: " prefix is checked, since the parser's own
// wording follows it. Integers past 32 bits are refused at any size, while 1e999 already fails in
// the number reader.
const BadFile kBadFiles[] = {
    {"", "fixture: "},
    {"{", "fixture: "},
    {"[]", "fixture: a model file is a JSON object"},
    {R"({"format": "other", "version": 1, "name": "m"})", "fixture: \"format\" must be \"xeq-model\""},
    {R"({"format": "xeq-model", "version": 2, "name": "m"})", "fixture: unsupported \"version\""},
    {R"({)" HEAD R"(, "extra": 1})", "fixture: unknown key \"extra\""},
    {R"({)" HEAD R"(, "objects": [{"type": "node"}]})", "fixture: an object needs a \"name\" text"},
    {R"({)" HEAD R"(, "objects": [{"name": "top..a", "type": "node"}]})",
     "fixture: object 'top..a': malformed hierarchical name"},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node"}, {"name": "top.a", "type": "node"}]})",
     "fixture: object 'top.a': name given twice"},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "gizmo"}]})",
     "fixture: object 'top.a': unknown object type \"gizmo\""},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": null}}]})",
     "fixture: object 'top.a': attribute 'X': null is not a value"},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": 4294967296}}]})",
     "fixture: object 'top.a': attribute 'X': integer out of the 32-bit range"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": 18446744073709551615}}]})",
     "fixture: object 'top.a': attribute 'X': integer out of the 32-bit range"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": -9223372036854775808}}]})",
     "fixture: object 'top.a': attribute 'X': integer out of the 32-bit range"},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"R": [{"D": 1e999}]}}]})",
     "fixture: number overflow parsing '1e999'"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"L": {"type": "integer", "value": 1, "symbols": {"On": 18446744073709551615}}}}]})",
     "fixture: object 'top.a': attribute 'L': integer out of the 32-bit range"},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"R": [{"A": 1}, 5]}}]})",
     "fixture: object 'top.a': attribute 'R [1]': a row must be an object of attributes"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"R": [{"B": [{"C": {"type": "integer", "value": "x"}}]}]}}]})",
     "fixture: object 'top.a': attribute 'R [0].B [0].C': expected an integer"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": {"type": "integer"}}}]})",
     "fixture: object 'top.a': attribute 'X': missing \"value\""},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": {"type": "text", "value": "a", "rows": []}}}]})",
     "fixture: object 'top.a': attribute 'X': only a compound takes \"rows\" or \"template\""},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"a.b": 1}}]})",
     "fixture: object 'top.a': attribute 'a.b': attribute names may not"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"L": {"type": "integer", "value": 1, "symbols": {"On": "x"}}}}]})",
     "fixture: object 'top.a': attribute 'L': expected an integer"},
    // A name given twice in one JSON object: the reading once kept the
    // last silently, whatever the object.
    {R"({)" HEAD R"(, "name": "n"})", "fixture: key \"name\" given twice"},
    {R"({)" HEAD R"(, "objects": [{"name": "top.a", "type": "node", "type": "link"}]})",
     "fixture: object 'top.a': key \"type\" given twice"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": 1, "Y": 2, "X": 3}}]})",
     "fixture: object 'top.a': attribute 'X': attribute given twice"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"R": [{"A": 1, "A": 1}]}}]})",
     "fixture: object 'top.a': attribute 'R [0].A': attribute given twice"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"X": {"type": "integer", "value": 1, "value": 2}}}]})",
     "fixture: object 'top.a': attribute 'X': key \"value\" given twice"},
    {R"({)" HEAD
     R"(, "objects": [{"name": "top.a", "type": "node", "attributes": {"L": {"type": "integer", "value": 1, "symbols": {"On": 1, "On": 2}}}}]})",
     "fixture: object 'top.a': attribute 'L': symbol \"On\" given twice"},
};
#undef HEAD

// Lets gtest print a failing case by its message instead of raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.message; }

class ModelFileErrors : public ::testing::TestWithParam<BadFile> {};

// rfind(message, 0) == 0 is a prefix test, so a case may give just the start of the error, as the
// attribute-name case does.
TEST_P(ModelFileErrors, RefusedWithThePlace) {
    char error[512] = "";
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(GetParam().text, "fixture", error, sizeof error);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(std::string(error).rfind(GetParam().message, 0), 0u) << error;
    // Called on the null result as well, so this relies on Close accepting null.
    Xeq_Host_Model_Close(model);
}

INSTANTIATE_TEST_SUITE_P(Malformed, ModelFileErrors, ::testing::ValuesIn(kBadFiles));

// A node whose attribute "R" holds rows nested levels deep, a text at
// the bottom.
std::string nested_model(int levels, const std::string& text = "x") {
    // Built from the inside out: with levels 2 this gives {"R": [{"R": [{"T": "x"}]}]}. The text
    // is pasted unescaped, so callers pass JSON-escaped text.
    std::string attrs = R"({"T": ")" + text + R"("})";
    for (int i = 0; i < levels; ++i) attrs = R"({"R": [)" + attrs + "]}";
    return R"({"format": "xeq-model", "version": 1, "name": "m", "objects": [{"name": "top.a", "type": "node", "attributes": )" +
           attrs + "}]}";
}

// Every reader of the model recurses into compound attributes: nesting
// past what any model needs is refused with one message, before it can
// exhaust the stack (10,000 levels did) or memory; what models need loads.
TEST(ModelFile, DeepNestingIsRefusedWithOneMessageAndUsualNestingLoads) {
    // The whole file nests 2·levels+4 deep. The model object, the objects array and the node
    // object come first, each level adds an object and an array, and T's object adds one more. So
    // 48 levels give 100 and load, while 49 give 102 and are refused.
    char error[512] = "";
    // Every file starts the same way up to the limit, so 49, 1000 and 10000 levels all stop at the
    // same place with the same message.
    for (const int levels : {49, 1000, 10000}) {
        EXPECT_EQ(Xeq_Host_Model_Parse(nested_model(levels).c_str(), "deep.json", error, sizeof error),
                  nullptr)
            << levels;
        EXPECT_STREQ(error,
                     "deep.json: arrays and objects nest more than 100 levels deep (line 1, column 454)")
            << levels;
    }
    // 48 levels of rows, with brackets in the text that are no nesting.
    XeqT_Model_Handle model = Xeq_Host_Model_Parse(nested_model(48, std::string(300, '[') + R"(\"{)").c_str(),
                                                   "deep.json", error, sizeof error);
    ASSERT_NE(model, nullptr) << error;
    // "R" followed by 47 "[0].R" steps, then "[0].T", reaches the text at the bottom of the 48
    // levels.
    std::string path = "R";
    for (int i = 1; i < 48; ++i) path += "[0].R";
    char text[512] = "";
    ASSERT_EQ(Xeq_Obj_Attr_Value_Get(Xeq_Obj_From_Hname_Get(model, "top.a"), (path + "[0].T").c_str(),
                                     XEQC_VALUE_TEXT, text, sizeof text),
              1);
    // The text reads back unescaped: 300 brackets, a quote, then a brace.
    EXPECT_EQ(text, std::string(300, '[') + "\"{");
    const auto saved = temp_dir() / "deep.json";
    ASSERT_EQ(Xeq_Host_Model_Save(model, saved.c_str(), error, sizeof error), 1) << error;
    Xeq_Host_Model_Close(model);
    // Reloading the saved file shows that saving writes it no deeper than it was loaded.
    model = Xeq_Host_Model_Load(saved.c_str(), error, sizeof error);
    EXPECT_NE(model, nullptr) << "saved as loaded: " << error;
    Xeq_Host_Model_Close(model);
    std::filesystem::remove(saved);
}

TEST(ModelFile, MissingFileAndFailedSave) {
    char error[512] = "";
    EXPECT_EQ(Xeq_Host_Model_Load("/nonexistent/model.json", error, sizeof error), nullptr);
    EXPECT_STREQ(error, "/nonexistent/model.json: cannot open the model file");
    XeqT_Model_Handle model = Xeq_Host_Model_New("m");
    // The model is saved into a directory that does not exist; the system's error text follows the
    // fixed message.
    EXPECT_EQ(Xeq_Host_Model_Save(model, "/nonexistent/dir/m.json", error, sizeof error), 0);
    EXPECT_STREQ(error, "/nonexistent/dir/m.json: cannot write the model file: No such file or directory");
    Xeq_Host_Model_Close(model);
}

TEST(ModelFile, FailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
    const auto dir = temp_dir() / "failed";
    std::filesystem::create_directories(dir);
    const auto path = dir / "keep.json";
    { std::ofstream(path) << "old contents"; }
    XeqT_Model_Handle model = Xeq_Host_Model_New("m");
    char error[512] = "";
    {
        // The save runs only while full lives; the block ends it before the old file is read back.
        FileSizeLimit full(4);
        EXPECT_EQ(Xeq_Host_Model_Save(model, path.c_str(), error, sizeof error), 0);
    }
    // Only the prefix is fixed, because the system's reason text follows it.
    EXPECT_EQ(std::string(error).rfind(path.string() + ": cannot write the model file: ", 0), 0u) << error;
    EXPECT_EQ(read_file(path), "old contents");
    // The old contents are untouched and keep.json is the only entry left, so no temporary file
    // remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "the temporary file is gone";
    Xeq_Host_Model_Close(model);
    std::filesystem::remove_all(dir);
}

// A model opened through a symbolic link is saved into the file the link
// names, the link kept; the file keeps its permissions.
TEST(ModelFile, SaveWritesThroughALinkAndKeepsTheFileMode) {
    namespace fs = std::filesystem;
    // store/campus.json is the real file, readable and writable by its owner only. campus.json is
    // a relative link to it, and again.json a link to that link.
    const auto dir = temp_dir() / "through";
    fs::create_directories(dir / "store");
    const auto file = dir / "store" / "campus.json";
    { std::ofstream(file) << "old contents"; }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("store/campus.json", dir / "campus.json");
    fs::create_symlink("campus.json", dir / "again.json"); // a link to the link
    char error[512] = "";
    XeqT_Model_Handle model = Xeq_Host_Model_New("m");
    // Saving through either name must keep both links, write into store/campus.json, keep its
    // mode, and leave only that one file in store.
    for (const char* name : {"campus.json", "again.json"}) {
        ASSERT_EQ(Xeq_Host_Model_Save(model, (dir / name).c_str(), error, sizeof error), 1) << error;
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(fs::read_symlink(dir / "campus.json"), "store/campus.json");
        EXPECT_NE(read_file(file).find("\"name\": \"m\""), std::string::npos);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), {}), 1);
    }
    // A new file is made as any new file is, and a loop of links refused.
    ASSERT_EQ(Xeq_Host_Model_Save(model, (dir / "new.json").c_str(), error, sizeof error), 1) << error;
    // The umask can only be read by setting it, so it is set to 0 and restored at once. A new file
    // must then get 0666 without the masked bits.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "new.json").permissions()), 0666 & ~mask);
    // A link to itself never resolves, so the save is refused and the link is left in place.
    fs::create_symlink("loop.json", dir / "loop.json");
    EXPECT_EQ(Xeq_Host_Model_Save(model, (dir / "loop.json").c_str(), error, sizeof error), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "loop.json"));
    Xeq_Host_Model_Close(model);
    fs::remove_all(dir);
}

} // namespace
