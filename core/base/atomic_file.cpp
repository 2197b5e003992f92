#include "core/base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include <fmt/format.h>

#include "core/base/os_error.h"

namespace pivra {
namespace {

constexpr std::string_view kTemporarySuffix = ".pivra-tmp";
constexpr std::string_view kOlderTemporarySuffix = ".json.tmp";
constexpr std::size_t kRandomDigits = 8;
// Names are drawn anew while they are taken; a folder that holds this many
// of ours at once is not a folder to write in.
constexpr int kNameTries = 100;

Error os_error(std::string_view what, const std::filesystem::path& path, int code) {
  return Error{fmt::format("could not {} {}: {}", what, path.string(), os_error_text(code))};
}

// ".<name>.<8 hex digits>.pivra-tmp" beside `path`.
std::filesystem::path new_temporary_name(const std::filesystem::path& path) {
  std::array<unsigned char, kRandomDigits / 2> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    const ssize_t got = ::getrandom(random.data() + filled, random.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
    // Without the random source the names still differ from try to try.
    if (got < 0 && errno != EINTR) {
      static unsigned counter = 0;
      const unsigned fallback = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
      for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<unsigned char>(fallback >> (8 * i));
      break;
    }
  }
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  for (unsigned char byte : random) name += fmt::format("{:02x}", byte);
  name += kTemporarySuffix;
  return path.parent_path() / name;
}

// Writes everything, retrying on interruption and short writes.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void sync_folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new temporary sibling, opened for writing; never an existing name.
Result<std::pair<int, std::filesystem::path>> create_temporary(const std::filesystem::path& path, mode_t mode) {
  for (int tries = 0;; ++tries) {
    std::filesystem::path tmp = new_temporary_name(path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return std::pair(fd, std::move(tmp));
    if (errno != EEXIST || tries + 1 >= kNameTries) return os_error("create", tmp, errno);
  }
}

// Gives `from` the name `to` as well, through a new temporary name so that
// `to` is replaced in one step; nothing is followed.
int link_as(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (int tries = 0;; ++tries) {
    const std::filesystem::path tmp = new_temporary_name(to);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, tmp.c_str(), 0) != 0) {
      if (errno == EEXIST && tries + 1 < kNameTries) continue;
      return errno;
    }
    if (::rename(tmp.c_str(), to.c_str()) != 0) {
      const int code = errno;
      ::unlink(tmp.c_str());
      return code;
    }
    return 0;
  }
}

} // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool secret) {
  auto created = create_temporary(path, secret ? 0600 : 0666);
  if (!created) return created.take_error();
  const int fd = created->first;
  const std::filesystem::path tmp = std::move(created->second);
  auto fail = [&tmp](Error error) -> Status {
    ::unlink(tmp.c_str());
    return error;
  };
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(os_error("write", tmp, code));
  }
  if (::close(fd) != 0) return fail(os_error("write", tmp, errno));
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(os_error("replace", path, errno));
  sync_folder_of(path);
  return {};
}

bool is_stale_temporary_name(std::string_view name) {
  if (name.ends_with(kOlderTemporarySuffix)) return name.size() > kOlderTemporarySuffix.size();
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return false;
  // ".<name>.<digits>.pivra-tmp" with a name of at least one character.
  name.remove_suffix(kTemporarySuffix.size());
  if (name.size() < kRandomDigits + 3) return false;
  const std::string_view digits = name.substr(name.size() - kRandomDigits);
  for (char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return name[name.size() - kRandomDigits - 1] == '.';
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return;
    if (!is_stale_temporary_name(it->path().filename().string())) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) ::unlink(it->path().c_str());
  }
}

std::filesystem::path backup_path(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  backup += ".bak";
  return backup;
}

Result<bool> keep_aside(const std::filesystem::path& path, std::optional<std::string_view> bytes, bool secret) {
  const std::filesystem::path backup = backup_path(path);
  if (bytes) {
    Status written = write_file_atomic(backup, *bytes, secret);
    if (!written) return written.take_error();
    return true;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return os_error("look at", path, errno);
  }
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
  int code = link_as(path, backup);
  // A file system without hard links: the file itself moves aside; the save
  // that follows puts a new one in its place.
  if (code == EPERM || code == EXDEV || code == EOPNOTSUPP || code == EMLINK) {
    code = ::rename(path.c_str(), backup.c_str()) == 0 ? 0 : errno;
  }
  if (code != 0) return os_error("keep a copy of", path, code);
  sync_folder_of(backup);
  return true;
}

} // namespace pivra
