/*
 * Connects the pages' calls to the one FocusCoach in the application state and turns its answers
 * into JSON replies. Each handler is registered through with_coach, which finds the coach before
 * the handler runs and passes it as a reference. Handlers that take arguments read all of them,
 * test call.failed() once, and only then use the coach. The commands that start, stop or clear
 * share the queue name "focus"; the others are registered as sync.
 */
#include "app/focus/focus_commands.h"

#include "app/focus/focus_records.h"
#include "app/focus/usage_report.h"
#include "core/focus/focus_json.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Every command works on the application's one coach; its arguments are
// read (and refused) before it is used.
using CoachHandler = CommandResult (*)(CommandCall& call, FocusCoach& coach);

CommandHandler with_coach(CoachHandler handler) {
  return [handler](CommandCall& call) -> CommandResult {
    // A failed lookup is recorded on the call, so failed() has to be tested before `state` is
    // dereferenced. State that exists but holds no coach is a separate case with its own message.
    auto state = call.state<FocusRecords>();
    if (call.failed()) return call.refusal();
    if (!state->focus) return command_failed("the focus coach is not available");
    return handler(call, *state->focus);
  };
}

CommandResult respond_focus_status(const Result<FocusStatus>& outcome) {
  if (!outcome) return command_failed(outcome.error().message);
  return reply_json_text(focus_status_to_json(*outcome));
}

CommandResult get_focus_status(CommandCall&, FocusCoach& coach) {
  return respond_focus_status(coach.read_focus_status());
}

CommandResult start_focus(CommandCall& call, FocusCoach& coach) {
  FocusStartRequest request;
  // The readers note a bad argument on the call instead of returning early, so none of these
  // values may be used before the failed() test. A missing or null isBreak counts as false, while
  // minutes and label stay empty for the coach to fill in.
  request.minutes = call.optional_u32("minutes");
  request.label = call.optional_text("label");
  const bool is_break = call.optional_boolean("isBreak").value_or(false);
  if (call.failed()) return call.refusal();
  request.kind = is_break ? SessionKind::break_ : SessionKind::focus;
  return respond_focus_status(coach.start_focus_session(request));
}

CommandResult stop_focus(CommandCall&, FocusCoach& coach) {
  return respond_focus_status(coach.stop_focus_session());
}

CommandResult get_usage(CommandCall& call, FocusCoach& coach) {
  // `days` must be given, but its size is not judged here: the tests get 1 day for 0 and 90 days
  // for 500.
  const std::uint32_t days = call.whole_u32("days");
  if (call.failed()) return call.refusal();
  return reply_json_text(day_usage_list_to_json(coach.list_usage_days(days)));
}

CommandResult get_week_compare(CommandCall&, FocusCoach& coach) {
  return reply_json_text(week_compare_to_json(build_week_compare(coach)));
}

CommandResult show_usage_summary(CommandCall&, FocusCoach& coach) {
  build_usage_summary(coach);
  return reply_null();
}

// Where the usage history is kept, for the settings page to name the real folder.
CommandResult usage_folder(CommandCall&, FocusCoach& coach) {
  // A path on Linux is plain bytes and need not be valid UTF-8, which JSON text must be.
  return reply_value(sanitize_utf8(coach.session_path().parent_path().string()));
}

CommandResult clear_usage(CommandCall&, FocusCoach& coach) {
  if (Status cleared = coach.history().clear_usage_history(); !cleared) return command_failed(cleared.error().message);
  return reply_null();
}

} // namespace

void register_focus_commands(CommandTable& table) {
  table.add("get_focus_status", CommandKind::sync, with_coach(get_focus_status));
  table.add_queued("start_focus", "focus", with_coach(start_focus));
  table.add_queued("stop_focus", "focus", with_coach(stop_focus));
  table.add("get_usage", CommandKind::sync, with_coach(get_usage));
  table.add("get_week_compare", CommandKind::sync, with_coach(get_week_compare));
  table.add("show_usage_summary", CommandKind::sync, with_coach(show_usage_summary));
  table.add("usage_folder", CommandKind::sync, with_coach(usage_folder));
  table.add_queued("clear_usage", "focus", with_coach(clear_usage));
}

} // namespace pivra
