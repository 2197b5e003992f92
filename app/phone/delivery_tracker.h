#pragma once
// One tracking card per phone and delivery or ride application, moved
// through the order's stages by the application's notifications.

#include <optional>
#include <string>
#include <string_view>

#include "core/activity/activity.h"
#include "phone/phone_message.h"

namespace pivra {

// The tracking card for a notification of a known delivery or ride
// application that reads as an order or trip update, or nothing. `app` is
// the application name the card shows ("Phone" for a blank one). The card's
// buttons address the notification itself.
std::optional<ActivityInput> track_delivery(const PhoneMessage::Notification& notification, std::string_view app,
                                            std::string_view device_id);

// "12 min" or "10-15 min" from "arriving in 12 mins" / "10 - 15 minutes".
std::optional<std::string> find_arrival_estimate(std::string_view lower_text);

} // namespace pivra
