/*
 * Reads a regular file into a string through one descriptor: open, check kind and size, then read
 * to the end while counting against the limit. Both public readers share that path and differ in
 * how they treat links: one follows them, the other first resolves the permitted link and then
 * opens with O_NOFOLLOW. Each failure becomes a FileReadError, which text() turns into words.
 */
#include "core/base/read_file.h"

#include "core/base/byte_size_text.h"
#include "core/base/stored_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include <fmt/format.h>

namespace pivra {
namespace {

FileReadError failure(FileReadError::Kind kind, int code = 0) { return FileReadError{kind, code, 0}; }

// Closes the descriptor on every way out.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Looks at the open descriptor, not the path, so the file checked is the file read even if the
// name is replaced meanwhile. A folder gets this far because opening one read-only succeeds. A
// size equal to the limit is accepted.
std::optional<FileReadError> check_kind(int fd, std::size_t max_bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(FileReadError::Kind::failed, errno);
  if (S_ISDIR(info.st_mode)) return failure(FileReadError::Kind::folder, EISDIR);
  if (!S_ISREG(info.st_mode)) return failure(FileReadError::Kind::not_regular);
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    return FileReadError{FileReadError::Kind::too_large, 0, max_bytes};
  }
  return std::nullopt;
}

} // namespace

// Only `failed` falls through to the stored code; the other kinds have a fixed phrase, whatever
// `code` holds.
std::string FileReadError::text() const {
  switch (kind) {
  case Kind::missing: return std::generic_category().message(ENOENT);
  case Kind::folder: return std::generic_category().message(EISDIR);
  case Kind::not_regular: return "Not a regular file";
  case Kind::too_large: return fmt::format("Larger than {}", byte_size_text(limit));
  case Kind::link: return "Is a symbolic link";
  case Kind::failed: break;
  }
  return std::generic_category().message(code);
}

namespace {

Result<std::string, FileReadError> read_whole(const std::filesystem::path& path, std::size_t max_bytes, int flags) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags)};
  if (file.fd < 0) {
    const int code = errno;
    // ELOOP also reports a chain of links that never ends, so it means "a link is here" only when
    // O_NOFOLLOW was asked for.
    if (code == ELOOP && (flags & O_NOFOLLOW) != 0) return failure(FileReadError::Kind::link, code);
    return failure(code == ENOENT ? FileReadError::Kind::missing : FileReadError::Kind::failed, code);
  }
  if (auto refused = check_kind(file.fd, max_bytes)) return *refused;

  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data arrived; nothing is lost by repeating it.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(FileReadError::Kind::failed, errno);
    if (got == 0) break;
    // Checked before appending, so the text never exceeds the limit. It also covers files whose
    // reported size is 0 although they have content, as many under /proc do.
    if (text.size() + static_cast<std::size_t>(got) > max_bytes) {  // it grew while we read
      return FileReadError{FileReadError::Kind::too_large, 0, max_bytes};
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

} // namespace

Result<std::string, FileReadError> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_whole(path, max_bytes, 0);
}

Result<std::string, FileReadError> read_stored_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // A link that stored_file_target declines comes back as the path itself, and O_NOFOLLOW then
  // makes the open fail with kind `link`.
  return read_whole(stored_file_target(path), max_bytes, O_NOFOLLOW);
}

} // namespace pivra
