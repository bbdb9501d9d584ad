// The model is written as it goes; the host reads it with nlohmann's
// parser, and a model must read back as nlohmann would have written it:
// the same layout, the same escaping, and UTF-8 that parser accepts.
#include "json_out.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace routeconfigs {
namespace {

using Json = nlohmann::ordered_json;

std::string written(std::string_view text) {
    std::ostringstream out;
    {
        JsonOut json(out);
        json.text(text);
    }
    return out.str();
}

TEST(JsonOut, TheLayoutIsTheHostsOwn) {
    std::ostringstream text;
    {
        JsonOut out(text);
        out.open_object();
        out.member("name", "top.n");
        out.member("version", 1);
        out.member("low", -2147483648LL);
        out.key("empty array");
        out.open_array();
        out.close_array();
        out.key("empty object");
        out.open_object();
        out.close_object();
        out.key("rows");
        out.open_array();
        out.open_object();
        out.member_toggle("on", true);
        out.member_toggle("off", false);
        out.member_if("absent", "");
        out.key("nested");
        out.open_array();
        out.text("a");
        out.number(4294967295);
        out.close_array();
        out.close_object();
        out.open_object();
        out.close_object();
        out.close_array();
        out.close_object();
    } // what is buffered is written

    Json expected = Json::object();
    expected["name"] = "top.n";
    expected["version"] = 1;
    expected["low"] = -2147483648LL;
    expected["empty array"] = Json::array();
    expected["empty object"] = Json::object();
    Json row = Json::object();
    row["on"] = true;
    row["off"] = false;
    row["nested"] = Json::array({"a", 4294967295LL});
    expected["rows"] = Json::array({row, Json::object()});
    EXPECT_EQ(text.str(), expected.dump(2));
}

// The buffer is flushed when full, and a text larger than it goes
// around it: nothing lost, nothing repeated, in order.
TEST(JsonOut, WhatDoesNotFitTheBufferIsWrittenInOrder) {
    const std::string large(100000, 'x');
    std::ostringstream text;
    Json expected = Json::array();
    {
        JsonOut out(text);
        out.open_array();
        for (int i = 0; i < 20000; ++i) {
            out.text("a\"b");
            out.number(i);
            expected.push_back("a\"b");
            expected.push_back(i);
            if (i % 5000 == 0) {
                out.text(large);
                expected.push_back(large);
            }
        }
        out.close_array();
    }
    EXPECT_EQ(text.str(), expected.dump(2));
}

TEST(JsonOut, TextIsEscapedAsNlohmannEscapesIt) {
    for (int c = 0; c < 0x80; ++c) {
        const std::string text = "a" + std::string(1, static_cast<char>(c)) + "b";
        EXPECT_EQ(written(text), Json(text).dump()) << "byte " << c;
    }
    for (const char* text : {"", "LAN \"A\" \\ caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9D\x84\x9E", "a/b\x7F"})
        EXPECT_EQ(written(text), Json(text).dump()) << text;
}

// A configuration in Latin-1 ("caf\xE9") once made the whole import fail;
// each ill-formed part becomes U+FFFD, as nlohmann's replacing handler
// does, compared on every string of four bytes from the bytes at the
// boundaries of UTF-8's ranges.
TEST(JsonOut, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(written("caf\xE9"), "\"caf\xEF\xBF\xBD\"");
    const unsigned char edges[] = {0x00, 0x22, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                   0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    size_t differing = 0;
    std::string text(4, '\0');
    for (const unsigned char a : edges)
        for (const unsigned char b : edges)
            for (const unsigned char c : edges)
                for (const unsigned char d : edges) {
                    text = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                            static_cast<char>(d)};
                    const std::string expected =
                        Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
                    if (written(text) != expected && differing++ < 5)
                        ADD_FAILURE() << std::hex << int(a) << " " << int(b) << " " << int(c) << " " << int(d)
                                      << ": " << written(text) << " against " << expected;
                }
    EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace routeconfigs
