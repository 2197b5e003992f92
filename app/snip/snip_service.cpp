/*
 * Lends the shared clipboard and selector by reference to one blocking capture_snip call.
 */
#include "app/snip/snip_service.h"

namespace pivra {

std::optional<std::string> SnipService::capture(std::uint64_t request) const {
  SnipCapture snip{*clipboard, *selector, clock};
  return capture_snip(snip, [this, request] { return requests->is_current(request); });
}

} // namespace pivra
