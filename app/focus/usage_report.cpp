/*
 * Adds up usage days into week totals and turns totals into JSON, comparison texts and cards. A
 * week is built by reading its seven days one at a time through the coach's history, merging the
 * application times by name and then picking the busiest. The same ranking and the same duration
 * format serve the card for today, which is composed from a single day and handed to the coach.
 * The functions keep no state between calls, so each result reflects the history at that moment.
 */
#include "app/focus/usage_report.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "app/focus/day_key.h"
#include "app/focus/focus_card.h"
#include "app/focus/week_dates.h"
#include "core/duration/duration.h"
#include "core/focus/session_rules.h"
#include "core/json/json_writer.h"
#include "core/text/clip_line.h"

namespace pivra {
namespace {

constexpr std::string_view kDot = " \xC2\xB7 ";        // " · "
constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212
constexpr std::size_t kTopApps = 3;
// The store's limit for a subtitle, in characters.
constexpr std::size_t kSubtitleLimit = 240;

// Tests against the remaining room before adding, because unsigned addition would wrap to a small
// number. Sums stop at the largest value instead.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Most time first, equal times by name in byte order; the first `count`.
std::vector<AppUsage> busiest(const std::map<std::string, std::uint64_t>& apps, std::size_t count) {
  std::vector<AppUsage> sorted;
  sorted.reserve(apps.size());
  for (const auto& [app, ms] : apps) sorted.push_back(AppUsage{app, ms});
  // The map hands over the names in byte order and the stable sort keeps that order among equal
  // times, so ties need no second comparison. An unstable sort would lose this.
  std::stable_sort(sorted.begin(), sorted.end(), [](const AppUsage& a, const AppUsage& b) { return a.ms > b.ms; });
  if (sorted.size() > count) sorted.resize(count);
  return sorted;
}

// Writes into a writer owned by the caller, so the same object can stand alone or sit as a value
// inside the comparison.
void write_week_summary(JsonWriter& out, const WeekSummary& week) {
  out.begin_object();
  out.key("start");
  out.string(week.start);
  out.key("days_with_data");
  out.unsigned_integer(week.days_with_data);
  out.key("focus_ms");
  out.unsigned_integer(week.focus_ms);
  out.key("sessions");
  out.unsigned_integer(week.sessions);
  out.key("completed");
  out.unsigned_integer(week.completed);
  out.key("ended_early");
  out.unsigned_integer(week.ended_early);
  out.key("distractions");
  out.unsigned_integer(week.distractions);
  out.key("screen_ms");
  out.unsigned_integer(week.screen_ms);
  out.key("top_apps");
  out.begin_array();
  for (const AppUsage& app : week.top_apps) {
    out.begin_object();
    out.key("app");
    out.string(app.app);
    out.key("ms");
    out.unsigned_integer(app.ms);
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

} // namespace

std::string compare_minutes_text(std::uint64_t a, std::uint64_t b) {
  // Each total is cut to whole minutes before the comparison, so the result matches what the two
  // totals show. 119,999 and 60,000 are both one minute and give "same", while 60,000 against
  // 59,999 gives "+1m".
  const std::uint64_t a_minutes = a / 60'000;
  const std::uint64_t b_minutes = b / 60'000;
  if (a_minutes == b_minutes) return "same";
  // The larger value always comes first in the subtraction, as the unsigned difference would wrap
  // otherwise.
  if (a_minutes > b_minutes) return "+" + format_hours_minutes((a_minutes - b_minutes) * 60'000);
  return std::string(kMinusSign) + format_hours_minutes((b_minutes - a_minutes) * 60'000);
}

CivilDate today_date(FocusCoach& coach) {
  // The history's key always reads as a date.
  return parse_day_key(coach.history().today()).value_or(CivilDate{});
}

WeekSummary build_week_report(FocusCoach& coach, CivilDate monday) {
  WeekSummary week;
  const std::array<std::string, 7> keys = week_day_keys(monday);
  week.start = keys[0];
  std::map<std::string, std::uint64_t> per_app;
  for (const std::string& key : keys) {
    // read_day leaves the day held in memory where it is, so walking through an old week does not
    // disturb today's counting. Days without a file come back empty and add nothing.
    const DayUsage day = coach.history().read_day(key);
    // A day counts once it has application time or any session, even a session without focused
    // time. An entry of zero milliseconds alone is not enough.
    if (total_ms(day.apps) != 0 || !day.sessions.empty()) ++week.days_with_data;
    for (const auto& [app, ms] : day.apps) per_app[app] = saturating_add(per_app[app], ms);
    for (const FocusRecord& record : day.sessions) {
      ++week.sessions;
      ++(record.completed ? week.completed : week.ended_early);
      // Adds in 64 bits and caps at the 32-bit maximum before narrowing, so the cast cannot cut
      // anything off.
      week.distractions = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{week.distractions} + record.distractions));
    }
    week.focus_ms = saturating_add(week.focus_ms, focused_ms(day.sessions));
  }
  // Taken from the merged map before the ranking shortens it, so the screen time also covers
  // applications outside the top three.
  week.screen_ms = total_ms(per_app);
  week.top_apps = busiest(per_app, kTopApps);
  return week;
}

WeekCompare build_week_compare(FocusCoach& coach) {
  // The date is read once for both weeks. Asking again between them could straddle midnight on a
  // Sunday and leave the two weeks no longer adjacent.
  const CivilDate today = today_date(coach);
  return WeekCompare{build_week_report(coach, week_start(today)),
                     build_week_report(coach, previous_week_starts(today)[0])};
}

std::string week_summary_to_json(const WeekSummary& week) {
  JsonWriter out;
  write_week_summary(out, week);
  return out.take();
}

std::string week_compare_to_json(const WeekCompare& compare) {
  JsonWriter out;
  out.begin_object();
  out.key("this_week");
  write_week_summary(out, compare.this_week);
  out.key("last_week");
  write_week_summary(out, compare.last_week);
  out.end_object();
  return out.take();
}

ActivityInput usage_summary_card(const DayUsage& today) {
  std::string lines;
  for (const AppUsage& app : busiest(today.apps, kTopApps)) {
    // The separator goes in front of every entry but the first, so the line neither starts nor
    // ends with a dot.
    if (!lines.empty()) lines += kDot;
    lines += fmt::format("{} {}", app.app, format_hours_minutes(app.ms));
  }
  const std::uint64_t focused = focused_ms(today.sessions);
  std::string subtitle;
  // Missing application time decides first: a day with sessions but no applications still says
  // that nothing was recorded.
  if (today.apps.empty()) {
    subtitle = "Nothing recorded yet today";
  } else if (!today.sessions.empty() && focused != 0) {
    // The focus part appears only with focused time above zero, so a session that ended at once
    // does not put an empty figure in front of the applications.
    subtitle = fmt::format("Focus {}{}{}", format_hours_minutes(focused), kDot, lines);
  } else {
    subtitle = std::move(lines);
  }

  // Program names can be of any length; the card cuts the subtitle.
  return usage_card(kUsageSummaryCardId, "builtin:clock",
                    fmt::format("Today: {} on screen", format_hours_minutes(total_ms(today.apps))), subtitle, 20);
}

ActivityInput usage_card(std::string_view id, std::string_view icon, std::string title, std::string_view subtitle,
                         double ttl) {
  ActivityInput card;
  card.id = std::string(id);
  card.source = std::string(kFocusSource);
  card.title = std::move(title);
  // Cutting here, and not in the callers, holds every card made by this function to the limit,
  // whatever names went into it.
  card.subtitle = truncate_with_ellipsis(subtitle, kSubtitleLimit);
  card.icon = std::string(icon);
  card.template_ = ActivityTemplate::status;
  card.state = ActivityState::info;
  card.priority = ActivityPriority::normal;
  card.ttl = ttl;
  card.actions = std::vector<Action>{make_action("details", "Details", true)};
  return card;
}

// The card keeps one fixed id, so pushing it again while it is showing updates it instead of
// adding a second one.
void build_usage_summary(FocusCoach& coach) { coach.push_focus_card(usage_summary_card(coach.history().read_today_usage())); }

} // namespace pivra
