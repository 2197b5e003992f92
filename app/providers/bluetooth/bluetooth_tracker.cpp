/*
 * Turns the watcher's messages and the passing of time into a published device list and activity
 * cards. handle updates the device table and sets or cancels connect deadlines; run_due then works
 * off the deadlines that have passed and refreshes the batteries, and wake_time tells the caller
 * when to come back. Both methods take the time as an argument, so the class never reads a clock.
 * It has no lock, so its calls must not overlap.
 */
#include "app/providers/bluetooth/bluetooth_tracker.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/providers/provider_activity.h"
#include "core/base/stable_id.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Counts code points and covers the whole title, suffix included.
constexpr std::size_t kTitleLimit = 120;
constexpr std::string_view kBatteryLowSuffix = " battery low";

// A device name as a card title, with room for `suffix`.
std::string title_name(const std::string& name, std::string_view suffix = {}) {
  // The room for the suffix is taken off before the name is cut: " battery low" has 12 characters,
  // which leaves 108 for the name. The suffix must be ASCII for size() to equal its code points,
  // and no longer than the limit, or the unsigned subtraction wraps.
  return std::string(cut_to_code_points(sanitize_utf8(name), kTitleLimit - suffix.size())) + std::string(suffix);
}

// The part common to the three cards. They share one id per device, so a later card addresses the
// same activity as the earlier one.
ActivityInput device_card(const PairedDevice& device) {
  ActivityInput card;
  card.id = bluetooth_card_id(device.id);
  card.source = "pivra.bluetooth";
  card.title = title_name(device.name);
  card.icon = std::string(icon_of(device.kind));
  return card;
}

ActivityInput connect_card(const PairedDevice& device, std::optional<std::uint8_t> level) {
  ActivityInput card = device_card(device);
  card.state = ActivityState::success;
  card.priority = ActivityPriority::high;
  if (level) {
    card.subtitle = fmt::format("Connected · {}%", *level);
    card.template_ = ActivityTemplate::level;
    // Progress is a fraction: 42 becomes 0.42. Dividing by 100.0 avoids integer division, which
    // would give 0 for every level below 100.
    card.progress = *level / 100.0;
    card.ttl = 4.0;
  } else {
    card.subtitle = "Connected";
    card.template_ = ActivityTemplate::status;
    card.ttl = 3.0;
  }
  return card;
}

ActivityInput disconnect_card(const PairedDevice& device) {
  ActivityInput card = device_card(device);
  card.subtitle = "Disconnected";
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::info;
  card.priority = ActivityPriority::normal;
  card.ttl = 2.5;
  return card;
}

ActivityInput low_battery_card(const PairedDevice& device, std::uint8_t level) {
  ActivityInput card = device_card(device);
  // Replaces the title set by device_card, since the name must be cut shorter to leave room for
  // the suffix.
  card.title = title_name(device.name, kBatteryLowSuffix);
  card.subtitle = fmt::format("{}% left · charge soon", level);
  card.template_ = ActivityTemplate::alert;
  // A level of 10 is already an error, 11 still a warning.
  card.state = level <= 10 ? ActivityState::error : ActivityState::warning;
  card.priority = ActivityPriority::urgent;
  card.ttl = 20.0;
  return card;
}

bool listed(BluetoothKind kind) { return kind != BluetoothKind::phone && kind != BluetoothKind::computer; }

} // namespace

std::string bluetooth_card_id(const std::string& device_id) {
  return fmt::format("pivra.bluetooth.{}", stable_id(device_id));
}

std::vector<BluetoothDevice> visible_bluetooth_devices(const std::map<std::string, PairedDevice>& devices) {
  std::vector<BluetoothDevice> list;
  for (const auto& [id, device] : devices) {
    if (device.connected && listed(device.kind)) list.push_back({id, device.name, device.kind, device.battery});
  }
  // The map yields devices by id, and a stable sort keeps that order among equal names. The same
  // devices therefore give the same list, and the comparison in SharedBluetoothDevices::replace
  // sees no false change.
  std::stable_sort(list.begin(), list.end(),
                   [](const BluetoothDevice& a, const BluetoothDevice& b) { return a.name < b.name; });
  return list;
}

BluetoothTracker::BluetoothTracker(ActivityStore& store, ReadBattery read_battery, Publish publish,
                                   BluetoothTime started)
    : store_(store),
      read_battery_(std::move(read_battery)),
      publish_(std::move(publish)),
      battery_due_(started + kBluetoothBatteryRefresh) {}

void BluetoothTracker::publish() { publish_(visible_bluetooth_devices(devices_)); }

bool BluetoothTracker::carded(const PairedDevice& device, bool cards_on) const {
  return cards_on && listed(device.kind);
}

void BluetoothTracker::handle(const BluetoothWatchEvent& event, BluetoothTime now, bool cards_on) {
  if (const auto* added = std::get_if<DeviceAdded>(&event)) {
    PairedDevice& device = devices_[added->device.id] = added->device;
    // Levels come only from read_battery_, so one carried in by the message is dropped.
    device.battery.reset();
    if (device.connected) {
      // After the enumeration a connected device waits out the grace period, and its battery is
      // read then. During it there is no wait, so the level is read at once.
      if (enumeration_done_) {
        pending_[device.id] = now + kBluetoothConnectGrace;
      } else {
        device.battery = read_battery_(device);
      }
    }
    publish();
  } else if (const auto* updated = std::get_if<DeviceUpdated>(&event)) {
    auto found = devices_.find(updated->id);
    // Leaves early for an unknown id, a missing value or a state already known. A repeated
    // "connected" thus neither restarts the grace period nor publishes.
    if (found == devices_.end() || !updated->connected || *updated->connected == found->second.connected) return;
    PairedDevice& device = found->second;
    device.connected = *updated->connected;
    if (device.connected) {
      pending_[device.id] = now + kBluetoothConnectGrace;
    } else {
      // Cancels a connect card still waiting, and keeps wake_time from returning a deadline that
      // no longer has a purpose.
      pending_.erase(device.id);
      if (enumeration_done_ && carded(device, cards_on)) upsert_provider_activity(store_, disconnect_card(device));
      device.battery.reset();
    }
    publish();
  } else if (const auto* described = std::get_if<DeviceDescribed>(&event)) {
    auto found = devices_.find(described->id);
    if (found == devices_.end()) return;
    // Connection, battery and deadline stay as they are, so a connect card still waiting will use
    // the new name and kind.
    found->second.name = described->name;
    found->second.kind = described->kind;
    publish();
  } else if (const auto* removed = std::get_if<DeviceRemoved>(&event)) {
    devices_.erase(removed->id);
    pending_.erase(removed->id);
    publish();
  } else {
    // EnumerationCompleted is the one alternative left. The flag is never cleared again.
    enumeration_done_ = true;
  }
}

void BluetoothTracker::run_due(BluetoothTime now, bool cards_on) {
  // The ids are collected first because erasing from pending_ inside the loop over it would
  // invalidate the iterator in use.
  std::vector<std::string> due;
  for (const auto& [id, deadline] : pending_) {
    if (deadline <= now) due.push_back(id);
  }
  for (const std::string& id : due) {
    pending_.erase(id);
    auto found = devices_.find(id);
    if (found == devices_.end()) {
      publish();
      continue;
    }
    PairedDevice& device = found->second;
    if (!device.connected) continue;
    // Read and stored even with cards off: the level goes into the list and is the starting point
    // for the next low-battery check.
    device.battery = read_battery_(device);
    if (carded(device, cards_on)) upsert_provider_activity(store_, connect_card(device, device.battery));
    publish();
  }

  if (now < battery_due_) return;
  // Counted from now rather than from the old deadline, so a late call does one refresh and not
  // several in a row.
  battery_due_ = now + kBluetoothBatteryRefresh;
  for (auto& [id, device] : devices_) {
    if (!device.connected) continue;
    std::optional<std::uint8_t> level = read_battery_(device);
    // A failed read keeps the last known level.
    if (!level) continue;
    if (carded(device, cards_on) && device.battery) {
      // Only a fall through a threshold counts: 21 to 20 does, 20 to 19 does not. From 25 to 5
      // both are crossed, and the break leaves one card. From 15 to 9 the first test fails and the
      // second one hits.
      for (std::uint8_t threshold : {20, 10}) {
        if (*device.battery > threshold && *level <= threshold) {
          upsert_provider_activity(store_, low_battery_card(device, *level));
          break;
        }
      }
    }
    // Stored only after the comparison above, which needs the old level.
    device.battery = level;
  }
  publish();
}

BluetoothTime BluetoothTracker::wake_time() const {
  // battery_due_ is set from the constructor on, so there is a deadline even with no card waiting.
  BluetoothTime wake = battery_due_;
  for (const auto& [id, deadline] : pending_) wake = std::min(wake, deadline);
  return wake;
}

} // namespace pivra
