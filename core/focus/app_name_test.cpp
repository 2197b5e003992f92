#include "core/focus/app_name.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(NormalizeAppName, CleansNames) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"  Steam.EXE ", "steam"},
      {"YouTube", "youtube"},
      {"\u00A0\u2003Code.exe\t", "code"},  // Unicode white space, not only ASCII
      {".exe", ""},
      {"exe", "exe"},
      {"a .exe", "a "},               // not trimmed again after the cut
      {"tool.exe.exe", "tool.exe"},   // only one ".exe" goes
      {"\u00C9DITEUR.EXE", "\u00E9diteur"},
      {"\u0130stanbul", "i\u0307stanbul"},  // full lower-case mapping
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_app_name(c.input), c.expected) << c.input;
  }
}

} // namespace
} // namespace pivra
