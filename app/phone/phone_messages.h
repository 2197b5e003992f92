#pragma once
// What the desktop does with each message a connected phone sends (pings
// are answered by the connection itself). Runs in the phone's connection
// task, one message at a time per phone.

#include <string>

#include "app/phone/phone_hub.h"
#include "phone/phone_message.h"

namespace pivra {

inline constexpr std::size_t kMaxPhoneFeatures = 32;
inline constexpr std::size_t kMaxFeatureChars = 32;
inline constexpr std::uint64_t kRingMs = 32000;
// Past this many card targets, those whose card is gone are dropped.
inline constexpr std::size_t kTargetsBeforeSweep = 256;

// `name` is the connection's name of the phone.
void handle_phone_message(PhoneHub& hub, const std::string& device_id, const std::string& name,
                          const PhoneMessage& message);

} // namespace pivra
