/*
 * Gives the link's error kinds their texts and names and lets them travel as std::error_code. A
 * code carries only the kind's number and the shared category, which turns the number back into
 * the text when asked.
 */
#include "phone/phone_link_error.h"

#include <string>

namespace pivra {
namespace {

class PhoneLinkCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "phone link"; }

    std::string message(int value) const override {
        return std::string(phone_link_error_text(static_cast<PhoneLinkError>(value)));
    }

    std::error_condition default_error_condition(int) const noexcept override {
        // Comparing a code with std::errc::bad_message comes through here; the number is ignored,
        // so each kind compares equal.
        return std::make_error_condition(std::errc::bad_message);
    }
};

} // namespace

std::string_view phone_link_error_text(PhoneLinkError error) {
    switch (error) {
    case PhoneLinkError::BadFrame: return "invalid frame";
    case PhoneLinkError::BadMessage: return "invalid message";
    case PhoneLinkError::UnsupportedVersion: return "unsupported protocol version";
    case PhoneLinkError::AuthFailed: return "authentication failed";
    case PhoneLinkError::Decrypt: return "could not decrypt frame";
    case PhoneLinkError::RandomUnavailable: return "could not draw random bytes";
    }
    // Reached by a number outside the enum, such as message(9); the switch has no default so that
    // compilers can warn about an unhandled kind.
    return "unknown phone link error";
}

std::string_view phone_link_error_name(PhoneLinkError error) {
    switch (error) {
    case PhoneLinkError::BadFrame: return "BadFrame";
    case PhoneLinkError::BadMessage: return "BadMessage";
    case PhoneLinkError::UnsupportedVersion: return "UnsupportedVersion";
    case PhoneLinkError::AuthFailed: return "AuthFailed";
    case PhoneLinkError::Decrypt: return "Decrypt";
    case PhoneLinkError::RandomUnavailable: return "RandomUnavailable";
    }
    return "Unknown";
}

const std::error_category& phone_link_category() {
    // Categories are compared by address, so all codes must share this one object.
    static const PhoneLinkCategory category;
    return category;
}

std::error_code make_error_code(PhoneLinkError error) {
    return {static_cast<int>(error), phone_link_category()};
}

} // namespace pivra
