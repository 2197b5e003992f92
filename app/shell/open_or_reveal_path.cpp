#include "app/shell/open_or_reveal_path.h"

#include <sys/stat.h>

#include <system_error>

#include "core/text/unicode.h"

namespace pivra {

bool runs_when_opened(const std::filesystem::path& path) {
  if (ascii_lower(path.extension().string()) == ".desktop") return true;
  struct stat info {};
  // Through links: a link to a program runs the program.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

std::optional<std::string> open_or_reveal_path(Opener& opener, std::string_view path, bool reveal) {
  if (!reveal && !runs_when_opened(std::filesystem::path(path))) {
    Status opened = opener.open(path);
    if (!opened) return opened.error().message;
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return error.message();
  Status revealed = opener.reveal(absolute);
  if (!revealed) return revealed.error().message;
  return std::nullopt;
}

} // namespace pivra
