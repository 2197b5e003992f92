/*
 * Lets one process hold a file lock and hear of later starts through a Unix socket beside it.
 * instance_folder() picks a folder that repeated starts agree on as long as their environment
 * does, and acquire() tries the lock there. The holder goes on to listen(), whose thread reads one
 * JSON message per connection; a process that was refused the lock uses notify_running() to send
 * its own. listen() replaces the socket file, so it must follow a successful acquire().
 */
#include "app/platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/named_thread.h"
#include "core/base/stored_file.h"

namespace pivra {
namespace {

constexpr std::size_t kMaxMessageBytes = 1 << 20;

// Reads errno, so it must run before close() or another call can change it.
Error system_error(std::string_view what) { return Error{fmt::format("{}: {}", what, std::strerror(errno))}; }

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The path needs room for its closing zero: on Linux the field has 108 bytes, so 107 characters
  // fit.
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

} // namespace

// Empty variables count as unset; with only HOME=/home/user the result is /home/user/.cache.
std::optional<std::filesystem::path> user_runtime_dir(const EnvLookup& env) {
  if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) return std::filesystem::path(*runtime);
  if (auto cache = env("XDG_CACHE_HOME"); cache && !cache->empty()) return std::filesystem::path(*cache);
  if (auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".cache";
  return std::nullopt;
}

namespace {

// Makes `folder` when it is missing; whether it is then a folder owned by
// this user (and, with `alone`, reachable by nobody else).
Status owned_folder(const std::filesystem::path& folder, bool alone) {
  if (Status made = make_private_folders(folder); !made) {
    return Error{fmt::format("could not create {}: {}", folder.string(), made.error().message)};
  }
  struct stat info {};
  // The shared temporary folder is anyone's: a link there is not followed.
  const int looked = alone ? ::lstat(folder.c_str(), &info) : ::stat(folder.c_str(), &info);
  if (looked != 0) return Error{fmt::format("could not look at {}: {}", folder.string(), std::strerror(errno))};
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return Error{fmt::format("{} is not a folder of this user", folder.string())};
  }
  // Mode 0755 leaves 055 under the mask, so the folder is narrowed to 0700, and refused if that
  // fails; 0700 passes as it is.
  if (alone && (info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return Error{fmt::format("{} is open to other users", folder.string())};
  }
  return {};
}

} // namespace

Result<std::filesystem::path> instance_folder(const EnvLookup& env, const std::filesystem::path& temporary) {
  std::string refused;
  if (std::optional<std::filesystem::path> preferred = user_runtime_dir(env)) {
    Status usable = owned_folder(*preferred, false);
    if (usable) return *preferred;
    // Kept so that, if the fallback fails too, the error gives both reasons.
    refused = usable.error().message + "; ";
  }
  const std::filesystem::path fallback = temporary / fmt::format("pivra-{}", ::geteuid());
  Status usable = owned_folder(fallback, true);
  if (!usable) return Error{refused + usable.error().message};
  return fallback;
}

std::string second_start_message(const SecondStart& start) {
  nlohmann::ordered_json message = {{"args", start.args}, {"cwd", start.cwd}};
  // Arguments and paths may hold bytes that are not UTF-8, on which dump() would throw by default;
  // they are replaced instead.
  return message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Only text that is not a JSON object gives none. Missing or mistyped fields stay empty, and
// {"args":["a",1]} yields just "a".
std::optional<SecondStart> read_second_start_message(std::string_view text) {
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  SecondStart start;
  auto args = message.find("args");
  if (args != message.end() && args->is_array()) {
    for (const auto& arg : *args) {
      if (arg.is_string()) start.args.push_back(arg.get<std::string>());
    }
  }
  auto cwd = message.find("cwd");
  if (cwd != message.end() && cwd->is_string()) start.cwd = cwd->get<std::string>();
  return start;
}

SingleInstance::SingleInstance(std::filesystem::path folder, std::string_view identifier)
    : lock_path_(folder / (std::string(identifier) + ".lock")),
      socket_path_(folder / (std::string(identifier) + ".sock")) {}

// The thread is joined before its descriptor is closed, and the socket file is removed while the
// lock is still held, so a successor's socket cannot be deleted. The lock file itself stays:
// removing it could let two processes lock different files of the same name.
SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    // Wakes the accept loop, which then ends.
    shutdown(listen_fd_, SHUT_RDWR);
    if (listener_.joinable()) listener_.join();
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

// True when this process now holds the lock, false when another does, an error otherwise.
Result<bool> SingleInstance::acquire() {
  // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO at the name is refused, not
  // opened or waited on.
  lock_fd_ = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return system_error(fmt::format("could not open {}", lock_path_.string()));
  struct stat info {};
  if (fstat(lock_fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(lock_fd_);
    lock_fd_ = -1;
    return Error{fmt::format("{} is not a regular file", lock_path_.string())};
  }
  // The lock lasts as long as the descriptor is open, so the kernel releases it even after a
  // crash. Close-on-exec keeps started programs from holding it on.
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return true;
  int error = errno;
  close(lock_fd_);
  lock_fd_ = -1;
  if (error == EWOULDBLOCK) return false;
  // close() may have changed errno, which system_error() reads.
  errno = error;
  return system_error(fmt::format("could not lock {}", lock_path_.string()));
}

Status SingleInstance::listen(std::function<void(SecondStart)> on_start) {
  auto address = socket_address(socket_path_);
  if (!address) return Error{fmt::format("the socket path {} is too long", socket_path_.string())};
  // Only the lock holder gets here, so a socket file left by a crashed run
  // can be replaced.
  unlink(socket_path_.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return system_error("could not create the instance socket");
  // bind() creates the socket file under this mask, so group and others have no access from the
  // start. The mask belongs to the whole process and is put back at once.
  mode_t old_mask = umask(0077);
  int bound = bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  umask(old_mask);
  if (bound != 0 || ::listen(fd, 8) != 0) {
    Error error = system_error(fmt::format("could not listen on {}", socket_path_.string()));
    close(fd);
    return error;
  }
  // Set before the thread starts, because accept_loop() reads it.
  listen_fd_ = fd;
  listener_ = std::thread([this, on_start = std::move(on_start)]() mutable { accept_loop(std::move(on_start)); });
  return {};
}

// Serves one client at a time and calls on_start on this thread. The destructor joins the thread,
// so on_start must not destroy the instance.
void SingleInstance::accept_loop(std::function<void(SecondStart)> on_start) {
  set_thread_name("pivra-instance");
  for (;;) {
    int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    // Each read waits two seconds at most, so a silent client cannot hold up later starts or the
    // destructor for good.
    timeval limit{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    std::string text;
    char buffer[4096];
    for (;;) {
      ssize_t got = read(client, buffer, sizeof(buffer));
      // The sender closing marks the end of the message. An error, the time limit or a size over 1
      // MiB also ends it, and an object cut short does not parse.
      if (got <= 0 || text.size() + static_cast<std::size_t>(got) > kMaxMessageBytes) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    close(client);
    // A start whose message did not arrive still counts as a start.
    on_start(read_second_start_message(text).value_or(SecondStart{}));
  }
}

// Tries at least once, even with no patience, then every 50 ms until the deadline.
Status SingleInstance::notify_running(const SecondStart& start, std::chrono::milliseconds patience) {
  auto address = socket_address(socket_path_);
  if (!address) return Error{fmt::format("the socket path {} is too long", socket_path_.string())};
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // A new socket for each attempt, since one whose connect failed is not reliably usable again.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return system_error("could not create a socket");
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
      std::string message = second_start_message(start);
      std::size_t sent = 0;
      while (sent < message.size()) {
        // Without MSG_NOSIGNAL, a peer that has closed would end this process with SIGPIPE; with
        // it, send() just fails.
        ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(fd);
      // Success means the kernel took the whole message, not that the other process has read it.
      if (sent == message.size()) return {};
      return Error{"the running instance closed the connection"};
    }
    Error error = system_error(fmt::format("could not reach the running instance at {}", socket_path_.string()));
    close(fd);
    // The first instance holds the lock before it listens; give it time.
    if (std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

} // namespace pivra
