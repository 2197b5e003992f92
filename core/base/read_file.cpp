#include "core/base/read_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pivra {

std::optional<std::string> read_whole_file(const std::filesystem::path& path, int* error) {
  auto fail = [&](int code) -> std::optional<std::string> {
    if (error) *error = code;
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int code = errno;
      ::close(fd);
      return fail(code);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

} // namespace pivra
