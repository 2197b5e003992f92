#pragma once
// The notification-area icon on Linux. A GtkStatusIcon reports clicks with
// their buttons and positions, as the tray handler needs; when no system-tray
// host embeds it within a few seconds (desktops that only speak the
// StatusNotifier protocol), an Ayatana indicator takes its place until a
// system-tray host arrives and embeds the status icon after all. Indicators
// cannot report clicks, so theirs is a small menu whose items stand for the
// two clicks: "Settings" for the left click and "Menu" for the right click at
// the pointer. With neither host the application runs without an icon.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

#include "app/shell/window_shell.h"

namespace pivra {

class TrayIcon {
 public:
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  ~TrayIcon();

  // `icon` may be null; `trace` receives diagnostics lines.
  static Result<std::unique_ptr<TrayIcon>> create(const TrayIconOptions& options, GdkPixbuf* icon,
                                                  TrayIconHandler handler,
                                                  std::function<void(const std::string&)> trace);

 private:
  struct Impl;
  explicit TrayIcon(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace pivra
