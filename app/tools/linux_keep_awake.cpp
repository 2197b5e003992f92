/*
 * Keeps up to three independent holds against sleep and blanking, taken when the state turns on
 * and given back when it turns off. Each helper returns quietly when its service fails and leaves
 * its members empty, so one missing service does not stop the next. release undoes whatever is
 * held, which lets switching off and destruction share it, and a second run finds nothing to do.
 */
#include "app/tools/linux_keep_awake.h"

#include <unistd.h>

#include <xcb/screensaver.h>

namespace pivra {
namespace {

constexpr const char* kInhibitWho = "Pivra";
constexpr const char* kInhibitWhy = "Keep-awake is on";

} // namespace

LinuxKeepAwake::LinuxKeepAwake() = default;

LinuxKeepAwake::~LinuxKeepAwake() { release(); }

void LinuxKeepAwake::apply(bool on) {
  // A repeated "on" would take a second set of holds. on_ records the request, not its success, so
  // a service that was missing is tried again only after an off and a new on.
  if (on == on_) return;
  on_ = on;
  if (!on) {
    release();
    return;
  }
  inhibit_sleep();
  inhibit_screen_saver();
  suspend_x_screen_saver(true);
}

void LinuxKeepAwake::inhibit_sleep() {
  Result<std::unique_ptr<DbusConnection>> system = DbusConnection::open_system(context_);
  if (!system) return;
  auto reply = (*system)->call_taking_descriptors(
      "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "sleep:idle", kInhibitWho, kInhibitWhy, "block"));
  if (!reply) return;
  // The inhibitor lasts while its descriptor is open, whatever happens to
  // the connection that asked for it.
  for (int fd : reply->descriptors) {
    // The first descriptor becomes the inhibitor; further ones are closed here, or they would stay
    // open.
    if (inhibitor_ < 0) {
      inhibitor_ = fd;
    } else {
      ::close(fd);
    }
  }
}

void LinuxKeepAwake::inhibit_screen_saver() {
  Result<std::unique_ptr<DbusConnection>> session = DbusConnection::open_session(context_);
  if (!session) return;
  Result<DbusValue> reply =
      (*session)->call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                       "Inhibit", g_variant_new("(ss)", kInhibitWho, kInhibitWhy));
  if (!reply) return;
  std::optional<std::int64_t> cookie = reply->child(0).integer();
  if (!cookie) return;
  // The desktop drops the inhibition when this connection goes.
  screen_saver_cookie_ = static_cast<std::uint32_t>(*cookie);
  // Connection and cookie are stored together, only after success; on an earlier return the local
  // connection is closed.
  session_ = std::move(*session);
}

void LinuxKeepAwake::suspend_x_screen_saver(bool suspend) {
  if (suspend && !x_) {
    Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open();
    if (!opened) return;
    x_ = std::move(*opened);
  }
  if (!x_) return;
  xcb_screensaver_suspend(x_->get(), suspend ? 1 : 0);
  // xcb buffers requests, so without the flush this one could stay in the process.
  xcb_flush(x_->get());
}

void LinuxKeepAwake::release() {
  if (inhibitor_ >= 0) ::close(inhibitor_);
  // Marks it as closed, so a later release cannot close a number that has since been reused.
  inhibitor_ = -1;
  // The cookie has to go back over the connection that is dropped just below.
  if (session_ && screen_saver_cookie_) {
    (void)session_->call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                         "UnInhibit", g_variant_new("(u)", *screen_saver_cookie_));
  }
  session_.reset();
  screen_saver_cookie_.reset();
  suspend_x_screen_saver(false);
  // The suspension also ends with the connection; a closed one leaves no trace.
  x_.reset();
}

} // namespace pivra
