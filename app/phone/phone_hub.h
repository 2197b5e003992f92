#pragma once
// The one shared state of the phone link: paired phones and the pairing
// window, what is known of each phone, the way to reach a connected phone,
// the targets of phone cards, the bridge's record and status, and the hooks
// through which the link tells the pages. Made once at start-up and shared by
// reference count with connections, commands and threads. Each member has
// its own lock; locks are taken one at a time (exceptions: the shown offer's
// lock inside the devices lock; phone.json is written with the devices lock
// held) and never held while a hook, the store or the network is waited on.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/phone/connection_slots.h"
#include "app/phone/guarded.h"
#include "app/phone/link_channels.h"
#include "app/phone/paired_devices.h"
#include "app/phone/pairing_link.h"
#include "app/phone/phone_files.h"
#include "app/settings/settings_store.h"
#include "app/shell/battery_status.h"
#include "app/store/activity_store.h"
#include "core/base/clock.h"
#include "core/base/downloads_folder.h"
#include "core/base/result.h"
#include "phone/crypto.h"
#include "phone/desktop_message.h"
#include "phone/handshake.h"
#include "phone/phone_message.h"

namespace pivra {

struct PairingWindow {
  SymmetricKey secret{};
  std::uint64_t expires_at = 0;  // pairing Hellos are taken strictly before this instant
};

// The paired phones and the pairing window, under one lock.
struct PairedDevices {
  std::optional<PairingWindow> window;
  std::filesystem::path file;  // phone.json
  std::vector<Device> devices;
};

// What is known of one phone; it outlives its connections.
struct PhoneSession {
  std::string name;
  std::vector<std::string> features;  // the phone's last `features`, emptied at registration and teardown
  std::optional<BatteryStatus> battery;
  bool low_battery_warned = false;
  std::optional<std::uint64_t> ring_until;  // counts as ringing before this instant
  std::uint64_t registered_at = 0;          // the newest connected phone has the greatest
  bool ready = false;                       // from registration to teardown
};

// What a phone card's buttons address.
struct PhoneTarget {
  std::string device_id;
  std::string item_id;              // the phone's notification or call id, or "ring"
  std::optional<std::string> text;  // the code of a one-time-code card
  bool operator==(const PhoneTarget&) const = default;
};

// The live phone state of the island, tray and settings pages.
struct PhoneLive {
  bool connected = false;
  std::optional<std::string> name;
  std::optional<BatteryStatus> battery;
  bool ringing = false;
  bool can_ring = false;
  bool can_share = false;
  bool can_files = false;
  bool operator==(const PhoneLive&) const = default;
};

struct PhoneDeviceStatus {
  std::string id;
  std::string name;
  bool connected = false;
  std::optional<std::uint64_t> last_seen;
  std::optional<BatteryStatus> battery;
  bool operator==(const PhoneDeviceStatus&) const = default;
};

struct PhoneStatus {
  bool running = false;
  std::optional<std::string> address;  // "1.2.3.4:47801" or "[::1]:47801"
  std::optional<std::string> error;
  std::vector<PhoneDeviceStatus> devices;
  std::optional<PhonePairing> pairing;
  bool operator==(const PhoneStatus&) const = default;
};

// Where the bridge listens, as the system reports it after binding.
struct BridgeAddress {
  std::string ip;  // without brackets
  std::uint16_t port = 0;
  bool is_v6 = false;
  bool unspecified = false;  // 0.0.0.0 or ::
  std::string text() const;
};

// The running bridge. Dropping it (or raising its signal) ends the accept
// loop and every connection.
struct BridgeServer {
  BridgeAddress address;
  ShutdownSender shutdown;
  std::shared_ptr<ConnectionSlots> connections;  // the accept loop's active connections
};

// The link's time limits; tests shorten them before the bridge starts.
struct PhoneLinkLimits {
  std::chrono::milliseconds handshake{10000};
  // A phone writes its Hello as soon as it is connected; a socket that has
  // said nothing by then gives its slot back.
  std::chrono::milliseconds first_byte{2000};
  std::chrono::milliseconds quiet{90000};
  std::chrono::milliseconds write{30000};
  unsigned max_connections = 8;  // phones connected at once
  // Connections still in their handshake: many (a silent socket costs a
  // descriptor and a timer), few of them from one address.
  unsigned max_handshakes = 256;
  unsigned handshakes_per_address = 4;
  // Connections one address may open at once, and then every second.
  unsigned opens_burst = 30;
  unsigned opens_per_second = 10;
};

inline constexpr std::uint16_t kPhonePort = 47801;

using HelloNonce = std::array<std::uint8_t, handshake_nonce_size>;
inline constexpr std::size_t kRememberedNonces = 1024;

using PhoneChangedHook = std::function<void()>;
using PhoneLiveHook = std::function<void(const PhoneLive&)>;
using ClipboardWriter = std::function<Status(const std::string& text)>;
// Called with the message, the card about to be stored and whether it
// carries a one-time code; true holds the card back.
using NotificationHook = std::function<bool(const PhoneMessage&, const ActivityInput&, bool carries_code)>;
using FileSavedHook = std::function<void(const std::filesystem::path&)>;
using FileOpener = std::function<Status(const std::filesystem::path&, bool reveal)>;

struct PhoneHub {
  PhoneHub(std::shared_ptr<ActivityStore> store, std::filesystem::path file, std::vector<Device> devices);
  PhoneHub(const PhoneHub&) = delete;
  PhoneHub& operator=(const PhoneHub&) = delete;

  const std::shared_ptr<ActivityStore> store;
  const std::shared_ptr<PhoneFiles> files = std::make_shared<PhoneFiles>();
  Guarded<PairedDevices> devices;
  Guarded<std::unordered_map<std::string, OutboundSender>> queues;  // by device id
  Guarded<std::unordered_map<std::string, PhoneTarget>> targets;    // by card id
  Guarded<std::optional<BridgeServer>> server;
  Guarded<std::optional<std::string>> bridge_error;
  Guarded<std::optional<std::string>> shown_offer;  // the latest pairing link
  OnceSlot<PhoneChangedHook> phone_changed_hook;
  Guarded<std::map<std::string, PhoneSession>> sessions;  // by device id
  OnceSlot<PhoneLiveHook> phone_live_hook;
  Guarded<ClipboardWriter> clipboard_writer;
  OnceSlot<NotificationHook> notification_hook;
  OnceSlot<SettingsStore> settings;
  OnceSlot<FileSavedHook> file_saved_hook;
  OnceSlot<FileOpener> file_opener;

  // Hello nonces accepted in this run, per device id, newest last: a Hello
  // seen before is a replay, however good its proof.
  Guarded<std::map<std::string, std::deque<HelloNonce>>> accepted_nonces;
  // Held through a whole bridge start, so that two starts do not both bind.
  std::mutex start_lock;

  // Seams for tests, set before the bridge starts.
  PhoneLinkLimits limits;
  std::uint16_t port = kPhonePort;          // where set-up and the switch start the bridge
  std::optional<std::string> bind_host;     // in place of PIVRA_PHONE_BIND
  // Told how each connection ended (nothing for an orderly end); the
  // default writes "[pivra] phone connection closed: {}" for an end text.
  std::function<void(const std::optional<std::string>& end)> connection_ended;
  std::function<std::uint64_t()> clock = &now_ms;
  RandomFill random = fill_random;
  std::function<std::string()> desktop_name;  // pc_name when empty
  // Where files from the phone are saved, looked up anew for every file;
  // none when the user has no Downloads folder.
  std::function<std::optional<std::filesystem::path>()> downloads = [] { return downloads_folder(); };
};

// Reads phone.json from the data folder and makes the hub with the list.
std::shared_ptr<PhoneHub> load_phone_hub(const std::filesystem::path& data_dir, std::shared_ptr<ActivityStore> store);

// Queues a message for a connected phone; false (and the message dropped)
// when the phone has no open connection. Never waits.
bool queue_to_phone(PhoneHub& hub, std::string_view device_id, DesktopMessage message);

PhoneLive compute_phone_live(PhoneHub& hub);
// Hands the live state to the phone-live hook; nothing while it is empty.
void publish_phone_live(PhoneHub& hub);
// The phone-changed hook (when filled), then publish_phone_live.
void announce_phone_change(PhoneHub& hub);
PhoneStatus build_phone_status(PhoneHub& hub);

// Closes the pairing window, clears the shown offer and announces it.
void end_pairing(PhoneHub& hub);
// Removes the phone's ring card and its target; the deadline is the caller's.
void clear_ring_card(PhoneHub& hub, std::string_view device_id);
// Ready phones whose feature list holds `word`, newest registration first.
std::vector<std::pair<std::string, std::string>> phones_with_feature(PhoneHub& hub, std::string_view word);
// The problem note card.
void show_phone_note(PhoneHub& hub, std::string_view title, std::string_view text);
// Body of a ring's thread: after the ring deadline has passed, publishes the
// live state once more, so pages see the ring end.
void expire_ring(std::weak_ptr<PhoneHub> hub);

// Sets `last_seen` of the device and saves; nothing for an unknown id. The
// caller holds the devices lock.
void touch_device(PairedDevices& devices, std::string_view device_id, std::uint64_t now);

// Unpairs: saves phone.json, ends the phone's connection, forgets its session
// and ring card, announces. True when a paired phone had that id. A removal
// that cannot be saved is refused and the phone stays paired (a lost phone
// must not come back at the next start).
Result<bool> remove_phone_device(PhoneHub& hub, std::string_view device_id);

// The compact JSON of the two records, keys in their documented order.
std::string phone_live_json(const PhoneLive& live);
std::string phone_status_json(const PhoneStatus& status);

} // namespace pivra
