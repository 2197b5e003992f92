/*
 * Turns activity records into compact JSON by walking their fields in a fixed order and pushing
 * each into a JsonWriter that lives only for that call. Two helpers decide whether a key appears
 * at all: one for fields that are set or unset, one for patch fields that can also be cleared.
 * Callers pass them lambdas that write the value, which keeps presence apart from formatting. The
 * text is taken from the writer only after the object is closed.
 */
#include "cli/api/request_bodies.h"

#include <array>

#include "core/activity/activity_json.h"

namespace pivra::cli {
namespace {

// Indexed by the numeric value of ActivityTemplate, so the order must follow that enum: value 2
// gives "countdown".
constexpr std::array<std::string_view, 6> kTemplateWords{"status", "progress", "countdown", "media", "level", "alert"};

// The key goes out only after the check, so an unset field leaves no trace. A set but empty list
// still counts as present and gives [].
template <class T, class W>
void write_present(JsonWriter& out, std::string_view key, const std::optional<T>& value, W&& write_value) {
  if (!value) return;
  out.key(key);
  write_value(*value);
}

// Left out, null, or a value.
template <class T, class W>
void write_clearable(JsonWriter& out, std::string_view key, const Clearable<T>& value, W&& write_value) {
  // The outer level says whether the patch touches the field, the inner one whether it has a
  // value: untouched writes nothing, touched but empty writes "subtitle":null, and "s" writes
  // "subtitle":"s".
  if (!value) return;
  out.key(key);
  if (*value) {
    write_value(**value);
  } else {
    out.null();
  }
}

void write_actions(JsonWriter& out, const std::vector<Action>& actions) {
  out.begin_array();
  for (const auto& action : actions) write_action(out, action);
  out.end_array();
}

} // namespace

void write_template_json(JsonWriter& out, ActivityTemplate value) {
  // Precondition: value is a declared template, because the index is not checked.
  out.string(kTemplateWords[static_cast<std::size_t>(value)]);
}

std::string write_activity_input_json(const ActivityInput& input) {
  JsonWriter out;
  const auto text = [&out](const std::string& value) { out.string(value); };
  const auto time = [&out](std::uint64_t value) { out.unsigned_integer(value); };
  const auto number = [&out](double value) { out.floating(value); };
  out.begin_object();
  write_present(out, "id", input.id, text);
  write_present(out, "source", input.source, text);
  out.key("title");
  // The title is not optional, so it bypasses write_present and appears even when empty.
  out.string(input.title);
  write_present(out, "subtitle", input.subtitle, text);
  write_present(out, "icon", input.icon, text);
  write_present(out, "template", input.template_, [&out](ActivityTemplate t) { write_template_json(out, t); });
  write_present(out, "state", input.state, [&out](ActivityState s) { out.string(name_of(s)); });
  write_present(out, "priority", input.priority, [&out](ActivityPriority p) { out.string(name_of(p)); });
  write_present(out, "progress", input.progress, number);
  write_present(out, "started_at", input.started_at, time);
  write_present(out, "ends_at", input.ends_at, time);
  write_present(out, "actions", input.actions, [&out](const std::vector<Action>& a) { write_actions(out, a); });
  write_present(out, "media", input.media, [&out](const Media& m) { write_media(out, m); });
  write_present(out, "ttl", input.ttl, number);
  out.end_object();
  return out.take();
}

// Title, template, state, priority and actions can be left out or set but not cleared, which is
// why they use write_present.
std::string write_activity_patch_json(const ActivityPatch& patch) {
  JsonWriter out;
  const auto text = [&out](const std::string& value) { out.string(value); };
  const auto time = [&out](std::uint64_t value) { out.unsigned_integer(value); };
  const auto number = [&out](double value) { out.floating(value); };
  out.begin_object();
  write_present(out, "title", patch.title, text);
  write_clearable(out, "subtitle", patch.subtitle, text);
  write_clearable(out, "icon", patch.icon, text);
  write_present(out, "template", patch.template_, [&out](ActivityTemplate t) { write_template_json(out, t); });
  write_present(out, "state", patch.state, [&out](ActivityState s) { out.string(name_of(s)); });
  write_present(out, "priority", patch.priority, [&out](ActivityPriority p) { out.string(name_of(p)); });
  write_clearable(out, "progress", patch.progress, number);
  write_clearable(out, "started_at", patch.started_at, time);
  write_clearable(out, "ends_at", patch.ends_at, time);
  write_present(out, "actions", patch.actions, [&out](const std::vector<Action>& a) { write_actions(out, a); });
  write_clearable(out, "media", patch.media, [&out](const Media& m) { write_media(out, m); });
  write_clearable(out, "ttl", patch.ttl, number);
  out.end_object();
  return out.take();
}

} // namespace pivra::cli
