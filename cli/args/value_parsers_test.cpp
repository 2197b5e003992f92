/*
 * Checks the number and name readers by their exact results and message texts, since those
 * messages are shown to the user. Number cases are tables run through outcome, which flattens
 * success and failure into one comparable string. The name tests cover case folding, the wording
 * of refusals, and agreement between the readers' own tables and the names of the activity model.
 */
#include "cli/args/value_parsers.h"

#include "core/text/unicode.h"

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

// The "ok " prefix keeps a value apart from a message; T must be a type that std::to_string
// accepts.
template <class T>
std::string outcome(const Result<T>& r) {
  return r ? "ok " + std::to_string(*r) : r.error().message;
}

// The number reader reports the first fault from the left, as a digit-by-digit
// reader does: an overflow before a bad character wins.
TEST(NumberArgs, MessagesOfTheNumberReader) {
  // In "12a999..." the letter comes before any overflow, so it is the fault reported. In twenty
  // nines followed by "a" the nineteenth digit already exceeds 64 signed bits, so the letter is
  // never reached.
  const std::pair<std::string, std::string> u32_cases[] = {
      {"0", "ok 0"},
      {"+7", "ok 7"},
      {"007", "ok 7"},
      {"-0", "ok 0"},
      {"4294967295", "ok 4294967295"},
      {"4294967296", "4294967296 is not in 0..=4294967295"},
      {"-1", "-1 is not in 0..=4294967295"},
      {"-9223372036854775808", "-9223372036854775808 is not in 0..=4294967295"},
      {"9223372036854775807", "9223372036854775807 is not in 0..=4294967295"},
      {"9223372036854775808", "number too large to fit in target type"},
      {"-9223372036854775809", "number too small to fit in target type"},
      {"", "cannot parse integer from empty string"},
      {"+", "invalid digit found in string"},
      {"-", "invalid digit found in string"},
      {" 1", "invalid digit found in string"},
      {"1_000", "invalid digit found in string"},
      {"0x10", "invalid digit found in string"},
      {"12a99999999999999999999", "invalid digit found in string"},
      {"99999999999999999999a", "number too large to fit in target type"},
  };
  for (const auto& [text, expected] : u32_cases) EXPECT_EQ(outcome(parse_u32_arg(text)), expected) << text;

  // The largest value and its successor differ only in the last digit, which exercises the
  // overflow bound on both sides.
  const std::pair<std::string, std::string> u64_cases[] = {
      {"18446744073709551615", "ok 18446744073709551615"},
      {"18446744073709551616", "number too large to fit in target type"},
      {"+1", "ok 1"},
      {"-1", "invalid digit found in string"},
      {"-0", "invalid digit found in string"},
      {"", "cannot parse integer from empty string"},
  };
  for (const auto& [text, expected] : u64_cases) EXPECT_EQ(outcome(parse_u64_arg(text)), expected) << text;
}

TEST(EnumArgs, FoldAsciiCaseOnlyAndNameTheKind) {
  EXPECT_EQ(*parse_state_arg("WaRnInG"), ActivityState::warning);
  EXPECT_EQ(*parse_priority_arg("LOW"), ActivityPriority::low);
  EXPECT_EQ(*parse_template_arg("Countdown"), ActivityTemplate::countdown);
  EXPECT_EQ(*parse_template_arg("media"), ActivityTemplate::media);
  // A prefix of an accepted name is not enough.
  EXPECT_EQ(parse_state_arg("act").error().message,
            "unknown state 'act' (expected active, success, warning, error, info)");
  EXPECT_EQ(parse_state_arg("").error().message, "unknown state '' (expected active, success, warning, error, info)");
  // U+212A KELVIN SIGN lower-cases to "k" in Unicode, but only A-Z fold here.
  EXPECT_EQ(parse_template_arg("\xE2\x84\xAA").error().message,
            "unknown template '\xE2\x84\xAA' (expected status, progress, countdown, level, alert)");
  // Names are not trimmed, so the trailing space makes the word unknown.
  EXPECT_EQ(parse_priority_arg("Normal ").error().message,
            "unknown priority 'Normal ' (expected low, normal, high, urgent)");
}

// The readers keep their own name tables (the messages list them); they must
// give the value that the activity model writes under the same name.
TEST(EnumArgs, EveryModelNameReadsAsItsValue) {
  // Goes from name to value and back; a reader table in another order than the enumeration would
  // return a different name.
  for (std::string_view name : state_names()) EXPECT_EQ(name_of(*parse_state_arg(name)), name);
  for (std::string_view name : priority_names()) EXPECT_EQ(name_of(*parse_priority_arg(name)), name);
  for (std::string_view name : template_names()) EXPECT_EQ(name_of(*parse_template_arg(name)), name);
  // The loops above would pass on empty lists and cannot notice a name that only the readers know.
  // The counts equal the sizes of the readers' tables and so close both gaps.
  EXPECT_EQ(state_names().size(), 5u);
  EXPECT_EQ(priority_names().size(), 4u);
  EXPECT_EQ(template_names().size(), 6u);
}

} // namespace
} // namespace pivra::cli
