#pragma once
// What a snip request needs, shared by the screenshot and the screen readers.

#include <memory>
#include <optional>
#include <string>

#include "app/clipboard/clipboard.h"
#include "app/snip/capture_snip.h"
#include "app/snip/snip_requests.h"
#include "app/snip/snip_selector.h"

namespace pivra {

struct SnipService {
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<SnipSelector> selector;
  std::shared_ptr<SnipRequests> requests;
  SnipClock clock = steady_snip_clock();

  // capture_snip for `request`, current while no newer request began.
  std::optional<std::string> capture(std::uint64_t request) const;
};

} // namespace pivra
