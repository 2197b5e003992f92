#pragma once
// The shell's table of shared records that native commands look up by type.
// Each type is held once: registering a second record of a type keeps the
// first. Records are shared by reference count with the threads that use them.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace pivra {

class ManagedStates {
 public:
  // False (and the table unchanged) when a record of this type is held.
  template <class T>
  bool manage(std::shared_ptr<T> record) {
    std::lock_guard lock(mutex_);
    return records_.try_emplace(std::type_index(typeid(T)), std::move(record)).second;
  }

  // Null when no record of this type was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = records_.find(std::type_index(typeid(T)));
    if (found == records_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> records_;
};

} // namespace pivra
