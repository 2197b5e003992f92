#pragma once
// One-time codes in a phone notification ("Your OTP is 482 913").

#include <optional>
#include <string>
#include <string_view>

namespace pivra {

// The first code in `text`: 4 to 8 ASCII digits, at most one space or hyphen
// after exactly three of them, not a money amount, decimal or phone number
// part, and only in a text that names a code ("otp", "verification", "pin",
// ...) somewhere. The digits alone, or nothing. Linear in the text.
std::optional<std::string> find_one_time_code(std::string_view text);

} // namespace pivra
