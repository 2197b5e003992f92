/*
 * Records each variable's former value before overwriting it and puts the records back when the
 * object is destroyed.
 */
#include "app/platform/scoped_environment.h"

#include <cstdlib>
#include <ranges>

namespace pivra {

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first, so a name set twice ends with the value from before the first set.
  for (const auto& [name, value] : saved_ | std::views::reverse) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

void ScopedEnvironment::set(const char* name, const char* value) {
  const char* before = std::getenv(name);
  saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
  ::setenv(name, value, 1);
}

void ScopedEnvironment::set_unless_given(const char* name, const char* value) {
  if (!std::getenv(name)) set(name, value);
}

} // namespace pivra
