#pragma once
// Ringing the phone from the desktop: a press starts every connected phone
// that can ring, a press while one rings stops them all.

#include <memory>

#include "app/phone/phone_hub.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kCouldNotRing = "Couldn't ring your phone";

// The new ringing state, or the error (also shown as a note card) when no
// phone that can ring is connected.
Result<bool> ring_phone(const std::shared_ptr<PhoneHub>& hub);

} // namespace pivra
