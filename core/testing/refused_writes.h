#pragma once
// Test support, header-only: making saves fail where file permissions cannot
// (the tests may run as root), without putting anything in the saved file's
// folder. While a RefusedFileWrites lives, every write of a byte or more to a
// regular file by this process fails with EFBIG ("File too large"): its
// file-size limit is 0 and the signal that limit raises is ignored. Writes to
// pipes, sockets and terminals go on as before (gtest's CaptureStderr, which
// writes to a file, does not work meanwhile).
//
// Also the temporary files a save leaves behind, by name.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pivra {

class RefusedFileWrites {
 public:
  RefusedFileWrites() {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = before_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~RefusedFileWrites() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, previous_signal_);
  }
  RefusedFileWrites(const RefusedFileWrites&) = delete;
  RefusedFileWrites& operator=(const RefusedFileWrites&) = delete;

 private:
  rlimit before_{};
  sighandler_t previous_signal_ = SIG_DFL;
};

// Names in `folder` of temporary files of a save: ".<name>.<digits>.pivra-tmp",
// or the "<name>.tmp" of older versions.
inline std::vector<std::string> temporary_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".pivra-tmp") || name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

} // namespace pivra
