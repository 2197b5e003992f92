/*
 * Turns the live state and the full status into compact JSON, each with a writer of its own and
 * from the passed record alone, so no hub lock is needed. A missing value is written as null
 * instead of being left out.
 */
#include "app/phone/phone_hub.h"

#include "core/json/json_writer.h"

namespace pivra {
namespace {

// Keeps a missing text (null) apart from an empty one ("").
void optional_text(JsonWriter& writer, const std::optional<std::string>& text) {
  if (text) {
    writer.string(*text);
  } else {
    writer.null();
  }
}

} // namespace

// Keys appear in the order of these calls, and the hub tests compare the whole text, so moving a
// pair changes the result.
std::string phone_live_json(const PhoneLive& live) {
  JsonWriter w;
  w.begin_object();
  w.key("connected");
  w.boolean(live.connected);
  w.key("name");
  optional_text(w, live.name);
  w.key("battery");
  write_battery_status(w, live.battery);
  w.key("ringing");
  w.boolean(live.ringing);
  w.key("can_ring");
  w.boolean(live.can_ring);
  w.key("can_share");
  w.boolean(live.can_share);
  w.key("can_files");
  w.boolean(live.can_files);
  w.end_object();
  return w.take();
}

std::string phone_status_json(const PhoneStatus& status) {
  JsonWriter w;
  w.begin_object();
  w.key("running");
  w.boolean(status.running);
  w.key("address");
  optional_text(w, status.address);
  w.key("error");
  optional_text(w, status.error);
  w.key("devices");
  w.begin_array();
  // With no phones this still leaves an empty array, not null.
  for (const PhoneDeviceStatus& device : status.devices) {
    w.begin_object();
    w.key("id");
    w.string(device.id);
    w.key("name");
    w.string(device.name);
    w.key("connected");
    w.boolean(device.connected);
    w.key("last_seen");
    if (device.last_seen) {
      w.unsigned_integer(*device.last_seen);
    } else {
      w.null();
    }
    w.key("battery");
    write_battery_status(w, device.battery);
    w.end_object();
  }
  w.end_array();
  w.key("pairing");
  if (status.pairing) {
    write_phone_pairing(w, *status.pairing);
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

} // namespace pivra
