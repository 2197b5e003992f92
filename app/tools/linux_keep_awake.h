#pragma once
// Keep-awake on a Linux desktop, used only on the "pivra-keep-awake" thread:
// a logind inhibitor of sleep and idle ("block", held for as long as its
// descriptor is open), the session's screen saver inhibited where the
// desktop offers org.freedesktop.ScreenSaver, and the X screen saver (and
// with it display power saving) suspended over a connection of its own.
// A missing service is skipped; every bus call has a time limit.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/platform/dbus_connection.h"
#include "app/platform/thread_main_context.h"
#include "app/platform/xcb_connection.h"
#include "app/tools/keep_awake.h"

namespace pivra {

class LinuxKeepAwake final : public KeepAwakeSwitch {
 public:
  LinuxKeepAwake();
  ~LinuxKeepAwake() override;
  void apply(bool on) override;

 private:
  void inhibit_sleep();
  void inhibit_screen_saver();
  void suspend_x_screen_saver(bool suspend);
  void release();

  ThreadMainContext context_;
  bool on_ = false;
  int inhibitor_ = -1;
  std::unique_ptr<DbusConnection> session_;
  std::optional<std::uint32_t> screen_saver_cookie_;
  std::unique_ptr<XcbConnection> x_;
};

} // namespace pivra
