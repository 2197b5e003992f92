/*
 * Each handler fetches its state and arguments, checks the call once, acts on the shelf and turns
 * an error into a failed reply. Changes are not announced by the handlers: the hook set in
 * start_shelf sends the new list to the pages whenever the shelf reports one. Copying is split
 * into a handler and shelf_copy_file, which needs only a clipboard and a shelf.
 */
#include "app/shelf/shelf_commands.h"

#include <sys/stat.h>

#include "app/clipboard/clipboard_commands.h"
#include "app/clipboard/clipboard_records.h"
#include "app/clipboard/clipboard_targets.h"
#include "app/shelf/shelf_drag_out.h"
#include "app/shelf/shelf_drop.h"
#include "app/shelf/shelf_records.h"
#include "app/shelf/uri_list.h"
#include "app/shell/emit.h"
#include "app/shell/open_or_reveal_path.h"

namespace pivra {
namespace {

CommandResult get_shelf(CommandCall& call) {
  auto state = call.state<ShelfRecords>();
  // This one check covers everything fetched from the call, so neither the state nor an argument
  // may be used above it.
  if (call.failed()) return call.refusal();
  return reply_json_text(shelf_view_to_json(shelf_view_list(state->shelf->entries())));
}

CommandResult shelf_clear(CommandCall& call) {
  auto state = call.state<ShelfRecords>();
  if (call.failed()) return call.refusal();
  Status cleared = state->shelf->clear();
  if (!cleared) return command_failed(cleared.error().message);
  return reply_null();
}

CommandResult shelf_remove(CommandCall& call) {
  auto state = call.state<ShelfRecords>();
  const std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  // An id that is not on the shelf is no error: the page still gets null.
  Status removed = state->shelf->remove(id);
  if (!removed) return command_failed(removed.error().message);
  return reply_null();
}

CommandResult open_or_reveal(CommandCall& call, bool reveal) {
  auto state = call.state<ShelfRecords>();
  const std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  // Fails only when the id has no entry. Whether the file still exists is left to the opener,
  // whose error text becomes the reply.
  Result<std::filesystem::path> path = shelf_path_or_error(*state->shelf, id);
  if (!path) return command_failed(path.error().message);
  if (auto failed = open_or_reveal_path(call.app().opener(), path->native(), reveal)) return command_failed(*failed);
  return reply_null();
}

CommandResult shelf_reveal(CommandCall& call) { return open_or_reveal(call, true); }
CommandResult shelf_open(CommandCall& call) { return open_or_reveal(call, false); }

CommandResult shelf_copy(CommandCall& call) {
  auto state = call.state<ShelfRecords>();
  auto clipboard = call.state<ClipboardRecords>();
  const std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  if (!clipboard->clipboard) {
    // With no clipboard, a vanished item is still reported first, the same answer as when there is
    // one.
    if (!shelf_path(*state->shelf, id)) return command_failed(std::string(kShelfItemGone));
    return command_failed(std::string(kNoClipboard));
  }
  Status copied = shelf_copy_file(*clipboard->clipboard, *state->shelf, id);
  if (!copied) return command_failed(copied.error().message);
  return reply_null();
}

} // namespace

Status shelf_copy_file(Clipboard& clipboard, const ShelfStore& shelf, std::string_view id) {
  Result<std::filesystem::path> path = shelf_path_or_error(shelf, id);
  if (!path) return path.take_error();
  struct stat info;
  // stat() follows symbolic links, so a link whose target is gone counts as a gone file; folders
  // pass.
  if (::stat(path->c_str(), &info) != 0) return Error{std::string(kShelfFileGone)};
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(*path, ignored);
  // absolute() gives an empty path on failure; the stored path is used then.
  const std::vector<std::filesystem::path> files{absolute.empty() ? *path : absolute};
  // Both forms go into one offer, so the pasting program can take whichever it understands.
  return clipboard.offer({{std::string(kUriListTarget), build_uri_list(files)},
                          {std::string(kGnomeCopiedFilesTarget), copied_files_text(files)}});
}

void register_shelf_commands(CommandTable& table) {
  table.add_queued("get_shelf", "shelf", get_shelf);
  table.add_queued("shelf_clear", "shelf", shelf_clear);
  table.add_queued("shelf_remove", "shelf", shelf_remove);
  table.add_queued("shelf_reveal", "shelf files", shelf_reveal);
  table.add_queued("shelf_open", "shelf files", shelf_open);
  table.add_queued("shelf_copy", "shelf", shelf_copy);
  // Deferred because the answer comes only when the drag has ended, long after the handler
  // returns.
  table.add_deferred("shelf_drag_out", shelf_drag_out);
}

Status start_shelf(const AppHandle& app, const ShellRecords&) {
  auto state = app->states().get<ShelfRecords>();
  if (!state) return {};
  // The app's states hold the shelf and the shelf holds this hook, so a strong handle would form a
  // cycle and keep the app alive.
  std::weak_ptr<App> weak = app;
  state->shelf->set_hook([weak](const std::vector<ShelfItem>& items) {
    if (AppHandle held = weak.lock()) emit_all(*held, kShelfEvent, shelf_view_to_json(items));
  });
  register_shelf_drop_targets(app);
  return {};
}

} // namespace pivra
