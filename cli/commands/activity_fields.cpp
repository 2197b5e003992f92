/*
 * Turns the raw texts of the activity options into typed values for a request body.
 * build_activity_fields checks progress, countdown, actions and ttl in that order and returns at
 * the first failure, so the order decides which message the user sees. Progress and countdown also
 * leave a derived template behind, used when none was given. The remaining fields are copied as
 * they are.
 */
#include "cli/commands/activity_fields.h"

#include <fmt/format.h>

#include "cli/args/value_parsers.h"
#include "core/duration/duration.h"
#include "core/text/unicode.h"

namespace pivra::cli {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters lower-cased, digits kept, every other character one "-"; no "-" at
// either end; at most 32 characters.
std::string action_id_of(std::string_view label, std::size_t position) {
  std::string id;
  for (std::size_t i = 0; i < label.size();) {
    const auto byte = static_cast<unsigned char>(label[i]);
    std::size_t length = 1;
    if (byte >= 0x80) {
      // The lead byte tells how many bytes the character takes, so a whole multi-byte character
      // yields one "-": C3 A9 skips two bytes. A byte that is no valid lead counts as one.
      length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
      id += '-';
    } else if (byte >= 'A' && byte <= 'Z') {
      id += static_cast<char>(byte - 'A' + 'a');
    } else if ((byte >= 'a' && byte <= 'z') || is_digit(static_cast<char>(byte))) {
      id += static_cast<char>(byte);
    } else {
      id += '-';
    }
    i += length;
  }
  const std::size_t first = id.find_first_not_of('-');
  if (first == std::string::npos) return fmt::format("action-{}", position);
  id = id.substr(first, id.find_last_not_of('-') - first + 1);
  // The id is pure ASCII by now, so cutting by bytes cannot split a character.
  if (id.size() > 32) id.resize(32);
  return id;
}

} // namespace

Result<std::vector<Action>> parse_action_args(const std::vector<std::string>& texts) {
  std::vector<Action> actions;
  actions.reserve(texts.size());
  for (std::size_t n = 0; n < texts.size(); ++n) {
    const std::string& text = texts[n];
    const std::size_t equals = text.find('=');
    Action action;
    // Without "=" the position is npos and substr takes the whole text. The first "=" splits, so a
    // link may contain more of them.
    action.label = std::string(trim_white_space(std::string_view(text).substr(0, equals)));
    if (equals != std::string::npos) {
      action.url = std::string(trim_white_space(std::string_view(text).substr(equals + 1)));
    }
    // The check gets the text as typed, so its message can quote it unchanged.
    if (Status labelled = check_action_arg(text); !labelled) return labelled.take_error();
    action.id = action_id_of(action.label, n + 1);
    action.dismiss = true;
    actions.push_back(std::move(action));
  }
  return actions;
}

Result<double> parse_ttl_seconds(const std::string& text) {
  auto ttl = parse_ttl_arg(text);
  if (!ttl) return ttl.take_error();
  return static_cast<double>(*ttl) / 1000.0;
}

Result<ActivityFields> build_activity_fields(const Fields& fields, std::uint64_t now) {
  ActivityFields out;
  std::optional<ActivityTemplate> derived;
  if (fields.progress) {
    auto progress = parse_progress_arg(*fields.progress);
    if (!progress) return progress.take_error();
    out.progress = *progress;
    derived = ActivityTemplate::progress;
  }
  if (fields.countdown) {
    auto length = parse_duration(*fields.countdown);
    if (!length) return length.take_error();
    out.ends_at = now + *length;
    // Set after the progress case, so countdown wins when both are given; both values are still
    // sent.
    derived = ActivityTemplate::countdown;
  }
  out.template_ = fields.template_ ? fields.template_ : derived;
  if (!fields.actions.empty()) {
    auto actions = parse_action_args(fields.actions);
    if (!actions) return actions.take_error();
    out.actions = std::move(*actions);
  }
  out.subtitle = fields.subtitle;
  out.icon = fields.icon;
  out.state = fields.state;
  out.priority = fields.priority;
  if (fields.ttl) {
    auto ttl = parse_ttl_seconds(*fields.ttl);
    if (!ttl) return ttl.take_error();
    out.ttl = *ttl;
  }
  if (fields.elapsed) out.started_at = now;
  return out;
}

} // namespace pivra::cli
