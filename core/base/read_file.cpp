#include "core/base/read_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pivra {

namespace {

std::optional<std::string> read_to_end(const std::filesystem::path& path, int flags, std::optional<std::size_t> max_bytes,
                                       int* error) {
  auto fail = [&](int code) -> std::optional<std::string> {
    if (error) *error = code;
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return fail(errno);
  std::string text;
  if (max_bytes) {
    struct stat info {};
    const int code = ::fstat(fd, &info) != 0 ? errno
                     : !S_ISREG(info.st_mode)  ? EINVAL
                     : static_cast<std::uint64_t>(info.st_size) > *max_bytes ? EFBIG
                                                                            : 0;
    if (code != 0) {
      ::close(fd);
      return fail(code);
    }
  }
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
    if (max_bytes && text.size() > *max_bytes) {  // it grew while we read
      ::close(fd);
      return fail(EFBIG);
    }
  }
  ::close(fd);
  return text;
}

} // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path, int* error) {
  return read_to_end(path, 0, std::nullopt, error);
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, int* error) {
  return read_to_end(path, O_NONBLOCK, max_bytes, error);
}

} // namespace pivra
