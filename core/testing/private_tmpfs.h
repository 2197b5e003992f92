#pragma once
// Test support, header-only: a test that needs a real full disk runs itself
// again in a private user and mount namespace (unshare -rm), where a small
// tmpfs is mounted at a fresh folder whose path the second run finds in an
// environment variable. Machines that refuse namespaces or mounts are told
// apart from failures, so the test can skip with the reason.
//
//   if (const char* disk = std::getenv("PIVRA_TEST_SMALL_DISK")) { ... the test itself ...; return; }
//   PrivateTmpfsRun run = run_on_private_tmpfs("Suite.Name", "PIVRA_TEST_SMALL_DISK", "1m");
//   if (run.refused) GTEST_SKIP() << run.output;
//   EXPECT_TRUE(run.passed) << run.output;

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/testing/temp_folder.h"

namespace pivra {

struct PrivateTmpfsRun {
  bool refused = false;  // no namespace or no mount here; `output` says which
  bool passed = false;
  std::string output;
};

// `test_name` is the gtest filter of the test to run; `size` the tmpfs size
// option ("1m", "64k").
inline PrivateTmpfsRun run_on_private_tmpfs(const std::string& test_name, const std::string& variable,
                                            const std::string& size) {
  TempFolder folder;
  const std::filesystem::path out = folder / "out";
  if (std::system(("unshare -rm true >'" + out.string() + "' 2>&1").c_str()) != 0) {
    return {true, false, "no private user and mount namespace here: " + read_test_file(out)};
  }
  std::filesystem::create_directory(folder / "disk");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "unshare -rm sh -c 'mount -t tmpfs -o size=" + size + " tmpfs \"$0\" || exit 77; " +
                              variable + "=\"$0\" exec \"$1\" --gtest_filter=" + test_name + "' '" +
                              (folder / "disk").string() + "' '" + self + "' >'" + out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  PrivateTmpfsRun run;
  run.output = read_test_file(out);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    run.refused = true;
    run.output = "no tmpfs mount in a private namespace here: " + run.output;
  } else {
    run.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 run.output.find("[  PASSED  ] 1 test") != std::string::npos;
  }
  return run;
}

} // namespace pivra
