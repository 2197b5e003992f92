#pragma once
// Test support, header-only: a real full disk. A test calls
// full_disk_folder() first; outside, that runs the test again (its own
// program, filtered to it) in a private user and mount namespace where a
// small tmpfs is mounted, checks how that went and gives nothing; inside, it
// gives the mounted folder, where the test does its work.
//
//   std::optional<std::filesystem::path> disk = test::full_disk_folder();
//   if (!disk) return;
//   ... fill *disk ...

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/private_namespaces.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {

inline constexpr const char* kFullDiskVariable = "PIVRA_TEST_FULL_DISK";

struct FullDisk {
  std::optional<std::filesystem::path> folder;  // set inside the namespace
  bool unavailable = false;  // the machine refused the namespace or the mount
  bool passed = false;       // how the run inside went
  std::string output;        // what it printed
};

inline FullDisk run_on_full_disk(const std::string& size = "1m") {
  FullDisk disk;
  if (const char* inside = std::getenv(kFullDiskVariable)) {
    disk.folder = inside;
    return disk;
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  TempFolder mount_point;
  std::filesystem::create_directory(mount_point / "disk");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "unshare -rm sh -c 'mount -t tmpfs -o size=" + size +
                              " tmpfs \"$0\" || exit 77; " + kFullDiskVariable + "=\"$0\" exec \"$1\" --gtest_filter=" +
                              filter + "' '" + (mount_point / "disk").string() + "' '" + self + "' >'" +
                              (mount_point / "out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  disk.unavailable = WIFEXITED(status) && WEXITSTATUS(status) == 77;
  disk.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  disk.output = read_test_file(mount_point / "out");
  return disk;
}

// GTEST_SKIP returns from the function it stands in, which must give nothing.
inline void skip_without_private_mounts(const std::string& reason) {
  GTEST_SKIP() << "this machine allows no private mount of a small disk: " << reason;
}

// Why this machine refuses the private user and mount namespace with a small
// tmpfs in it, or nothing where it allows them.
inline std::optional<std::string> full_disk_refusal(const std::string& size) {
  TempFolder probe;
  return namespace_refusal({"-rm", "mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", probe.path().string()});
}

// The tmpfs inside; outside, nothing once the run inside passed, failed
// the test, or was found impossible here (the test is then skipped with the
// machine's reason).
inline std::optional<std::filesystem::path> full_disk_folder(const std::string& size = "1m") {
  if (!std::getenv(kFullDiskVariable)) {
    if (std::optional<std::string> refused = full_disk_refusal(size)) {
      skip_without_private_mounts(*refused);
      return std::nullopt;
    }
  }
  FullDisk disk = run_on_full_disk(size);
  if (disk.folder) return disk.folder;
  if (disk.unavailable) {
    skip_without_private_mounts("the mount failed inside the namespace");
  } else {
    EXPECT_TRUE(disk.passed) << disk.output;
  }
  return std::nullopt;
}

} // namespace pivra::test
