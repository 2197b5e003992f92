/*
 * Keeps the activities in a map behind one mutex and tells others about each change. A write
 * builds and checks a copy, stores it, and queues its events under the same lock, so queue order
 * is the order of the changes. After unlocking, deliver() sends the queue to subscribers and, for
 * changes to the map, calls the change hook and the wake signal with the lock released.
 * LockedActivities gives other code the same pattern: edit and publish under the lock, deliver on
 * unlock.
 */
#include "app/store/activity_store.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/activity/activity_validation.h"
#include "core/base/clock.h"

namespace pivra {

namespace {

StoreError invalid(const ValidationError& error) {
  return StoreError{StoreError::Kind::invalid, error.field, error.message};
}

StoreError not_found() { return StoreError{StoreError::Kind::not_found, {}, {}}; }
StoreError changed_card() { return StoreError{StoreError::Kind::changed, {}, {}}; }

// What the person is asked; progress, times, icon and media may change under
// a press without it answering something else.
bool asks_the_same(const Activity& before, const Activity& after) {
  return before.title == after.title && before.subtitle == after.subtitle && before.state == after.state &&
         before.actions == after.actions;
}
StoreError built_in() { return StoreError{StoreError::Kind::built_in, {}, {}}; }

// The activity to evict: lowest priority, then earliest written, never `keep`.
// Among equals the first one met wins.
const Activity* eviction_candidate(const ActivityMap& activities, std::string_view keep) {
  const Activity* chosen = nullptr;
  for (const auto& [id, activity] : activities) {
    if (id == keep) continue;
    if (!chosen || activity.priority < chosen->priority ||
        (activity.priority == chosen->priority && activity.updated_at < chosen->updated_at)) {
      chosen = &activity;
    }
  }
  return chosen;
}

// The change has two levels: an empty outer one leaves the field alone, while a present one with
// nothing inside clears it.
template <class T>
void apply_clearable(std::optional<T>& field, const Clearable<T>& change) {
  if (change) field = *change;
}

// For fields that cannot be cleared; an absent change leaves the old value.
template <class T>
void apply_replacement(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

// Leaves out ttl, which needs the current time and can fail; patch() works it out itself.
void apply_patch_fields(Activity& activity, const ActivityPatch& patch) {
  apply_replacement(activity.title, patch.title);
  apply_clearable(activity.subtitle, patch.subtitle);
  apply_clearable(activity.icon, patch.icon);
  apply_replacement(activity.template_, patch.template_);
  apply_replacement(activity.state, patch.state);
  apply_replacement(activity.priority, patch.priority);
  apply_clearable(activity.progress, patch.progress);
  apply_clearable(activity.started_at, patch.started_at);
  apply_clearable(activity.ends_at, patch.ends_at);
  apply_replacement(activity.actions, patch.actions);
  apply_clearable(activity.media, patch.media);
}

} // namespace

std::string StoreError::text() const {
  switch (kind) {
    case Kind::not_found:
      return "activity not found";
    case Kind::built_in:
      return "built-in activities cannot be changed through the API";
    case Kind::invalid:
      return field + ": " + message;
    case Kind::changed:
      return std::string(kCardChanged);
  }
  return {};
}

bool is_built_in_source(std::string_view source) { return source.starts_with(kBuiltInPrefix); }

// True when `a` is listed before `b`: higher priority first, then the later write. The id settles
// ties, so two activities with different ids do not compare as equal.
bool compare_activities(const Activity& a, const Activity& b) {
  if (a.priority != b.priority) return a.priority > b.priority;
  if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
  return a.id < b.id;  // byte order; a prefix sorts before its continuation
}

void sort_activities(std::vector<Activity>& activities) {
  // Unlike the store's own map, a caller's vector may hold one id twice; a stable sort keeps such
  // entries in their given order.
  std::stable_sort(activities.begin(), activities.end(), compare_activities);
}

std::optional<ServerEvent> take_activity(ActivityMap& activities, std::string_view id,
                                         RemovalReason reason) {
  auto it = activities.find(id);
  if (it == activities.end()) return std::nullopt;
  // The event copies the id before the erase. That matters to upsert(), which passes an id living
  // inside the very entry to be erased.
  ServerEvent removed = ActivityRemoved{it->first, reason};
  activities.erase(it);
  return removed;
}

void push_event(Batch& batch, std::optional<ServerEvent> event) {
  if (event) batch.push_back(std::move(*event));
}

// ---- LockedActivities ----

LockedActivities::LockedActivities(ActivityStore& store) : store_(&store), lock_(store.mutex_) {}

// The moved-from guard no longer owns the lock, so its destructor neither unlocks nor delivers.
LockedActivities::LockedActivities(LockedActivities&& other) noexcept
    : store_(other.store_), lock_(std::move(other.lock_)) {}

LockedActivities::~LockedActivities() { unlock(); }

ActivityMap& LockedActivities::activities() { return store_->activities_; }

std::uint64_t LockedActivities::now() const { return store_->now(); }

// Only queues; nothing is sent until this guard unlocks. The batch counts as a change to the map,
// so the hook and the wake signal follow it.
void LockedActivities::publish(Batch batch) { store_->enqueue_locked(std::move(batch), false); }

// A second call does nothing, so the destructor may follow an explicit unlock. The mutex is
// released first because deliver() locks it again.
void LockedActivities::unlock() {
  if (!lock_.owns_lock()) return;
  lock_.unlock();
  store_->deliver();
}

// ---- ActivityStore ----

ActivityStore::ActivityStore(StoreClock clock)
    : clock_(clock ? std::move(clock) : StoreClock(now_ms)) {}

std::optional<Activity> ActivityStore::get(std::string_view id) const {
  std::lock_guard lock(mutex_);
  auto it = activities_.find(id);
  if (it == activities_.end()) return std::nullopt;
  return it->second;
}

std::vector<Activity> ActivityStore::list() const {
  std::lock_guard lock(mutex_);
  return sorted_locked();
}

// Call with mutex_ held: the pointers lead into the map and must stay valid until the copies are
// made.
std::vector<Activity> ActivityStore::sorted_locked() const {
  // Sorting pointers and copying once is cheaper than sorting the copies.
  // Ids are unique, so the order is total and any sort gives the same result.
  std::vector<const Activity*> order;
  order.reserve(activities_.size());
  for (const auto& [id, activity] : activities_) order.push_back(&activity);
  std::sort(order.begin(), order.end(),
            [](const Activity* a, const Activity* b) { return compare_activities(*a, *b); });
  std::vector<Activity> copies;
  copies.reserve(order.size());
  for (const Activity* activity : order) copies.push_back(*activity);
  return copies;
}

// Creates an activity or replaces one whole. Fields left out of the input go back to their
// defaults rather than keep old values; only created_at is carried over. The map and the counters
// are touched only after the checks have passed.
Result<Activity, StoreError> ActivityStore::upsert(const ActivityInput& input, bool from_api) {
  std::unique_lock lock(mutex_);
  const std::uint64_t now = clock_();

  // A generated id uses the next counter value; the counter only moves when
  // the write succeeds, so a refusal leaves the store exactly as it was.
  const std::uint64_t seq = next_seq_ + 1;
  // Time and counter in hex after an "a": a time of 255 and a counter of 1 give "aff1".
  std::string id = input.id ? *input.id : fmt::format("a{:x}{:x}", now, seq);

  auto existing = activities_.find(std::string_view(id));
  if (existing != activities_.end() && from_api && is_built_in_source(existing->second.source)) {
    return built_in();
  }

  Activity activity;
  activity.id = std::move(id);
  activity.source = input.source.value_or("api");
  activity.title = input.title;
  activity.subtitle = input.subtitle;
  activity.icon = input.icon;
  activity.template_ = input.template_.value_or(ActivityTemplate::status);
  activity.state = input.state.value_or(ActivityState::active);
  activity.priority = input.priority.value_or(ActivityPriority::normal);
  activity.progress = input.progress;
  activity.started_at = input.started_at;
  activity.ends_at = input.ends_at;
  activity.actions = input.actions.value_or(std::vector<Action>{});
  activity.media = input.media;
  activity.created_at = existing != activities_.end() ? existing->second.created_at : now;
  activity.updated_at = now;

  auto expiry = expiry_from_ttl(now, input.ttl);
  if (!expiry) return invalid(expiry.error());
  activity.expires_at = *expiry;

  if (auto error = validate_activity(activity, from_api)) return invalid(*error);

  if (!input.id) next_seq_ = seq;
  // Moves on each upsert, even one with the same content, so a press made against the earlier card
  // is refused. The counter is shared by the whole store, so a card removed and made again does
  // not get an old revision back.
  activity.revision = ++last_revision_;
  Batch batch;
  batch.push_back(ActivityUpdated{activity});
  if (existing != activities_.end()) {
    existing->second = activity;
  } else {
    activities_.emplace(activity.id, activity);
  }
  // Runs after the insert, with the new card exempt, so a low-priority card is still accepted into
  // a full store and another makes room. The removals follow the update in the same batch.
  while (activities_.size() > kStoreCapacity) {
    const Activity* victim = eviction_candidate(activities_, activity.id);
    push_event(batch, take_activity(activities_, victim->id, RemovalReason::evicted));
  }
  enqueue_locked(std::move(batch), false);
  lock.unlock();
  deliver();
  return activity;
}

// Changes only the fields given, on a copy; an error on the way leaves the stored card and its
// revision as they were.
Result<Activity, StoreError> ActivityStore::patch(std::string_view id, const ActivityPatch& patch,
                                                  bool from_api) {
  std::unique_lock lock(mutex_);
  const std::uint64_t now = clock_();
  auto it = activities_.find(id);
  if (it == activities_.end()) return not_found();
  if (from_api && is_built_in_source(it->second.source)) return built_in();

  Activity changed = it->second;
  apply_patch_fields(changed, patch);
  // A new ttl counts from the time of this patch, not from the card's creation. An explicit empty
  // one removes the expiry, and an absent one keeps the old expiry.
  if (patch.ttl) {
    if (*patch.ttl) {
      auto expiry = expiry_from_ttl(now, **patch.ttl);
      if (!expiry) return invalid(expiry.error());
      changed.expires_at = *expiry;
    } else {
      changed.expires_at.reset();
    }
  }
  // Even a patch to progress alone counts as a write, so the card moves ahead of others of its
  // priority.
  changed.updated_at = now;
  if (auto error = validate_activity(changed, from_api)) return invalid(*error);

  // A progress patch on a card at revision 7 keeps 7, and a press naming 7 still works. A new
  // title gives a higher number, and that press is answered with `changed`.
  if (!asks_the_same(it->second, changed)) changed.revision = ++last_revision_;
  it->second = changed;
  enqueue_locked(Batch{ActivityUpdated{changed}}, false);
  lock.unlock();
  deliver();
  return changed;
}

bool ActivityStore::remove(std::string_view id, RemovalReason reason) {
  std::unique_lock lock(mutex_);
  auto removed = take_activity(activities_, id, reason);
  if (!removed) return false;
  enqueue_locked(Batch{std::move(*removed)}, false);
  lock.unlock();
  deliver();
  return true;
}

// Finds the action, announces it and, for a dismissing action, removes the card. Without a
// revision the press is taken against whatever the card says now.
Result<Action, StoreError> ActivityStore::press(std::string_view id, std::string_view action_id,
                                                std::optional<std::uint64_t> revision) {
  std::unique_lock lock(mutex_);
  auto it = activities_.find(id);
  if (it == activities_.end()) return not_found();
  const Activity& card = it->second;
  if (revision && *revision != card.revision) return changed_card();
  auto action = std::find_if(card.actions.begin(), card.actions.end(),
                             [&](const Action& a) { return a.id == action_id; });
  if (action == card.actions.end()) return not_found();
  // Copied because the removal below destroys the card that `card` and `action` point into.
  Action pressed = *action;

  // Queued before the removal, so subscribers hear of the press while the card still exists for
  // them. The press alone changes nothing in the map, hence broadcast only; the removal is queued
  // on its own so that the hook runs for it.
  enqueue_locked(Batch{ActionInvoked{card.id, pressed.id, card.source, card.revision}}, true);
  if (pressed.dismiss) {
    Batch removed;
    push_event(removed, take_activity(activities_, id, RemovalReason::dismissed));
    enqueue_locked(std::move(removed), false);
  }
  lock.unlock();
  deliver();
  return pressed;
}

BroadcastReceiver<ServerEvent> ActivityStore::subscribe() { return events_.subscribe(); }

// For events that change no activity: subscribers get them, but the hook and the wake signal are
// skipped.
void ActivityStore::announce(ServerEvent event) {
  {
    std::lock_guard lock(mutex_);
    enqueue_locked(Batch{std::move(event)}, true);
  }
  deliver();
}

// The first hook stays for good and later ones are refused. It is held by a shared pointer so that
// deliver() can take hold of it under the lock and call it after unlocking.
bool ActivityStore::set_change_hook(ChangeHook hook) {
  std::lock_guard lock(mutex_);
  if (change_hook_) return false;
  change_hook_ = std::make_shared<const ChangeHook>(std::move(hook));
  return true;
}

LockedActivities ActivityStore::lock() { return LockedActivities(*this); }

// Call with mutex_ held, in the same locked stretch as the change itself, and call deliver() after
// unlocking. An empty batch is dropped so that it does not run the hook for nothing.
void ActivityStore::enqueue_locked(Batch events, bool broadcast_only) {
  if (events.empty()) return;
  queue_.push_back(Publication{std::move(events), broadcast_only});
}

void ActivityStore::deliver() {
  std::unique_lock lock(mutex_);
  // Covers a hook that writes to the store as well: its events join the queue and the outer loop
  // sends them. A caller leaving here may return before its own events have gone out.
  if (delivering_) return;  // that thread delivers ours too, in queue order
  delivering_ = true;
  while (!queue_.empty()) {
    Publication publication = std::move(queue_.front());
    queue_.pop_front();
    std::shared_ptr<const ChangeHook> hook = change_hook_;
    // Subscribers and the hook run unlocked, so they may call back into the store; list() below
    // also locks for itself.
    lock.unlock();

    for (auto& event : publication.events) events_.send(std::move(event));
    if (!publication.broadcast_only) {
      // The hook gets the list as it is now, which may already hold changes whose events are still
      // queued.
      if (hook && *hook) (*hook)(list());
      wake_.notify();
    }

    lock.lock();
  }
  // Cleared under the same lock that found the queue empty, so a batch added by another thread is
  // either seen by the loop or delivered by that thread.
  delivering_ = false;
}

} // namespace pivra
