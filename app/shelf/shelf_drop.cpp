/*
 * Turns the window's raw drag callbacks into three events, hover, leave and drop, and acts on
 * them. A visit starts with the first motion, which decides whether the drag brings files; a leave
 * is settled later, so a drop right behind it still counts; an accepted drop then waits for its
 * data. Once a hover has been reported, the visit should end in a leave or a drop event, since
 * those switch the island's flag off again.
 */
#include "app/shelf/shelf_drop.h"

#include <algorithm>

#include "app/clipboard/clipboard_targets.h"
#include "app/shelf/shelf_records.h"
#include "app/shelf/shelf_store.h"
#include "app/shelf/uri_list.h"
#include "app/shell/emit.h"
#include "app/shell/shell_records.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

bool offers(const std::vector<std::string>& offered, std::string_view target) {
  return std::find(offered.begin(), offered.end(), target) != offered.end();
}

// The island's drop target, once connected.
struct ShelfDropSlot {
  std::shared_ptr<ShelfDropTarget> target;
};

std::vector<std::string> path_texts(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const auto& path : paths) texts.push_back(shelf_path_text(path));
  return texts;
}

} // namespace

void on_shelf_drop_event(App& app, const ShelfDropEvent& event) {
  auto shell = app.states().get<ShellRecords>();
  auto state = app.states().get<ShelfRecords>();
  // Looked up at each event, so switching the shelf off takes effect at once.
  if (!shell || !state || !snapshot_settings(shell->settings).features.shelf) return;
  switch (event.kind) {
    case ShelfDropEvent::Kind::hover:
      if (!state->shelf_drag->dragging()) emit_island_flag(app, kShelfDragEvent, true);
      return;
    case ShelfDropEvent::Kind::leave:
      emit_island_flag(app, kShelfDragEvent, false);
      return;
    case ShelfDropEvent::Kind::drop:
      emit_island_flag(app, kShelfDragEvent, false);
      // Comes after the flag is cleared, so the shelf's own files falling back reset the island
      // too but are not added again.
      if (state->shelf_drag->is_own_drop(path_texts(event.paths))) return;
      // Saving writes the file and reads every entry's metadata. A drop that
      // cannot be saved leaves the shelf as it was (the store says why).
      app.runtime().spawn_blocking([shelf = state->shelf, paths = event.paths] { (void)add_to_shelf(*shelf, paths); });
      return;
  }
}

bool drag_may_bring_files(App& app, const std::vector<std::string>& offered) {
  auto state = app.states().get<ShelfRecords>();
  // Two tests catch the shelf's own drag: the running state here, and below the marker it carries
  // among its targets.
  if (state && state->shelf_drag->dragging()) return false;
  return offers(offered, kUriListTarget) && !offers(offered, kShelfDragMarker);
}

ShelfDropTarget::ShelfDropTarget(std::weak_ptr<App> app, std::string own_host)
    : app_(std::move(app)), own_host_(std::move(own_host)) {}

void ShelfDropTarget::report(ShelfDropEvent event) {
  if (AppHandle app = app_.lock()) on_shelf_drop_event(*app, event);
}

bool ShelfDropTarget::drag_motion(const std::vector<std::string>& offered) {
  // Motion repeats while the pointer moves; the first answer holds for the whole visit.
  if (inside_) return has_files_;
  inside_ = true;
  // Coming back before a posted leave has run cancels it.
  pending_.reset();
  AppHandle app = app_.lock();
  has_files_ = app && drag_may_bring_files(*app, offered);
  if (has_files_) report({ShelfDropEvent::Kind::hover, {}});
  return has_files_;
}

void ShelfDropTarget::drag_leave() {
  inside_ = false;
  if (!has_files_) return;
  // The number tells leaves apart. After leave 1, a return and leave 2, the task for 1 finds 2
  // pending and does nothing; the task for 2 reports.
  const std::uint64_t leave = ++leaves_;
  pending_ = leave;
  AppHandle app = app_.lock();
  if (!app) return;
  // weak_from_this() works only for an object held by a shared_ptr, so targets have to be made
  // with make_shared.
  std::weak_ptr<ShelfDropTarget> weak = weak_from_this();
  app->shell().post([weak, leave] {
    if (auto self = weak.lock()) self->settle_leave(leave);
  });
}

void ShelfDropTarget::settle_leave(std::uint64_t leave) {
  if (pending_ != leave) return;
  pending_.reset();
  has_files_ = false;
  report({ShelfDropEvent::Kind::leave, {}});
}

bool ShelfDropTarget::drag_drop(const std::vector<std::string>& offered) {
  inside_ = false;
  pending_.reset();
  // False when the drag brought no files or its leave has already been settled.
  if (!has_files_) return false;
  has_files_ = false;
  AppHandle app = app_.lock();
  // Asked again because the shelf's own drag may have begun since the first motion.
  if (!app || !drag_may_bring_files(*app, offered)) {
    report({ShelfDropEvent::Kind::leave, {}});
    return false;
  }
  awaiting_data_ = true;
  return true;
}

bool ShelfDropTarget::drop_data(std::optional<std::string> uri_list) {
  // Data is taken once per accepted drop; unrequested or repeated data is turned away.
  if (!awaiting_data_) return false;
  awaiting_data_ = false;
  std::vector<std::filesystem::path> paths;
  if (uri_list) paths = paths_from_uri_list(*uri_list, own_host_);
  // Missing data and a list without usable paths end alike, as a leave.
  if (paths.empty()) {
    report({ShelfDropEvent::Kind::leave, {}});
    return false;
  }
  report({ShelfDropEvent::Kind::drop, std::move(paths)});
  return true;
}

void register_shelf_drop_targets(const AppHandle& app) {
  // A second call does nothing, nor does one made before the island window exists, which leaves
  // the way open for a later call.
  if (app->states().get<ShelfDropSlot>() || !app->shell().window_status(ISLAND_WINDOW).exists) return;
  auto target = std::make_shared<ShelfDropTarget>(app, own_host_name());
  // The slot is stored first; if it is not accepted, the window gets no target.
  if (!app->states().manage(std::make_shared<ShelfDropSlot>(ShelfDropSlot{target}))) return;
  app->shell().set_file_drop_target(ISLAND_WINDOW, std::move(target));
}

} // namespace pivra
