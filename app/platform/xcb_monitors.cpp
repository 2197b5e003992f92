/*
 * Asks RandR for the active monitors of the root window and falls back to one rectangle covering
 * the whole screen.
 */
#include "app/platform/xcb_monitors.h"

#include <xcb/randr.h>

namespace pivra {

std::optional<std::vector<ScreenRect>> read_monitors(XcbConnection& x) {
  if (x.broken()) return std::nullopt;
  // This pointer belongs to XCB's own cache and must not be freed, unlike the reply below.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x.get(), &xcb_randr_id);
  if (randr && randr->present) {
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), nullptr));
    if (reply && reply->nMonitors > 0) {
      std::vector<ScreenRect> monitors;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        monitors.push_back(ScreenRect{it.data->x, it.data->y, it.data->width, it.data->height});
      }
      return monitors;
    }
  }
  // Also reached when RandR refuses the request or lists no monitor, so a returned list is not
  // empty.
  return std::vector<ScreenRect>{ScreenRect{0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels}};
}

} // namespace pivra
