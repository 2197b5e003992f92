// Presses on phone cards as the action task hears them from the store.

#include "app/phone/phone_actions.h"

#include <gtest/gtest.h>

#include "app/phone/phone_cards.h"
#include "app/phone/phone_messages.h"
#include "app/phone/phone_ring.h"
#include "app/phone/phone_test_support.h"

namespace pivra {
namespace {

using test::FakeConnection;
using test::HubFixture;
using test::message_of;

// A hub whose action task runs each press where the store announces it.
struct Presses : HubFixture {
  // The clipboard is replaced by a list, and `post` runs its task at once, so a test can check the
  // effects as soon as press() returns.
  Presses() {
    *hub->clipboard_writer.lock() = [this](const std::string& text) -> Status {
      copied.push_back(text);
      return {};
    };
    listener = run_phone_actions(hub, [](std::function<void()> task) { task(); });
  }
  void press(const std::string& card_id, const std::string& action, const std::string& source = "pivra.phone") {
    store->announce(ActionInvoked{card_id, action, source, std::nullopt});
  }
  // The id "pixel" has to match the FakeConnection of a test, or the answers would have no phone
  // to go to.
  void from_phone(const std::string& json) { handle_phone_message(*hub, "pixel", "Pixel 8", message_of(json)); }

  std::vector<std::string> copied;
  std::shared_ptr<PhoneActionTask> listener;
};

// Three cards are posted by messages from the phone, then pressed one after another. The expected
// messages show that the card id given to the press is translated back to the phone's own item id,
// such as "n7".
TEST(PhoneActions, EachButtonSendsItsMessageToThePhoneThatPostedTheCard) {
  Presses p;
  FakeConnection phone(*p.hub, "pixel", "Pixel 8");
  p.from_phone(R"({"type":"notification","id":"n7","app":"Chat","title":"Ann","text":"lunch?"})");
  p.from_phone(R"({"type":"notification","id":"n8","app":"Bank","title":"Login","text":"Your code is 123-456. Do not share it."})");
  p.from_phone(R"({"type":"call","id":"c1","state":"ringing","caller":"Bob"})");
  const std::string note = phone_activity_id("n", "pixel", "n7");
  const std::string code = phone_activity_id("n", "pixel", "n8");
  const std::string call = phone_activity_id("call", "pixel", "c1");
  ASSERT_TRUE(p.store->get(code));

  struct Case {
    std::string card;
    std::string action;
    std::string source;
    std::vector<std::string> sent;
  };
  // After the two buttons that send come the presses that must send nothing: a foreign source, an
  // unknown card, an unknown action, "copy" on a note without a code, and "copy" on the code card,
  // which acts on this computer alone.
  const Case cases[] = {
      {note, "dismiss", "pivra.phone", {R"({"type":"action","target_id":"n7","action":"dismiss"})"}},
      {call, "decline", "pivra.phone", {R"({"type":"action","target_id":"c1","action":"decline_call"})"}},
      {note, "dismiss", "pivra.focus", {}},
      {"pivra.phone.n.unknown", "dismiss", "pivra.phone", {}},
      {note, "snooze", "pivra.phone", {}},
      {note, "copy", "pivra.phone", {}},
      {code, "copy", "pivra.phone", {}},
  };
  for (const Case& c : cases) {
    p.press(c.card, c.action, c.source);
    // sent() hands over the messages since its last call, so a message from an earlier case does
    // not count again.
    EXPECT_EQ(phone.sent(), c.sent) << c.action << " from " << c.source;
  }
  // The message says "123-456" and the dash is not copied. The single entry also proves that
  // "copy" on the plain note wrote nothing.
  EXPECT_EQ(p.copied, (std::vector<std::string>{"123456"})) << "exactly the digits, once";
  EXPECT_EQ(p.hub->targets.lock()->count(note), 1u) << "a press leaves the target in place";

  ASSERT_TRUE(ring_phone(p.hub));
  // Takes away the message that started the ring, so the next check sees just the one that stops
  // it.
  phone.sent();
  p.press(phone_activity_id("ring", "pixel", "ring"), "stop_ring");
  EXPECT_EQ(phone.sent(), (std::vector<std::string>{R"({"type":"ring","on":false})"}));
  EXPECT_FALSE(compute_phone_live(*p.hub).ringing);
  EXPECT_FALSE(p.store->get(phone_activity_id("ring", "pixel", "ring")));

  // The target outlives the connection, so this press still finds the card's phone id and then has
  // nowhere to queue its message.
  phone.end();
  p.press(note, "dismiss");  // a phone that is gone misses it quietly
}

TEST(PhoneActions, FileButtonsOpenTheSavedFileAndALauncherIsOnlyShown) {
  Presses p;
  p.press("pivra.phone.file-got.x", "file_open");  // no opener yet: nothing

  std::vector<std::pair<std::string, bool>> opened;
  // The call is recorded before the failure is returned, so the broken file appears in the list as
  // well.
  p.hub->file_opener.fill([&](const std::filesystem::path& path, bool reveal) -> Status {
    opened.emplace_back(path.string(), reveal);
    if (path.filename() == "broken.txt") return Error{"no program for it"};
    return {};
  });
  {
    // The handler takes this same lock on this same thread, so the block has to end before the
    // first press.
    std::lock_guard lock(p.hub->files->lock);
    p.hub->files->content.opened["card-a"] = "/dl/photo.jpg";
    // The capital letters check that a launcher is recognised whatever the case of its ending.
    p.hub->files->content.opened["card-b"] = "/dl/run.DESKTOP";
    p.hub->files->content.opened["card-c"] = "/dl/broken.txt";
  }
  p.press("card-a", "file_open");
  p.press("card-a", "file_show");
  p.press("card-b", "file_open");
  p.press("card-none", "file_open");
  // Neither this press nor the one on "card-none" reaches the opener: six presses leave four
  // entries.
  p.press("card-a", "file_other");
  testing::internal::CaptureStderr();
  p.press("card-c", "file_open");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] could not open the file: no program for it\n");
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{"/dl/photo.jpg", false},
                                                               {"/dl/photo.jpg", true},
                                                               {"/dl/run.DESKTOP", true},
                                                               {"/dl/broken.txt", false}}));

  // The test keeps its own share of the control, as a running transfer would, and so sees the flag
  // change. A press on another card must leave it alone.
  auto control = std::make_shared<SendControl>();
  p.hub->files->content.outgoing_by_card["send-card"] = control;
  p.press("other-card", "file_cancel");
  EXPECT_FALSE(control->cancel);
  p.press("send-card", "file_cancel");
  EXPECT_TRUE(control->cancel);
}

TEST(PhoneActions, TheTaskEndsWhenTheBroadcastCloses) {
  Presses p;
  // A weak pointer watches the listener without keeping it. After the broadcast closes and the
  // task is dropped, a callback still holding a share would keep it from expiring.
  std::weak_ptr<PressListener> weak = p.listener->listener;
  p.store->close_broadcast();
  p.listener.reset();
  EXPECT_TRUE(weak.expired()) << "no callback keeps the listener";
}

} // namespace
} // namespace pivra
