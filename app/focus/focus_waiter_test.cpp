#include "app/focus/focus_waiter.h"

#include <thread>

#include <gtest/gtest.h>

namespace pivra {
namespace {

// Without a desktop that reports changes, a pass comes once a second at
// least, and sooner when rung.
TEST(SecondWaiter, ARingEndsTheWaitElseASecondDoes) {
  SecondWaiter waiter;
  waiter.ring();
  EXPECT_TRUE(waiter.wait(3'600'000, {.input = true}));
  EXPECT_FALSE(waiter.wait(3'600'000, {.input = true})) << "the ring was taken; the hour is cut to a second";
  std::thread ringing([&] { waiter.ring(); });
  ringing.join();
  EXPECT_TRUE(waiter.wait(3'600'000, {.input = true}));
}

} // namespace
} // namespace pivra
