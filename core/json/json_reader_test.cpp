/*
 * Exercises the readers from JSON text through to the typed record or the exact error text,
 * position and path. Most tests share one sample record whose fields cover required, defaulted,
 * optional, enumerated, list and three-state values. The remaining tests check integer limits and
 * the wording of values, names and floating-point numbers in messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/json/json_reader.h"

namespace pivra {
namespace {

// The enumerators must stay in the order of `kSizeNames`, because `enum_reader` casts the index of
// the matched name straight to this type.
enum class Size { small, big };
constexpr std::array<std::string_view, 2> kSizeNames{"small", "big"};

struct Sample {
    std::string name;
    std::uint64_t count = 0;
    std::optional<double> ratio;
    std::optional<Size> size;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::optional<std::string>> note;  // absent / null / text
};

// The order matters: it is the order listed in unknown-field messages and the order in which
// missing fields are ranked.
constexpr std::array<std::string_view, 6> kSampleKeys{"name", "count", "ratio", "size", "tags", "note"};

// The reads below follow declaration order, while several test inputs place the members
// differently to show that the text order decides which error is reported.
JsonResult<Sample> read_sample_as(const JsonValue& value, UnknownKeys unknown) {
    JsonObjectReader r(value, "struct Sample", kSampleKeys, unknown);
    Sample s;
    // The fallback is just a filler when the read fails: the error is already recorded, and
    // `finish` then returns it in place of the record.
    s.name = r.get("name", Need::required, read_string).value_or("");
    s.count = r.get("count", Need::defaulted, read_u64).value_or(0);
    s.ratio = r.get("ratio", Need::optional, read_f64);
    s.size = r.get("size", Need::optional, enum_reader<Size>(kSizeNames));
    s.tags = r.get("tags", Need::optional, list_reader(read_string));
    // `clearable` checks for null before reading, so null gives a present outer optional with
    // nothing inside, and an absent key gives an empty outer one.
    s.note = r.clearable("note", read_string);
    return r.finish(std::move(s));
}

JsonResult<Sample> read_sample(const JsonValue& value) { return read_sample_as(value, UnknownKeys::refuse); }

// Columns count the bytes consumed when the problem is noticed. In the first duplicate case the
// second key's closing quote is byte 18; the variant with blanks gives 20, since the blank after
// the key is counted as well. An array in place of the record is reported at its beginning, column
// 0, but a string at its end, column 3.
TEST(JsonObjectReader, RefusalsUseTheReferenceTextsAndPositions) {
    struct Case { const char* text; const char* error; const char* path; };
    const Case cases[] = {
        {"{}", "missing field `name` at line 1 column 2", ""},
        {"{\n}", "missing field `name` at line 2 column 1", ""},
        {R"({"name":"a","zzz":1})",
         "unknown field `zzz`, expected one of `name`, `count`, `ratio`, `size`, `tags`, `note` at line 1 column 17", ""},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18", ""},
        {R"({"name" :"a","name" :"b"})", "duplicate field `name` at line 1 column 20", ""},
        {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9", "name"},
        {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12", "name"},
        {R"({"name":"a","count":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 22", "count"},
        {R"({"name":"a","count":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 23", "count"},
        {R"({"name":"a","count":2.0})", "invalid type: floating point `2.0`, expected u64 at line 1 column 23", "count"},
        {R"({"name":"a","count":null})", "invalid type: null, expected u64 at line 1 column 24", "count"},
        {R"({"name":"a","count":"7"})", "invalid type: string \"7\", expected u64 at line 1 column 23", "count"},
        {R"({"name":"a","count":true})", "invalid type: boolean `true`, expected u64 at line 1 column 24", "count"},
        {R"({"name":"a","ratio":"x"})", "invalid type: string \"x\", expected f64 at line 1 column 23", "ratio"},
        {R"({"name":"a","size":"Big"})", "unknown variant `Big`, expected `small` or `big` at line 1 column 24", "size"},
        {R"({"name":"a","size":5})", "expected value at line 1 column 20", "size"},
        {R"({"name":"a","size":{"huge":null}})", "unknown variant `huge`, expected `small` or `big` at line 1 column 26",
         "size"},
        {R"({"name":"a","tags":[1]})", "invalid type: integer `1`, expected a string at line 1 column 21", "tags[0]"},
        {R"({"name":"a","tags":{}})", "invalid type: map, expected a sequence at line 1 column 19", "tags"},
        {R"({"name":"a","note":7})", "invalid type: integer `7`, expected a string at line 1 column 20", "note"},
        {"[]", "invalid type: sequence, expected struct Sample at line 1 column 0", ""},
        {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3", ""},
        // The first problem in the text wins, whatever order the fields are read in.
        {R"({"count":"x","zzz":1})", "invalid type: string \"x\", expected u64 at line 1 column 12", "count"},
        {R"({"zzz":1,"count":"x"})",
         "unknown field `zzz`, expected one of `name`, `count`, `ratio`, `size`, `tags`, `note` at line 1 column 6", ""},
        {R"({"tags":[],"count":1,"size":"x"})", "unknown variant `x`, expected `small` or `big` at line 1 column 31",
         "size"},
    };
    for (const auto& c : cases) {
        const auto result = read_json(c.text, read_sample);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().text(), c.error) << c.text;
        // The path is empty for problems of the record itself, such as a missing, unknown or
        // repeated key, and names the field when its value is at fault.
        EXPECT_EQ(result.error().path, c.path) << c.text;
    }
}

// The truncated text also holds an unknown key, yet the result is eof because `read_json` returns
// the parse error before the record reader runs. The second text parses correctly; its syntax kind
// comes from `read_variant`, which refuses a number that way.
TEST(JsonObjectReader, SyntaxErrorsComeBeforeShapeErrorsAndKeepTheirKind) {
    EXPECT_EQ(read_json(R"({"zzz":1,)", read_sample).error().kind, JsonErrorKind::eof);
    EXPECT_EQ(read_json(R"({"name":"a","size":5})", read_sample).error().kind, JsonErrorKind::syntax);
    EXPECT_EQ(read_json(R"({"name":5})", read_sample).error().kind, JsonErrorKind::data);
}

TEST(JsonObjectReader, ReadsValuesDefaultsAndThreeStates) {
    // The members stand in reverse declaration order. The size uses the {name: null} form, and the
    // integer 1 is accepted for a floating field.
    const auto full = read_json(
        R"({"note":null,"tags":["x","y"],"size":{"big":null},"ratio":1,"count":3,"name":"n"})", read_sample);
    ASSERT_TRUE(full.ok()) << full.error().text();
    EXPECT_EQ(full->name, "n");
    EXPECT_EQ(full->count, 3u);
    EXPECT_EQ(full->ratio, 1.0);
    EXPECT_EQ(full->size, Size::big);
    EXPECT_EQ(full->tags, (std::vector<std::string>{"x", "y"}));
    // A null note is present on the outside and empty on the inside, which differs from the absent
    // note checked at the end of this test.
    ASSERT_TRUE(full->note.has_value());
    EXPECT_FALSE(full->note->has_value());

    // Null for ratio and tags counts as absent because they are read as optional; the absent count
    // takes its default of 0.
    const auto minimal = read_json(R"({"name":"n","ratio":null,"tags":null,"note":"t"})", read_sample);
    ASSERT_TRUE(minimal.ok()) << minimal.error().text();
    EXPECT_EQ(minimal->count, 0u);
    EXPECT_FALSE(minimal->ratio);
    EXPECT_FALSE(minimal->tags);
    EXPECT_EQ(minimal->note, std::optional<std::string>("t"));
    EXPECT_FALSE(read_json(R"({"name":"n"})", read_sample)->note.has_value());
}

TEST(JsonObjectReader, SkippingUnknownKeysStillRefusesRepeatedKnownOnes) {
    const auto skip = [](const JsonValue& v) { return read_sample_as(v, UnknownKeys::skip); };
    // `extra` appears twice, but undeclared keys are not tracked, so neither its repetition nor
    // its nested content matters.
    EXPECT_TRUE(read_json(R"({"name":"a","extra":{"deep":[1,2]},"extra":2})", skip).ok());
    EXPECT_EQ(read_json(R"({"name":"a","count":1,"count":2})", skip).error().text(),
              "duplicate field `count` at line 1 column 29");
}

TEST(JsonObjectReader, NestedErrorsCarryTheirPath) {
    // Static storage lets the captureless lambda use the array and keeps it alive for the reader,
    // which holds a span over it.
    static constexpr std::array<std::string_view, 1> keys{"items"};
    const auto read_outer = [](const JsonValue& v) -> JsonResult<std::vector<Sample>> {
        JsonObjectReader r(v, "struct Outer", keys, UnknownKeys::refuse);
        auto items = r.get("items", Need::required, list_reader(read_sample));
        return r.finish(items.value_or(std::vector<Sample>{}));
    };
    // The path is built from the inside out: the tag list adds [0], the inner record adds tags,
    // the outer list adds [1] and the outer record adds items.
    const auto result = read_json(R"({"items":[{"name":"a"},{"name":"b","tags":[true]}]})", read_outer);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().path, "items[1].tags[0]");
    // A missing field adds no name of its own, so the path stops at the element that lacks it.
    EXPECT_EQ(read_json(R"({"items":[{}]})", read_outer).error().path, "items[0]");
}

// Pairs the largest u16 with the value one above it, and checks u32 and i64 just past their
// maxima. All these numbers fit in 64 unsigned bits, so they parse as integers and fail on range,
// not on type.
TEST(JsonValueReaders, RangesOfNarrowIntegers) {
    EXPECT_EQ(*read_json("65535", read_u16), 65535);
    EXPECT_EQ(read_json("65536", read_u16).error().text(), "invalid value: integer `65536`, expected u16 at line 1 column 5");
    EXPECT_EQ(read_json("4294967296", read_u32).error().message, "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(*read_json("-5", read_i64), -5);
    EXPECT_EQ(read_json("9223372036854775808", read_i64).error().message,
              "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(*read_json("7", read_f64), 7.0);
}

TEST(JsonDescriptions, FoundValuesNamesAndNumbers) {
    // Parsing decodes the escapes to a real quote and newline; the description must escape them
    // again so that the message stays on one line.
    EXPECT_EQ(describe_found(*parse_json(R"("a\"b\n")")), "string \"a\\\"b\\n\"");
    EXPECT_EQ(describe_found(*parse_json("false")), "boolean `false`");
    EXPECT_EQ(describe_found(*parse_json("-3")), "integer `-3`");
    const std::string_view one[] = {"a"};
    const std::string_view three[] = {"a", "b", "c"};
    EXPECT_EQ(describe_names(one), "`a`");
    EXPECT_EQ(describe_names(three), "one of `a`, `b`, `c`");

    struct Case { double value; const char* text; };
    // Covers where the notation switches: 1e15 is written out in full but 1e16 keeps its exponent,
    // and 0.00001 is plain while 9.999e-6 is not. Whole numbers keep a trailing .0 and negative
    // zero keeps its sign. The last two are the largest finite double and the smallest positive
    // one.
    const Case cases[] = {
        {1.0, "1.0"}, {8.0, "8.0"}, {0.4, "0.4"}, {-2.5, "-2.5"}, {0.0, "0.0"}, {-0.0, "-0.0"},
        {1e20, "1e20"}, {1e16, "1e16"}, {1e15, "1000000000000000.0"}, {123456.789, "123456.789"},
        {0.00001, "0.00001"}, {1.2345e-5, "0.000012345"}, {1.5e-7, "1.5e-7"}, {9.999e-6, "9.999e-6"},
        {1.7976931348623157e308, "1.7976931348623157e308"}, {5e-324, "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_json_double(c.value), c.text) << c.text;
}

} // namespace
} // namespace pivra
