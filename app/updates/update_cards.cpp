#include "app/updates/update_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/base/app_version.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::size_t kNotesLineChars = 80;
constexpr std::size_t kFailureChars = 100;

ActivityInput update_card(std::string title, std::string subtitle, std::string_view icon) {
  ActivityInput card;
  card.id = std::string(kUpdateCardId);
  card.source = std::string(kUpdateCardId);
  card.title = std::move(title);
  card.subtitle = std::move(subtitle);
  card.icon = std::string(icon);
  card.priority = ActivityPriority::normal;
  return card;
}

std::string first_line_of(std::string_view notes) {
  while (!notes.empty()) {
    std::size_t end = notes.find('\n');
    std::string_view line = trim_white_space(notes.substr(0, end));
    if (!line.empty()) return std::string(cut_to_code_points(line, kNotesLineChars));
    if (end == std::string_view::npos) break;
    notes.remove_prefix(end + 1);
  }
  return {};
}

} // namespace

ActivityInput update_available_card(const UpdateInfo& release) {
  std::string line = first_line_of(release.notes);
  ActivityInput card = update_card(fmt::format("Pivra {} is available", release.version),
                                   line.empty() ? fmt::format("You have {}", kAppVersion) : line, "builtin:sparkles");
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::info;
  card.actions = std::vector<Action>{make_action(kUpdateActionId, "Update", false), make_action("later", "Later", true)};
  return card;
}

ActivityInput update_progress_card(std::string_view version, double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  ActivityInput card = update_card(fmt::format("Downloading Pivra {}", version),
                                   fmt::format("{}%", std::lround(fraction * 100.0)), "builtin:download");
  card.template_ = ActivityTemplate::progress;
  card.progress = fraction;
  return card;
}

ActivityInput update_failure_card(std::string_view failure) {
  ActivityInput card = update_card("The update could not be downloaded",
                                   std::string(cut_to_code_points(failure, kFailureChars)), "builtin:download");
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::error;
  card.actions =
      std::vector<Action>{make_action(kUpdateActionId, "Try again", false), make_action("later", "Later", true)};
  return card;
}

void upsert_update_activity(ActivityStore& store, const ActivityInput& card) {
  Result<Activity, StoreError> put = store.upsert(card, false);
  if (!put) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kUpdateRejectedLine), put.error().text()));
    std::fflush(stderr);
  }
}

} // namespace pivra
