#include "app/platform/dbus_connection.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/retry_backoff.h"
#include "app/platform/thread_main_context.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// Opens the session bus `times` times at an address where nothing listens;
// exits 0 when every attempt failed with a reason naming the bus.
void open_where_nothing_listens(const std::string& address, int times) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  ThreadMainContext context;
  for (int i = 0; i < times; ++i) {
    Result<std::unique_ptr<DbusConnection>> opened = DbusConnection::open_session(context, 5s);
    if (opened || opened.error().message.find("the session bus") == std::string::npos) std::_Exit(2);
  }
  std::_Exit(0);
}

// Every failed connection used to free its error twice. The attempts run in
// a fresh copy of this program (the "threadsafe" style re-executes it) with
// GLib's slices taken from malloc, so the C library's own double-free check
// (or AddressSanitizer's) sees the fault in every build.
TEST(DbusConnectionDeathTest, OpeningABusWhereNothingListensFailsCleanlyEveryTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const std::string address = "unix:path=" + (folder.path() / "nothing-listens").string();
  ::setenv("G_SLICE", "always-malloc", 1);
  EXPECT_EXIT(open_where_nothing_listens(address, 8), testing::ExitedWithCode(0), "");
  ::unsetenv("G_SLICE");
}

// A service that holds its name but does not answer: the call gives up at its
// limit and says which service it waited for.
TEST(DbusConnection, ACallPastItsLimitNamesTheServiceThatDidNotAnswer) {
  test::MessageBus bus;
  test::DbusMock logind(bus, "logind", "org.freedesktop.login1");
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  ThreadMainContext context;
  Result<std::unique_ptr<DbusConnection>> opened = DbusConnection::open_system(context);
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_EQ(::kill(logind.pid(), SIGSTOP), 0);
  Result<DbusValue> reply = (*opened)->call("org.freedesktop.login1", "/org/freedesktop/login1",
                                            "org.freedesktop.login1.Manager", "ListSessions", nullptr, 300ms);
  ::kill(logind.pid(), SIGCONT);
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().message.find("org.freedesktop.login1 did not answer"), std::string::npos)
      << reply.error().message;
}

TEST(RetryBackoff, WaitsLongerAfterEachFailureInARowUpToItsCeilingAndForgetsOnSuccess) {
  using Clock = RetryBackoff::Clock;
  RetryBackoff backoff(2s, 10s);
  const Clock::time_point start{};
  EXPECT_TRUE(backoff.may_try(start));
  struct Step {
    Clock::duration failed_at;
    Clock::duration refused_at;
    Clock::duration allowed_at;
  };
  const std::vector<Step> steps = {
      {0s, 1999ms, 2s},     // first delay
      {2s, 5999ms, 6s},     // doubled
      {6s, 13999ms, 14s},   // doubled again
      {14s, 23999ms, 24s},  // held at the ceiling
  };
  for (const Step& step : steps) {
    backoff.failed(start + step.failed_at);
    EXPECT_FALSE(backoff.may_try(start + step.refused_at));
    EXPECT_TRUE(backoff.may_try(start + step.allowed_at));
  }
  backoff.succeeded();
  EXPECT_TRUE(backoff.may_try(start + 24s));
  backoff.failed(start + 24s);
  EXPECT_FALSE(backoff.may_try(start + 25s));
  EXPECT_TRUE(backoff.may_try(start + 26s));
}

} // namespace
} // namespace pivra
