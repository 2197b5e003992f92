/*
 * Keeps the shared state of the phone link and answers questions about it: which phones are
 * paired, connected, ringing or able to take a request. Each part of that state sits behind its
 * own lock, so most functions copy what they need inside a short scope and do slow or outward work
 * after it. Changes to pairing or to the device list end in announce_phone_change, which calls the
 * hooks with values computed afresh from the sessions.
 */
#include "app/phone/phone_hub.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "app/phone/phone_cards.h"

namespace pivra {

// The brackets keep an IPv6 address's colons apart from the port's: "::1" with port 80 becomes
// "[::1]:80".
std::string BridgeAddress::text() const {
  return is_v6 ? fmt::format("[{}]:{}", ip, port) : fmt::format("{}:{}", ip, port);
}

PhoneHub::PhoneHub(std::shared_ptr<ActivityStore> store, std::filesystem::path file, std::vector<Device> devices)
    : store(std::move(store)), devices(PairedDevices{std::nullopt, std::move(file), std::move(devices)}) {}

std::shared_ptr<PhoneHub> load_phone_hub(const std::filesystem::path& data_dir, std::shared_ptr<ActivityStore> store) {
  std::filesystem::path file = data_dir / kPhoneFileName;
  std::vector<Device> devices = load_paired_devices(file);
  return std::make_shared<PhoneHub>(std::move(store), std::move(file), std::move(devices));
}

// False when the device has no registered queue; otherwise the result is that of the push, made
// while the queue map is still locked.
bool queue_to_phone(PhoneHub& hub, std::string_view device_id, DesktopMessage message) {
  auto queues = hub.queues.lock();
  auto found = queues->find(std::string(device_id));
  if (found == queues->end()) return false;
  return found->second.push(std::move(message));
}

// Combines all ready sessions into one view: abilities and ringing are true if one session has
// them, while name and battery come from the latest registered. If A registered at 5 and offers
// "ring", and B registered at 9 without it, the view shows B's name and can_ring true.
PhoneLive compute_phone_live(PhoneHub& hub) {
  const std::uint64_t now = hub.clock();
  auto sessions = hub.sessions.lock();
  PhoneLive live;
  const PhoneSession* newest = nullptr;
  for (const auto& entry : *sessions) {
    const PhoneSession& session = entry.second;
    if (!session.ready) continue;
    if (newest == nullptr || session.registered_at >= newest->registered_at) newest = &session;
    // Ringing ends by the clock alone, so a view computed earlier goes stale once this time
    // passes; expire_ring publishes again for that reason.
    if (session.ring_until && now < *session.ring_until) live.ringing = true;
    auto offers = [&session](std::string_view word) {
      return std::find(session.features.begin(), session.features.end(), word) != session.features.end();
    };
    live.can_ring = live.can_ring || offers("ring");
    live.can_share = live.can_share || offers("share");
    live.can_files = live.can_files || offers("files");
  }
  if (newest != nullptr) {
    live.connected = true;
    live.name = newest->name;
    live.battery = newest->battery;
  }
  return live;
}

void publish_phone_live(PhoneHub& hub) {
  std::optional<PhoneLiveHook> hook = hub.phone_live_hook.get();
  if (!hook) return;
  // The session lock is released again when this returns, so the hook runs without it.
  PhoneLive live = compute_phone_live(hub);
  (*hook)(live);
}

void announce_phone_change(PhoneHub& hub) {
  if (std::optional<PhoneChangedHook> hook = hub.phone_changed_hook.get()) (*hook)();
  publish_phone_live(hub);
}

// Gathers the status from several locks in turn. Connected ids and batteries are copied first, so
// neither the queue nor the session lock is held together with the device lock; the parts may
// therefore stem from slightly different moments.
PhoneStatus build_phone_status(PhoneHub& hub) {
  const std::uint64_t now = hub.clock();
  PhoneStatus status;

  std::vector<std::string> connected;
  {
    auto queues = hub.queues.lock();
    for (const auto& [id, sender] : *queues) connected.push_back(id);
  }
  {
    auto server = hub.server.lock();
    if (*server) {
      status.running = true;
      status.address = (*server)->address.text();
    }
  }
  status.error = *hub.bridge_error.lock();
  std::map<std::string, BatteryStatus> batteries;
  {
    auto sessions = hub.sessions.lock();
    for (const auto& [id, session] : *sessions) {
      if (session.battery) batteries.emplace(id, *session.battery);
    }
  }
  {
    auto devices = hub.devices.lock();
    // A window counts as closed from expires_at itself onwards, even if nobody has reset it yet.
    // The link's lock is taken inside the device lock here.
    if (devices->window && now < devices->window->expires_at) {
      std::optional<std::string> link = *hub.shown_offer.lock();
      if (link) status.pairing = PhonePairing{*link, std::string(), devices->window->expires_at};
    }
    for (const Device& device : devices->devices) {
      PhoneDeviceStatus entry{device.id, device.name, false, device.last_seen, std::nullopt};
      entry.connected = std::find(connected.begin(), connected.end(), device.id) != connected.end();
      if (auto battery = batteries.find(device.id); battery != batteries.end()) entry.battery = battery->second;
      status.devices.push_back(std::move(entry));
    }
  }
  // Drawn once the locks are released; the code only depends on the link.
  if (status.pairing) status.pairing->svg = pairing_qr_svg(status.pairing->uri);
  return status;
}

void end_pairing(PhoneHub& hub) {
  {
    auto devices = hub.devices.lock();
    // Resetting the optional is not relied on to clear the secret's bytes, so they are wiped while
    // still reachable.
    if (devices->window) wipe_secret(devices->window->secret);
    devices->window.reset();
  }
  hub.shown_offer.lock()->reset();
  announce_phone_change(hub);
}

void clear_ring_card(PhoneHub& hub, std::string_view device_id) {
  const std::string id = phone_activity_id("ring", device_id, "ring");
  hub.store->remove(id, RemovalReason::deleted);
  hub.targets.lock()->erase(id);
}

std::vector<std::pair<std::string, std::string>> phones_with_feature(PhoneHub& hub, std::string_view word) {
  struct Found {
    std::string id;
    std::string name;
    std::uint64_t registered_at;
  };
  std::vector<Found> found;
  {
    auto sessions = hub.sessions.lock();
    for (const auto& [id, session] : *sessions) {
      if (session.ready && std::find(session.features.begin(), session.features.end(), word) != session.features.end())
        found.push_back({id, session.name, session.registered_at});
    }
  }
  // Latest registration first: times 3, 9, 5 come out as 9, 5, 3. Equal times keep the order of
  // the session map.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.registered_at > b.registered_at; });
  std::vector<std::pair<std::string, std::string>> phones;
  for (Found& f : found) phones.emplace_back(std::move(f.id), std::move(f.name));
  return phones;
}

void show_phone_note(PhoneHub& hub, std::string_view title, std::string_view text) {
  (void)hub.store->upsert(phone_note_card("problem", title, std::string(text), false), false);
}

// Blocks its thread for 32.1 seconds, so it needs one of its own. The weak pointer lets the hub be
// destroyed during the sleep, in which case nothing is published.
void expire_ring(std::weak_ptr<PhoneHub> hub) {
  std::this_thread::sleep_for(std::chrono::seconds(32) + std::chrono::nanoseconds(100000000));
  if (std::shared_ptr<PhoneHub> held = hub.lock()) publish_phone_live(*held);
}

// Takes no lock, so the caller must hold the one guarding the devices. An unknown id changes
// nothing and writes no file.
void touch_device(PairedDevices& devices, std::string_view device_id, std::uint64_t now) {
  auto found = std::find_if(devices.devices.begin(), devices.devices.end(),
                            [device_id](const Device& d) { return d.id == device_id; });
  if (found == devices.devices.end()) return;
  found->last_seen = now;
  (void)save_paired_phones(devices.file, devices.devices);  // logged; only a time is lost
}

// Returns whether the id was paired. For an unknown id the queue, session and ring card are still
// cleared and the change announced.
Result<bool> remove_phone_device(PhoneHub& hub, std::string_view device_id) {
  bool removed = false;
  {
    auto devices = hub.devices.lock();
    std::vector<Device> kept = devices->devices;
    removed = std::erase_if(kept, [device_id](const Device& d) { return d.id == device_id; }) > 0;
    if (removed) {
      Status saved = save_paired_phones(devices->file, kept);
      // The list in memory is replaced only after the save succeeds; on failure the phone stays
      // paired and its connection and session are untouched.
      if (!saved) return Error{fmt::format("could not save paired phones: {}", saved.error().message)};
      devices->devices = std::move(kept);
    }
  }
  // Moved out of the map so that the sender is destroyed after the queue lock is released.
  std::optional<OutboundSender> dropped;
  {
    auto queues = hub.queues.lock();
    if (auto found = queues->find(std::string(device_id)); found != queues->end()) {
      dropped.emplace(std::move(found->second));
      queues->erase(found);
    }
  }
  dropped.reset();  // the connection of that phone ends
  hub.sessions.lock()->erase(std::string(device_id));
  clear_ring_card(hub, device_id);
  announce_phone_change(hub);
  return removed;
}

} // namespace pivra
