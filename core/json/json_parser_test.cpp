/*
 * Checks the JSON parser through its public entry point, mostly with tables of input texts and
 * expected outcomes. Failing inputs are compared by full message, including line and column, so a
 * change in how far the cursor moves before an error shows up here. Accepted inputs are checked
 * for number kinds, decoded strings, member order and recorded positions. Long strings are built
 * at shifting lengths to exercise the word-wise scan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/json/json_parser.h"

namespace pivra {
namespace {

TEST(JsonParser, SyntaxErrorsCarryTheReferenceTextsAndPositions) {
    struct Case { std::string text; std::string error; JsonErrorKind kind; };
    // For a wrong byte the column usually includes that byte: in "{} x" the x is the fourth. When
    // the text ends early, the column is the number of bytes on the last line. Some faults are
    // reported later, once a whole token has been read: "1e400" is refused at column 5, after its
    // last digit.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0", JsonErrorKind::eof},
        {"   \n  ", "EOF while parsing a value at line 2 column 2", JsonErrorKind::eof},
        {"{", "EOF while parsing an object at line 1 column 1", JsonErrorKind::eof},
        {"[", "EOF while parsing a list at line 1 column 1", JsonErrorKind::eof},
        {"[1,", "EOF while parsing a value at line 1 column 3", JsonErrorKind::eof},
        {"\"abc", "EOF while parsing a string at line 1 column 4", JsonErrorKind::eof},
        {"{} x", "trailing characters at line 1 column 4", JsonErrorKind::syntax},
        {"0x80", "trailing characters at line 1 column 2", JsonErrorKind::syntax},
        {"x", "expected value at line 1 column 1", JsonErrorKind::syntax},
        {"+", "expected value at line 1 column 1", JsonErrorKind::syntax},
        {".0", "expected value at line 1 column 1", JsonErrorKind::syntax},
        {"[,1]", "expected value at line 1 column 2", JsonErrorKind::syntax},
        {"{\"a\" 1}", "expected `:` at line 1 column 6", JsonErrorKind::syntax},
        {"[1 2]", "expected `,` or `]` at line 1 column 4", JsonErrorKind::syntax},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8", JsonErrorKind::syntax},
        {"[1,]", "trailing comma at line 1 column 4", JsonErrorKind::syntax},
        {"{\"a\":1,}", "trailing comma at line 1 column 8", JsonErrorKind::syntax},
        {"{1:2}", "key must be a string at line 1 column 2", JsonErrorKind::syntax},
        {"tru", "EOF while parsing a value at line 1 column 3", JsonErrorKind::eof},
        {"trUe", "expected ident at line 1 column 3", JsonErrorKind::syntax},
        {"00", "invalid number at line 1 column 2", JsonErrorKind::syntax},
        {"-", "EOF while parsing a value at line 1 column 1", JsonErrorKind::eof},
        {"-a", "invalid number at line 1 column 2", JsonErrorKind::syntax},
        {"1.", "EOF while parsing a value at line 1 column 2", JsonErrorKind::eof},
        {"1.a", "invalid number at line 1 column 3", JsonErrorKind::syntax},
        {"1.e1", "invalid number at line 1 column 3", JsonErrorKind::syntax},
        {"1e", "EOF while parsing a value at line 1 column 2", JsonErrorKind::eof},
        {"1e+", "EOF while parsing a value at line 1 column 3", JsonErrorKind::eof},
        {"1ex", "invalid number at line 1 column 3", JsonErrorKind::syntax},
        {"1e400", "number out of range at line 1 column 5", JsonErrorKind::syntax},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3",
         JsonErrorKind::syntax},
        {"\"\\x\"", "invalid escape at line 1 column 3", JsonErrorKind::syntax},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7", JsonErrorKind::syntax},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7", JsonErrorKind::syntax},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8", JsonErrorKind::syntax},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3", JsonErrorKind::syntax},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5", JsonErrorKind::syntax},
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7", JsonErrorKind::syntax},
        {std::string(129, '['), "recursion limit exceeded at line 1 column 128", JsonErrorKind::syntax},
    };
    for (const auto& c : cases) {
        const auto result = parse_json(c.text);
        // Stops the test on an unexpected success, since the checks below read the error.
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().text(), c.error) << c.text;
        // The kind separates text that ends too early from text that is wrong where it stands,
        // which the wording alone does not spell out.
        EXPECT_EQ(result.error().kind, c.kind) << c.text;
    }
}

TEST(JsonParser, RecursionLimitIsConfigurable) {
    // 127 brackets lower the default limit of 128 to 1, which is still allowed; one more brings it
    // to 0 and is refused.
    const std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse_json(deep).ok());
    EXPECT_FALSE(parse_json(std::string(128, '[') + std::string(128, ']')).ok());
    // With a limit of 3 the third bracket uses up the last level, so two nested arrays are the
    // most that pass.
    EXPECT_FALSE(parse_json("[[[]]]", JsonParseOptions{3}).ok());
    EXPECT_TRUE(parse_json("[[]]", JsonParseOptions{3}).ok());
}

TEST(JsonParser, KeepsIntegersAndFloatsApart) {
    struct Case { const char* text; JsonKind kind; double as_double; };
    // The long integers sit on both sides of a limit: 2^64 - 1 is still unsigned and 2^64 is
    // floating, while -2^63 is still signed and one less is floating. An underflowing "1e-400" is
    // accepted as zero.
    const Case cases[] = {
        {"0", JsonKind::unsigned_integer, 0},
        {"18446744073709551615", JsonKind::unsigned_integer, 18446744073709551615.0},
        {"18446744073709551616", JsonKind::floating, 18446744073709551616.0},
        {"-1", JsonKind::signed_integer, -1},
        {"-9223372036854775808", JsonKind::signed_integer, -9223372036854775808.0},
        {"-9223372036854775809", JsonKind::floating, -9223372036854775809.0},
        {"-0", JsonKind::floating, -0.0},
        {"1.0", JsonKind::floating, 1.0},
        {"1E2", JsonKind::floating, 100.0},
        {"2.5e-3", JsonKind::floating, 0.0025},
        {"1e-400", JsonKind::floating, 0.0},
    };
    for (const auto& c : cases) {
        const auto value = parse_json(c.text);
        ASSERT_TRUE(value.ok()) << c.text << ": " << value.error().text();
        EXPECT_EQ(value->kind, c.kind) << c.text;
        // An exact comparison, but it treats -0.0 and 0.0 as equal, so the sign of "-0" needs its
        // own check below.
        EXPECT_EQ(value->as_double(), c.as_double) << c.text;
    }
    // As doubles, 2^64 - 1 and 2^64 round to the same value, so only the integer field shows that
    // the last digit was kept.
    EXPECT_EQ(parse_json("18446744073709551615")->unsigned_integer, 18446744073709551615ULL);
    EXPECT_TRUE(std::signbit(parse_json("-0")->floating));
}

TEST(JsonParser, DecodesStringsAndKeepsMembersInOrderWithRepeats) {
    // The raw literal hands the backslashes to the parser untouched. The value of the first b
    // mixes a two-byte character, a surrogate pair and two short escapes.
    const auto value = parse_json(R"({"b":"\u00e9\ud83d\ude00\n\/","a":1,"b":null})");
    ASSERT_TRUE(value.ok());
    ASSERT_EQ(value->members.size(), 3u);
    EXPECT_EQ(value->members[0].key, "b");
    EXPECT_EQ(value->members[0].value.string, "\xc3\xa9\xf0\x9f\x98\x80\n/");
    EXPECT_EQ(value->members[1].key, "a");
    // Comparing addresses shows that find returns the first of the repeated members, the string
    // and not the later null. The conversion to nlohmann keeps the last one instead.
    EXPECT_EQ(value->find("b"), &value->members[0].value);
    EXPECT_EQ(value->find("zz"), nullptr);
}

// Long strings are scanned a word at a time; every kind of byte that stops a
// plain run must be found at every offset within a word, and bytes next to
// the stopping ones (space, '!', '#', '[', ']', DEL) must not stop it.
TEST(JsonParser, FindsStringStopsAtEveryOffsetOfAWord) {
    // Exactly eight bytes, so an aligned copy fills one scan word with characters that lie next to
    // the stopping ones or at the edge of ASCII.
    const std::string plain = " !#[]~\x7f.";
    // Leads of 0 to 16 move the tested byte through each offset within a word, with up to two
    // further words in front of it.
    for (std::size_t lead = 0; lead < 17; ++lead) {
        const std::string before = std::string(lead, 'a') + plain;
        // Turns a count of bytes after the common prefix into a column, adding 1 for the opening
        // quote. With no lead the prefix is 8 bytes, so column(1) is 10, the first byte of the
        // case's body.
        const auto column = [&](std::size_t after_lead) {
            return std::to_string(1 + before.size() + after_lead);
        };
        struct Case { std::string body; std::string value; std::string error; };
        // An empty error means the text must parse to the given value. The sequences with a bad
        // byte count on through the closing quote: "\xc3\\n" holds three bytes and the quote makes
        // four. With "\xff\x01" the control character is reported first, although the bad byte
        // stands before it.
        const Case cases[] = {
            {"\\n" + plain, "\n" + plain, ""},
            {"\xc3\xa9" + plain, "\xc3\xa9" + plain, ""},
            {"\xf0\x9f\x98\x80\\u00e9", "\xf0\x9f\x98\x80\xc3\xa9", ""},
            {"\x1f" + plain, "", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + column(1)},
            // A bad byte is reported at the closing quote, after any other fault.
            {"\xff" + plain, "", "invalid unicode code point at line 1 column " + column(1 + plain.size() + 1)},
            {"\xc3", "", "invalid unicode code point at line 1 column " + column(2)},
            {"\xc3\\n", "", "invalid unicode code point at line 1 column " + column(4)},
            {"\xe0\x80\x80", "", "invalid unicode code point at line 1 column " + column(4)},
            {"\xff\x01", "", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " + column(2)},
        };
        for (const auto& c : cases) {
            const std::string text = "\"" + before + c.body + "\"";
            const auto result = parse_json(text);
            if (c.error.empty()) {
                ASSERT_TRUE(result.ok()) << lead << ": " << result.error().text();
                EXPECT_EQ(result->string, before + c.value) << lead;
            } else {
                ASSERT_FALSE(result.ok()) << lead << ": " << text;
                EXPECT_EQ(result.error().text(), c.error) << lead;
            }
        }
        // A three-byte character missing its last byte, with no closing quote. The end of the text
        // is reported rather than the bad UTF-8, because that fault is raised only when a string
        // closes.
        const std::string cut = "\"" + before + "\xe2\x82";
        EXPECT_EQ(parse_json(cut).error().text(), "EOF while parsing a string at line 1 column " + column(2)) << lead;
    }
}

TEST(JsonParser, RecordsPositionsAroundValuesAndKeys) {
    // Positions count the bytes before them on the line. On the second line the key ends at 5 and
    // a blank follows, so key_end is 6; the array starts after 8 bytes and its closing bracket is
    // the 11th.
    const auto value = parse_json("{\n  \"k\" : [1],\n  \"s\": \"x\"\n}");
    ASSERT_TRUE(value.ok());
    const JsonMember& k = value->members[0];
    EXPECT_EQ(k.key_end, (JsonPosition{2, 6}));
    EXPECT_EQ(k.value.begin, (JsonPosition{2, 8}));
    EXPECT_EQ(k.value.end, (JsonPosition{2, 11}));
    EXPECT_EQ(value->members[1].value.end, (JsonPosition{3, 10}));
    EXPECT_EQ(value->end, (JsonPosition{4, 1}));
}

} // namespace
} // namespace pivra
