/*
 * Checks an activity field by field against fixed limits and turns a time to live into an expiry
 * time. Each check returns nullopt when the value passes, or an error naming the field, and
 * callers hand on the first error they meet. validate_activity runs the checks in a fixed order
 * and passes from_api to the two that reserve a source prefix and the media template for built-in
 * features. Nothing is stored or changed.
 */
#include "core/activity/activity_validation.h"

#include <cmath>

#include <fmt/format.h>

#include "core/activity/builtin_icon_names.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Several messages below repeat these limits as plain text, so a changed number needs its message
// changed too.
constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxSourceChars = 64;
constexpr std::size_t kMaxTitleChars = 120;
constexpr std::size_t kMaxSubtitleChars = 240;
constexpr std::size_t kMaxBuiltinNameChars = 32;
constexpr std::size_t kMaxTextIconChars = 16;
constexpr std::size_t kMaxActions = 3;
constexpr std::size_t kMaxLabelChars = 24;
constexpr std::size_t kMaxMediaTextChars = 240;
// Counts the whole URI, prefix included. Base64 spends 4 characters on 3 bytes, so 700000
// characters hold about 525000 bytes of image, the ~500 KB of the message.
constexpr std::size_t kMaxImageBytes = 700000;
constexpr std::size_t kMaxUrlBytes = 2048;
// Seven days: 7 * 86400 seconds.
constexpr double kMaxTtlSeconds = 604800.0;

constexpr std::string_view kBuiltinPrefix = "builtin:";
constexpr std::string_view kReservedPrefix = "pivra.";
constexpr std::string_view kImagePrefixes[] = {
    "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,", "data:image/gif;base64,"};

// Plain ranges keep this to ASCII whatever the locale; the bytes of a multi-byte character match
// none of them.
bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

bool is_builtin_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        if (ascii_lower(text[i]) != lower_prefix[i]) return false;
    }
    return true;
}

// Refuses the control characters up to 0x1f, DEL with the range up to 0x9f, and whatever
// is_white_space counts as a space.
bool is_url_forbidden(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || is_white_space(c); }

std::optional<ValidationError> validate_source(std::string_view source, bool from_api) {
    if (is_blank(source) || char_count(source) > kMaxSourceChars) {
        return validation_error("source", "must be 1-64 characters");
    }
    if (from_api && source.starts_with(kReservedPrefix)) {
        return validation_error("source", "the 'pivra.' prefix is reserved for built-in features");
    }
    return std::nullopt;
}

std::optional<ValidationError> validate_title(std::string_view title) {
    if (is_blank(title)) return validation_error("title", "must not be empty");
    if (char_count(title) > kMaxTitleChars) return validation_error("title", "must be at most 120 characters");
    return std::nullopt;
}

std::optional<ValidationError> validate_icon(std::string_view icon) {
    // The prefix decides the kind of icon for good. "builtin:nope" is only 12 characters, so if it
    // fell through to the text rule below it would pass as a text icon.
    if (icon.starts_with(kBuiltinPrefix)) {
        const std::string_view name = icon.substr(kBuiltinPrefix.size());
        bool good = !name.empty() && name.size() <= kMaxBuiltinNameChars;
        for (const char c : name) good = good && is_builtin_name_char(c);
        if (!good) return validation_error("icon", "builtin icon names are lowercase letters, digits and '-'");
        // Looked up only after the spelling test, so the name echoed in the message is at most 32
        // lowercase letters, digits and '-'.
        if (!is_builtin_icon_name(name)) {
            return validation_error("icon", fmt::format("there is no builtin icon '{}'; the names are: {}", name,
                                                        builtin_icon_name_list()));
        }
        return std::nullopt;
    }
    // Tests for the bare scheme, wider than the accepted image types, so that a short "data:" text
    // gets the image error instead of passing as a text icon.
    if (icon.starts_with("data:")) return validate_image_uri("icon", icon);
    if (icon.empty() || char_count(icon) > kMaxTextIconChars) {
        return validation_error("icon", "text icons must be 1-16 characters (an emoji works well)");
    }
    return std::nullopt;
}

// The countdown rule holds for built-in activities too; only the media template depends on
// from_api.
std::optional<ValidationError> validate_templates(const Activity& activity, bool from_api) {
    if (activity.template_ == ActivityTemplate::countdown && !activity.ends_at) {
        return validation_error("ends_at", "countdown activities need ends_at (milliseconds since epoch)");
    }
    if (from_api && activity.template_ == ActivityTemplate::media) {
        return validation_error("template", "the media template is reserved for built-in features");
    }
    return std::nullopt;
}

std::optional<ValidationError> validate_media_text(std::string_view field, const std::optional<std::string>& text) {
    if (text && char_count(*text) > kMaxMediaTextChars) return validation_error(field, "must be at most 240 characters");
    return std::nullopt;
}

} // namespace

std::string ValidationError::text() const { return field + ": " + message; }

ValidationError validation_error(std::string_view field, std::string_view message) {
    return ValidationError{std::string(field), std::string(message)};
}

std::size_t char_count(std::string_view text) { return count_code_points(text); }

// Sizes in bytes serve as characters here because the loop lets only ASCII through. The caller
// passes the field name, since activity ids and action ids share this rule.
std::optional<ValidationError> validate_id(std::string_view field, std::string_view id) {
    if (id.empty() || id.size() > kMaxIdBytes) return validation_error(field, "must be 1-64 characters");
    for (const char c : id) {
        if (!is_id_char(c)) return validation_error(field, "may only contain letters, digits, '-', '_', '.' and ':'");
    }
    return std::nullopt;
}

std::optional<ValidationError> validate_progress(double progress) {
    // NaN compares false with both bounds and would pass without the isfinite test.
    if (!std::isfinite(progress) || progress < 0.0 || progress > 1.0) {
        return validation_error("progress", "must be a number between 0 and 1");
    }
    return std::nullopt;
}

std::optional<ValidationError> validate_actions(std::span<const Action> actions) {
    // Refusing long lists first also bounds the pairwise id comparison below to three pairs.
    if (actions.size() > kMaxActions) return validation_error("actions", "at most 3 actions are allowed");
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action& action = actions[i];
        if (auto error = validate_id("actions.id", action.id)) return error;
        // Comparing with earlier actions is enough: for ids a, b, a the third one finds the first.
        for (std::size_t j = 0; j < i; ++j) {
            if (actions[j].id == action.id) {
                return validation_error("actions.id", fmt::format("duplicate action id '{}'", action.id));
            }
        }
        if (is_blank(action.label) || char_count(action.label) > kMaxLabelChars) {
            return validation_error("actions.label", "must be 1-24 characters");
        }
        if (action.url) {
            if (auto error = validate_link_url(*action.url)) return error;
        }
    }
    return std::nullopt;
}

std::optional<ValidationError> validate_media(const Media& media) {
    if (media.artwork) {
        if (auto error = validate_image_uri("media.artwork", *media.artwork)) return error;
    }
    if (auto error = validate_media_text("media.artist", media.artist)) return error;
    if (auto error = validate_media_text("media.album", media.album)) return error;
    return validate_media_text("media.app", media.app);
}

// Judges by prefix and length alone. The field comes from the caller, so the same rule reports as
// icon or as media.artwork.
std::optional<ValidationError> validate_image_uri(std::string_view field, std::string_view uri) {
    bool known_type = false;
    for (const auto prefix : kImagePrefixes) known_type = known_type || uri.starts_with(prefix);
    if (!known_type) return validation_error(field, "images must be base64 png, jpeg, webp or gif data URIs");
    if (uri.size() > kMaxImageBytes) return validation_error(field, "image is too large (max ~500 KB)");
    return std::nullopt;
}

std::optional<ValidationError> validate_link_url(std::string_view url) {
    if (!starts_with_ascii_nocase(url, "https://") && !starts_with_ascii_nocase(url, "http://")) {
        return validation_error("actions.url", "only http:// and https:// links are allowed");
    }
    // Tested before decoding, so at most 2048 bytes are ever decoded.
    if (url.size() > kMaxUrlBytes) return validation_error("actions.url", "invalid URL");
    // Text that is not UTF-8 cannot be a link we hand to the opener.
    const auto code_points = decode_utf8(url);
    if (!code_points) return validation_error("actions.url", "invalid URL");
    // Works on code points, not bytes: the letter U+00C5 is c3 85 in UTF-8, and a byte test would
    // take its 85 for a control character.
    for (const char32_t c : *code_points) {
        if (is_url_forbidden(c)) return validation_error("actions.url", "invalid URL");
    }
    return std::nullopt;
}

// The order settles which error is reported when several fields are wrong: an activity with a bad
// id and a bad title reports the id. Optional fields are checked only when present.
std::optional<ValidationError> validate_activity(const Activity& activity, bool from_api) {
    if (auto error = validate_id("id", activity.id)) return error;
    if (auto error = validate_source(activity.source, from_api)) return error;
    if (auto error = validate_title(activity.title)) return error;
    if (activity.subtitle && char_count(*activity.subtitle) > kMaxSubtitleChars) {
        return validation_error("subtitle", "must be at most 240 characters");
    }
    if (activity.icon) {
        if (auto error = validate_icon(*activity.icon)) return error;
    }
    if (activity.progress) {
        if (auto error = validate_progress(*activity.progress)) return error;
    }
    if (auto error = validate_templates(activity, from_api)) return error;
    if (auto error = validate_actions(activity.actions)) return error;
    if (activity.media) return validate_media(*activity.media);
    return std::nullopt;
}

// Has three outcomes: no ttl is a success holding an empty optional, meaning no expiry; a ttl out
// of range is an error; otherwise the expiry is now plus the ttl in milliseconds. With now at
// 1000, a ttl of 1.5 gives 2500.
Result<std::optional<std::uint64_t>, ValidationError> expiry_from_ttl(std::uint64_t now,
                                                                       std::optional<double> ttl_seconds) {
    if (!ttl_seconds) return std::optional<std::uint64_t>{};
    const double ttl = *ttl_seconds;
    // Zero is refused and 604800 itself is allowed. This must come before the conversion below,
    // since llround has no usable result for NaN or infinity and a negative number would wrap when
    // made unsigned.
    if (!std::isfinite(ttl) || ttl <= 0.0 || ttl > kMaxTtlSeconds) {
        return validation_error("ttl", "must be between 0 and 604800 seconds");
    }
    return std::optional<std::uint64_t>{now + static_cast<std::uint64_t>(std::llround(ttl * 1000.0))};
}

} // namespace pivra
