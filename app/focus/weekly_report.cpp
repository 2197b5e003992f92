/*
 * Turns the two weeks before the current one into one card, shown at most once for each week mark
 * that is saved. The entry point is check_weekly_report: it passes a row of cheap early returns,
 * compares the current ISO week with the one on disk, saves the new mark, and only then builds
 * summaries and pushes the card. The text is made from the summaries alone, so it can be checked
 * without a coach. Between calls the only memory kept here is the report file.
 */
#include "app/focus/weekly_report.h"

#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "app/focus/week_dates.h"
#include "app/foreground/exe_stem.h"
#include "core/base/stored_file.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"
#include "core/duration/duration.h"
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/text/clip_line.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kDot = " \xC2\xB7 ";  // " · "
constexpr std::size_t kAppNameLimit = 28;

// Only a count of exactly 1 drops the plural: 0 gives "0 distractions", 1 gives "1 distraction".
std::string counted(std::uint32_t count, std::string_view noun) {
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

// An unknown foreground application does not count as the lock screen, so the report can still go
// out.
bool on_lock_screen(const std::optional<ForegroundApp>& front) {
  return front && to_lower(exe_stem(front->exe)) == "lockapp";
}

Status write_report_week(const std::filesystem::path& path, const std::string& week) {
  JsonWriter out;
  out.begin_object();
  out.key("week");
  out.string(week);
  out.end_object();
  return save_stored_file(path, out.text());
}

// Focus time is compared as soon as either week has some, so 0 against 50 minutes is still a focus
// line. Screen time is the fallback when both weeks have none.
std::string comparison_part(const WeekSummary& last, const WeekSummary& before) {
  if (last.focus_ms != 0 || before.focus_ms != 0) {
    const std::string text = compare_minutes_text(last.focus_ms, before.focus_ms);
    return text == "same" ? "focus same as the week before" : fmt::format("focus {} vs the week before", text);
  }
  const std::string text = compare_minutes_text(last.screen_ms, before.screen_ms);
  return text == "same" ? "screen time same as the week before" : fmt::format("screen time {} vs the week before", text);
}

} // namespace

// Each failure ends in the empty string, which equals no week key, so a damaged file makes the
// week count as new and is then replaced by the next mark.
std::string read_report_week(const std::filesystem::path& path) {
  auto text = read_stored_file(path, kFocusReportFileLimit);
  if (!text) return {};
  auto document = parse_json(*text);
  if (!document || document->kind != JsonKind::object) return {};
  const JsonValue* week = document->find("week");
  if (week == nullptr || week->kind != JsonKind::string) return {};
  return week->string;
}

ActivityInput week_report_card(const WeekSummary& last, const WeekSummary& before) {
  std::vector<std::string> parts;
  std::string title;
  // The number of sessions chooses the title, not the focus time: a week whose sessions add up to
  // nothing still gets the focus title.
  if (last.sessions != 0) {
    title = fmt::format("Last week: {} focused in {}", format_hours_minutes(last.focus_ms), counted(last.sessions, "session"));
    parts.push_back(fmt::format("{} completed, {} ended early", last.completed, last.ended_early));
    parts.push_back(counted(last.distractions, "distraction"));
  } else {
    title = fmt::format("Last week: {} on screen, no focus sessions", format_hours_minutes(last.screen_ms));
  }
  if (!last.top_apps.empty()) {
    std::string apps;
    for (const AppUsage& app : last.top_apps) {
      if (!apps.empty()) apps += ", ";
      apps += fmt::format("{} {}", truncate_with_ellipsis(app.app, kAppNameLimit), format_hours_minutes(app.ms));
    }
    parts.push_back(std::move(apps));
  }
  // A week before without screen time and sessions is left out rather than compared as zero.
  if (before.screen_ms != 0 || before.sessions != 0) parts.push_back(comparison_part(last, before));
  std::string subtitle;
  for (const std::string& part : parts) {
    // The separator goes in front of the second and later parts, so no parts give an empty
    // subtitle.
    if (!subtitle.empty()) subtitle += kDot;
    subtitle += part;
  }

  return usage_card(kWeekReportCardId, "builtin:focus", std::move(title), subtitle, 180);
}

void check_weekly_report(FocusCoach& coach, const std::optional<ForegroundApp>& front, std::uint64_t idle_ms) {
  if (on_lock_screen(front)) return;
  const FocusSettings settings = snapshot_settings(coach.settings()).focus;
  // Widened before multiplying, so the product is formed in 64 bits: 5 minutes are 300,000 ms, and
  // exactly that much already counts as idle.
  if (idle_ms >= std::uint64_t{settings.idle_minutes} * 60'000) return;
  if (!settings.weekly_report) return;

  const CivilDate today = today_date(coach);
  const std::string week = iso_week_key(today);
  if (read_report_week(coach.report_path()) == week) return;
  // The mark must be on disk before the card is shown. In the other order, a failing write would
  // bring the same card back at every pass.
  if (Status written = write_report_week(coach.report_path(), week); !written) {
    fmt::print(stderr, "[pivra] could not save the weekly report date: {}\n", written.error().message);
    std::fflush(stderr);
    return;
  }
  // For Wednesday 2026-03-11 these are 2026-03-02 and 2026-02-23.
  const std::array<CivilDate, 2> mondays = previous_week_starts(today);
  const WeekSummary last = build_week_report(coach, mondays[0]);
  // The mark stays, so an empty week is not summed up again at the next pass.
  if (last.screen_ms == 0 && last.sessions == 0) return;
  coach.push_focus_card(week_report_card(last, build_week_report(coach, mondays[1])));
}

} // namespace pivra
