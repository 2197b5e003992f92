#include "phone/clip_for_phone.h"

#include "core/text/unicode.h"
#include "phone/test_bytes.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

using test::repeat;

TEST(ClipForPhone, CutsOnCharacterBoundariesUntilTheJsonFits) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"short text unchanged", "hello", 5},
        {"empty", "", 0},
        {"100,000 ASCII bytes", std::string(100000, 'a'), 16384},
        {"exactly 16,384 bytes", std::string(16384, 'a'), 16384},
        // 5,461 three-byte characters are 16,383 bytes; the next would split.
        {"euro signs", repeat("\xE2\x82\xAC", 10000), 16383},
        // Each control character is six bytes of JSON: 16,384 of them are
        // 98,306 bytes with the quotes, 8,192 of them 49,154.
        {"control characters", std::string(20000, '\x01'), 8192},
        // 16,384 quotes escape to 32,770 bytes: they fit without halving.
        {"quotes", std::string(20000, '"'), 16384},
    };
    for (const Case& c : cases) {
        std::string clipped = clip_for_phone(c.text);
        EXPECT_EQ(clipped.size(), c.bytes) << c.name;
        EXPECT_TRUE(is_valid_utf8(clipped)) << c.name;
        EXPECT_EQ(c.text.compare(0, clipped.size(), clipped), 0) << c.name << ": a prefix";
    }
}

} // namespace
} // namespace pivra
