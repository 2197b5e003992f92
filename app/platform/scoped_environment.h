#pragma once
// Environment variables set for a while: the programs this process starts
// meanwhile (the web process) get them, and the destructor puts back what
// was there, so programs started later see the user's own environment.
// setenv is not safe against threads reading the environment at the same
// moment: use it during start-up, where the shell's own threads do not.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pivra {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const char* name, const char* value);
  // Leaves a value the user gave alone.
  void set_unless_given(const char* name, const char* value);
  bool empty() const { return saved_.empty(); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace pivra
