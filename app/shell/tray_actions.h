#pragma once
// What the tray panel's buttons do, by action name. The shell answers its own
// (settings, tour, demo, quit); a feature with buttons on the panel adds its
// rows through a registration function of its module
// (register_phone_tray_actions and the like) before the shell is built.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/shell/app.h"

namespace pivra {

// Runs on the windowing thread once the panel is hidden; it must stay short.
using TrayAction = std::function<void(App& app)>;

class TrayActions {
 public:
  // False (and the first row kept) when the name is already taken.
  bool add(std::string name, TrayAction action);
  // Null when no row has the name.
  const TrayAction* find(std::string_view name) const;

 private:
  std::map<std::string, TrayAction, std::less<>> rows_;
};

} // namespace pivra
