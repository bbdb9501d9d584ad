// The attribute path grammar, read through Xeq_Obj_Attr_Exists/Get on one
// model: every form the converters and the IP space use, and malformed
// paths, which must fail without crashing.
#include <gtest/gtest.h>

#include "model_fixture.hpp"
#include "xeqed.h"

namespace {

// One path and what reading it from top.campus.r1 of the router model must give: whether
// Xeq_Obj_Attr_Exists reports it and, when it reads as text, the exact text.
struct PathCase {
    const char* path;
    bool exists;
    const char* text; // expected text reading, null: must not read as text
};

// Well-formed paths come first, then the malformed ones, each of which must neither exist nor
// read. Compound and row paths exist but carry a null text, because they do not read into a
// character buffer.
const PathCase kCases[] = {
    {"BGP Parameters", true, nullptr},
    {"BGP Parameters [0].Start Time", true, "30"},
    {"BGP Parameters[0].Start Time", true, "30"},
    {"BGP Parameters.Start Time", true, "30"}, // no index: row 0
    {"BGP Parameters [0].Community Lists.count", true, "2"},
    {"BGP Parameters [0].Community Lists [1].Community list number", true, "200"},
    {"BGP Parameters [0].Community Lists[1].Community list number", true, "200"},
    {"BGP Parameters [0].Community Lists [2].Community list number", false, nullptr},
    {"BGP Parameters [0].Community Lists [1]", true, nullptr},
    {"BGP Parameters [0].Community Lists [2]", false, nullptr},
    {"BGP Parameters [0].Route Map Configuration.count", true, "0"},
    {"BGP Parameters [1].Start Time", false, nullptr},
    {"IP Routing Parameters.Interface Information [1].Address", true, "10.0.1.1"},
    {"IP Routing Parameters [0].Interface Information.count", true, "2"},
    {"model", true, "bgp_router"},
    {"name", true, "r1"},
    {"Shutdown", true, "Disabled"},
    {"Redistribution", true, "1"},
    {"model.count", false, nullptr}, // not a compound
    {"No Such Attribute", false, nullptr},
    // malformed
    {"", false, nullptr},
    {".", false, nullptr},
    {"BGP Parameters..Start Time", false, nullptr},
    {"BGP Parameters [0].", false, nullptr},
    {".BGP Parameters", false, nullptr},
    {"BGP Parameters [0", false, nullptr},
    {"BGP Parameters 0]", false, nullptr},
    {"BGP Parameters [x].Start Time", false, nullptr},
    {"BGP Parameters [-1].Start Time", false, nullptr},
    {"BGP Parameters [].Start Time", false, nullptr},
    {"BGP Parameters [0]x.Start Time", false, nullptr},
    {"BGP Parameters [99999999999999999999].Start Time", false, nullptr},
    {"BGP Parameters  [0].Start Time", false, nullptr}, // two blanks
    {"BGP Parameters [0][0].Start Time", false, nullptr},
};

// Found by googletest to print a case in failure messages and test names as its quoted path rather
// than as the struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class AttrPath : public ::testing::TestWithParam<PathCase> {};

// Each case builds its own model, so no case depends on another's state.
TEST_P(AttrPath, ResolvesAsExpected) {
    ModelFixture m(kRouterModel);
    const PathCase& c = GetParam();
    const XeqT_Obj_Handle r1 = m.obj("top.campus.r1");
    EXPECT_EQ(Xeq_Obj_Attr_Exists(r1, c.path), c.exists ? 1 : 0);
    // Seeded so that a refused read shows: Xeq_Obj_Attr_Get must leave the buffer exactly as it
    // was. 64 bytes hold every expected text in kCases.
    char text[64] = "untouched";
    // Passing a character buffer makes this a text reading, so a path to a compound or a row must
    // return 0 here even though it exists.
    const int read = Xeq_Obj_Attr_Get(r1, c.path, text);
    if (c.text) {
        EXPECT_EQ(read, 1);
        EXPECT_STREQ(text, c.text);
    } else {
        EXPECT_EQ(read, 0);
        EXPECT_STREQ(text, "untouched");
    }
}

// Runs ResolvesAsExpected once for each entry of kCases.
INSTANTIATE_TEST_SUITE_P(Grammar, AttrPath, ::testing::ValuesIn(kCases));

// A null path, output, value or symbol, and a zero object handle, must each return 0 rather than
// crash.
TEST(AttrPathNulls, NullArgumentsFail) {
    ModelFixture m(kRouterModel);
    const XeqT_Obj_Handle r1 = m.obj("top.campus.r1");
    int n = 0;
    EXPECT_EQ(Xeq_Obj_Attr_Exists(r1, nullptr), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Get(r1, nullptr, &n), 0);
    // A null output with a length of 0.
    EXPECT_EQ(Xeq_Obj_Attr_Value_Get(r1, "model", XEQC_VALUE_INT, nullptr, 0), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Exists(0, "model"), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Symbol_Set(r1, "model", nullptr), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Value_Set(r1, "model", XEQC_VALUE_TEXT, nullptr), 0);
}

} // namespace
