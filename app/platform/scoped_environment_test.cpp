#include "app/platform/scoped_environment.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace pivra {
namespace {

std::string value_of(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "(unset)";
}

// What the user gave comes back, what was not there goes again, also when
// one name was set twice; a given value is kept where asked.
TEST(ScopedEnvironment, PutsBackWhatTheUserHad) {
  ::setenv("PIVRA_TEST_GIVEN", "mine", 1);
  ::unsetenv("PIVRA_TEST_NEW");
  {
    ScopedEnvironment environment;
    environment.set("PIVRA_TEST_GIVEN", "ours");
    environment.set("PIVRA_TEST_NEW", "first");
    environment.set("PIVRA_TEST_NEW", "second");
    environment.set_unless_given("PIVRA_TEST_GIVEN", "kept?");
    EXPECT_EQ(value_of("PIVRA_TEST_GIVEN"), "ours");
    EXPECT_EQ(value_of("PIVRA_TEST_NEW"), "second");
  }
  EXPECT_EQ(value_of("PIVRA_TEST_GIVEN"), "mine");
  EXPECT_EQ(value_of("PIVRA_TEST_NEW"), "(unset)");
  ::unsetenv("PIVRA_TEST_GIVEN");
}

} // namespace
} // namespace pivra
