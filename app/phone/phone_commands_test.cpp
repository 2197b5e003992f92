#include "app/phone/phone_commands.h"

#include <gtest/gtest.h>

#include "app/phone/phone_pairing.h"
#include "app/phone/phone_setup.h"
#include "app/phone/phone_test_support.h"
#include "app/shell/app_state.h"
#include "app/shell/dispatch.h"
#include "app/shell/shell_test_support.h"
#include "phone/sim/sim_phone.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The application state with its hub, the phone hooks of set-up, and the
// events every window would get, as an in-process listener hears them.
struct PhoneCommands {
  TempFolder folder;
  test::FakeApp fake;
  CommandTable table;
  StartupRecords records = load_startup_records(folder.path());
  std::shared_ptr<PhoneHub> hub = records.state->phone;
  std::mutex mutex;
  std::vector<std::string> heard;

  PhoneCommands() {
    hub->bind_host = "127.0.0.1";
    hub->port = 0;
    hub->desktop_name = [] { return std::string("Test PC"); };
    fake.app->states().manage(records.state);
    register_phone_commands(table);
    EXPECT_TRUE(store_phone_hooks(fake.app, records.setup));
    for (const char* event : {"settings-changed", "phone-changed", "phone-live"}) {
      fake.app->events().listen(event, [this, event](const std::string& payload) {
        std::lock_guard lock(mutex);
        heard.push_back(std::string(event) + " " + payload);
      });
    }
  }
  ~PhoneCommands() {
    stop_phone_bridge(*hub);
    fake.app->runtime().stop();
  }

  CommandResult call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "settings",
                               [&](CommandResult r) { reply = std::move(r); }));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!reply && std::chrono::steady_clock::now() < deadline)
      fake.shell->run_until([&] { return reply.has_value(); });
    if (!reply) return command_failed("no reply");
    return std::move(*reply);
  }

  std::vector<std::string> take_heard() {
    std::lock_guard lock(mutex);
    return std::exchange(heard, {});
  }

  std::uint16_t port() {
    auto server = hub->server.lock();
    return *server ? (*server)->address.port : 0;
  }
};

std::vector<std::string> names_of(const std::vector<std::string>& events) {
  std::vector<std::string> names;
  for (const std::string& event : events) names.push_back(event.substr(0, event.find(' ')));
  return names;
}

TEST(PhoneCommands, SwitchingOnPairingAndSwitchingOff) {
  PhoneCommands c;
  CommandResult on = c.call("set_phone_enabled", Json{{"enabled", true}});
  ASSERT_TRUE(on) << on.error().sentence;
  const std::string address = "127.0.0.1:" + std::to_string(c.port());
  EXPECT_EQ(on->json, R"({"running":true,"address":")" + address + R"(","error":null,"devices":[],"pairing":null})");
  EXPECT_TRUE(snapshot_settings(c.records.state->settings).phone.enabled);
  EXPECT_NE(read_test_file(c.folder / "settings.json").find("\"enabled\": true"), std::string::npos);
  EXPECT_EQ(names_of(c.take_heard()), (std::vector<std::string>{"settings-changed", "phone-changed", "phone-live"}));

  CommandResult offer = c.call("start_phone_pairing");
  ASSERT_TRUE(offer) << offer.error().sentence;
  Json pairing = Json::parse(offer->json);
  EXPECT_EQ(pairing["svg"].get<std::string>().rfind("<svg", 0), 0u);
  std::optional<sim::PairingLink> link = sim::read_pairing_link(pairing["uri"].get<std::string>());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->host, "127.0.0.1") << "a bridge bound to one address offers that address";
  EXPECT_EQ(link->name, "Test PC");
  Json status = Json::parse(c.call("get_phone_status")->json);
  EXPECT_EQ(status["pairing"], pairing) << "the status shows the same offer";

  sim::SimPhone phone("pixel", "Pixel 8");
  ASSERT_TRUE(phone.pair(*link));
  ASSERT_TRUE(test::eventually([&] { return compute_phone_live(*c.hub).connected; }));
  EXPECT_EQ(c.call("get_phone_live")->json,
            R"({"connected":true,"name":"Pixel 8","battery":null,"ringing":false,"can_ring":false,"can_share":false,)"
            R"("can_files":false})");
  status = Json::parse(c.call("get_phone_status")->json);
  EXPECT_EQ(status["devices"][0]["connected"], true);
  EXPECT_EQ(status["pairing"], nullptr);

  ASSERT_TRUE(phone.send_message(R"({"type":"battery","percent":64})"));
  ASSERT_TRUE(phone.ping());
  c.take_heard();
  CommandResult off = c.call("set_phone_enabled", Json{{"enabled", false}});
  ASSERT_TRUE(off) << off.error().sentence;
  status = Json::parse(off->json);
  EXPECT_EQ(status["running"], false);
  EXPECT_EQ(status["address"], nullptr);
  EXPECT_EQ(status["pairing"], nullptr);
  EXPECT_EQ(status["devices"][0]["connected"], false);
  EXPECT_EQ(status["devices"][0]["battery"], Json::parse(R"({"percent":64,"charging":false})"))
      << "stopping keeps what the phone reported";
  EXPECT_TRUE(phone.closed_within(10s));
  EXPECT_TRUE(test::eventually([&] { return !compute_phone_live(*c.hub).connected; }));
  EXPECT_FALSE(snapshot_settings(c.records.state->settings).phone.enabled);
  EXPECT_EQ(c.call("start_phone_pairing").error().sentence, "turn on the phone bridge first");
}

TEST(PhoneCommands, ABridgeThatCannotStartFailsTheSwitchButKeepsTheChoice) {
  PhoneCommands first;
  ASSERT_TRUE(first.call("set_phone_enabled", Json{{"enabled", true}}));
  PhoneCommands second;
  second.hub->port = first.port();
  CommandResult taken = second.call("set_phone_enabled", Json{{"enabled", true}});
  ASSERT_FALSE(taken);
  const std::string text = "could not listen on 127.0.0.1:" + std::to_string(first.port()) + ": Address already in use";
  EXPECT_EQ(taken.error().sentence, text);
  EXPECT_TRUE(snapshot_settings(second.records.state->settings).phone.enabled);
  Json status = Json::parse(second.call("get_phone_status")->json);
  EXPECT_EQ(status["running"], false);
  EXPECT_EQ(status["error"], text);

  // A settings file that cannot be written leaves the bridge alone.
  PhoneCommands unwritable;
  std::filesystem::create_directories(unwritable.folder / "settings.json.tmp" / "x");
  CommandResult refused = unwritable.call("set_phone_enabled", Json{{"enabled", true}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().sentence.rfind("could not save settings: ", 0), 0u) << refused.error().sentence;
  EXPECT_EQ(unwritable.port(), 0);
  EXPECT_TRUE(unwritable.take_heard().empty());
}

TEST(PhoneCommands, OffersFailWithoutAnAddressOrASecretAndReplaceEachOther) {
  PhoneCommands c;
  c.hub->bind_host = "0.0.0.0";
  ASSERT_TRUE(c.call("set_phone_enabled", Json{{"enabled", true}}));
  Result<PhonePairing> lonely = start_phone_pairing(*c.hub, [] { return std::optional<std::string>(); });
  ASSERT_FALSE(lonely);
  EXPECT_EQ(lonely.error().message, "this PC does not seem to be on a network");
  EXPECT_FALSE(build_phone_status(*c.hub).pairing) << "nothing changed";

  Result<PhonePairing> found = start_phone_pairing(*c.hub, [] { return std::optional<std::string>("192.168.1.20"); });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->uri.rfind("pivra://pair?v=1&name=Test%20PC&hosts=192.168.1.20&port=" + std::to_string(c.port()) +
                                 "&secret=",
                             0),
            0u)
      << found->uri;
  EXPECT_EQ(found->uri.size() - found->uri.rfind('=') - 1, 43u);

  c.hub->random = [](std::span<std::uint8_t>) { return false; };
  EXPECT_EQ(c.call("start_phone_pairing").error().sentence, "could not draw a pairing secret, try again");
  c.hub->random = fill_random;
  EXPECT_EQ(build_phone_status(*c.hub).pairing->uri, found->uri) << "the earlier offer stands";

  // A phone that scanned the first of two offers is refused.
  Result<PhonePairing> second = start_phone_pairing(*c.hub, [] { return std::optional<std::string>("127.0.0.1"); });
  ASSERT_TRUE(second);
  std::optional<sim::PairingLink> old_link = sim::read_pairing_link(found->uri);
  ASSERT_TRUE(old_link);
  old_link->host = "127.0.0.1";
  sim::SimPhone phone("late");
  EXPECT_FALSE(phone.pair(*old_link));

  c.take_heard();
  EXPECT_EQ(c.call("cancel_phone_pairing")->json, "null");
  EXPECT_FALSE(build_phone_status(*c.hub).pairing);
  EXPECT_EQ(names_of(c.take_heard()), (std::vector<std::string>{"phone-changed", "phone-live"}));
  EXPECT_EQ(c.call("cancel_phone_pairing")->json, "null") << "with no window open as well";
}

TEST(PhoneSetup, ABridgeThatCannotStartIsReportedAndTheApplicationRunsOn) {
  PhoneCommands first;
  ASSERT_TRUE(first.call("set_phone_enabled", Json{{"enabled", true}}));
  PhoneCommands c;
  Settings settings = snapshot_settings(c.records.state->settings);
  settings.phone.enabled = true;
  ASSERT_TRUE(write_settings(c.records.state->settings, settings));
  c.hub->port = first.port();

  testing::internal::CaptureStderr();
  EXPECT_TRUE(start_phone_tasks(c.fake.app, c.records.setup));
  EXPECT_TRUE(test::eventually([&] { return build_phone_status(*c.hub).error.has_value(); }));
  c.fake.app->runtime().stop();  // the task has written its line
  const std::string text = "could not listen on 127.0.0.1:" + std::to_string(first.port()) + ": Address already in use";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] phone bridge: " + text + "\n");
  EXPECT_EQ(names_of(c.take_heard()), (std::vector<std::string>{"phone-changed", "phone-live"}));
}

TEST(PhoneCommands, RemovingAPhoneAnswersWhetherItWasPaired) {
  PhoneCommands c;
  c.hub->devices.lock()->devices.push_back(test::paired_device("pixel", 1));
  EXPECT_EQ(c.call("remove_phone_device", Json{{"id", "other"}})->json, "false");
  EXPECT_EQ(c.call("remove_phone_device", Json{{"id", "pixel"}})->json, "true");
  EXPECT_TRUE(c.hub->devices.lock()->devices.empty());
  EXPECT_EQ(c.call("remove_phone_device").error().sentence,
            R"(invalid argument "id" for command "remove_phone_device": missing required key)");
}

} // namespace
} // namespace pivra
