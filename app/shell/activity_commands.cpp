#include "app/shell/activity_commands.h"

#include "app/shell/demo_activities.h"
#include "app/shell/shell_records.h"
#include "app/store/recipe_preview.h"
#include "core/activity/activity_json.h"
#include "core/json/json_parser.h"

namespace pivra {
namespace {

CommandResult list_activities(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  return reply_json_text(activities_to_json(state->activities->list()));
}

CommandResult dismiss_activity(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  std::string id = call.text("id");
  if (call.failed()) return call.refusal();
  state->activities->remove(id, RemovalReason::dismissed);
  return reply_null();
}

// The owner of the card learns of the press from the broadcast; the store's
// change hook does not run for it. A page names the card's revision as it
// rendered it, so that a press never answers a card that changed since.
CommandResult invoke_action(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  std::string activity_id = call.text("activityId");
  std::string action_id = call.text("actionId");
  std::optional<std::uint64_t> revision = call.optional_u64("revision");
  if (call.failed()) return call.refusal();

  Result<Action, StoreError> pressed = state->activities->press(activity_id, action_id, revision);
  if (!pressed) return command_failed(pressed.error().text());
  if (const std::optional<std::string>& url = pressed->url) {
    Status opened = call.app().opener().open(*url);
    if (!opened) return command_failed(opened.error().message);
  }
  return reply_null();
}

CommandResult send_demo(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  if (call.failed()) return call.refusal();
  start_demo(call.app(), state->activities);
  return reply_null();
}

// The bridge hands the argument over already parsed; it is read again by the
// record's own strict reader, so its texts are those of every other record.
Result<RecipePreview> read_preview_argument(const nlohmann::ordered_json& value) {
  Result<JsonValue, JsonError> parsed = parse_json(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  if (!parsed) return Error{parsed.error().message};
  JsonResult<RecipePreview> preview = read_recipe_preview(*parsed);
  if (!preview) return Error{preview.error().message};
  return std::move(preview).value();
}

CommandResult preview_recipe_command(CommandCall& call) {
  auto state = call.state<ShellRecords>();
  std::optional<RecipePreview> preview = call.record<RecipePreview>("preview", read_preview_argument);
  if (call.failed()) return call.refusal();
  Result<void, StoreError> written = preview_recipe(*state->activities, *preview);
  if (!written) return command_failed(written.error().text());
  return reply_null();
}

} // namespace

void register_activity_commands(CommandTable& table) {
  table.add("list_activities", CommandKind::sync, list_activities);
  table.add("dismiss_activity", CommandKind::sync, dismiss_activity);
  table.add("invoke_action", CommandKind::sync, invoke_action);
  table.add("send_demo", CommandKind::sync, send_demo);
  table.add("preview_recipe", CommandKind::sync, preview_recipe_command);
}

} // namespace pivra
