/*
 * Checks the mode chosen for whole argument lists, then the argument that would be named in a
 * refusal. The rows cover exact spelling, the special first position of the guard, and which
 * switch wins when several are given.
 */
#include "app/main/command_line.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(StartMode, SwitchesAreExactAndTheGuardOnlyCountsFirst) {
  struct Case {
    std::vector<std::string> args;
    StartMode mode;
  };
  // Several rows put the losing switch first, such as "--uninstalling" before "--installed", to
  // show that rank decides and not position. A new switch needs rows against its neighbours in
  // that ranking.
  const std::vector<Case> cases = {
      {{}, StartMode::normal},
      {{"--appbar-guard"}, StartMode::appbar_guard},
      {{"--appbar-guard", "12", "34", "--register-cli"}, StartMode::appbar_guard},
      // Anything that is not a switch is refused, wherever it is.
      {{"x", "--appbar-guard", "12", "34"}, StartMode::unknown},
      {{"a", "--register-cli"}, StartMode::unknown},
      {{"--unregister-cli"}, StartMode::unregister_cli},
      {{"--unregister-cli", "--register-cli"}, StartMode::register_cli},
      {{"--REGISTER-CLI"}, StartMode::unknown},
      {{"--register-cli=1"}, StartMode::unknown},
      {{"--help"}, StartMode::help},
      {{"-h"}, StartMode::help},
      {{"--register-cli", "--help"}, StartMode::help},
      {{"--appbar-guard", "12", "34", "--help"}, StartMode::appbar_guard},
      {{"--HELP"}, StartMode::unknown},
      {{"--bogus", "--help"}, StartMode::help},
      {{"--version"}, StartMode::version},
      {{"-V", "--register-cli"}, StartMode::version},
      {{"--version", "-h"}, StartMode::help},
      {{"--bogus", "--version"}, StartMode::version},
      {{"--installed", "--bogus"}, StartMode::unknown},
      {{""}, StartMode::unknown},
      {{"--installed"}, StartMode::installed},
      {{"--uninstalling", "--installed"}, StartMode::installed},
      {{"--uninstalling"}, StartMode::uninstalling},
      {{"--installed", "-h"}, StartMode::help},
      {{"--installed", "--unregister-cli"}, StartMode::unregister_cli},
  };
  for (const Case& c : cases) {
    // Printing the arguments identifies the failing row, as the cases have no names.
    EXPECT_EQ(start_mode(c.args), c.mode) << testing::PrintToString(c.args);
  }
  // Two arguments are unknown here, so the result also proves that the earlier one is reported and
  // the known switch before it is skipped.
  EXPECT_EQ(first_unknown_switch({"--installed", "--bogus", "x"}), "--bogus");
  EXPECT_EQ(first_unknown_switch({"--installed"}), "");
}

} // namespace
} // namespace pivra
