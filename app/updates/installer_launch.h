#pragma once
// Handing a finished installer on. Linux cannot run the Windows installer,
// and downloaded code is never run: the file is shown selected in the file
// manager and the application keeps running.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/shell/app.h"

namespace pivra {

inline constexpr std::string_view kInstallerFailedLine = "[pivra] could not start the installer {}: {}";

// The application handle the launch needs, stored once by set-up; held
// weakly so that the state that keeps the cell does not keep the application.
class InstallerAppCell {
 public:
  // False (and the first kept) when a handle was stored before.
  bool set(const AppHandle& app);
  AppHandle get() const;

 private:
  mutable std::mutex mutex_;
  bool set_ = false;
  std::weak_ptr<App> app_;
};

// Does nothing before set-up has stored the handle (the installer stays in
// its folder); otherwise shows it, or writes the failure to standard error.
void launch_installer(const InstallerAppCell& cell, const std::filesystem::path& installer);

} // namespace pivra
