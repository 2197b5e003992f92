/*
 * Toggles ringing on the connected phones that have the feature. The direction is chosen once from
 * the live state, so each phone gets the same command; one that accepts it has its session
 * deadline and its card set or cleared. The new state is then published, and a start also launches
 * the thread that runs expire_ring.
 */
#include "app/phone/phone_ring.h"

#include <fmt/format.h>

#include "app/phone/file_sender.h"
#include "app/phone/phone_cards.h"
#include "app/phone/phone_messages.h"
#include "core/base/named_thread.h"

namespace pivra {
namespace {

ActivityInput ring_card(const std::string& device_id, const std::string& name) {
  ActivityInput card;
  card.id = phone_activity_id("ring", device_id, "ring");
  card.source = std::string(kPhoneSource);
  card.title = clip_card_text(fmt::format("Ringing {}", name), 110);
  card.subtitle = "Full volume, even on silent, for up to 30 s";
  card.icon = "builtin:volume-2";
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::active;
  card.priority = ActivityPriority::high;
  card.ttl = 32;
  card.actions = std::vector<Action>{make_action("stop_ring", "Stop", true)};
  return card;
}

} // namespace

Result<bool> ring_phone(const std::shared_ptr<PhoneHub>& hub) {
  const auto phones = phones_with_feature(*hub, "ring");
  if (phones.empty()) {
    show_phone_note(*hub, kCouldNotRing, kNoPhoneConnected);
    return Error{std::string(kNoPhoneConnected)};
  }
  const bool on = !compute_phone_live(*hub).ringing;
  const std::uint64_t deadline = hub->clock() + kRingMs;
  for (const auto& [device_id, name] : phones) {
    // A phone that cannot be queued to keeps its session and card as they were.
    if (!queue_to_phone(*hub, device_id, DesktopMessage{DesktopMessage::Ring{on}})) continue;
    {
      // Looked up again, since the session may have ended meanwhile; the block frees the lock
      // before the card work.
      auto sessions = hub->sessions.lock();
      if (auto session = sessions->find(device_id); session != sessions->end()) {
        if (on) {
          session->second.ring_until = deadline;
        } else {
          session->second.ring_until.reset();
        }
      }
    }
    if (!on) {
      clear_ring_card(*hub, device_id);
      continue;
    }
    ActivityInput card = ring_card(device_id, name);
    if (hub->store->upsert(card, false)) hub->targets.lock()->insert_or_assign(*card.id, PhoneTarget{device_id, "ring", std::nullopt});
  }
  publish_phone_live(*hub);
  // The thread's own handle is weak, so it does not by itself keep the hub alive.
  if (on) (void)start_detached_thread("pivra-phone-ring", [weak = std::weak_ptr<PhoneHub>(hub)] { expire_ring(weak); });
  return on;
}

} // namespace pivra
