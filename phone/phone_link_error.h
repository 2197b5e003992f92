#pragma once
// The error kinds of the phone link library. The text is what ends up in a
// connection's end line; the name is the debug form.

#include <cstdint>
#include <string_view>
#include <system_error>

namespace pivra {

enum class PhoneLinkError : std::uint8_t {
    BadFrame = 0,
    BadMessage = 1,
    UnsupportedVersion = 2,
    AuthFailed = 3,
    Decrypt = 4,
    // The operating system's random source gave no bytes; nothing is sent
    // rather than a nonce that is not random.
    RandomUnavailable = 5,
};

std::string_view phone_link_error_text(PhoneLinkError error);
std::string_view phone_link_error_name(PhoneLinkError error);

// The link's errors as I/O errors of the kind "invalid data": the code keeps
// the kind (its value is the kind's number, its message the text) and is
// equivalent to std::errc::bad_message, so socket code can pass a bad frame
// length through the same path as any other read error.
const std::error_category& phone_link_category();
std::error_code make_error_code(PhoneLinkError error);

} // namespace pivra

template <>
struct std::is_error_code_enum<pivra::PhoneLinkError> : std::true_type {};
