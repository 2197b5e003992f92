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

bool is_hex_digits(std::string_view digits) {
  for (char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "<x>.json.tmp" where <x> is one of the files earlier versions saved that
// way: a store of the data folder or a day of the usage folder (YYYY-MM-DD).
bool is_own_older_temporary(std::string_view name) {
  static constexpr std::string_view kStores[] = {"settings", "notes",  "shelf",         "clipboard",
                                                 "phone",    "api",    "lyrics",        "rates",
                                                 "focus-session", "focus-report"};
  const std::string_view stem = name.substr(0, name.size() - kOlderTemporarySuffix.size());
  for (std::string_view store : kStores) {
    if (stem == store) return true;
  }
  auto digits = [&stem](std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count; ++i) {
      if (stem[i] < '0' || stem[i] > '9') return false;
    }
    return true;
  };
  return stem.size() == 10 && digits(0, 4) && stem[4] == '-' && digits(5, 2) && stem[7] == '-' && digits(8, 2);
}

} // namespace

std::optional<AtomicWriteFailure> try_write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                                        bool secret) {
  std::filesystem::path tmp;
  int fd = -1;
  for (int tries = 0;; ++tries) {
    tmp = new_temporary_name(path);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, secret ? 0600 : 0666);
    if (fd >= 0) break;
    if (errno != EEXIST || tries + 1 >= kNameTries) return AtomicWriteFailure{"create", tmp, errno};
  }
  auto fail = [&tmp](std::string_view step, const std::filesystem::path& at, int code) {
    ::unlink(tmp.c_str());
    return AtomicWriteFailure{step, at, code};
  };
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return fail("write", tmp, code);
  }
  if (::close(fd) != 0) return fail("write", tmp, errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("replace", path, errno);
  sync_folder_of(path);
  return std::nullopt;
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool secret) {
  std::optional<AtomicWriteFailure> failed = try_write_file_atomic(path, bytes, secret);
  if (failed) return os_error(failed->step, failed->path, failed->code);
  return {};
}

bool is_stale_temporary_name(std::string_view name) {
  if (name.ends_with(kOlderTemporarySuffix)) return is_own_older_temporary(name);
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return false;
  // ".<name>.<digits>.pivra-tmp" with a name of at least one character.
  name.remove_suffix(kTemporarySuffix.size());
  if (name.size() < kRandomDigits + 3) return false;
  return is_hex_digits(name.substr(name.size() - kRandomDigits)) && name[name.size() - kRandomDigits - 1] == '.';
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
