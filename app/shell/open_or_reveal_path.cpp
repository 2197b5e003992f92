/*
 * Splits paths between the opener's two actions, turning either failure into its message.
 */
#include "app/shell/open_or_reveal_path.h"

#include <system_error>

namespace pivra {

std::optional<std::string> open_or_reveal_path(Opener& opener, std::string_view path, bool reveal) {
  if (!reveal && !runs_when_opened(std::filesystem::path(path))) {
    Status opened = opener.open(path);
    if (!opened) return opened.error().message;
    return std::nullopt;
  }
  std::error_code error;
  // Canonical also resolves symlinks, so a link is revealed at its target; the error_code overload
  // reports a missing path without throwing.
  std::filesystem::path absolute = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return error.message();
  Status revealed = opener.reveal(absolute);
  if (!revealed) return revealed.error().message;
  return std::nullopt;
}

} // namespace pivra
