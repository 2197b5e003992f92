/*
 * Checks the channel from the receiving side: what a subscription covers, how lag and close are
 * reported, and how blocking waits and readiness callbacks are woken. Most cases run on one
 * thread, where sends store their messages before returning, so try_recv can state the exact next
 * result. The expected numbers follow from capacity: after tail sends the oldest held message is
 * tail minus capacity, or 0 while the ring is not yet overrun. The threaded cases join their
 * threads before reading what those threads wrote.
 */
#include "app/store/broadcast.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pivra {
namespace {

using Channel = BroadcastSender<std::string>;

// Gives a fixed text for a lag notice, Empty or Closed, so a wrong kind of result shows up as a
// failed comparison instead of an exception from std::get.
std::string message_of(const Received<std::string>& r) {
  if (auto m = std::get_if<std::string>(&r)) return *m;
  return "<no message>";
}

TEST(Broadcast, EveryReceiverSeesMessagesSentAfterItSubscribed) {
  Channel channel(256);
  auto early = channel.subscribe();
  // This is message 0 and moves the tail to 1. The next subscriber therefore starts at 1 and is
  // not told of any lag for the message it never had a claim to.
  channel.send("one");
  auto late = channel.subscribe();
  channel.send("two");

  EXPECT_EQ(message_of(early.try_recv()), "one");
  EXPECT_EQ(message_of(early.try_recv()), "two");
  EXPECT_EQ(early.try_recv(), Received<std::string>(Empty{}));
  EXPECT_EQ(message_of(late.try_recv()), "two");
  EXPECT_EQ(late.try_recv(), Received<std::string>(Empty{}));
}

TEST(Broadcast, SendWithoutReceiversIsDroppedWithoutError) {
  Channel channel(256);
  // With no receivers, send returns before it touches the ring, so the tail stays at 0.
  EXPECT_EQ(channel.send("lost"), 0u);
  {
    // The inner scope matters: leaving it destroys the receiver, whose release lowers the receiver
    // count back to 0.
    auto gone = channel.subscribe();
    EXPECT_EQ(channel.send("seen"), 1u);
  }
  EXPECT_EQ(channel.receiver_count(), 0u);
  EXPECT_EQ(channel.send("lost again"), 0u);
  // The ring still holds "seen" as message 0, but a new receiver starts at the tail, which is 1,
  // and so finds nothing.
  auto fresh = channel.subscribe();
  EXPECT_EQ(fresh.try_recv(), Received<std::string>(Empty{}));
}

TEST(Broadcast, SharedReceiveHandsOutTheHeldMessageWithItsNumber) {
  Channel channel(4);
  auto first = channel.subscribe();
  channel.send("zero");
  // The shared pointer keeps this message alive on its own, even after later sends replace it in
  // the ring.
  auto zero = std::get<SharedMessage<std::string>>(first.try_recv_shared());
  EXPECT_EQ(zero.number, 0u);
  EXPECT_EQ(*zero.message, "zero");
  auto second = channel.subscribe();
  EXPECT_EQ(channel.sent_count(), 1u);
  // These become messages 1 to 5 and the tail reaches 6, so the oldest held is 6 - 4 = 2. Both
  // receivers stand at 1: the first has read message 0, the second subscribed after it.
  for (int i = 1; i <= 5; ++i) channel.send(std::to_string(i));
  EXPECT_EQ(channel.sent_count(), 6u);

  // Four are held (2 to 5): both receivers missed message 1.
  EXPECT_EQ(std::get<Lagged>(first.try_recv_shared()).missed, 1u);
  EXPECT_EQ(std::get<Lagged>(second.try_recv_shared()).missed, 1u);
  // Both get the very same stored message, not copies.
  auto a = std::get<SharedMessage<std::string>>(first.try_recv_shared());
  auto b = std::get<SharedMessage<std::string>>(second.try_recv_shared());
  EXPECT_EQ(a.number, 2u);
  EXPECT_EQ(*a.message, "2");
  EXPECT_EQ(a.message.get(), b.message.get());
  // Closing leaves the ring as it is, so the second receiver, which has read message 2, can still
  // read 3, 4 and 5 before it gets Closed.
  channel.close();
  for (std::uint64_t n = 3; n <= 5; ++n) {
    EXPECT_EQ(std::get<SharedMessage<std::string>>(second.try_recv_shared()).number, n);
  }
  // Asks for the kind of result because SharedMessage has no equality operator, which comparing
  // whole variants would need.
  EXPECT_TRUE(std::holds_alternative<Closed>(second.try_recv_shared()));
}

TEST(Broadcast, SlowReceiverLearnsHowManyItMissedThenGetsTheOldestKept) {
  Channel channel(256);
  auto slow = channel.subscribe();
  for (int i = 0; i < 300; ++i) channel.send(std::to_string(i));

  // The tail is 300 and 256 are held, so the oldest is 300 - 256 = 44. The notice moves the
  // receiver to 44 without reading that message, which is why the next call returns it.
  EXPECT_EQ(slow.try_recv(), Received<std::string>(Lagged{44}));
  EXPECT_EQ(message_of(slow.try_recv()), "44");
  for (int i = 45; i < 300; ++i) ASSERT_EQ(message_of(slow.try_recv()), std::to_string(i));
  EXPECT_EQ(slow.try_recv(), Received<std::string>(Empty{}));
}

TEST(Broadcast, ExactlyFullWindowLosesNothing) {
  Channel channel(256);
  auto receiver = channel.subscribe();
  // The tail ends at 256, equal to the capacity, so the oldest held is still 0. One more send
  // would reuse slot 256 % 256 = 0 and cost the receiver message 0.
  for (int i = 0; i < 256; ++i) channel.send(std::to_string(i));
  EXPECT_EQ(message_of(receiver.try_recv()), "0");
}

TEST(Broadcast, ClosedAfterHeldMessagesAreRead) {
  // Held by pointer so that the sender can be destroyed before the receiver. The receiver shares
  // ownership of the ring, so the held message outlives the sender.
  auto channel = std::make_unique<Channel>(256);
  auto receiver = channel->subscribe();
  channel->send("last");
  channel.reset();  // the sender going away closes the channel

  EXPECT_EQ(message_of(receiver.try_recv()), "last");
  EXPECT_EQ(receiver.try_recv(), Received<std::string>(Closed{}));
  // Closed is a lasting state, not a one-time notice. The blocking receive returns at once because
  // its wait condition is already true.
  EXPECT_EQ(receiver.recv(), Received<std::string>(Closed{}));
}

TEST(Broadcast, SendAfterCloseIsDropped) {
  Channel channel(4);
  auto receiver = channel.subscribe();
  channel.close();
  // Returns 0 although one receiver is still subscribed: a closed channel refuses the message
  // before it counts receivers.
  EXPECT_EQ(channel.send("late"), 0u);
  EXPECT_EQ(receiver.try_recv(), Received<std::string>(Closed{}));
}

TEST(Broadcast, RecvForGivesEmptyWhenNothingArrives) {
  Channel channel(4);
  auto receiver = channel.subscribe();
  EXPECT_EQ(receiver.recv_for(std::chrono::milliseconds(5)), Received<std::string>(Empty{}));
}

TEST(Broadcast, BlockingRecvWakesOnSendAndOnClose) {
  Channel channel(4);
  auto a = channel.subscribe();
  auto b = channel.subscribe();
  std::string got_a;
  // Starts out holding an empty string, the variant's first alternative, so the final check for
  // Closed can pass only if the thread assigned it.
  Received<std::string> got_b;
  std::thread ta([&] { got_a = message_of(a.recv()); });
  std::thread tb([&] {
    b.recv();  // the message
    got_b = b.recv_for(std::chrono::seconds(30));
  });
  // Works whether or not the threads are already waiting. Both receivers subscribed earlier, so a
  // late thread finds the message held in the ring.
  channel.send("hello");
  // b sees "hello", then waits for the close.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // If b has not reached its second receive yet, it finds the channel closed there, with the same
  // result. The 30 seconds run out only if the wakeup is lost.
  channel.close();
  ta.join();
  tb.join();
  EXPECT_EQ(got_a, "hello");
  EXPECT_EQ(got_b, Received<std::string>(Closed{}));
}

TEST(Broadcast, OnReadyRunsAtOnceWhenSomethingIsWaiting) {
  Channel channel(4);
  auto receiver = channel.subscribe();
  channel.send("x");
  int calls = 0;
  // The callback runs inside this call, on this thread. It only reports readiness and reads
  // nothing, so "x" is still there for the receive below.
  receiver.on_ready([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(message_of(receiver.try_recv()), "x");
}

TEST(Broadcast, OnReadyFiresOnceOnTheNextSendOutsideTheLock) {
  Channel channel(4);
  auto receiver = channel.subscribe();
  int calls = 0;
  Received<std::string> seen_in_callback;
  receiver.on_ready([&] {
    ++calls;
    // Receiving from inside the callback must not deadlock.
    seen_in_callback = receiver.try_recv();
  });
  EXPECT_EQ(calls, 0);
  channel.send("a");
  // The first send emptied the watcher list before running the callback, so this one finds nothing
  // to call. Another notification would need another on_ready.
  channel.send("b");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(message_of(seen_in_callback), "a");
}

TEST(Broadcast, OnReadyFiresOnLagAndOnClose) {
  Channel channel(2);
  auto lagging = channel.subscribe();
  // With room for 2, the tail of 3 puts the oldest held at 1 while the receiver stands at 0. Its
  // next result is a lag notice, which counts as ready.
  for (int i = 0; i < 3; ++i) channel.send("m");
  bool lag_ready = false;
  lagging.on_ready([&] { lag_ready = true; });
  EXPECT_TRUE(lag_ready);

  // Subscribes at the tail, so nothing is waiting and the callback is stored. The close is then
  // the only thing that can fire it.
  auto idle = channel.subscribe();
  bool close_ready = false;
  idle.on_ready([&] { close_ready = true; });
  channel.close();
  EXPECT_TRUE(close_ready);
}

TEST(Broadcast, SecondOnReadyReplacesTheFirstAndCancelWithdraws) {
  Channel channel(4);
  auto receiver = channel.subscribe();
  std::vector<int> fired;
  receiver.on_ready([&] { fired.push_back(1); });
  receiver.on_ready([&] { fired.push_back(2); });
  channel.send("x");
  EXPECT_EQ(fired, std::vector<int>{2});

  // Reads "x" first. With a message still waiting, the next on_ready would run its callback at
  // once and leave nothing to cancel.
  receiver.try_recv();
  receiver.on_ready([&] { fired.push_back(3); });
  EXPECT_TRUE(receiver.cancel_on_ready());
  EXPECT_FALSE(receiver.cancel_on_ready());
  channel.send("y");
  EXPECT_EQ(fired, std::vector<int>{2});
}

TEST(Broadcast, DestroyedReceiverNeverGetsItsCallback) {
  Channel channel(4);
  bool fired = false;
  {
    auto receiver = channel.subscribe();
    receiver.on_ready([&] { fired = true; });
  }
  // A second receiver is needed for the check to mean anything: with none, send returns before it
  // looks at callbacks at all.
  auto other = channel.subscribe();
  channel.send("x");
  EXPECT_FALSE(fired);
}

TEST(Broadcast, MovedReceiverKeepsItsPlaceAndItsCallback) {
  Channel channel(4);
  auto first = channel.subscribe();
  channel.send("a");
  bool fired = false;
  first.try_recv();
  first.on_ready([&] { fired = true; });
  // The pending callback is filed under the receiver's id, which moves along with its read
  // position. The moved-from object has no channel left, so its destruction does not lower the
  // count.
  auto moved = std::move(first);
  channel.send("b");
  EXPECT_TRUE(fired);
  EXPECT_EQ(message_of(moved.try_recv()), "b");
  EXPECT_EQ(channel.receiver_count(), 1u);
}

TEST(Broadcast, ConcurrentSendersAndReceiversLoseNothingWithinTheWindow) {
  constexpr int kSenders = 3;
  constexpr int kPerSender = 2000;
  Channel channel(256);
  std::vector<BroadcastReceiver<std::string>> receivers;
  for (int i = 0; i < 3; ++i) receivers.push_back(channel.subscribe());

  std::vector<std::uint64_t> counted(receivers.size(), 0);
  std::vector<std::thread> threads;
  // The index is captured by value, giving each thread its own receiver and its own slot in
  // counted, so these need no lock.
  for (std::size_t r = 0; r < receivers.size(); ++r) {
    threads.emplace_back([&, r] {
      std::uint64_t total = 0;
      while (true) {
        auto got = receivers[r].recv();
        if (std::holds_alternative<Closed>(got)) break;
        // Senders may outrun a receiver by more than 256 messages. Adding the missed count keeps
        // the total exact at 3 * 2000 = 6000 however the threads are scheduled.
        if (auto lag = std::get_if<Lagged>(&got)) total += lag->missed;
        if (std::holds_alternative<std::string>(got)) ++total;
      }
      counted[r] = total;
    });
  }
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&] {
      for (int i = 0; i < kPerSender; ++i) channel.send("m");
    });
  }
  // The senders must finish before the close, since a send after it is dropped and the totals
  // would fall short. The receivers are joined last because the close is what ends their loops.
  for (auto& t : senders) t.join();
  channel.close();
  for (auto& t : threads) t.join();
  // Messages read plus messages reported missed account for every send.
  for (auto c : counted) EXPECT_EQ(c, std::uint64_t{kSenders * kPerSender});
}

} // namespace
} // namespace pivra
