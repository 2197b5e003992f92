/*
 * Pins down the numbers, texts and names of the link's errors and how they behave once converted
 * to std::error_code.
 */
#include "phone/phone_link_error.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(PhoneLinkError, KindsKeepTheirNumbersTextsAndNames) {
    // Expected values are written out as literals, so renumbering a kind or rewording a text fails
    // here.
    struct Case {
        PhoneLinkError error;
        int number;
        std::string_view text;
        std::string_view name;
    };
    const Case cases[] = {
        {PhoneLinkError::BadFrame, 0, "invalid frame", "BadFrame"},
        {PhoneLinkError::BadMessage, 1, "invalid message", "BadMessage"},
        {PhoneLinkError::UnsupportedVersion, 2, "unsupported protocol version", "UnsupportedVersion"},
        {PhoneLinkError::AuthFailed, 3, "authentication failed", "AuthFailed"},
        {PhoneLinkError::Decrypt, 4, "could not decrypt frame", "Decrypt"},
        {PhoneLinkError::RandomUnavailable, 5, "could not draw random bytes", "RandomUnavailable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.error), c.number);
        EXPECT_EQ(phone_link_error_text(c.error), c.text);
        EXPECT_EQ(phone_link_error_name(c.error), c.name);
    }
}

TEST(PhoneLinkError, BecomesAnInvalidDataIoErrorThatKeepsTheKind) {
    // The implicit conversion needs the is_error_code_enum specialization and calls
    // make_error_code.
    std::error_code code = PhoneLinkError::BadFrame;
    EXPECT_EQ(code.message(), "invalid frame");
    // This comparison goes through the category's default condition; the two below compare number
    // and category, which is how BadFrame and Decrypt stay apart.
    EXPECT_EQ(code, std::errc::bad_message);
    EXPECT_EQ(code, PhoneLinkError::BadFrame);
    EXPECT_NE(code, PhoneLinkError::Decrypt);
    EXPECT_EQ(&code.category(), &phone_link_category());
}

} // namespace
} // namespace pivra
