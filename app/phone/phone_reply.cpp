/*
 * Both functions find a card's phone through the hub's targets: opening the box only lengthens the
 * card's life, while sending queues the reply first and then drops card and target.
 */
#include "app/phone/phone_reply.h"

#include "core/text/unicode.h"

namespace pivra {

void open_phone_reply(PhoneHub& hub, std::string_view activity_id) {
  if (hub.targets.lock()->count(std::string(activity_id)) == 0) return;
  ActivityPatch patch;
  patch.ttl = std::optional<double>(kReplyBoxTtl);
  (void)hub.store->patch(activity_id, patch, false);
}

Status send_phone_reply(PhoneHub& hub, std::string_view activity_id, std::string_view text) {
  const std::string reply(cut_to_code_points(trim_white_space(text), kReplyChars));
  if (reply.empty()) return Error{"Type a reply first."};
  std::optional<PhoneTarget> target;
  {
    // The target is copied so the lock is free before queueing and the later erase.
    auto targets = hub.targets.lock();
    if (auto found = targets->find(std::string(activity_id)); found != targets->end()) target = found->second;
  }
  if (!target) return Error{"That notification is no longer on the phone."};
  // A refused message returns here, leaving card and target for another try.
  if (!queue_to_phone(hub, target->device_id, DesktopMessage{DesktopMessage::Reply{target->item_id, reply}}))
    return Error{"Your phone is not connected."};
  hub.store->remove(activity_id, RemovalReason::dismissed);
  hub.targets.lock()->erase(std::string(activity_id));
  return {};
}

} // namespace pivra
