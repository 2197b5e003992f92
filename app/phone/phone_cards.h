#pragma once
// Ids and texts shared by every card of the phone link. Cards have the
// source "pivra.phone" and ids "pivra.phone.<kind>.<hash>", the hash being
// the first 8 bytes of SHA-256 over device id, a zero byte and a key, so the
// same phone item always maps to the same card and two phones never share one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kPhoneSource = "pivra.phone";

std::string phone_activity_id(std::string_view kind, std::string_view device_id, std::string_view key);

// One line of at most `limit` characters: control characters become spaces,
// white space runs one space, trimmed, "…" at the end of a cut text.
std::string clip_card_text(std::string_view text, std::size_t limit);

// A short note with the id "pivra.phone.note.<kind>": a check mark and 4 s
// when `ok`, else the phone icon, warning and 8 s.
ActivityInput phone_note_card(std::string_view kind, std::string_view title, const std::optional<std::string>& text,
                              bool ok);

} // namespace pivra
