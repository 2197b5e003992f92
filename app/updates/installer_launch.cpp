#include "app/updates/installer_launch.h"

#include <cstdio>

#include <fmt/format.h>

namespace pivra {

bool InstallerAppCell::set(const AppHandle& app) {
  std::lock_guard lock(mutex_);
  if (set_) return false;
  set_ = true;
  app_ = app;
  return true;
}

AppHandle InstallerAppCell::get() const {
  std::lock_guard lock(mutex_);
  return app_.lock();
}

void launch_installer(const InstallerAppCell& cell, const std::filesystem::path& installer) {
  AppHandle app = cell.get();
  if (!app) return;
  Status shown = app->opener().reveal(installer);
  if (!shown) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kInstallerFailedLine), installer.string(), shown.error().message));
    std::fflush(stderr);
  }
}

} // namespace pivra
