#pragma once
// Who uses the microphone or the camera now, as the island names them: one
// name per program (the display names below), sorted, each name once, and
// the time each was first seen using the device when that is known.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/activity_store.h"
#include "core/activity/activity.h"

namespace pivra {

struct DeviceUser {
  std::string name;
  std::optional<std::uint64_t> since;  // Unix ms; none for a user already there when watching began
  bool operator==(const DeviceUser&) const = default;
};

inline constexpr std::string_view kSelfName = "Pivra";
// How often a card on show is looked for in the store (a dismissed card
// comes back while the device is in use).
inline constexpr std::chrono::milliseconds kDeviceCardCheck{1500};

// The name shown for a program file's name: "Pivra" for this application,
// a known program's name when its lower-cased name contains a table key
// ("Teams", "Zoom", "Chrome", ...), else the name without anything after its
// first '_' and without a final ".exe" or ".EXE"; "An app" when nothing is
// left. Bytes that are not UTF-8 become U+FFFD.
std::string device_user_name(std::string_view program);

// Our own program or our web views' processes (left out of camera users).
bool is_self_or_web_view(std::string_view program);

// Sorted by name (bytes), then by since (none first); later repeats of a
// name are dropped.
std::vector<DeviceUser> sorted_device_users(std::vector<DeviceUser> users);

// A card's subtitle holds at most this many characters of names.
inline constexpr std::size_t kDeviceUsersChars = 240;

// "A", "A, B", or "A, B +N" for N more; cut to kDeviceUsersChars.
std::string device_user_names(const std::vector<std::string>& names);

// The smallest since among the users that have one.
std::optional<std::uint64_t> earliest_since(const std::vector<DeviceUser>& users);

// When each use (a stream or a process, by its id) was first seen. Uses
// already there when watching begins get no time.
class FirstSeen {
 public:
  // The uses seen now; forgets those that ended.
  std::vector<std::optional<std::uint64_t>> see(const std::vector<std::uint64_t>& ids, std::uint64_t now);
  // Watching begins afresh (start, or the feature switched on again).
  void restart();

 private:
  struct Seen {
    std::uint64_t id;
    std::optional<std::uint64_t> since;
  };
  std::vector<Seen> seen_;
  bool watching_ = false;
};

// One use of a device: its id (a stream, a process) and its program's name.
struct DeviceUse {
  std::uint64_t id = 0;
  std::string program;
};

// The users of the uses seen now, named, sorted, each name once; `first_seen`
// gives their start times.
std::vector<DeviceUser> device_users(const std::vector<DeviceUse>& uses, FirstSeen& first_seen, std::uint64_t now);

// A device's card as last written, and when it is written again: when what it
// shows changed (`shows`: the names and states it is written from), when
// asked, or when the store no longer holds it (dismissed or evicted).
class DeviceCard {
 public:
  DeviceCard(ActivityStore& store, std::string_view id) : store_(store), id_(id) {}

  void show(std::string shows, ActivityInput card, bool always);
  // A card on show that the store no longer holds is written again.
  void check_store();
  // Removed (reason deleted) when on show.
  void remove();
  bool shown() const { return last_.has_value(); }

 private:
  ActivityStore& store_;
  std::string id_;
  struct Shown {
    std::string shows;
    ActivityInput card;
  };
  std::optional<Shown> last_;
};

} // namespace pivra
