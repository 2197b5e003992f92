/*
 * Turns each message from a phone into changes of its session, cards in the store, or text on the
 * clipboard. handle_phone_message first offers the message to the file receiver and otherwise
 * picks a handler by type. Handlers change hub state inside a short locked block, then store cards
 * and publish the live state after the lock is gone. Cards for notifications and calls pass
 * through show_card, which may hold them back and which records the target their buttons address;
 * battery and share cards go straight to the store. Card ids are built from the device and item
 * ids, so a later message finds the same card again.
 */
#include "app/phone/phone_messages.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "app/phone/delivery_tracker.h"
#include "app/phone/file_receiver.h"
#include "app/phone/money_reader.h"
#include "app/phone/phone_cards.h"
#include "core/activity/activity_validation.h"
#include "core/text/unicode.h"
#include "core/text/words.h"
#include "phone/clip_for_phone.h"
#include "phone/otp.h"

namespace pivra {
namespace {

// Joins several lambdas into one object with all their call operators, so std::visit picks the
// right one by ordinary overload resolution.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Lets the template arguments be deduced from the lambdas, whose types cannot be written out.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A middle dot in UTF-8 with a space on each side, the separator in card texts.
constexpr std::string_view kDot = " \xC2\xB7 ";
// The gap up to the re-arm level keeps a charge that wavers around 20 from warning again and
// again: 19, 22, 19 gives one card.
constexpr std::uint8_t kLowBatteryPercent = 20;
constexpr std::uint8_t kBatteryRearmPercent = 25;

// The phone's feature words, for a phone that has a session.
void take_features(PhoneHub& hub, const std::string& device_id, const PhoneMessage::Features& message) {
  {
    // A phone without a session is passed over, not added: features belong to a registered
    // connection, and a late message must not bring a session back.
    auto sessions = hub.sessions.lock();
    if (auto session = sessions->find(device_id); session != sessions->end()) {
      std::vector<std::string> features;
      const std::size_t count = std::min(message.features.size(), kMaxPhoneFeatures);
      for (std::size_t i = 0; i < count; ++i)
        features.emplace_back(cut_to_code_points(message.features[i], kMaxFeatureChars));
      session->second.features = std::move(features);
    }
  }
  // Outside the block above, because the live state is computed from the sessions under their own
  // lock and the hook must not run while it is held.
  publish_phone_live(hub);
}

// The id has a fixed last part, so a phone has one low-battery card at most and a new warning
// replaces the old. It goes after 12 seconds.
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
  // A phone may report more than 100; 150 is kept and shown as 100.
  const auto percent = std::min<std::uint8_t>(message.percent, 100);
  bool warn = false;
  {
    auto sessions = hub.sessions.lock();
    // Creates the session when the phone has none. It starts with `ready` false, so it keeps the
    // battery without counting as connected.
    PhoneSession& session = (*sessions)[device_id];
    session.battery = BatteryStatus{percent, message.charging};
    // Charging re-arms at whatever level, so 10 while charging gives no card but 10 after
    // unplugging does. Between 21 and 24 off the charger the flag stays as it is.
    if (message.percent >= kBatteryRearmPercent || message.charging) {
      session.low_battery_warned = false;
    } else if (message.percent <= kLowBatteryPercent && !session.low_battery_warned) {
      // Set under the same lock as the test above, so two reports arriving together cannot both
      // warn. The card itself waits until the lock is released.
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
        // A deadline instead of a plain flag: if the phone never reports the end, the ring still
        // stops counting once the time has passed.
        session->second.ring_until = hub.clock() + kRingMs;
      } else {
        session->second.ring_until.reset();
      }
    }
  }
  // Done without the sessions lock, since it works on the store and the targets, and done even
  // when the phone has no session.
  if (!message.ringing) clear_ring_card(hub, device_id);
  publish_phone_live(hub);
}

void log_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// The fields that the cards here have in common; subtitle, actions and start time are left to the
// caller. `ttl` is in seconds.
ActivityInput phone_card(std::string id, std::string title, std::string icon, ActivityTemplate template_,
                         ActivityState state, ActivityPriority priority, double ttl) {
  ActivityInput card;
  card.id = std::move(id);
  card.source = std::string(kPhoneSource);
  card.title = std::move(title);
  card.icon = std::move(icon);
  card.template_ = template_;
  card.state = state;
  card.priority = priority;
  card.ttl = ttl;
  return card;
}

// The text itself when it is not blank, else `fallback`.
std::string_view or_else(std::string_view text, std::string_view fallback) {
  // The result is a view into one of the arguments, so that text has to outlive it.
  return is_blank(text) ? fallback : text;
}

// Drops the targets of cards that are gone from the store once the map has
// grown past its limit: a card that expires leaves its target behind, and a
// chatty phone would otherwise grow the map for the life of the process. The
// store holds few cards, so a sweep leaves few targets and the next one is
// hundreds of cards away.
void sweep_targets(PhoneHub& hub) {
  std::vector<std::pair<std::string, PhoneTarget>> seen;
  {
    // The first of three steps: copy the map under the lock, ask the store without it, then lock
    // again to erase. At or below the limit this costs one size check.
    auto targets = hub.targets.lock();
    if (targets->size() <= kTargetsBeforeSweep) return;
    seen.assign(targets->begin(), targets->end());
  }
  // Entries whose card still exists leave the list; what stays are the candidates for erasing.
  std::erase_if(seen, [&](const auto& entry) { return hub.store->get(entry.first).has_value(); });
  {
    // The map may have changed while the store was asked, so an entry is erased only if its target
    // is still the one copied. Afterwards `seen` holds just the entries really erased, which the
    // last loop may put back; try_emplace there lets a newer target win.
    auto targets = hub.targets.lock();
    std::erase_if(seen, [&](const auto& entry) {
      auto found = targets->find(entry.first);
      if (found == targets->end() || found->second != entry.second) return true;  // recorded anew meanwhile
      targets->erase(found);
      return false;
    });
  }
  // A card stored again while the store was asked keeps its target.
  for (auto& [id, target] : seen)
    if (hub.store->get(id)) hub.targets.lock()->try_emplace(id, std::move(target));
}

// The newest target wins for a card that is updated. Call this after the card is stored: a sweep
// drops targets that have no card.
void record_target(PhoneHub& hub, const std::string& card_id, PhoneTarget target) {
  hub.targets.lock()->insert_or_assign(card_id, std::move(target));
  sweep_targets(hub);
}

// Holds the card back for a focus session, or stores it and records what
// its buttons address.
void show_card(PhoneHub& hub, const PhoneMessage& message, const ActivityInput& card, PhoneTarget target) {
  // A card that is held back is neither stored nor given a target. Whether it carries a code is
  // read from `target.text`, so the caller has to fill that in first.
  if (auto hook = hub.notification_hook.get(); hook && (*hook)(message, card, target.text.has_value())) return;
  auto stored = hub.store->upsert(card, false);
  // Returning here keeps a refused card from leaving a target behind.
  if (!stored) {
    log_line(fmt::format("[pivra] phone activity rejected: {}", stored.error().text()));
    return;
  }
  record_target(hub, *card.id, std::move(target));
}

// Card and target go together. It takes the targets lock itself, so callers must not hold it.
void remove_card(PhoneHub& hub, const std::string& id) {
  hub.store->remove(id, RemovalReason::deleted);
  hub.targets.lock()->erase(id);
}

// The first http(s) link among the words of a shared text, without the
// brackets, quotes and punctuation around it.
std::optional<std::string> first_link(std::string_view text) {
  for (std::string_view word : split_at_white_space(text)) {
    // Opening marks go first so that the scheme stands at the front of the word; a link written as
    // "(<link>)." is stripped to the link itself.
    while (!word.empty() && std::string_view("(<\"'").find(word.front()) != std::string_view::npos)
      word.remove_prefix(1);
    // Lowered only for the comparison, so a scheme in capitals is found too while the returned
    // link keeps its own spelling. Eight characters cover the longer of the two schemes.
    const std::string scheme = ascii_lower(word.substr(0, 8));
    // A word of eight characters or fewer is skipped, which rules out a bare scheme.
    if (!(scheme.starts_with("https://") || scheme.starts_with("http://")) || word.size() <= 8) continue;
    while (!word.empty() && std::string_view(".,;:!?)>\"'").find(word.back()) != std::string_view::npos)
      word.remove_suffix(1);
    // An empty result means the link is accepted. A refused one does not end the search; the next
    // word is tried.
    if (!validate_link_url(word)) return std::string(word);
  }
  return std::nullopt;
}

Action open_action(const std::string& link) {
  Action open = make_action("open", "Open", true);
  open.url = link;
  return open;
}

void take_share(PhoneHub& hub, const std::string& device_id, const std::string& name,
                const PhoneMessage::Share& message) {
  // Clipped before anything else, so the clipboard, the link search and the card all work on the
  // same text. Blank text ends here and leaves the clipboard as it was.
  const std::string text = clip_for_phone(message.text);
  if (is_blank(text)) return;
  // A copy, so the lock is released before the writer runs; writing to the clipboard may take
  // time.
  ClipboardWriter writer = *hub.clipboard_writer.lock();
  bool copied = false;
  // No writer may be set yet, and calling an empty std::function throws. The card then appears as
  // a warning without the word "copied".
  if (writer) {
    const Status written = writer(text);
    copied = written.ok();
    if (!copied) log_line(fmt::format("[pivra] could not copy text from the phone: {}", written.error().message));
  }
  const std::optional<std::string> link = first_link(text);
  // Copied text with a link gives "Link from Pixel · copied". If copying failed the title says
  // "Text from Pixel", link or not, and the card shows the text.
  const std::string title = copied ? fmt::format("{} from {}{}copied", link ? "Link" : "Text", name, kDot)
                                   : fmt::format("Text from {}", name);
  // The fixed last part of the id means one share card per phone, so the next share takes the
  // place of this one.
  ActivityInput card = phone_card(phone_activity_id("share", device_id, "in"), clip_card_text(title, 110),
                                  copied ? "builtin:check" : "builtin:phone", ActivityTemplate::status,
                                  copied ? ActivityState::success : ActivityState::warning, ActivityPriority::normal, 20);
  card.subtitle = clip_card_text(text, 230);
  // The link travels in the action itself, so this card needs no target.
  if (link) card.actions = std::vector<Action>{open_action(*link)};
  if (auto stored = hub.store->upsert(card, false); !stored)
    log_line(fmt::format("[pivra] shared text card rejected: {}", stored.error().text()));
}

// A failed payment shows no amount, has high priority and stays for 120 seconds instead of 60.
ActivityInput money_card(const std::string& id, const MoneyReading& reading) {
  const bool failed = reading.kind == MoneyKind::payment_failed;
  std::string title = failed ? std::string("Payment failed")
                             : fmt::format("{} {}", rupee_amount_text(reading.amount.value_or(0)),
                                           money_kind_word(reading.kind));
  ActivityState state = ActivityState::success;
  // Money going out by `paid` or `debited` is plain information and a failure is an error; the
  // remaining kinds keep success.
  if (reading.kind == MoneyKind::paid || reading.kind == MoneyKind::debited) state = ActivityState::info;
  if (failed) state = ActivityState::error;
  ActivityInput card = phone_card(id, std::move(title), "builtin:rupee", ActivityTemplate::status, state,
                                  failed ? ActivityPriority::high : ActivityPriority::normal, failed ? 120 : 60);
  std::vector<std::string> parts;
  // The other party comes first when known, with "to" or "from" by the direction of the money.
  // With a shop and an account the line reads "to Shop · Bank 12"; without them it is the source
  // alone.
  if (reading.counterparty)
    parts.push_back(fmt::format("{} {}", is_money_out(reading.kind) ? "to" : "from", *reading.counterparty));
  parts.push_back(reading.account ? fmt::format("{} {}", reading.source, *reading.account) : reading.source);
  card.subtitle = fmt::format("{}", fmt::join(parts, kDot));
  card.actions = std::vector<Action>{make_action("dismiss", "Dismiss on phone", true)};
  return card;
}

// The title carries the code for reading; the copy button gets it from the target's `text`, which
// take_notification fills with the same code.
ActivityInput code_card(const std::string& id, const std::string& code, std::string_view app,
                        const PhoneMessage::Notification& message) {
  ActivityInput card = phone_card(id, "Code " + code, "builtin:zap", ActivityTemplate::status, ActivityState::info,
                                  ActivityPriority::high, 120);
  card.subtitle = clip_card_text(fmt::format("{}{}{}", app, kDot, message.title), 200);
  card.actions = std::vector<Action>{make_action("copy", "Copy code", true)};
  return card;
}

// Title and subtitle both fall back to the app name: app "Mail" with no title and the text "Hi"
// gives "Mail" over "Mail · Hi", and without text just "Mail" twice.
ActivityInput plain_card(const std::string& id, std::string_view app, const PhoneMessage::Notification& message) {
  ActivityInput card = phone_card(id, clip_card_text(or_else(message.title, app), 110), "builtin:message",
                                  ActivityTemplate::status, ActivityState::info, ActivityPriority::normal, 30);
  card.subtitle = clip_card_text(is_blank(message.text) ? std::string(app) : fmt::format("{}{}{}", app, kDot, message.text), 230);
  std::vector<Action> actions;
  // Offered only when the phone says the notification can be answered, while dismissing is offered
  // on each plain card.
  if (message.replyable) actions.push_back(make_action("reply", "Reply", false));
  actions.push_back(make_action("dismiss", "Dismiss on phone", true));
  card.actions = std::move(actions);
  return card;
}

// On while no settings are attached. The settings are read anew for each notification, so a change
// applies from the next one.
bool money_cards_on(PhoneHub& hub) {
  auto settings = hub.settings.get();
  return !settings || snapshot_settings(*settings).phone.money_cards;
}

void take_notification(PhoneHub& hub, const std::string& device_id, const PhoneMessage& message,
                       const PhoneMessage::Notification& n) {
  // The same notification id gives the same card id, so an update from the phone lands on the
  // existing card and take_removal can find it.
  const std::string id = phone_activity_id("n", device_id, n.id);
  PhoneTarget target{device_id, n.id, std::nullopt};
  // The order of the tests decides the card: money, then a one-time code, then a delivery, then
  // the plain card. With money cards switched off, a payment text goes on to the later tests.
  if (money_cards_on(hub)) {
    if (auto reading = classify_money_notification(n.app, n.title, n.text)) {
      show_card(hub, message, money_card(id, *reading), std::move(target));
      return;
    }
  }
  const std::string_view app = or_else(n.app, "Phone");
  // Title and text are searched as one, with a space between so that the end of one does not run
  // into the start of the other.
  if (auto code = find_one_time_code(n.title + " " + n.text)) {
    // Set before show_card, which tells the hook from it that the card carries a code.
    target.text = *code;
    show_card(hub, message, code_card(id, *code, app, n), std::move(target));
  } else if (auto delivery = track_delivery(n, app, device_id)) {
    // The delivery card brings its own id, but its target still names this notification; that is
    // how take_removal finds the card later.
    show_card(hub, message, *delivery, std::move(target));
  } else {
    show_card(hub, message, plain_card(id, app, n), std::move(target));
  }
}

void take_call(PhoneHub& hub, const std::string& device_id, const std::string& name, const PhoneMessage& message,
               const PhoneMessage::Call& call) {
  // Ringing, ongoing and ended share one id, so an answered call changes its card in place and the
  // end removes it.
  const std::string id = phone_activity_id("call", device_id, call.id);
  if (call.state == CallState::Ended) {
    remove_card(hub, id);
    return;
  }
  // The caller's name if it is not blank, else the number, else a fixed text, so the title is
  // never empty.
  const std::string_view caller =
      call.caller && !is_blank(*call.caller) ? std::string_view(*call.caller)
      : call.number && !is_blank(*call.number) ? std::string_view(*call.number)
                                                : std::string_view("Unknown caller");
  ActivityInput card;
  if (call.state == CallState::Ringing) {
    card = phone_card(id, clip_card_text(caller, 110), "builtin:phone", ActivityTemplate::alert, ActivityState::info,
                      ActivityPriority::urgent, 120);
    card.subtitle = clip_card_text(fmt::format("Incoming call{}{}", kDot, name), 200);
    card.actions = std::vector<Action>{make_action("decline", "Decline", true)};
  } else {
    // The long limit of 14400 seconds, four hours, is only a backstop; normally the ended message
    // takes the card away.
    card = phone_card(id, clip_card_text(caller, 110), "builtin:phone", ActivityTemplate::status, ActivityState::active,
                      ActivityPriority::high, 14400);
    card.subtitle = clip_card_text(fmt::format("On a call{}{}", kDot, name), 200);
    card.started_at = hub.clock();
  }
  show_card(hub, message, card, PhoneTarget{device_id, call.id, std::nullopt});
}

// The phone took a notification away: its card goes, and so does a delivery
// card still under way that points at it (a finished one stays).
void take_removal(PhoneHub& hub, const std::string& device_id, const PhoneMessage::NotificationRemoved& removed) {
  remove_card(hub, phone_activity_id("n", device_id, removed.id));
  std::vector<std::string> deliveries;
  {
    // Only collects ids here, because the store must not be asked under this lock and remove_card
    // takes it again.
    auto targets = hub.targets.lock();
    for (const auto& [id, target] : *targets)
      if (target.device_id == device_id && target.item_id == removed.id && id.starts_with("pivra.phone.d."))
        deliveries.push_back(id);
  }
  for (const std::string& id : deliveries) {
    // A delivery card in the success, error or info state stays. If the card has already left the
    // store, the call below still clears its target.
    const auto card = hub.store->get(id);
    if (card && (card->state == ActivityState::success || card->state == ActivityState::error ||
                 card->state == ActivityState::info))
      continue;
    remove_card(hub, id);
  }
}

} // namespace

// The entry point for one decoded message of a connected phone; `name` is used for card texts and
// `device_id` for sessions and card ids.
void handle_phone_message(PhoneHub& hub, const std::string& device_id, const std::string& name,
                          const PhoneMessage& message) {
  // Messages that belong to file transfer are used up here, and a true result ends the handling.
  if (receive_phone_file(hub, device_id, name, message)) return;
  // The exact handlers win over the generic last one, which quietly takes the remaining message
  // types.
  std::visit(Overloaded{
                 [&](const PhoneMessage::Features& m) { take_features(hub, device_id, m); },
                 [&](const PhoneMessage::Battery& m) { take_battery(hub, device_id, name, m); },
                 [&](const PhoneMessage::RingState& m) { take_ring_state(hub, device_id, m); },
                 [&](const PhoneMessage::Share& m) { take_share(hub, device_id, name, m); },
                 [&](const PhoneMessage::Notification& m) { take_notification(hub, device_id, message, m); },
                 [&](const PhoneMessage::Call& m) { take_call(hub, device_id, name, message, m); },
                 [&](const PhoneMessage::NotificationRemoved& m) { take_removal(hub, device_id, m); },
                 [](const auto&) {},
             },
             message.value);
}

} // namespace pivra
