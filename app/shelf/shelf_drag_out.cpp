/*
 * A request crosses threads twice: the command reads the ids, a blocking task checks the files,
 * and a task posted to the windowing thread starts the drag. The reply travels along and is used
 * once, at the first failure or when the drag ends. If the app is gone by the time the files are
 * checked, nothing is sent.
 */
#include "app/shelf/shelf_drag_out.h"

#include <sys/stat.h>

#include "app/clipboard/clipboard_targets.h"
#include "app/shelf/shelf_drop.h"
#include "app/shelf/shelf_records.h"
#include "app/shelf/uri_list.h"
#include "app/web/window_defs.h"

namespace pivra {
namespace {

CommandResult reply_text(std::string_view text) { return reply_value(nlohmann::ordered_json(std::string(text))); }

} // namespace

std::vector<std::filesystem::path> reachable_shelf_files(const ShelfStore& shelf, const std::vector<std::string>& ids) {
  std::vector<std::filesystem::path> paths;
  for (const std::string& id : ids) {
    std::optional<std::filesystem::path> path = shelf_path(shelf, id);
    struct stat info;
    // The order matters: an unknown id has no path to hand to stat().
    if (!path || ::stat(path->c_str(), &info) != 0) continue;
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(*path, ignored);
    paths.push_back(absolute.empty() ? *path : absolute);
  }
  return paths;
}

void drag_shelf_files(App& app, std::vector<std::filesystem::path> paths, ReplySink reply) {
  auto state = app.states().get<ShelfRecords>();
  if (!state) return reply(command_failed("Pivra is starting"));
  // Shared with the callback below, so the state lasts as long as the drag does.
  std::shared_ptr<ShelfDragState> drag = state->shelf_drag;
  if (drag->dragging()) return reply(reply_text(kDragNotStarted));
  std::vector<DragTarget> targets{
      {std::string(kUriListTarget), build_uri_list(paths), false},
      {std::string(kShelfDragMarker), std::string(4, '\0'), true},
  };
  Result<DragStart> started =
      app.shell().begin_file_drag(ISLAND_WINDOW, std::move(targets), [drag, reply](FileDragEnd end) {
        // Cleared before the reply, so a page that asks again at once is not told a drag still
        // runs.
        drag->end();
        reply(reply_text(end == FileDragEnd::copied ? kDragCopied : kDragCancelled));
      });
  if (!started) return reply(command_failed(started.error().message));
  if (*started == DragStart::no_button) return reply(reply_text(kDragNotStarted));
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.push_back(shelf_path_text(path));
  // Recorded only after a successful start, so a refused one keeps the previous drag's files and
  // end time. The end callback has to come later than this, as end() does nothing before begin().
  drag->begin(std::move(texts));
}

void shelf_drag_out(CommandCall& call, ReplySink reply) {
  auto state = call.state<ShelfRecords>();
  std::vector<std::string> ids = call.texts("ids");
  if (call.failed()) return reply(call.refusal());
  // Weak, so that a lookup stuck on a stalled mount does not keep the app alive.
  std::weak_ptr<App> weak = call.app_handle();
  call.app().runtime().spawn_blocking([weak, shelf = state->shelf, ids = std::move(ids), reply]() mutable {
    std::vector<std::filesystem::path> paths = reachable_shelf_files(*shelf, ids);
    AppHandle app = weak.lock();
    if (!app) return;
    // `app` is moved into the task below; this reference stays usable.
    App& held = *app;
    held.shell().post([app = std::move(app), paths = std::move(paths), reply = std::move(reply)]() mutable {
      // An empty list of ids ends here too, with the same error.
      if (paths.empty()) return reply(command_failed(std::string(kShelfFileGone)));
      drag_shelf_files(*app, std::move(paths), std::move(reply));
    });
  });
}

} // namespace pivra
