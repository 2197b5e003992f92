/*
 * Turns the uses of a device (an id and a program name each) into a short sorted list of users,
 * and keeps the device's card in the store. device_users() gets start times from FirstSeen by
 * position, names each program with device_user_name() and lets sorted_device_users() merge equal
 * names. DeviceCard remembers the card it last wrote, so it can skip unchanged writes and put back
 * a card the store has lost.
 */
#include "app/providers/device_users.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/providers/provider_activity.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Matched against the lower-cased program name, first row first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kKnownPrograms = {{
    {"ms-teams", "Teams"},
    {"msteams", "Teams"},
    {"teams.exe", "Teams"},
    {"zoom", "Zoom"},
    {"discord", "Discord"},
    {"slack", "Slack"},
    {"soundrecorder", "Sound Recorder"},
    {"skype", "Skype"},
    {"webex", "Webex"},
    {"obs64", "OBS"},
    {"chrome", "Chrome"},
    {"msedge", "Edge"},
    {"firefox", "Firefox"},
    {"whatsapp", "WhatsApp"},
    {"telegram", "Telegram"},
}};

// Compared with the whole lower-cased name, not as a part of it, so "pivra-helper" is not taken
// for this application.
constexpr std::array<std::string_view, 6> kSelfPrograms = {"pivra",     "pivra.exe",     "pivra_app",
                                                            "pivra_app.exe", "pivra-app", "pivra-app.exe"};

std::string_view without_exe(std::string_view name) {
  if (name.ends_with(".exe")) name.remove_suffix(4);
  return name;
}

} // namespace

std::string device_user_name(std::string_view given) {
  const std::string valid = sanitize_utf8(given);
  const std::string_view program = valid;
  const std::string base = ascii_lower(program);
  if (std::find(kSelfPrograms.begin(), kSelfPrograms.end(), base) != kSelfPrograms.end()) {
    return std::string(kSelfName);
  }
  // The keys are looked for in the full name, before anything is cut: "ms-teams_x64.exe" is found
  // here as "Teams". Only unknown names reach the cut below, where "tool_v2.exe" loses "_v2.exe"
  // at once.
  for (const auto& [key, name] : kKnownPrograms) {
    if (base.find(key) != std::string::npos) return std::string(name);
  }
  std::string_view name = program.substr(0, program.find('_'));
  if (name.ends_with(".exe") || name.ends_with(".EXE")) name.remove_suffix(4);
  return name.empty() ? "An app" : std::string(name);
}

bool is_self_or_web_view(std::string_view program) {
  if (ascii_lower(device_user_name(program)) == ascii_lower(kSelfName)) return true;
  // Looks at the program's own name again, because the display name of "msedgewebview2.exe" is
  // already "Edge" by the "msedge" key.
  const std::string base = ascii_lower(program);
  const std::string_view stem = without_exe(base);
  return stem == "msedgewebview2" || stem == "webkitwebprocess";
}

std::vector<DeviceUser> sorted_device_users(std::vector<DeviceUser> users) {
  std::stable_sort(users.begin(), users.end(), [](const DeviceUser& a, const DeviceUser& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.since < b.since;  // none sorts first
  });
  // unique() keeps the first of each run of equal names, so the order above decides which time
  // survives: none before any time, then the earliest.
  users.erase(std::unique(users.begin(), users.end(),
                          [](const DeviceUser& a, const DeviceUser& b) { return a.name == b.name; }),
              users.end());
  return users;
}

std::string device_user_names(const std::vector<std::string>& names) {
  std::string text;
  if (names.size() == 1) text = names[0];
  if (names.size() == 2) text = names[0] + ", " + names[1];
  if (names.size() > 2) text = names[0] + ", " + names[1] + " +" + std::to_string(names.size() - 2);
  // The cut applies to the finished text, so very long names can also cost the "+N" at the end. No
  // names give an empty text.
  return std::string(cut_to_code_points(text, kDeviceUsersChars));
}

std::optional<std::uint64_t> earliest_since(const std::vector<DeviceUser>& users) {
  std::optional<std::uint64_t> earliest;
  for (const DeviceUser& user : users) {
    if (user.since && (!earliest || *user.since < *earliest)) earliest = user.since;
  }
  return earliest;
}

std::vector<std::optional<std::uint64_t>> FirstSeen::see(const std::vector<std::uint64_t>& ids, std::uint64_t now) {
  std::vector<Seen> next;
  std::vector<std::optional<std::uint64_t>> since;
  for (std::uint64_t id : ids) {
    auto known = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.id == id; });
    // A known id keeps its first time, even when that is none. A new id gets `now`, except in the
    // first call after construction or restart().
    Seen entry = known != seen_.end() ? *known : Seen{id, watching_ ? std::optional(now) : std::nullopt};
    since.push_back(entry.since);
    next.push_back(entry);
  }
  // Only the ids of this call are remembered, so each call needs the full list: an id left out
  // once counts as new when it returns.
  seen_ = std::move(next);
  watching_ = true;
  return since;
}

void FirstSeen::restart() {
  seen_.clear();
  watching_ = false;
}

std::vector<DeviceUser> device_users(const std::vector<DeviceUse>& uses, FirstSeen& first_seen, std::uint64_t now) {
  std::vector<std::uint64_t> ids;
  for (const DeviceUse& use : uses) ids.push_back(use.id);
  const std::vector<std::optional<std::uint64_t>> since = first_seen.see(ids, now);
  std::vector<DeviceUser> users;
  // see() answers in the order of `ids`, so since[i] belongs to uses[i].
  for (std::size_t i = 0; i < uses.size(); ++i) users.push_back({device_user_name(uses[i].program), since[i]});
  return sorted_device_users(std::move(users));
}

void DeviceCard::show(std::string shows, ActivityInput card, bool always) {
  // Unchanged content is skipped only while the store still has the card; a dismissed one is
  // written again.
  if (!always && last_ && last_->shows == shows && store_.get(id_)) return;
  upsert_provider_activity(store_, card);
  last_ = Shown{std::move(shows), std::move(card)};
}

void DeviceCard::check_store() {
  if (last_ && !store_.get(id_)) upsert_provider_activity(store_, last_->card);
}

void DeviceCard::remove() {
  if (!last_) return;
  // With last_ empty, check_store() does not bring the removed card back.
  last_.reset();
  store_.remove(id_, RemovalReason::deleted);
}

} // namespace pivra
