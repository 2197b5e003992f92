#pragma once
// The one store of live activities. Every producer writes here; readers learn
// of each change three ways, in this order: the ServerEvent values on the
// broadcast channel, the sorted list handed to the change hook, and a wake-up
// of the expiry task.
//
// One lock guards the map. Changes are made under it, and their announcements
// are queued under it too, so the queue holds them in the order the changes
// were made; they are delivered after the lock is released, one publication
// at a time, by whichever writer finds the queue idle. Listeners therefore
// see events and lists in the store's own order even with many concurrent
// writers, and no hook ever runs with the map lock held. A writer whose
// publication is still queued behind another thread's delivery returns at
// once; that thread delivers it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/store/broadcast.h"
#include "app/store/wake_signal.h"
#include "core/activity/activity.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::size_t kStoreCapacity = 32;
inline constexpr std::size_t kBroadcastCapacity = 256;
// Sources (and, by convention, ids) of the application's own activities.
inline constexpr std::string_view kBuiltInPrefix = "pivra.";
// The refusal of a press made on a card as it was before its question changed.
inline constexpr std::string_view kCardChanged = "This card changed. Look at it again.";

// The store's refusal.
struct StoreError {
  enum class Kind { not_found, built_in, invalid, changed };
  Kind kind = Kind::not_found;
  // For `invalid`: the field's JSON path and the message.
  std::string field;
  std::string message;

  // "activity not found", "built-in activities cannot be changed through the
  // API", "<field>: <message>", or for a press on a card that changed since
  // it was shown kCardChanged.
  std::string text() const;
  bool operator==(const StoreError&) const = default;
};

// Milliseconds since the Unix epoch; tests inject a fake.
using StoreClock = std::function<std::uint64_t()>;
// Receives every published, sorted list of activities.
using ChangeHook = std::function<void(const std::vector<Activity>&)>;

struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using ActivityMap = std::unordered_map<std::string, Activity, IdHash, std::equal_to<>>;
// Announcements collected under the lock, published after it is released.
using Batch = std::vector<ServerEvent>;

bool is_built_in_source(std::string_view source);

// Display order: priority descending, then updated_at descending, then id
// bytes ascending (a prefix before its continuation). True when `a` goes first.
bool compare_activities(const Activity& a, const Activity& b);
void sort_activities(std::vector<Activity>& activities);

// Removes `id` from a map the caller holds locked; the matching announcement,
// or nullopt when there was no such activity.
std::optional<ServerEvent> take_activity(ActivityMap& activities, std::string_view id,
                                         RemovalReason reason);
void push_event(Batch& batch, std::optional<ServerEvent> event);

class ActivityStore;

// Exclusive access to the map, for work on several activities at once.
// Announcements handed to `publish` leave in order with every other change
// once this lock is released (by `unlock` or the destructor).
class LockedActivities {
 public:
  LockedActivities(LockedActivities&&) noexcept;
  LockedActivities& operator=(LockedActivities&&) = delete;
  ~LockedActivities();

  ActivityMap& activities();
  // The store's clock, read under the lock.
  std::uint64_t now() const;
  void publish(Batch batch);
  // Releases the lock and delivers what was published under it.
  void unlock();

 private:
  friend class ActivityStore;
  explicit LockedActivities(ActivityStore& store);
  ActivityStore* store_;
  std::unique_lock<std::mutex> lock_;
};

class ActivityStore {
 public:
  explicit ActivityStore(StoreClock clock = {});
  ActivityStore(const ActivityStore&) = delete;
  ActivityStore& operator=(const ActivityStore&) = delete;

  std::optional<Activity> get(std::string_view id) const;
  // Copies of every activity in display order.
  std::vector<Activity> list() const;
  // Creates or replaces one activity; `from_api` applies the rules for
  // outside programs (no reserved source, no media template, no change of
  // built-in activities).
  Result<Activity, StoreError> upsert(const ActivityInput& input, bool from_api);
  Result<Activity, StoreError> patch(std::string_view id, const ActivityPatch& patch,
                                     bool from_api);
  // True when the activity existed (and its removal was announced).
  bool remove(std::string_view id, RemovalReason reason);
  // A press on button `action_id` of a card: announced (broadcast only) and,
  // for a dismissing button, followed by the card's removal, both in order
  // with every change. With a `revision`, only the card of that revision
  // takes it: another is refused as `changed`, and nothing is announced.
  // Gives the button pressed.
  Result<Action, StoreError> press(std::string_view id, std::string_view action_id,
                                   std::optional<std::uint64_t> revision);

  // A receiver of every announcement published after this call.
  BroadcastReceiver<ServerEvent> subscribe();
  // The number the next announcement will carry on the broadcast: a
  // receiver subscribed now reads announcements from this number on.
  std::uint64_t announcement_count() const { return events_.sent_count(); }
  // Sends one announcement on the broadcast only (no change hook, no wake-up),
  // in order with the store's published changes. Used for action presses.
  void announce(ServerEvent event);

  // Ends the broadcast: receivers read what it holds, then learn it closed,
  // which ends the providers that listen for presses. Later changes are no
  // longer broadcast.
  void close_broadcast() { events_.close(); }

  // Sets the change hook once; false (and nothing changes) when one is set.
  // The hook runs on a publishing thread without the store lock held; it must
  // not throw.
  bool set_change_hook(ChangeHook hook);

  LockedActivities lock();

  // The expiry task waits here; every publication of changes wakes it.
  WakeSignal& wake() { return wake_; }
  std::uint64_t now() const { return clock_(); }

 private:
  friend class LockedActivities;

  struct Publication {
    Batch events;
    bool broadcast_only = false;
  };

  // Both called with mutex_ held.
  void enqueue_locked(Batch events, bool broadcast_only);
  std::vector<Activity> sorted_locked() const;
  // Called without mutex_: delivers queued publications unless another
  // thread is already doing so.
  void deliver();

  StoreClock clock_;
  mutable std::mutex mutex_;
  ActivityMap activities_;
  std::uint64_t next_seq_ = 0;
  std::uint64_t last_revision_ = 0;
  std::deque<Publication> queue_;
  bool delivering_ = false;
  std::shared_ptr<const ChangeHook> change_hook_;

  BroadcastSender<ServerEvent> events_{kBroadcastCapacity};
  WakeSignal wake_;
};

} // namespace pivra
