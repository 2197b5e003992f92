#pragma once
// focus-session.json: the running session, so that it survives a restart.
// Changes to the session are numbered under the coach's session lock and
// written after it is released; the writes are serialised here and a change
// older than one already written is skipped, so a stop that overtakes a start
// is never undone by the start's late write.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/focus/focus_records.h"

namespace pivra {

struct SessionChange {
  std::uint64_t number = 0;
  std::optional<FocusSession> session;  // none: no session runs
};

class FocusSessionFile {
 public:
  explicit FocusSessionFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // Writes the session through a temporary sibling (its folder created
  // first) or deletes the file for none (a missing file is fine), unless a
  // later change was saved already. A failure is logged.
  void save(const SessionChange& change);

  // The stored session; none when the file is missing, unreadable (a link at
  // its name is followed only to the user's regular file) or not one FocusSession object, which is then
  // kept as "focus-session.json.bak".
  std::optional<FocusSession> read() const;

 private:
  const std::filesystem::path path_;
  std::mutex lock_;
  std::uint64_t saved_ = 0;  // the number of the last change saved
};

} // namespace pivra
