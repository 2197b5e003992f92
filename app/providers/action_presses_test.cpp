#include "app/providers/action_presses.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

ServerEvent press(std::string source, std::string action) {
  return ActionInvoked{source, std::move(action), source, std::nullopt};
}

TEST(DrainPresses, HandsOnPressesOfItsSourceAndDropsTheRest) {
  BroadcastSender<ServerEvent> sender(4);
  BroadcastReceiver<ServerEvent> presses = sender.subscribe();
  std::vector<std::string> acted;
  PressHandler on_press = [&](const ActionInvoked& p) { acted.push_back(p.action_id); };

  EXPECT_EQ(drain_presses(presses, "pivra.media", on_press), Drained::empty);

  // Six messages into a ring of four: the receiver lags, loses the oldest two
  // and goes on with the rest.
  sender.send(press("pivra.media", "lost"));
  sender.send(press("pivra.media", "lost too"));
  sender.send(press("pivra.media", "previous"));
  sender.send(ActivityRemoved{"pivra.media", RemovalReason::deleted});
  sender.send(press("pivra.downloads", "open"));
  sender.send(press("pivra.media", "play_pause"));
  EXPECT_EQ(drain_presses(presses, "pivra.media", on_press), Drained::empty);
  EXPECT_EQ(acted, (std::vector<std::string>{"previous", "play_pause"}));

  // Held messages are still read after the close; then the thread ends.
  sender.send(press("pivra.media", "next"));
  sender.close();
  EXPECT_EQ(drain_presses(presses, "pivra.media", on_press), Drained::closed);
  EXPECT_EQ(acted.back(), "next");
}

} // namespace
} // namespace pivra
