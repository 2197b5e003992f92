/*
 * Stores the running session as one JSON file and removes the file when no session runs. save()
 * lets change numbers only stay or rise under its mutex, and read() turns the file's text back
 * into a session.
 */
#include "app/focus/focus_session_file.h"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "core/base/stored_file.h"
#include "core/base/file_limits.h"
#include "core/json/stored_json.h"
#include "core/focus/focus_json.h"

namespace pivra {
namespace {

Status write_session(const std::filesystem::path& path, const std::optional<FocusSession>& session) {
  std::error_code error;
  if (!session) {
    // With an error_code, a missing file is not an error, so saving "no session" twice succeeds.
    std::filesystem::remove(path, error);
    if (error) return Error{error.message()};
    return {};
  }
  return save_stored_file(path, focus_session_to_json(*session));
}

} // namespace

void FocusSessionFile::save(const SessionChange& change) {
  std::lock_guard lock(lock_);
  // If stop number 6 was saved first, the late start number 5 ends here. The number is recorded
  // before writing, so even a failed write keeps older changes out.
  if (change.number < saved_) return;
  saved_ = change.number;
  if (Status written = write_session(path_, change.session); !written) {
    fmt::print(stderr, "[pivra] could not save the focus session: {}\n", written.error().message);
    std::fflush(stderr);
  }
}

std::optional<FocusSession> FocusSessionFile::read() const {
  return load_stored_json<FocusSession>(path_, kFocusSessionFileLimit, false, "",
                                        [](std::string_view text, std::vector<JsonError>&) {
                                          return read_json(text, read_focus_session);
                                        });
}

} // namespace pivra
