#include "app/tools/linux_keep_awake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/testing/desktop_services.h"

namespace pivra::test {
namespace {

// The inhibitors the mock logind holds, as gdbus prints them.
std::string inhibitors(const MessageBus& bus) {
  return bus.call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager.ListInhibitors")
      .out;
}

// Runs the keep-awake thread as the application does, with its own values.
struct KeepAwakeThread {
  KeepAwakeChannel channel;
  std::thread thread{[this] {
    LinuxKeepAwake system;
    run_keep_awake(channel, system);
  }};
  ~KeepAwakeThread() {
    channel.close();
    thread.join();
  }
};

TEST(LinuxKeepAwake, HoldsALogindInhibitorWhileOn) {
  MessageBus system_bus;
  DbusMock logind(system_bus, "logind", "org.freedesktop.login1");
  apply_env(merge_env(system_bus.system_env(), {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}));
  KeepAwakeThread awake;
  awake.channel.send(true);
  awake.channel.send(true);  // a repeat takes nothing more
  ASSERT_TRUE(wait_until([&] { return inhibitors(system_bus).find("sleep:idle") != std::string::npos; }))
      << inhibitors(system_bus);
  EXPECT_NE(inhibitors(system_bus).find("'block'"), std::string::npos);
  awake.channel.send(false);
  EXPECT_TRUE(wait_until([&] { return inhibitors(system_bus).find("sleep:idle") == std::string::npos; }))
      << inhibitors(system_bus);
  awake.channel.send(true);
  EXPECT_TRUE(wait_until([&] { return inhibitors(system_bus).find("sleep:idle") != std::string::npos; }));
}

// The descriptors this process holds open.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Skipped services hold nothing: no inhibitor, bus or display connection is
// left open by switching on, and switching off and on again finds the same.
TEST(LinuxKeepAwake, WithoutAnyServiceItSkipsEverything) {
  TempFolder nothing;
  apply_env({{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (nothing / "no-bus").string()},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (nothing / "no-bus").string()},
             {"DISPLAY", ":1999"}});
  LinuxKeepAwake system;
  // A first round lets the libraries set up what they keep for the process.
  system.apply(true);
  system.apply(false);
  const std::size_t before = open_descriptors();
  system.apply(true);
  EXPECT_EQ(open_descriptors(), before);
  system.apply(false);
  system.apply(true);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_TRUE(std::filesystem::is_empty(nothing.path()));  // no bus was started in its place
}

} // namespace
} // namespace pivra::test
