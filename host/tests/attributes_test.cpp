// Attribute semantics: typed reads and writes, bounded texts, creation of
// missing leaves, row counts with templates, symbols, and copies between
// objects.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.hpp"
#include "xeqed.h"

namespace {

// top.a holds one attribute of each kind the tests need: an integer, a real, a text, a real
// holding a whole number, a compound with a template and one row, and a text and an integer that
// carry symbols. top.b holds a Count and an empty Rows for the copy test to overwrite.
const char* const kPairModel = R"({
  "format": "xeq-model", "version": 1, "name": "pair",
  "objects": [
    {"name": "top.a", "type": "node", "attributes": {
      "Count": 7, "Ratio": 2.5, "Label": "alpha", "Whole": 30.0,
      "Rows": {"type": "compound", "template": {"Action": "Permit", "Cost": 1},
               "rows": [{"Action": "Deny", "Cost": 5}]},
      "Mode": {"type": "text", "value": "Fast", "symbols": {"Fast": "Fast", "Slow": "Slow"}},
      "Level": {"type": "integer", "value": 2, "symbols": {"Low": 1, "High": 2}}
    }},
    {"name": "top.b", "type": "node", "attributes": {"Count": 0, "Rows": []}}
  ]})";

// Whole (30.0) converts to the int 30 exactly, while Ratio (2.5) would lose its fraction and is
// refused. An integer widens to a double without loss.
TEST(AttrRead, ConvertsBetweenKindsOnlyWhenExact) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    int n = -1;
    double d = -1;
    EXPECT_EQ(Xeq_Obj_Attr_Get(a, "Whole", &n), 1);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(Xeq_Obj_Attr_Get(a, "Ratio", &n), 0) << "2.5 is not an integer";
    EXPECT_EQ(Xeq_Obj_Attr_Get(a, "Count", &d), 1);
    EXPECT_EQ(d, 7.0);
    // n still holds 30 from the read of Whole, which shows that the refused read of Label did not
    // write to it.
    EXPECT_EQ(Xeq_Obj_Attr_Get(a, "Label", &n), 0);
    EXPECT_EQ(n, 30) << "a failed read leaves the output alone";
    EXPECT_EQ(Xeq_Obj_Attr_Get(a, "Rows", &n), 0) << "a compound is not a number";
}

// A compound and each of its rows are objects of their own: they have a type and a hierarchical
// name under the owner, and the rows are listed as the compound's children.
TEST(AttrRead, CompoundsAndRowsReadAsObjects) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    XeqT_Obj_Handle compound = 0, row = 0;
    ASSERT_EQ(Xeq_Obj_Attr_Get(a, "Rows", &compound), 1);
    EXPECT_EQ(Xeq_Obj_Type_Get(compound), XEQC_OBJ_COMPOUND_ATTR);
    ASSERT_EQ(Xeq_Obj_Attr_Get(a, "Rows [0]", &row), 1);
    EXPECT_EQ(Xeq_Obj_Type_Get(row), XEQC_OBJ_ATTR_ROW);
    char action[16];
    EXPECT_EQ(Xeq_Obj_Attr_Get_As_String(row, "Action", action), 1);
    EXPECT_STREQ(action, "Deny");
    // The row's name joins the owner's name, a dot, the attribute name, one blank and the
    // bracketed index.
    EXPECT_STREQ(Xeq_Obj_Hname_Get(row, 0), "top.a.Rows [0]");
    // The caller creates the list and must destroy it after use.
    XeqT_Obj_List rows = Xeq_Obj_List_Create();
    EXPECT_EQ(Xeq_Topo_Child_List_Get(compound, XEQC_OBJ_ATTR_ROW, rows), 1);
    EXPECT_EQ(Xeq_Obj_List_Object_Get(rows, 0), row);
    Xeq_Obj_List_Destroy(rows);
}

// A text read stops one byte short of the array so that the terminator fits: "alpha" into 4 bytes
// gives "alp", and the symbol "High" into 3 bytes gives "Hi".
TEST(AttrRead, TextIsCutToTheCallersBuffer) {
    ModelFixture m(kPairModel);
    char small[4] = "xyz";
    EXPECT_EQ(Xeq_Obj_Attr_Get(m.obj("top.a"), "Label", small), 1);
    EXPECT_STREQ(small, "alp");
    char symbol[3];
    EXPECT_EQ(Xeq_Obj_Attr_Symbol_Get(m.obj("top.a"), "Level", symbol), 1);
    EXPECT_STREQ(symbol, "Hi");
}

// A cut never splits a character: what was UTF-8 stays UTF-8 (faces and
// SVG pictures must send it as such), and bytes that are not UTF-8 are
// cut where they fall.
TEST(AttrRead, TextIsCutBeforeACharacterTheCutWouldSplit) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    // Each case sets Label to raw bytes, reads it back through a buffer of the given size (at most
    // 8, the local buffer's size) and expects the longest prefix that leaves room for the
    // terminator without ending partway through a UTF-8 character. Example: "ab" followed by the
    // 2-byte é into 4 bytes leaves 3 bytes of room; "ab\xC3" would split é, so only "ab" comes
    // back.
    const struct {
        const char* value;
        size_t buffer;
        const char* read;
    } cases[] = {
        {"ab\xC3\xA9", 4, "ab"},               // é cut after its first byte
        {"a\xE2\x82\xAC", 5, "a\xE2\x82\xAC"}, // € fits whole
        {"a\xE2\x82\xAC", 3, "a"},
        {"\xF0\x9F\x8C\x8D!", 4, ""},    // a four-byte character
        {"ab\xFF\xFE\xFD", 4, "ab\xFF"}, // not UTF-8: cut where it falls
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80"},
    };
    // The cases share one attribute, and each set replaces the previous value.
    for (const auto& c : cases) {
        ASSERT_EQ(Xeq_Obj_Attr_Value_Set(a, "Label", XEQC_VALUE_TEXT, c.value), 1);
        char buffer[8] = "";
        // Value_Get takes the buffer's size explicitly, so a buffer smaller than the array can be
        // tested.
        ASSERT_EQ(Xeq_Obj_Attr_Value_Get(a, "Label", XEQC_VALUE_TEXT, buffer, c.buffer), 1);
        EXPECT_STREQ(buffer, c.read) << c.value << " into " << c.buffer << " bytes";
    }
    // 300 two-byte characters make 600 bytes. Read through a full-size text buffer, they come back
    // as their first 510 bytes, which is 255 whole characters, so the cut lands on a character
    // boundary at the buffer's limit.
    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += "\xC3\xA9";
    ASSERT_EQ(Xeq_Obj_Attr_Value_Set(a, "Label", XEQC_VALUE_TEXT, long_text.c_str()), 1);
    char text[XEQC_ATTR_TEXT_SIZE];
    ASSERT_EQ(Xeq_Obj_Attr_Get(a, "Label", text), 1);
    EXPECT_EQ(std::string(text), long_text.substr(0, 510));
}

// A write converts the given value to the attribute's current kind: 42 becomes the text "42", "12"
// parses as the integer 12, and "twelve" does not parse, so the write is refused.
TEST(AttrWrite, ConvertsToTheAttributesKindOrFails) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    char text[32];
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Label", 42), 1);
    Xeq_Obj_Attr_Get(a, "Label", text);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Count", "12"), 1);
    int n = 0;
    Xeq_Obj_Attr_Get(a, "Count", &n);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Count", "twelve"), 0);
    Xeq_Obj_Attr_Get(a, "Count", &n);
    EXPECT_EQ(n, 12) << "a failed write leaves the value";
    // A compound and a row take no scalar value; a compound changes only through a .count path.
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Rows", 3), 0) << "a compound takes only .count";
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Rows [0]", 3), 0);
}

// A write may add a leaf to a row that exists, but it cannot make a row past the end or make a
// missing parent attribute. Rows has only row 0, so Rows [3] fails.
TEST(AttrWrite, CreatesMissingLeavesOnlyInExistingRows) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Rows [0].Note", "new"), 1);
    EXPECT_EQ(Xeq_Obj_Attr_Exists(a, "Rows [0].Note"), 1);
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Rows [3].Note", "lost"), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Missing.Note", "lost"), 0);
    // Setting Added.count to 2 creates Added with rows 0 and 1.
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Added.count", 2), 1) << ".count creates a compound";
    EXPECT_EQ(Xeq_Obj_Attr_Exists(a, "Added [1]"), 1);
}

TEST(AttrWrite, CountGrowsFromTheTemplateAndShrinkInvalidatesRows) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    // Growing from 1 row to 3 keeps row 0 and fills rows 1 and 2 with the template's values.
    ASSERT_EQ(Xeq_Obj_Attr_Set(a, "Rows.count", 3), 1);
    char action[16];
    Xeq_Obj_Attr_Get(a, "Rows [0].Action", action);
    EXPECT_STREQ(action, "Deny") << "existing rows stay";
    Xeq_Obj_Attr_Get(a, "Rows [2].Action", action);
    EXPECT_STREQ(action, "Permit") << "new rows copy the template";
    XeqT_Obj_Handle row2 = 0;
    // The handle of row 2 is kept to show that it is invalidated once Rows shrinks to 1.
    Xeq_Obj_Attr_Get(a, "Rows [2]", &row2);
    ASSERT_EQ(Xeq_Obj_Attr_Set(a, "Rows.count", 1), 1);
    EXPECT_NE(Xeq_Obj_Invalid(row2), 0) << "a removed row's handle no longer resolves";
    EXPECT_EQ(Xeq_Obj_Attr_Get_As_String(row2, "Action", action), 0);
    // A negative count and a very large one are both refused; the exact upper bound is not pinned
    // down here.
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Rows.count", -1), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Set(a, "Rows.count", 1 << 30), 0) << "absurd counts are refused";
}

// One symbol step on an attribute of top.a: an optional Symbol_Set with its expected result,
// followed by the symbol that Symbol_Get must then read.
struct SymbolCase {
    const char* path;
    const char* set; // null: only read
    int set_result;
    const char* symbol_after; // null: holds no symbol, only a value
};

// Level holds 2, which is named High. Setting "7" stores a number that matches no symbol, so the
// read afterwards returns 0. Brand New and Other New are not in the model: a successful set
// creates them.
const SymbolCase kSymbolCases[] = {
    {"Level", nullptr, 0, "High"},
    {"Level", "Low", 1, "Low"},
    {"Level", "7", 1, nullptr},     // a number without a symbol
    {"Level", "Medium", 0, "High"}, // neither a symbol nor a number
    {"Mode", "Slow", 1, "Slow"},
    {"Label", "beta", 1, nullptr}, // free text takes any symbol, as a value
    {"Rows", nullptr, 0, nullptr}, // rows that match no symbol
    {"Rows", "None", 1, "None"},
    {"Rows", "Some", 0, nullptr},
    {"Brand New", "None", 1, "None"},       // an empty compound
    {"Other New", "Next Term", 1, nullptr}, // a new text holding it as a value
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.path << " <- " << (c.set ? c.set : "(read)"); }

class AttrSymbol : public ::testing::TestWithParam<SymbolCase> {};

// The set, when there is one, must return set_result. The read must succeed only when a symbol is
// expected, and must then give that symbol.
TEST_P(AttrSymbol, SetsAndReads) {
    ModelFixture m(kPairModel);
    const SymbolCase& c = GetParam();
    const XeqT_Obj_Handle a = m.obj("top.a");
    if (c.set) {
        EXPECT_EQ(Xeq_Obj_Attr_Symbol_Set(a, c.path, c.set), c.set_result);
    }
    char symbol[XEQC_SYMBOL_SIZE];
    ASSERT_EQ(Xeq_Obj_Attr_Symbol_Get(a, c.path, symbol), c.symbol_after ? 1 : 0);
    if (c.symbol_after) {
        EXPECT_STREQ(symbol, c.symbol_after);
    }
}

INSTANTIATE_TEST_SUITE_P(Symbols, AttrSymbol, ::testing::ValuesIn(kSymbolCases));

// Copying replaces the target's kind, value, rows and symbols. The copied rows are new objects
// named under the target, so changing one leaves the source unchanged.
TEST(AttrCopy, CopiesKindValueAndRowsIndependently) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a"), b = m.obj("top.b");
    // Count held the integer 0; after Ratio is copied into it, it holds the real 2.5.
    ASSERT_EQ(Xeq_Obj_Attr_Set_From_Obj_Attr(b, "Count", a, "Ratio"), 1);
    double d = 0;
    EXPECT_EQ(Xeq_Obj_Attr_Get(b, "Count", &d), 1);
    EXPECT_EQ(d, 2.5) << "the target takes the source's kind";
    ASSERT_EQ(Xeq_Obj_Attr_Set_From_Obj_Attr(b, "Rows", a, "Rows"), 1);
    XeqT_Obj_Handle copied_row = 0;
    Xeq_Obj_Attr_Get(b, "Rows [0]", &copied_row);
    EXPECT_STREQ(Xeq_Obj_Hname_Get(copied_row, 0), "top.b.Rows [0]");
    Xeq_Obj_Attr_Set(b, "Rows [0].Action", "Changed");
    char action[16];
    Xeq_Obj_Attr_Get(a, "Rows [0].Action", action);
    EXPECT_STREQ(action, "Deny") << "rows are copied, not shared";
    ASSERT_EQ(Xeq_Obj_Attr_Set_From_Obj_Attr(b, "Level Copy", a, "Level"), 1);
    char symbol[16];
    Xeq_Obj_Attr_Symbol_Get(b, "Level Copy", symbol);
    EXPECT_STREQ(symbol, "High") << "symbols travel with the value";
    // A missing source makes the copy fail, and nothing is created at the target.
    EXPECT_EQ(Xeq_Obj_Attr_Set_From_Obj_Attr(b, "X", a, "Nothing"), 0);
    EXPECT_EQ(Xeq_Obj_Attr_Exists(b, "X"), 0);
    // Source and target lie in one object, and the target is a row's leaf: Cost changes from 5 to
    // Count's 7.
    ASSERT_EQ(Xeq_Obj_Attr_Set_From_Obj_Attr(a, "Rows [0].Cost", a, "Count"), 1) << "within one object";
    int cost = 0;
    Xeq_Obj_Attr_Get(a, "Rows [0].Cost", &cost);
    EXPECT_EQ(cost, 7);
}

// Setting the name attribute renames the object: its hierarchical name and lookup by name follow
// the new name, and the old name finds nothing.
TEST(AttrWrite, NameAttributeRenamesTheObject) {
    ModelFixture m(kPairModel);
    const XeqT_Obj_Handle a = m.obj("top.a");
    ASSERT_EQ(Xeq_Obj_Attr_Set(a, "name", "renamed"), 1);
    EXPECT_STREQ(Xeq_Obj_Hname_Get(a, 0), "top.renamed");
    EXPECT_EQ(Xeq_Obj_From_Hname_Get(m.model(), "top.renamed"), a);
    EXPECT_EQ(Xeq_Obj_From_Hname_Get(m.model(), "top.a"), 0u);
}

} // namespace
