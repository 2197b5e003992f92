#pragma once
// One snip at a time: screenshots and both screen readers draw their request
// number from one counter, and a request that is no longer the newest gives
// up at its next look. The small tools' record keeps the counter and the
// `snipping` flag the island shows while a screenshot waits.

#include <cstdint>

namespace pivra {

class SnipRequests {
 public:
  virtual ~SnipRequests() = default;
  // A new request: its number. Every older request stops being current.
  virtual std::uint64_t begin() = 0;
  virtual bool is_current(std::uint64_t request) const = 0;
  // Sets `snipping` and announces the small tools' flags.
  virtual void set_snipping(bool on) = 0;
  // Switches `snipping` off and announces it, only when it was on.
  virtual void clear_snipping() = 0;
  // Switches `snipping` off and announces it when `request` is still the
  // newest, in one step with that check, so that a newer request's "on" is
  // never wiped; true when it was the newest.
  virtual bool end_if_current(std::uint64_t request) = 0;
};

} // namespace pivra
