#pragma once
// The one list of rules every activity passes before it is stored. The first
// failing rule decides the error; lengths are counted in code points unless a
// rule says bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/activity/activity.h"
#include "core/base/result.h"

namespace pivra {

struct ValidationError {
    std::string field;    // JSON path of the offending field ("title", "actions.url")
    std::string message;  // short phrase ("must not be empty")
    // "{field}: {message}"
    std::string text() const;
    bool operator==(const ValidationError&) const = default;
};

ValidationError validation_error(std::string_view field, std::string_view message);

// Number of Unicode code points.
std::size_t char_count(std::string_view text);

// from_api: the activity came through the local HTTP API, where the "pivra."
// source prefix and the media template are reserved for built-in features.
std::optional<ValidationError> validate_activity(const Activity& activity, bool from_api);

std::optional<ValidationError> validate_id(std::string_view field, std::string_view id);
std::optional<ValidationError> validate_progress(double progress);
std::optional<ValidationError> validate_actions(std::span<const Action> actions);
std::optional<ValidationError> validate_media(const Media& media);
std::optional<ValidationError> validate_image_uri(std::string_view field, std::string_view uri);
// Always reports under "actions.url"; also a yes/no check of links elsewhere.
std::optional<ValidationError> validate_link_url(std::string_view url);

// A client's ttl in seconds as an expiry time: nothing for no ttl, now plus
// the ttl (rounded to whole milliseconds, halves away from zero) for a finite
// ttl in (0, 604800], an error "ttl" otherwise.
Result<std::optional<std::uint64_t>, ValidationError> expiry_from_ttl(std::uint64_t now,
                                                                       std::optional<double> ttl_seconds);

} // namespace pivra
