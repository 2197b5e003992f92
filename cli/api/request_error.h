#pragma once
// The failure of one call to the desktop program's local API. Its kind picks
// the exit code: NotRunning ends the tool with 3, the others with 1.

#include <cstdint>
#include <string>

namespace pivra::cli {

struct RequestError {
  enum class Kind { NotRunning, Rejected, Other };

  Kind kind = Kind::Other;
  std::uint16_t status = 0;  // Rejected only
  std::string detail;        // NotRunning: what failed; Rejected and Other: the message

  static RequestError not_running(std::string detail);
  static RequestError rejected(std::uint16_t status, std::string message);
  static RequestError other(std::string message);

  // The sentence shown to the user.
  std::string text() const;

  bool operator==(const RequestError&) const = default;
};

} // namespace pivra::cli
