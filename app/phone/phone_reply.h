#pragma once
// Replying to a phone notification from the island's reply box.

#include <string_view>

#include "app/phone/phone_hub.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::size_t kReplyChars = 2000;
inline constexpr double kReplyBoxTtl = 300;

// The reply box opened: a card that can be answered stays 300 s, so it does
// not expire while the user types. Nothing for a card without a target.
void open_phone_reply(PhoneHub& hub, std::string_view activity_id);

// Sends the reply (trimmed, its first 2,000 characters) to the phone that
// posted the card, then removes the card and its target.
Status send_phone_reply(PhoneHub& hub, std::string_view activity_id, std::string_view text);

} // namespace pivra
