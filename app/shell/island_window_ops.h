#pragma once
// The island as the watcher changes it in the running application: every
// change is posted to the windowing thread, in order; placing the island and
// choosing its monitor wait for that thread's answer while the event loop
// runs. The reserved strip follows from the watcher's own thread.

#include <memory>

#include "app/shell/app.h"
#include "app/shell/island_watcher.h"

namespace pivra {

class AppIslandWindow : public IslandWindowOps {
 public:
  AppIslandWindow(AppHandle app, std::shared_ptr<IslandGeometry> geometry)
      : app_(std::move(app)), geometry_(std::move(geometry)) {}

  bool island_exists() override;
  NativeWindowId island_window() override;
  bool typing_mode() override;
  void set_click_through(bool through) override;
  void emit_hover(bool hovered) override;
  void hide() override;
  void show() override;
  void set_no_activate() override;
  void end_typing() override;
  std::optional<PlacementMonitor> place(const Settings& settings) override;
  std::optional<PlacementMonitor> chosen_monitor(const Settings& settings) override;
  void update_appbar(const Settings& settings) override;

 private:
  void post(std::function<void(App& app)> change);

  AppHandle app_;
  std::shared_ptr<IslandGeometry> geometry_;
};

} // namespace pivra
