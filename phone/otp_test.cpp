#include "phone/otp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pivra {
namespace {

TEST(OneTimeCode, FindsTheFirstRunThatIsACode) {
    struct Case {
        const char* text;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"Your OTP is 48291375", "48291375"},
        {"Order 48291375 shipped", std::nullopt},  // no word names a code
        {"Shopping list 4829", "4829"},             // "pin" inside a longer word opens the gate
        {"Your OTP: PASSWORD 4829", "4829"},
        {"Verification code 482 913", "482913"},
        {"Verification code 482-913", "482913"},
        {"Verification code 482  913", std::nullopt},  // two spaces: runs of three
        {"Code 1234-5678", "1234"},                    // the separator needs exactly three before it
        {"Code 12-345678", "345678"},
        {"Code 48 2913", "2913"},
        {"Login: pay \xE2\x82\xB9" "5000 now, code 7781", "7781"},
        {"pin $1234 \xE2\x82\xAC" "2345 \xC2\xA3" "3456 \xC2\xA5" "4567 \xE2\x82\xB9" "5678", std::nullopt},
        {"Sign in from Mt. 4321", "4321"},          // letters, full stop, space: the space stands before
        {"OTP sent to +91 98765 43210", "98765"},  // "+91" is skipped, the next group is not
        {"OTP for 1234.56 is due", std::nullopt},  // both parts of a decimal are skipped
        {"Your code is 5678.", "5678"},            // a sentence's full stop is not a decimal
        {"Code 5678, or 8765", "8765"},
        {"Code 123 then 123456789 then 24680", "24680"},
        {"2FA code \xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7", std::nullopt},            // Arabic-Indic digits
        {"OTP \xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA 9876", "9876"},  // Devanagari digits skipped
        {"CODE 7777 in capitals", "7777"},
        {"\xC4\xB0" "code 3141", "3141"},  // full lower-casing changes lengths; the gate still works
        {"", std::nullopt},
        {"code", std::nullopt},
        {"code 1234567890123", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(find_one_time_code(c.text), c.code) << c.text;
}

TEST(OneTimeCode, HostileTextsEndInOnePass) {
    std::string digits = "otp ";
    for (int i = 0; i < 65540; ++i) digits += (i % 10 == 9) ? ' ' : '7';
    EXPECT_EQ(find_one_time_code(digits), std::nullopt);  // runs of nine
    std::string separators = "code ";
    for (int i = 0; i < 16384; ++i) separators += "12-";
    EXPECT_EQ(find_one_time_code(separators), std::nullopt);
    std::string plus = "pin ";
    for (int i = 0; i < 16384; ++i) plus += "+1234";
    EXPECT_EQ(find_one_time_code(plus), std::nullopt);
}

} // namespace
} // namespace pivra
