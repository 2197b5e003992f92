/*
 * Answers the probe's questions with X requests on the calling thread's connection, which each X
 * method looks up anew, giving nothing when there is none. The process id comes from the window's
 * own property first and from the server's X-Resource extension second. Program paths do not
 * involve X and go to the /proc reader.
 */
#include "app/foreground/xcb_foreground_probe.h"

#include <xcb/res.h>

#include "app/foreground/foreground_app.h"
#include "app/foreground/process_image_path.h"
#include "app/platform/xcb_connection.h"

namespace pivra {
namespace {

// Enough bytes for the longest title kept, in any encoding.
constexpr std::uint32_t kTitleBytes = kMaxWindowTitleChars * 4;

// The process of a window's client as the server knows it (local clients only).
std::optional<std::uint32_t> client_pid(XcbConnection& x, xcb_window_t window) {
  // The extension is optional on a server, so its presence is checked before any request is sent
  // to it.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x.get(), &xcb_res_id);
  if (!extension || !extension->present) return std::nullopt;
  xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  XcbReply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(x.get(), xcb_res_query_client_ids(x.get(), 1, &spec), nullptr));
  if (!reply) return std::nullopt;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
    if (!(ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
    // An entry may carry no value at all, so the length is checked before the first word is read.
    if (xcb_res_client_id_value_value_length(ids.data) < 1) continue;
    const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
    // Zero is passed over, so a returned id is always a real number that the callers can look up.
    if (pid != 0) return pid;
  }
  return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> XcbForegroundProbe::active_window() {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return std::nullopt;
  return read_active_window(*x);
}

std::optional<WindowFacts> XcbForegroundProbe::window_facts(std::uint64_t window) {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window);
  // One round trip for all three; each answer stands for itself.
  const PendingProperty pid_request = ask_property(*x, id, x->ewmh()->_NET_WM_PID, 4);
  const PendingProperty net_name_request = ask_property(*x, id, x->ewmh()->_NET_WM_NAME, kTitleBytes);
  const PendingProperty name_request = ask_property(*x, id, XCB_ATOM_WM_NAME, kTitleBytes);
  auto pid = take_property(*x, pid_request);
  auto net_name = take_property(*x, net_name_request);
  auto name = take_property(*x, name_request);
  // An empty outer answer gives up the whole window, while an empty inner one only means that this
  // property has nothing to offer.
  if (!pid || !net_name || !name) return std::nullopt;

  WindowFacts facts;
  if (*pid && (*pid)->type == XCB_ATOM_CARDINAL) {
    const std::vector<std::uint32_t> items = (*pid)->items();
    if (!items.empty() && items[0] != 0) facts.pid = items[0];
  }
  if (!facts.pid) facts.pid = client_pid(*x, id);
  // The EWMH name is used only when it is typed as UTF-8; otherwise the older WM_NAME serves,
  // which may be in another encoding.
  if (*net_name && (*net_name)->type == x->ewmh()->UTF8_STRING) {
    facts.title = property_text(**net_name);
  } else if (*name) {
    facts.title = property_text(**name);
  }
  return facts;
}

std::vector<std::uint64_t> XcbForegroundProbe::child_windows(std::uint64_t window) {
  XcbConnection* x = thread_xcb_connection();
  if (!x) return {};
  XcbReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), static_cast<xcb_window_t>(window)), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // children points into the reply's memory, so the ids are copied out, widened to 64 bits, before
  // tree goes away.
  return std::vector<std::uint64_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

std::optional<std::string> XcbForegroundProbe::process_image_path(std::uint32_t pid) {
  // The namespace is needed: the bare name would find this method again and recurse without end.
  return pivra::process_image_path(pid);
}

} // namespace pivra
