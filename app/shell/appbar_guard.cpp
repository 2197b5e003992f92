/*
 * Reads the guard's arguments, waits for the application to end and removes the strip of a window
 * that is gone. Both arguments are checked before the wait, so a bad one ends the guard at once.
 * The two number readers share parse_digits, which refuses a value past its limit instead of
 * wrapping.
 */
#include "app/shell/appbar_guard.h"

#include <limits>

#include "core/text/unicode.h"

namespace pivra {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits only, at least one, no larger than `limit`.
std::optional<std::uint64_t> parse_digits(std::string_view digits, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests the limit before multiplying. With limit 4294967295 and value 429496729, a 5 passes
    // because (limit - 5) / 10 is 429496729, while a 6 gives 429496728 and is refused.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

} // namespace

std::optional<std::int64_t> parse_i64_text(std::string_view text) {
  text = trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t max = std::numeric_limits<std::int64_t>::max();
  std::optional<std::uint64_t> magnitude = parse_digits(text, negative ? max + 1 : max);
  if (!magnitude || *magnitude == 0) return std::nullopt;
  // Subtracting in unsigned arithmetic also works for the smallest 64-bit number, whose magnitude
  // has no positive signed form.
  if (negative) return static_cast<std::int64_t>(0 - *magnitude);
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint32_t> parse_guard_pid(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::optional<std::uint64_t> value = parse_digits(text, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

int appbar_guard_main(const std::vector<std::string>& args, AppbarDesktop& desktop,
                      const std::function<void(std::uint32_t pid)>& wait_for_end) {
  if (args.size() < 3) return 0;
  std::optional<std::uint32_t> pid = parse_guard_pid(args[1]);
  std::optional<std::int64_t> window = parse_i64_text(args[2]);
  if (!pid || !window) return 0;
  wait_for_end(*pid);
  AppbarWindowId id = static_cast<AppbarWindowId>(*window);
  if (!desktop.window_exists(id)) desktop.remove(id);
  return 0;
}

} // namespace pivra
