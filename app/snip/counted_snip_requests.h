#pragma once
// Snip requests over the small tools' record: its request counter and its
// `snipping` flag (set and announced through the record's own functions).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "app/snip/snip_requests.h"

namespace pivra {

class CountedSnipRequests final : public SnipRequests {
 public:
  // `set_snipping` stores the flag and announces it; `snipping` reads it.
  CountedSnipRequests(std::atomic<std::uint64_t>& counter, std::function<void(bool)> set_snipping,
                      std::function<bool()> snipping)
      : counter_(counter), set_snipping_(std::move(set_snipping)), snipping_(std::move(snipping)) {}

  std::uint64_t begin() override { return counter_.fetch_add(1) + 1; }
  bool is_current(std::uint64_t request) const override { return counter_.load() == request; }
  void set_snipping(bool on) override {
    std::lock_guard lock(flag_lock_);
    set_snipping_(on);
  }
  bool end_if_current(std::uint64_t request) override {
    // A newer request counts itself before it takes this lock to switch the
    // flag on, so either it is seen here or its "on" comes after this "off".
    std::lock_guard lock(flag_lock_);
    if (counter_.load() != request) return false;
    set_snipping_(false);
    return true;
  }
  void clear_snipping() override {
    // Read and switch under one lock, so a screenshot's "on" is never lost
    // between them.
    std::lock_guard lock(flag_lock_);
    if (snipping_()) set_snipping_(false);
  }

 private:
  std::atomic<std::uint64_t>& counter_;
  std::function<void(bool)> set_snipping_;
  std::function<bool()> snipping_;
  std::mutex flag_lock_;
};

} // namespace pivra
