/*
 * Pins down the exact bytes the writer produces, comparing the whole text so that a misplaced
 * comma or colon fails. The string cases are also handed to the parser, which ties what is written
 * to what can be read back. The last test goes the other way, from parsed text to an ordered
 * nlohmann value and its dump.
 */
#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/json_nlohmann.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

namespace pivra {
namespace {

TEST(JsonWriter, WritesCompactNestedValues) {
    JsonWriter w;
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.unsigned_integer(1);
    w.signed_integer(-2);
    w.floating(8.0);
    // A number that is not finite still takes its place in the array, so the comma before the
    // empty object that follows must appear.
    w.floating(std::nan(""));
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.end_array();
    w.key("b");
    w.boolean(false);
    w.key("c");
    w.null();
    w.key("d");
    w.raw(R"({"x":1})");
    w.end_object();
    EXPECT_EQ(w.text(), R"({"a":[1,-2,8.0,null,{},[]],"b":false,"c":null,"d":{"x":1}})");
}

TEST(JsonWriter, Writes32BitFloatsInTheirOwnShortestForm) {
    struct Case { float value; std::string json; };
    const Case cases[] = {
        {21.7f, "21.7"},  // as a double it would be 21.700000762939453
        {-3.0f, "-3.0"},
        {0.1f, "0.1"},
        {1e20f, "1e20"},
        {std::numeric_limits<float>::infinity(), "null"},
        {std::nanf(""), "null"},
    };
    for (const Case& c : cases) {
        JsonWriter w;
        w.floating32(c.value);
        EXPECT_EQ(w.text(), c.json) << c.json;
        // Only finite cases are read back, because the others are written as null, which strtof
        // cannot read as a number.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtof(w.text().c_str(), nullptr), c.value);
        }
    }
}

// The explicit lengths matter: without the 4, the string would end before its NUL byte. 0x7f is
// not below 0x20, so it stays as it is.
TEST(JsonWriter, EscapesOnlyWhatJsonNeedsAndReplacesBrokenUtf8) {
    struct Case { std::string text; std::string json; };
    const Case cases[] = {
        {"plain / slash", R"("plain / slash")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0", 4), R"("nul\u0000")"},
        {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
        {"a\xed\xa0\x80" "b", "\"a\xef\xbf\xbd" "b\""},
    };
    for (const auto& c : cases) {
        JsonWriter w;
        w.string(c.text);
        EXPECT_EQ(w.text(), c.json);
        EXPECT_TRUE(parse_json(w.text()).ok()) << w.text();
    }
}

TEST(JsonNlohmann, KeepsOrderKindsAndLetsTheLastRepeatWin) {
    const auto value = parse_json(R"({"z":1,"a":[-1,1.5,"s",true,null],"z":2})");
    ASSERT_TRUE(value.ok());
    const auto j = to_ordered_json(*value);
    // The repeated "z" keeps its first position but takes the later value, 2.
    EXPECT_EQ(j.dump(), R"({"z":2,"a":[-1,1.5,"s",true,null]})");
    EXPECT_TRUE(j["z"].is_number_unsigned());
    EXPECT_TRUE(j["a"][0].is_number_integer());
}

} // namespace
} // namespace pivra
