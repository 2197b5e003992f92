#include "app/phone/phone_messages.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app/phone/phone_cards.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

constexpr std::uint8_t kLowBatteryPercent = 20;
constexpr std::uint8_t kBatteryRearmPercent = 25;

// The phone's feature words, for a phone that has a session.
void take_features(PhoneHub& hub, const std::string& device_id, const PhoneMessage::Features& message) {
  {
    auto sessions = hub.sessions.lock();
    if (auto session = sessions->find(device_id); session != sessions->end()) {
      std::vector<std::string> features;
      const std::size_t count = std::min(message.features.size(), kMaxPhoneFeatures);
      for (std::size_t i = 0; i < count; ++i)
        features.emplace_back(cut_to_code_points(message.features[i], kMaxFeatureChars));
      session->second.features = std::move(features);
    }
  }
  publish_phone_live(hub);
}

ActivityInput low_battery_card(const std::string& device_id, const std::string& name, unsigned percent) {
  ActivityInput card;
  card.id = phone_activity_id("battery", device_id, "low");
  card.source = std::string(kPhoneSource);
  card.title = "Phone battery low";
  card.subtitle = clip_card_text(fmt::format("{} \xC2\xB7 {}%", name, percent), 200);
  card.icon = "builtin:battery-warning";
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::warning;
  card.priority = ActivityPriority::high;
  card.ttl = 12.0;
  return card;
}

// The battery is kept across connections; the low-battery card shows once
// per discharge: at 20 % or less, again only after 25 % or charging.
void take_battery(PhoneHub& hub, const std::string& device_id, const std::string& name,
                  const PhoneMessage::Battery& message) {
  const auto percent = std::min<std::uint8_t>(message.percent, 100);
  bool warn = false;
  {
    auto sessions = hub.sessions.lock();
    PhoneSession& session = (*sessions)[device_id];
    session.battery = BatteryStatus{percent, message.charging};
    if (message.percent >= kBatteryRearmPercent || message.charging) {
      session.low_battery_warned = false;
    } else if (message.percent <= kLowBatteryPercent && !session.low_battery_warned) {
      session.low_battery_warned = true;
      warn = true;
    }
  }
  if (warn) {
    auto stored = hub.store->upsert(low_battery_card(device_id, name, percent), false);
    if (!stored)
      std::fputs(fmt::format("[pivra] phone battery card rejected: {}\n", stored.error().text()).c_str(), stderr);
  }
  publish_phone_live(hub);
}

void take_ring_state(PhoneHub& hub, const std::string& device_id, const PhoneMessage::RingState& message) {
  {
    auto sessions = hub.sessions.lock();
    if (auto session = sessions->find(device_id); session != sessions->end()) {
      if (message.ringing) {
        session->second.ring_until = hub.clock() + kRingMs;
      } else {
        session->second.ring_until.reset();
      }
    }
  }
  if (!message.ringing) clear_ring_card(hub, device_id);
  publish_phone_live(hub);
}

} // namespace

void handle_phone_message(PhoneHub& hub, const std::string& device_id, const std::string& name,
                          const PhoneMessage& message) {
  std::visit(Overloaded{
                 [&](const PhoneMessage::Features& m) { take_features(hub, device_id, m); },
                 [&](const PhoneMessage::Battery& m) { take_battery(hub, device_id, name, m); },
                 [&](const PhoneMessage::RingState& m) { take_ring_state(hub, device_id, m); },
                 [](const auto&) {},
             },
             message.value);
}

} // namespace pivra
