/*
 * Builds the card inputs for a download in progress and a finished one, without touching a store.
 * Both start from download_card(), which sets the fields they share, and then add their own title,
 * subtitle, template and lifetime.
 */
#include "app/providers/downloads/download_cards.h"

#include <fmt/format.h>

#include "app/providers/downloads/download_names.h"

namespace pivra {
namespace {

// Lifetimes in seconds: 21600 is 6 × 3600, six hours.
constexpr double kInProgressTtl = 21600;
constexpr double kFinishedTtl = 12;

ActivityInput download_card(const std::string& id) {
  ActivityInput card;
  card.id = id;
  card.source = "pivra.downloads";
  card.icon = "builtin:download";
  card.priority = ActivityPriority::normal;
  return card;
}

} // namespace

ActivityInput in_progress_card(const std::string& id, const std::optional<std::string>& final_name,
                               std::uint64_t size, std::uint64_t started_at) {
  ActivityInput card = download_card(id);
  // Without a final name the title is a fixed text, so the partial file's own name is not shown.
  card.title = final_name ? short_file_name(*final_name) : "Downloading…";
  card.subtitle = fmt::format("Downloading · {}", file_size_text(size));
  card.template_ = ActivityTemplate::progress;
  // The start time is handed in and not taken here, so writing the card again with a new size can
  // keep the same start.
  card.started_at = started_at;
  card.ttl = kInProgressTtl;
  return card;
}

ActivityInput finished_card(const std::string& id, const std::string& file_name, std::uint64_t size) {
  ActivityInput card = download_card(id);
  card.title = short_file_name(file_name);
  card.subtitle = fmt::format("Downloaded · {}", file_size_text(size));
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::success;
  card.actions = std::vector<Action>{make_action("open", "Open", true), make_action("reveal", "Show in folder", true)};
  card.ttl = kFinishedTtl;
  return card;
}

} // namespace pivra
