#include "app/main/command_line.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(StartMode, SwitchesAreExactAndTheGuardOnlyCountsFirst) {
  struct Case {
    std::vector<std::string> args;
    StartMode mode;
  };
  const std::vector<Case> cases = {
      {{}, StartMode::normal},
      {{"--appbar-guard"}, StartMode::appbar_guard},
      {{"--appbar-guard", "12", "34", "--register-cli"}, StartMode::appbar_guard},
      {{"x", "--appbar-guard", "12", "34"}, StartMode::normal},
      {{"a", "--register-cli"}, StartMode::register_cli},
      {{"--unregister-cli"}, StartMode::unregister_cli},
      {{"--unregister-cli", "--register-cli"}, StartMode::register_cli},
      {{"--REGISTER-CLI"}, StartMode::normal},
      {{"--register-cli=1"}, StartMode::normal},
      {{"--help"}, StartMode::help},
      {{"-h"}, StartMode::help},
      {{"--register-cli", "--help"}, StartMode::help},
      {{"--appbar-guard", "12", "34", "--help"}, StartMode::appbar_guard},
      {{"--HELP"}, StartMode::normal},
      {{"--installed"}, StartMode::installed},
      {{"--uninstalling", "--installed"}, StartMode::installed},
      {{"--uninstalling"}, StartMode::uninstalling},
      {{"--installed", "-h"}, StartMode::help},
      {{"--installed", "--unregister-cli"}, StartMode::unregister_cli},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start_mode(c.args), c.mode) << testing::PrintToString(c.args);
  }
}

} // namespace
} // namespace pivra
