#pragma once
// Where the user drags the rectangle of a snip. Once a rectangle is chosen
// the selector puts its picture on the clipboard as image/png and closes; Esc
// or a right click closes it empty. Only one is open at a time: opening it
// again closes the one that is open.

#include <cstdint>

#include "core/base/result.h"

namespace pivra {

class SnipSelector {
 public:
  virtual ~SnipSelector() = default;

  // Opens the selector and waits until it takes the pointer and keyboard:
  // the number of this opening, or one sentence saying why it could not open.
  virtual Result<std::uint64_t> open() = 0;
  // Whether the selector of this opening is still waiting for a rectangle.
  virtual bool is_open(std::uint64_t opening) = 0;
  // Closes it empty, if this opening is still the open one.
  virtual void close(std::uint64_t opening) = 0;
};

} // namespace pivra
