#include "app/shell/settings_commands.h"

#include <fmt/format.h>

#include "app/settings/settings_json.h"
#include "app/settings/settings_reader.h"
#include "app/shell/appbar.h"
#include "app/shell/emit.h"
#include "app/shell/island_placement.h"
#include "app/shell/shell_records.h"
#include "app/shell/show_settings_window.h"

namespace pivra {
namespace {

CommandResult get_settings(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  return reply_json_text(settings_to_json(snapshot_settings(state->settings)));
}

// The settings the island's placement reads.
bool placement_changed(const Settings& before, const Settings& after) {
  return before.monitor != after.monitor || before.appearance.follow_cursor != after.appearance.follow_cursor ||
         before.size != after.size || before.top_offset != after.top_offset;
}

// Replies with the record as stored, which differs from the argument wherever
// normalisation changed a value; the island moves to the monitor the stored
// record names, and the event carries the same stored record. The file is
// written off the windowing thread (a dragged slider saves at every step,
// faster than a busy disk syncs); a save overtaken by a newer one while the
// disk is busy is stored with it and replies its record. The island is placed
// again only when a setting its placement reads has changed.
void save_settings(CommandCall& call, ReplySink reply) {
  auto state = call.state<ShellRecords>();
  std::optional<Settings> settings = call.record<Settings>("settings", read_settings);
  if (call.failed()) return reply(call.refusal());
  state->settings_writer->save(
      std::move(*settings), [weak_app = std::weak_ptr<App>(call.app_handle()), reply](const SettingsSaved& saved) {
        AppHandle app = weak_app.lock();
        if (!app) return;  // the application has ended
        // The strong reference travels on to the windowing thread, so the
        // application is never released on the writer's thread.
        WindowShell& shell = app->shell();
        shell.post([app = std::move(app), reply, saved]() {
          if (!saved.stored) {
            return reply(
                command_failed(fmt::format(fmt::runtime(kCouldNotSaveSettings), saved.stored.error().message)));
          }
          const Settings& stored = *saved.stored;
          if (saved.first) {
            auto state = app->states().get<ShellRecords>();
            if (state && placement_changed(saved.before, stored)) place_island(*app, stored, *state->island);
            // The strip also follows settings the placement does not read.
            if (state) update_appbar(*app, stored, *state->island);
            emit_settings_changed(*app, stored);
          }
          reply(reply_json_text(settings_to_json(stored)));
        });
      });
}

CommandResult open_settings(CommandCall& call) {
  show_settings_window(call.app());
  return reply_null();
}

CommandResult show_tour(CommandCall& call) {
  emit_tour_start(call.app());
  return reply_null();
}

CommandResult finish_tour(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  Settings settings = snapshot_settings(state->settings);
  if (settings.tour_done) return reply_null();
  settings.tour_done = true;
  Result<Settings> stored = write_settings(state->settings, settings);
  if (!stored) return command_failed(fmt::format(fmt::runtime(kCouldNotSaveSettings), stored.error().message));
  emit_settings_changed(call.app(), *stored);
  return reply_null();
}

// The acrylic backdrop exists only on Windows; this desktop never has it.
CommandResult settings_glass(CommandCall&) { return reply_value(false); }

} // namespace

void register_settings_commands(CommandTable& table) {
  table.add("get_settings", CommandKind::sync, get_settings);
  table.add_deferred("save_settings", save_settings);
  table.add("open_settings", CommandKind::sync, open_settings);
  table.add("show_tour", CommandKind::sync, show_tour);
  table.add_queued("finish_tour", "tour", finish_tour);
  table.add("settings_glass", CommandKind::sync, settings_glass);
}

} // namespace pivra
