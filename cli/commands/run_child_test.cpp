// The child of `pivra run` started in this process: what the system says
// when a command cannot be started, and what reaches the child unchanged.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/commands/run_child.h"
#include "core/testing/temp_folder.h"

namespace pivra::cli {
namespace {

sigset_t nothing_ignored() {
  sigset_t none;
  sigemptyset(&none);
  return none;
}

TEST(RunChild, CommandsThatCannotStart) {
  TempFolder folder;
  write_test_file(folder / "not-executable", "#!/bin/sh\nexit 0\n");
  ::chmod((folder / "not-executable").c_str(), 0644);
  // No "#!" line: the system cannot run it, and no shell is tried instead.
  write_test_file(folder / "no-interpreter", "exit 0\n");
  ::chmod((folder / "no-interpreter").c_str(), 0755);

  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"pivra-test-no-such-program"}, "No such file or directory"},
      {{(folder / "missing").string()}, "No such file or directory"},
      {{folder.path().string()}, "Permission denied"},
      {{(folder / "not-executable").string()}, "Permission denied"},
      {{(folder / "no-interpreter").string()}, "Exec format error"},
      {{"true", std::string(200 * 1024, 'x')}, "Argument list too long"},
      {{""}, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front().substr(0, 80));
    const ChildEnd end = run_child(c.words, nothing_ignored());
    ASSERT_FALSE(end) << *end;
    EXPECT_EQ(end.error(), c.error);
  }
}

TEST(RunChild, ExitCodesAndSignals) {
  struct Case {
    std::vector<std::string> words;
    std::int32_t code;
  } cases[] = {
      {{"true"}, 0},
      {{"sh", "-c", "exit 2"}, 2},
      {{"sh", "-c", "exit 255"}, 255},
      {{"sh", "-c", "kill -TERM $$"}, 143},
      {{"sh", "-c", "kill -KILL $$"}, 137},
      // Words that mean something to a shell reach the program as they are.
      {{"sh", "-c", "test \"$*\" = '; | $(false) * \" '\\''' && test $# = 6", "sh", ";", "|", "$(false)", "*", "\"",
        "'"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    const ChildEnd end = run_child(c.words, nothing_ignored());
    ASSERT_TRUE(end) << end.error();
    EXPECT_EQ(*end, c.code);
  }
}

} // namespace
} // namespace pivra::cli
