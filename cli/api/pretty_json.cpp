#include "cli/api/pretty_json.h"

#include "core/activity/activity_json.h"
#include "core/json/json_writer.h"

namespace pivra::cli {
namespace {

void new_line(std::string& out, std::size_t level) {
  out += '\n';
  out.append(level * 2, ' ');
}

void write_focus_record(JsonWriter& out, const FocusRecord& record) {
  out.begin_object();
  out.key("label");
  out.string(record.label);
  out.key("started_at");
  out.unsigned_integer(record.started_at);
  out.key("ended_at");
  out.unsigned_integer(record.ended_at);
  out.key("planned_ms");
  out.unsigned_integer(record.planned_ms);
  out.key("completed");
  out.boolean(record.completed);
  out.key("distractions");
  out.unsigned_integer(record.distractions);
  out.end_object();
}

void write_day_usage(JsonWriter& out, const DayUsage& day) {
  out.begin_object();
  out.key("date");
  out.string(day.date);
  out.key("apps");
  out.begin_object();
  for (const auto& [name, ms] : day.apps) {
    out.key(name);
    out.unsigned_integer(ms);
  }
  out.end_object();
  out.key("sessions");
  out.begin_array();
  for (const auto& record : day.sessions) write_focus_record(out, record);
  out.end_array();
  out.end_object();
}

} // namespace

void append_pretty_json(std::string& out, std::string_view compact, std::size_t level) {
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_string) {
      out += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];
        } else {
          new_line(out, ++level);
        }
        break;
      case '}':
      case ']':
        new_line(out, --level);
        out += c;
        break;
      case ',':
        out += c;
        new_line(out, level);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
}

void write_activity_pretty(std::string& out, const Activity& activity, std::size_t level) {
  append_pretty_json(out, activity_to_json(activity), level);
}

std::string write_activity_json(const Activity& activity) {
  std::string out;
  write_activity_pretty(out, activity, 0);
  return out;
}

std::string write_activity_list_json(std::span<const Activity> activities) {
  if (activities.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < activities.size(); ++i) {
    if (i > 0) out += ',';
    new_line(out, 1);
    write_activity_pretty(out, activities[i], 1);
  }
  new_line(out, 0);
  out += ']';
  return out;
}

std::string write_usage_json(std::span<const DayUsage> days) {
  JsonWriter compact;
  compact.begin_array();
  for (const auto& day : days) write_day_usage(compact, day);
  compact.end_array();
  std::string out;
  append_pretty_json(out, compact.text(), 0);
  return out;
}

} // namespace pivra::cli
