/*
 * Compares activity lines with literal strings: the columns and the tail, the rounding of the
 * percent, and padding by characters.
 */
#include "cli/api/activity_line.h"

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

Activity build(std::optional<double> progress, std::optional<std::string> subtitle) {
  Activity a;
  a.id = "build-1";
  a.source = "cli";
  a.title = "Build";
  a.template_ = ActivityTemplate::progress;
  a.progress = progress;
  a.subtitle = std::move(subtitle);
  return a;
}

TEST(FormatActivityLine, ColumnsAndTail) {
  // "build-1" has 7 characters, so 17 spaces fill the 24 and the separator makes 18.
  const std::string head = "build-1" + std::string(18, ' ') + "progress  active   Build";
  EXPECT_EQ(format_activity_line(build(0.42, "step 2")), head + " 42%");
  EXPECT_EQ(format_activity_line(build(std::nullopt, "step 2")), head + " - step 2");
  EXPECT_EQ(format_activity_line(build(std::nullopt, std::nullopt)), head);
}

TEST(FormatActivityLine, PercentRounding) {
  // 12.5 goes down to 12 and 13.5 up to 14. In binary 0.29 times 100 falls just below 29, so
  // cutting off the fraction would print 28.
  struct Case {
    double progress;
    const char* tail;
  } cases[] = {{0.4, " 40%"}, {0.125, " 12%"}, {0.135, " 14%"}, {0.005, " 0%"}, {0.0, " 0%"},
               {1.0, " 100%"}, {0.29, " 29%"}, {0.999, " 100%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    const std::string line = format_activity_line(build(c.progress, std::nullopt));
    EXPECT_EQ(line.substr(line.rfind(' ')), c.tail);
  }
}

TEST(FormatActivityLine, WidthsCountCharacters) {
  Activity a = build(std::nullopt, std::nullopt);
  a.id = std::string(30, 'x');
  a.template_ = ActivityTemplate::countdown;
  a.state = ActivityState::success;
  EXPECT_EQ(format_activity_line(a), std::string(30, 'x') + " countdown success  Build");
  a.id = "\xc3\xa9t\xc3\xa9";  // three characters, five bytes
  // Here substr counts bytes: 5 for the id, 21 spaces for the missing 24 - 3 characters, 1
  // separator.
  EXPECT_EQ(format_activity_line(a).substr(0, 5 + 21 + 1), "\xc3\xa9t\xc3\xa9" + std::string(21, ' ') + " ");
}

} // namespace
} // namespace pivra::cli
