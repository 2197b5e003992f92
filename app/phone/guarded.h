#pragma once
// Small sharing tools of the phone hub: a value with its own lock, and a slot
// that is filled at most once.

#include <mutex>
#include <optional>
#include <utility>

namespace pivra {

// A value that is only reached while its lock is held:
//   auto sessions = hub.sessions.lock();
//   sessions->clear();
template <class T>
class Guarded {
 public:
  class Access {
   public:
    explicit Access(Guarded& owner) : lock_(owner.mutex_), value_(&owner.value_) {}
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Access lock() { return Access(*this); }

 private:
  std::mutex mutex_;
  T value_{};
};

// Empty at first and filled at most once; later fills are dropped. Readers
// get a copy of the value, so a hook is never called with the lock held.
template <class T>
class OnceSlot {
 public:
  // False (and the slot unchanged) when it was already filled.
  bool fill(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    value_ = std::move(value);
    return true;
  }

  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

} // namespace pivra
