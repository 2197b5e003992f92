// The installer download against a real HTTPS server on the loopback
// interface: sizes, files, cards, limits and one download at a time.

#include "app/updates/update_download.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"
#include "app/updates/update_actions.h"
#include "app/updates/update_cards.h"
#include "app/updates/update_test_support.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using test::TestHttpsServer;
using test::TestRequest;
using test::TestResponse;
using test::UpdateFixture;

const std::string kName = "Pivra-Setup-0.6.0.exe";

std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// Every card the store announced for the update, in order.
std::vector<Activity> update_cards(BroadcastReceiver<ServerEvent>& events) {
  std::vector<Activity> cards;
  for (;;) {
    Received<ServerEvent> got = events.try_recv();
    const auto* event = std::get_if<ServerEvent>(&got);
    if (!event) return cards;
    if (const auto* updated = std::get_if<ActivityUpdated>(event)) cards.push_back(updated->activity);
  }
}

struct DownloadCase {
  std::string name;
  UpdateAsset asset;
  std::string body;
  std::string failure;  // empty: the download succeeds
  std::vector<std::string> files_after;
};

TEST(UpdateDownload, SizesNamesAndAddresses) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  const std::string installer = bytes_of(1000);
  server.route("/exact", {200, installer});
  server.route("/short", {200, installer.substr(0, 990)});
  server.route("/long", {200, installer + "0123456789"});
  server.route("/empty", {200, ""});
  server.route("/missing", {404, "no"});
  const std::vector<DownloadCase> cases = {
      {"exact size", {kName, server.url("/exact"), 1000}, installer, "", {kName}},
      {"10 bytes short", {kName, server.url("/short"), 1000}, "", "the download was incomplete (990 of 1000 bytes)", {}},
      {"longer", {kName, server.url("/long"), 1000}, "", "the download was incomplete (1010 of 1000 bytes)", {}},
      {"empty body", {kName, server.url("/empty"), 1000}, "", "the download was incomplete (0 of 1000 bytes)", {}},
      {"size 0", {kName, server.url("/exact"), 0}, "", "the update file looks wrong", {}},
      {"over 200 MiB", {kName, server.url("/exact"), 209715201}, "", "the update file looks wrong", {}},
      {"bad name", {"Pivra-Setup-0.6.0-x64.exe", server.url("/exact"), 1000}, "", "the update file looks wrong", {}},
      {"path in name", {"../Pivra-Setup-0.6.0.exe", server.url("/exact"), 1000}, "", "the update file looks wrong", {}},
      {"http address", {kName, "http://127.0.0.1:9/x.exe", 1000}, "", "the update file looks wrong", {}},
      {"error status", {kName, server.url("/missing"), 1000}, "", "the server answered with HTTP status 404", {}},
  };
  for (const DownloadCase& c : cases) {
    UpdateFixture fixture("https://unused.test", server.ca_file());
    auto events = fixture.store->subscribe();
    fixture.state->downloading = true;
    run_update_download("0.6.0", c.asset, *fixture.state);

    EXPECT_FALSE(fixture.state->downloading) << c.name;
    EXPECT_EQ(test::folder_names(fixture.updates()), c.files_after) << c.name;
    std::vector<Activity> cards = update_cards(events);
    ASSERT_FALSE(cards.empty()) << c.name;
    EXPECT_EQ(cards.front().title, "Downloading Pivra 0.6.0") << c.name;
    EXPECT_EQ(cards.front().subtitle, "0%") << c.name;
    if (c.failure.empty()) {
      EXPECT_EQ(read_test_file(fixture.updates() / kName), c.body) << c.name;
      EXPECT_FALSE(fixture.store->get("pivra.update")) << c.name;
      EXPECT_EQ(fixture.launches.launched(), std::vector<std::filesystem::path>{fixture.updates() / kName}) << c.name;
    } else {
      std::optional<Activity> card = fixture.store->get("pivra.update");
      ASSERT_TRUE(card) << c.name;
      EXPECT_EQ(card->title, "The update could not be downloaded") << c.name;
      EXPECT_EQ(card->subtitle, c.failure) << c.name;
      EXPECT_EQ(card->state, ActivityState::error) << c.name;
      EXPECT_TRUE(fixture.launches.launched().empty()) << c.name;
    }
  }
}

TEST(UpdateDownload, ReplacesTheFinalFileAndCountsItsProgressSteps) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  const std::string installer = bytes_of(3 * 1024 * 1024 + 17);
  server.route("/big", {200, installer});
  UpdateFixture fixture("https://unused.test", server.ca_file());
  write_test_file(fixture.updates() / kName, "an older download");
  write_test_file(fixture.updates() / (kName + ".part"), "a stale partial file, longer than nothing");
  auto events = fixture.store->subscribe();

  run_update_download("0.6.0", {kName, server.url("/big"), installer.size()}, *fixture.state);

  EXPECT_EQ(read_test_file(fixture.updates() / kName), installer);
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>{kName});
  std::vector<Activity> cards = update_cards(events);
  ASSERT_GE(cards.size(), 2u);
  EXPECT_LE(cards.size() - 1, 50u) << "at most 50 progress cards after the first";
  double last = 0.0;
  for (std::size_t i = 1; i < cards.size(); ++i) {
    ASSERT_TRUE(cards[i].progress);
    EXPECT_GE(*cards[i].progress - last, 0.02 - 1e-12);
    last = *cards[i].progress;
  }
  EXPECT_EQ(cards.back().subtitle, "100%");
}

TEST(UpdateDownload, FailuresThatLeaveThePartialFile) {
  TestHttpsServer server([](const TestRequest& request, TestResponse& response) {
    if (request.path() == "/drip") {
      if (!response.send_head(200, {}, 1000)) return;
      while (response.send_body("x") && response.wait(20ms)) {
      }
      return;
    }
    response.send({200, bytes_of(1000)});
  });
  ASSERT_TRUE(server.running()) << server.error();
  const std::string part = kName + ".part";

  // The whole-request limit bounds the download too. It leaves ample time
  // for the handshake, so it expires while the body drips in.
  HttpAgentOptions short_limit;
  short_limit.request_limit = 4s;
  UpdateFixture slow("https://unused.test", server.ca_file(), short_limit);
  run_update_download("0.6.0", {kName, server.url("/drip"), 1000}, *slow.state);
  std::optional<Activity> card = slow.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_NE(card->subtitle->find("timed out"), std::string::npos) << *card->subtitle;
  EXPECT_EQ(test::folder_names(slow.updates()), std::vector<std::string>{part});
  EXPECT_GT(read_test_file(slow.updates() / part).size(), 0u);

  // A full disk: the system's own text.
  UpdateFixture full("https://unused.test", server.ca_file());
  std::filesystem::create_directories(full.updates());
  std::filesystem::create_symlink("/dev/full", full.updates() / part);
  run_update_download("0.6.0", {kName, server.url("/whole"), 1000}, *full.state);
  card = full.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->subtitle, "No space left on device");
  EXPECT_FALSE(full.state->downloading);
  EXPECT_TRUE(std::filesystem::is_symlink(full.updates() / part));

  // A file where the updates folder goes.
  UpdateFixture blocked("https://unused.test", server.ca_file());
  write_test_file(blocked.updates(), "a file");
  run_update_download("0.6.0", {kName, server.url("/whole"), 1000}, *blocked.state);
  card = blocked.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->subtitle, "Not a directory");

  // A long failure text is cut to 100 characters on the card.
  TestHttpsServer to_plain([](const TestRequest&, TestResponse& response) {
    response.send({302, "", {{"Location", "http://127.0.0.1:9/" + std::string(200, 'p')}}});
  });
  ASSERT_TRUE(to_plain.running()) << to_plain.error();
  UpdateFixture redirected("https://unused.test", to_plain.ca_file());
  run_update_download("0.6.0", {kName, to_plain.url("/x"), 1000}, *redirected.state);
  card = redirected.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->subtitle, std::string("refused a redirect to http://127.0.0.1:9/").append(100 - 41, 'p'));
}

TEST(UpdateDownload, OneAtATimeAndTryAgainAtOnce) {
  std::atomic<bool> release{false};
  std::atomic<int> failing{1};
  TestHttpsServer server([&](const TestRequest&, TestResponse& response) {
    if (failing.exchange(0) == 1) {
      response.send({503, ""});
      return;
    }
    while (!release && response.wait(10ms)) {
    }
    response.send({200, bytes_of(1000)});
  });
  ASSERT_TRUE(server.running()) << server.error();
  UpdateFixture fixture("https://unused.test", server.ca_file());
  test::FakeApp fake;
  run_update_actions(fake.app, fixture.state);

  // Nothing known yet: nothing starts.
  start_update_download(fixture.state);
  EXPECT_FALSE(fixture.state->downloading);
  EXPECT_FALSE(fixture.store->get("pivra.update"));

  {
    std::lock_guard lock(fixture.state->known_lock);
    fixture.state->known_update = UpdateInfo{"0.6.0", "", UpdateAsset{kName, server.url("/i"), 1000}};
  }
  // The first download fails; "Try again" starts the next at once.
  start_update_download(fixture.state);
  ASSERT_TRUE(server.wait_for_requests(1));
  for (auto deadline = std::chrono::steady_clock::now() + 60s;;) {
    std::optional<Activity> card = fixture.store->get("pivra.update");
    if (card && card->state == ActivityState::error) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(fixture.state->downloading);

  // Two presses of "Try again" and the command together: one download.
  const ServerEvent press = ActionInvoked{"pivra.update", "update", "pivra.update"};
  fixture.store->announce(press);
  fixture.store->announce(press);
  start_update_download(fixture.state);
  fixture.store->announce(ActionInvoked{"pivra.update", "later", "pivra.update"});
  fixture.store->announce(ActionInvoked{"other", "update", "cli"});
  ASSERT_TRUE(server.wait_for_requests(2));
  release = true;
  ASSERT_TRUE(fixture.launches.wait_for(1));
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_FALSE(fixture.store->get("pivra.update"));
}

} // namespace
} // namespace pivra
