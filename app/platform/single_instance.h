#pragma once
// One running instance per user: a lock file held for the life of the first
// process, and a Unix socket beside it on which later starts hand over their
// arguments and working folder. Both live in the user's runtime folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

// XDG_RUNTIME_DIR, else the cache folder ($XDG_CACHE_HOME, else ~/.cache).
std::optional<std::filesystem::path> user_runtime_dir(const EnvLookup& env = process_env);

// Where the lock and the socket go: user_runtime_dir, made (0700) when it is
// missing (su, containers and minimal sessions have no runtime folder, a
// new home no ~/.cache yet), and taken only when it is a folder of this user;
// else "pivra-<uid>" in the temporary folder, made 0700 and taken only when
// it is this user's alone. An error when neither is.
Result<std::filesystem::path> instance_folder(const EnvLookup& env = process_env,
                                              const std::filesystem::path& temporary = "/tmp");

class SingleInstance {
 public:
  // "<identifier>.lock" and "<identifier>.sock" in `folder`.
  SingleInstance(std::filesystem::path folder, std::string_view identifier);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process now is the one instance; false when another holds
  // the lock. The lock is released when this object or the process ends.
  Result<bool> acquire();

  // For the first instance: accepts later starts on a thread of its own and
  // hands each one to `on_start` there.
  Status listen(std::function<void(SecondStart)> on_start);

  // For a later start: hands `start` to the running instance, waiting up to
  // `patience` for it to listen.
  Status notify_running(const SecondStart& start, std::chrono::milliseconds patience);

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  void accept_loop(std::function<void(SecondStart)> on_start);

  std::filesystem::path lock_path_;
  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::thread listener_;
};

// The message a later start sends: one JSON object {"args": [...], "cwd": "..."}.
std::string second_start_message(const SecondStart& start);
std::optional<SecondStart> read_second_start_message(std::string_view text);

} // namespace pivra
