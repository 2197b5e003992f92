/*
 * Takes a phone's connection through the hub's shared records, from its Hello to its end. A key is
 * chosen for the Hello, the Hello is checked with it and its nonce noted, a pairing phone gets a
 * stored key of its own, and the connection's queues and session are entered. Tear-down closes the
 * connection's own queues first and then uses that closed state to tell whether a newer connection
 * has taken its place. The hub's locks are taken one after another, not nested.
 */
#include "app/phone/connection_steps.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/phone/file_receiver.h"
#include "app/phone/pairing_link.h"
#include "core/base64/base64.h"

namespace pivra {
namespace {

Error unknown_phone() { return Error{std::string(kUnknownPhone)}; }

// Searching and adding happen under one lock, so two connections bringing the same Hello cannot
// both get true. The oldest nonce of the device goes once there are more than kRememberedNonces.
bool remember_nonce(PhoneHub& hub, const std::string& device_id, const HelloNonce& nonce) {
  auto accepted = hub.accepted_nonces.lock();
  std::deque<HelloNonce>& seen = (*accepted)[device_id];
  if (std::find(seen.begin(), seen.end(), nonce) != seen.end()) return false;
  seen.push_back(nonce);
  if (seen.size() > kRememberedNonces) seen.pop_front();
  return true;
}

} // namespace

Result<SymmetricKey, Error> choose_hello_key(PhoneHub& hub, const ParsedHello& hello) {
  const std::uint64_t now = hub.clock();
  auto devices = hub.devices.lock();
  if (hello.pairing) {
    if (!devices->window || now >= devices->window->expires_at) return unknown_phone();
    // Returned as a copy, so the caller can go on using it after the lock is released. The window
    // stays open here; complete_pairing closes it.
    return devices->window->secret;
  }
  std::optional<SymmetricKey> key = device_key_for(devices->devices, hello.device_id);
  if (!key) return unknown_phone();
  return *key;
}

Result<AcceptedHello, Error> accept_phone_hello(PhoneHub& hub, const ParsedHello& hello, const SymmetricKey& key) {
  const std::string desktop_name = hub.desktop_name ? hub.desktop_name() : pc_name();
  Result<AcceptedHello, PhoneLinkError> accepted = accept_hello(hello, key, desktop_name, hub.random);
  if (!accepted) return Error{std::string(phone_link_error_text(accepted.error()))};
  // Noted only after accept_hello has succeeded, so that a refused Hello cannot push out the
  // nonces of accepted ones.
  if (!remember_nonce(hub, hello.device_id, hello.nonce)) {
    wipe_keys(accepted->keys);
    return Error{std::string(phone_link_error_text(PhoneLinkError::AuthFailed))};
  }
  return std::move(accepted).value();
}

std::string returning_phone_name(PhoneHub& hub, std::string_view device_id) {
  auto devices = hub.devices.lock();
  for (const Device& device : devices->devices) {
    if (device.id == device_id) return device.name;
  }
  return "Phone";
}

Result<CompletedPairing, Error> complete_pairing(PhoneHub& hub, const ParsedHello& hello) {
  SymmetricKey key{};
  if (!hub.random(key)) return Error{std::string(phone_link_error_text(PhoneLinkError::RandomUnavailable))};
  CompletedPairing paired{encode_base64url(key), hello.device_name.empty() ? "Phone" : hello.device_name};
  // From here on the key lives as the Base64 text in `paired`, which is both stored and handed
  // back to the caller.
  wipe_secret(key);

  const std::uint64_t now = hub.clock();
  Status saved;
  {
    auto devices = hub.devices.lock();
    // Counted before anything changes, so that a refusal leaves every
    // record in place, the phone's own earlier one included.
    const auto others = std::count_if(devices->devices.begin(), devices->devices.end(),
                                      [&hello](const Device& d) { return d.id != hello.device_id; });
    // With a limit of five, a sixth phone counts five others and is refused; one of the five
    // pairing again counts four and goes on.
    if (static_cast<std::size_t>(others) >= kMaxPairedPhones)
      return Error{fmt::format(fmt::runtime(kTooManyPhones), kMaxPairedPhones)};
    // The change is made on a copy, so a failed save leaves the list in memory as it was.
    std::vector<Device> stored = devices->devices;
    std::erase_if(stored, [&hello](const Device& d) { return d.id == hello.device_id; });
    stored.push_back(Device{hello.device_id, paired.name, paired.device_key, now, now});
    // A phone told it is paired while its record is lost would be unknown
    // after the next start: the pairing only counts once it is on disk.
    saved = save_paired_phones(devices->file, stored);
    if (saved) {
      devices->devices = std::move(stored);
      if (devices->window) wipe_secret(devices->window->secret);
      devices->window.reset();
    }
  }
  if (!saved) {
    show_phone_note(hub, fmt::format(fmt::runtime(kPairingFailedTitle), paired.name),
                    fmt::format("{}: {}", kPairingNotSaved, saved.error().message));
    return Error{std::string(kPairingNotSaved)};
  }
  hub.shown_offer.lock()->reset();
  return paired;
}

void register_connection(PhoneHub& hub, const ConnectionQueues& connection) {
  std::optional<OutboundSender> older;
  {
    auto queues = hub.queues.lock();
    // try_emplace leaves an existing sender untouched, so it can still be moved out below and
    // destroyed after the queues lock is released.
    auto [at, inserted] = queues->try_emplace(connection.device_id, connection.outbound);
    if (!inserted) {
      older.emplace(std::move(at->second));
      at->second = OutboundSender(connection.outbound);
    }
  }
  older.reset();  // the older connection of this phone ends at its next turn
  {
    std::lock_guard lock(hub.files->lock);
    hub.files->content.file_queues[connection.device_id] = connection.files;
  }
  const std::uint64_t now = hub.clock();
  touch_device(*hub.devices.lock(), connection.device_id, now);
  {
    auto sessions = hub.sessions.lock();
    PhoneSession& session = (*sessions)[connection.device_id];
    // The session of an earlier connection may still be here, so what that one left behind is
    // overwritten or cleared.
    session.name = connection.name;
    session.ready = true;
    session.registered_at = now;
    session.ring_until.reset();
    session.features.clear();
  }
  announce_phone_change(hub);
}

void tear_down_connection(PhoneHub& hub, const ConnectionQueues& connection) {
  // Has to come before the look at hub.queues below: the closed state is what marks the sender
  // there as this connection's own.
  connection.outbound->close_receiving();
  connection.files->close_receiving();

  std::vector<IncomingFile> unfinished;
  {
    std::lock_guard lock(hub.files->lock);
    PhoneFiles::Content& files = hub.files->content;
    auto queue = files.file_queues.find(connection.device_id);
    // Compared by pointer, because a newer connection has its own queue under the same device id.
    if (queue != files.file_queues.end() && queue->second == connection.files) files.file_queues.erase(queue);
    for (auto at = files.incoming.begin(); at != files.incoming.end();) {
      if (at->first.first == connection.device_id) {
        // Moved out here so that the partial files are deleted and the cards shown without holding
        // the files lock.
        unfinished.push_back(std::move(at->second));
        at = files.incoming.erase(at);
      } else {
        ++at;
      }
    }
  }
  abandon_incoming_files(hub, connection.device_id, std::move(unfinished));

  bool replaced = false;
  std::optional<OutboundSender> closed;
  {
    auto queues = hub.queues.lock();
    auto found = queues->find(connection.device_id);
    if (found != queues->end() && found->second.receiving_closed()) {
      closed.emplace(std::move(found->second));
      queues->erase(found);
    } else {
      // An open sender belongs to a newer connection. With no sender at all, `replaced` stays
      // false and the session is still marked as not ready.
      replaced = found != queues->end();
    }
  }
  closed.reset();
  if (!replaced) {
    {
      auto sessions = hub.sessions.lock();
      if (auto session = sessions->find(connection.device_id); session != sessions->end()) {
        session->second.ready = false;
        session->second.features.clear();
        session->second.ring_until.reset();
      }
    }
    clear_ring_card(hub, connection.device_id);
  }
  touch_device(*hub.devices.lock(), connection.device_id, hub.clock());
  announce_phone_change(hub);
}

} // namespace pivra
