/*
 * Builds the activity cards for one calendar occurrence, and the clock texts written on them. Both
 * public card builders start from the same base card, which carries the id, title, join button and
 * lifetime, then set their own subtitle, template, state and priority. Nothing is kept between
 * calls: the current time, clock style and zone are passed in, so the caller decides when each
 * card is due and stores the result.
 */
#include "app/providers/meetings/meeting_cards.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/base/stable_id.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// The three limits count code points, not bytes, so a cut never splits a UTF-8 character.
constexpr std::size_t kTitleChars = 120;
constexpr std::size_t kLocationChars = 60;
constexpr std::size_t kJoinLabelChars = 24;
constexpr std::string_view kJoined = "{} \u00B7 {}";

std::string joined(std::string_view first, std::string_view second) {
  return fmt::format(fmt::runtime(kJoined), first, second);
}

// Returns a view into `text`, which must outlive it. "Room 4\r\nFloor 2" gives "Room 4"; without a
// line break the search gives npos and the whole text is kept.
std::string_view first_line(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

ActivityInput meeting_card(const Occurrence& occurrence, std::uint64_t now) {
  ActivityInput card;
  card.id = meeting_card_id(occurrence.key);
  card.source = std::string(kMeetingSource);
  card.title = std::string(cut_to_code_points(occurrence.title, kTitleChars));
  card.icon = "builtin:calendar";
  card.actions = meeting_join_action(occurrence);
  // Both sides become double before the subtraction, because `now` is unsigned and a card already
  // past its time would wrap. Fifteen minutes before the start this gives 900000 + 600000 ms, a
  // lifetime of 1500 s; a negative rest is raised to 5 s.
  const double left_ms = static_cast<double>(occurrence.start + kMeetingCardMs) - static_cast<double>(now);
  card.ttl = std::max(5.0, left_ms / 1000.0);
  return card;
}

} // namespace

std::string meeting_card_id(std::string_view occurrence_key) {
  // Depends on the key alone, because the provider rebuilds the id from a remembered key to find
  // or remove the card.
  return fmt::format("{}.{}", kMeetingSource, stable_id(occurrence_key));
}

std::optional<std::vector<Action>> meeting_join_action(const Occurrence& occurrence) {
  if (!occurrence.link) return std::nullopt;
  // The limit covers "Join " too, which leaves 19 characters for the service name.
  const std::string label = fmt::format("Join {}", occurrence.link->provider);
  Action join = make_action("join", cut_to_code_points(label, kJoinLabelChars), true);
  join.url = occurrence.link->url;
  return std::vector<Action>{std::move(join)};
}

std::string meeting_time_text(std::int64_t ms, bool use_24h_clock, const LocalZone& zone) {
  const std::optional<LocalDateTime> local = local_date_time_of_ms(ms, zone);
  if (!local) return {};
  // 47100 seconds into the day give hour 13 and minute 785 % 60 = 5; leftover seconds are dropped,
  // not rounded.
  const int hour = local->seconds / 3600;
  const int minute = local->seconds / 60 % 60;
  if (use_24h_clock) return fmt::format("{:02}:{:02}", hour, minute);
  // Hours 0 and 12 both read as 12, told apart by AM and PM.
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return fmt::format("{}:{:02} {}", twelve, minute, hour < 12 ? "AM" : "PM");
}

std::string meeting_time_range(std::int64_t start, std::int64_t end, bool use_24h_clock, const LocalZone& zone) {
  const std::string from = meeting_time_text(start, use_24h_clock, zone);
  if (start >= end) return from;
  return fmt::format("{}\u2013{}", from, meeting_time_text(end, use_24h_clock, zone));
}

ActivityInput meeting_reminder_card(const Occurrence& occurrence, std::uint64_t now, bool use_24h_clock,
                                    const LocalZone& zone) {
  ActivityInput card = meeting_card(occurrence, now);
  const std::string range = meeting_time_range(occurrence.start, occurrence.end, use_24h_clock, zone);
  // A link wins over a location, which then isn't shown.
  if (occurrence.link) {
    card.subtitle = joined(occurrence.link->provider, range);
  } else if (occurrence.location) {
    card.subtitle = joined(range, cut_to_code_points(first_line(*occurrence.location), kLocationChars));
  } else {
    card.subtitle = range;
  }
  card.template_ = ActivityTemplate::countdown;
  card.state = ActivityState::active;
  card.priority = ActivityPriority::high;
  // The countdown runs to the meeting's start, not its end. The clamp keeps a negative start from
  // wrapping to a huge unsigned time.
  card.ends_at = static_cast<std::uint64_t>(std::max<std::int64_t>(occurrence.start, 0));
  return card;
}

ActivityInput meeting_started_card(const Occurrence& occurrence, std::uint64_t now, bool use_24h_clock,
                                   const LocalZone& zone) {
  ActivityInput card = meeting_card(occurrence, now);
  const std::int64_t since = static_cast<std::int64_t>(now) - occurrence.start;
  // 59999 ms still reads "Starting now", 60000 gives 1 min and 150000 gives 2.
  const std::string when = since < 60000 ? std::string("Starting now") : fmt::format("Started {} min ago", since / 60000);
  const std::string detail = occurrence.link
                                 ? occurrence.link->provider
                                 : meeting_time_range(occurrence.start, occurrence.end, use_24h_clock, zone);
  card.subtitle = joined(when, detail);
  card.template_ = ActivityTemplate::alert;
  card.state = ActivityState::info;
  card.priority = ActivityPriority::urgent;
  return card;
}

} // namespace pivra
