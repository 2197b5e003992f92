/*
 * Looks for a one-time code in two stages: a word test on the whole text, then a single
 * left-to-right scan of its code points. The scan gathers a run of digits, judges it by its length
 * and its neighbours, and returns the first run that passes. It works on code points so that a
 * sign such as the euro counts as one neighbour.
 */
#include "phone/otp.h"

#include "core/text/find_text.h"
#include "core/text/unicode.h"

#include <algorithm>
#include <optional>
#include <array>

namespace pivra {
namespace {

constexpr std::array<std::string_view, 14> kCodeWords = {
    "code",     "otp",      "verification", "verify", "passcode", "password", "pin",
    "one-time", "one time", "2fa",          "security", "login",  "sign in",  "sign-in",
};

bool names_a_code(std::string_view text) {
    const std::string lower = to_lower(text);
    // Words match inside longer ones, so "shipping" passes because of "pin".
    return std::any_of(kCodeWords.begin(), kCodeWords.end(),
                       [&](std::string_view word) { return contains_text(lower, word); });
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A number right after one of these is an amount, a decimal or a phone number.
bool disqualifies_after(char32_t c) {
    switch (c) {
        case U',': case U'.': case U'+':
        case U'$': case U'\u20AC': case U'\u00A3': case U'\u20B9': case U'\u00A5':
            return true;
        default:
            return false;
    }
}

} // namespace

std::optional<std::string> find_one_time_code(std::string_view text) {
    if (!names_a_code(text)) return std::nullopt;
    std::optional<std::u32string> decoded = decode_utf8(text);
    // Malformed UTF-8 gets a second try after sanitizing; if that fails too, the empty string
    // leaves nothing to scan.
    if (!decoded) decoded = decode_utf8(sanitize_utf8(text));
    const std::u32string chars = decoded.value_or(U"");
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        if (!is_digit(chars[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::string digits;
        bool separated = false;
        std::size_t j = i;
        while (j < n) {
            const char32_t c = chars[j];
            if (is_digit(c)) {
                digits += static_cast<char>(c);
                ++j;
            } else if ((c == U' ' || c == U'-') && digits.size() == 3 && !separated && j + 1 < n &&
                       is_digit(chars[j + 1])) {
                // The separator is left out of the result: "482 913" gives 482913.
                separated = true;
                ++j;
            } else {
                break;
            }
        }
        bool rejected = digits.size() < 4 || digits.size() > 8;
        if (start > 0 && disqualifies_after(chars[start - 1])) rejected = true;
        // A comma rejects the run whatever follows it, a full stop only when a digit follows.
        if (j < n && chars[j] == U',') rejected = true;
        if (j < n && chars[j] == U'.' && j + 1 < n && is_digit(chars[j + 1])) rejected = true;
        if (!rejected) return digits;
        // j is past the whole run, so 123456789 is dropped entirely and its tail 23456789 is not
        // tried.
        i = std::max(j, start + 1);
    }
    return std::nullopt;
}

} // namespace pivra
