// The installer download against a real HTTPS server on the loopback
// interface: sizes, files, cards, limits and one download at a time.

#include "app/updates/update_download.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"
#include "app/updates/update_actions.h"
#include "app/updates/update_cards.h"
#include "app/updates/update_test_support.h"
#include "core/testing/full_disk.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using test::TestHttpsServer;
using test::TestRequest;
using test::TestResponse;
using test::UpdateFixture;

// Matches what is_installer_file_name accepts. With "-x64" added, or "../" in front, the same name
// is refused in the table below.
const std::string kName = "Pivra-Setup-0.6.0.exe";

// The byte at i is i * 7 % 251, so byte 35 is 245 and byte 36 wraps to 1. The pattern repeats
// after 251 bytes, a prime, so a block lost, doubled or shifted by a power of two does not match
// by chance.
std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// Every card the store announced for the update, in order.
std::vector<Activity> update_cards(BroadcastReceiver<ServerEvent>& events) {
  // Takes what is already queued and does not wait. The subscription must therefore exist before
  // the download starts, and this must be called after it has returned.
  std::vector<Activity> cards;
  for (;;) {
    Received<ServerEvent> got = events.try_recv();
    const auto* event = std::get_if<ServerEvent>(&got);
    // Whatever is not an event, such as an empty queue, ends the reading.
    if (!event) return cards;
    // Other kinds of event are passed over, so a card's removal adds nothing to the list.
    if (const auto* updated = std::get_if<ActivityUpdated>(event)) cards.push_back(updated->activity);
  }
}

// One offered asset and what its download must leave behind. The same table holds successes and
// failures, told apart by whether `failure` is empty.
struct DownloadCase {
  std::string name;
  UpdateAsset asset;
  // The bytes expected in the final file. It is compared for successful rows and left empty in the
  // others.
  std::string body;
  std::string failure;  // empty: the download succeeds
  std::vector<std::string> files_after;
};

// The rows fail at different stages. A bad size, name or scheme is refused by the checks in
// download() before a request is made, a wrong length once the server has announced it, and a
// missing file by its status.
TEST(UpdateDownload, SizesNamesAndAddresses) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  const std::string installer = bytes_of(1000);
  server.route("/exact", {200, installer});
  server.route("/short", {200, installer.substr(0, 990)});
  server.route("/long", {200, installer + "0123456789"});
  server.route("/empty", {200, ""});
  server.route("/missing", {404, "no"});
  // 209715201 is kMaxInstallerBytes plus one, the smallest size refused as too large. Size 0 must
  // be refused before fetch(), which divides by the size for its progress. The name with "../"
  // must be refused because it is appended to the updates folder to make the final path, and would
  // lead out of it.
  const std::vector<DownloadCase> cases = {
      {"exact size", {kName, server.url("/exact"), 1000}, installer, "", {kName}},
      {"10 bytes short", {kName, server.url("/short"), 1000}, "", "the server announced 990 bytes instead of 1000", {}},
      {"longer", {kName, server.url("/long"), 1000}, "", "the server announced 1010 bytes instead of 1000", {}},
      {"empty body", {kName, server.url("/empty"), 1000}, "", "the server announced 0 bytes instead of 1000", {}},
      {"size 0", {kName, server.url("/exact"), 0}, "", "the update file looks wrong", {}},
      {"over 200 MiB", {kName, server.url("/exact"), 209715201}, "", "the update file looks wrong", {}},
      {"bad name", {"Pivra-Setup-0.6.0-x64.exe", server.url("/exact"), 1000}, "", "the update file looks wrong", {}},
      {"path in name", {"../Pivra-Setup-0.6.0.exe", server.url("/exact"), 1000}, "", "the update file looks wrong", {}},
      {"http address", {kName, "http://127.0.0.1:9/x.exe", 1000}, "", "the update file looks wrong", {}},
      {"error status", {kName, server.url("/missing"), 1000}, "", "the server answered with HTTP status 404", {}},
  };
  for (const DownloadCase& c : cases) {
    // A fresh state and store for each row, so that a card, file or launch from one row cannot
    // satisfy the checks of the next.
    UpdateFixture fixture("https://unused.test", server.ca_file());
    auto events = fixture.store->subscribe();
    // Already true before the run, so the check below shows that the flag was cleared, also where
    // the asset was refused before any request.
    fixture.state->downloading = true;
    run_update_download("0.6.0", c.asset, *fixture.state);

    EXPECT_FALSE(fixture.state->downloading) << c.name;
    EXPECT_EQ(test::folder_names(fixture.updates()), c.files_after) << c.name;
    std::vector<Activity> cards = update_cards(events);
    ASSERT_FALSE(cards.empty()) << c.name;
    // The 0% card goes out before the asset is checked, so even a refused asset shows it first and
    // the failure card then takes its place.
    EXPECT_EQ(cards.front().title, "Downloading Pivra 0.6.0") << c.name;
    EXPECT_EQ(cards.front().subtitle, "0%") << c.name;
    if (c.failure.empty()) {
      EXPECT_EQ(read_test_file(fixture.updates() / kName), c.body) << c.name;
      // Success removes the card before the launch hook is called. The download ran on this
      // thread, so both have happened by now and nothing has to be waited for.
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

// Starts with an older installer at the final name and a leftover partial file, then checks both
// the files and the spacing of the progress cards.
TEST(UpdateDownload, ReplacesTheFinalFileAndCountsItsProgressSteps) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  // 3145745 bytes: one progress step of 0.02 is then about 62915 bytes, so many steps are crossed.
  // The 17 extra bytes keep the end off a round block size.
  const std::string installer = bytes_of(3 * 1024 * 1024 + 17);
  server.route("/big", {200, installer});
  UpdateFixture fixture("https://unused.test", server.ca_file());
  write_test_file(fixture.updates() / kName, "an older download");
  // This name lacks the 16 hex digits of a current partial file. It still has to go, because the
  // clean-up looks at the ending alone.
  write_test_file(fixture.updates() / (kName + ".part"), "a stale partial file, longer than nothing");
  auto events = fixture.store->subscribe();

  run_update_download("0.6.0", {kName, server.url("/big"), installer.size()}, *fixture.state);

  EXPECT_EQ(read_test_file(fixture.updates() / kName), installer);
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>{kName});
  std::vector<Activity> cards = update_cards(events);
  ASSERT_GE(cards.size(), 2u);
  // The first card is the 0% one sent before fetch(). Each later one needs a gain of at least 0.02
  // over the one before, and 1 / 0.02 is 50.
  EXPECT_LE(cards.size() - 1, 50u) << "at most 50 progress cards after the first";
  // Starts at 0.0 like `shown` in fetch(), so the first step is measured from nothing too.
  double last = 0.0;
  for (std::size_t i = 1; i < cards.size(); ++i) {
    ASSERT_TRUE(cards[i].progress);
    // The small allowance is for rounding in the subtraction of doubles.
    EXPECT_GE(*cards[i].progress - last, 0.02 - 1e-12);
    last = *cards[i].progress;
  }
  EXPECT_EQ(cards.back().subtitle, "100%");
}

// The byte at `offset` of a generated installer, for bodies too large to
// keep whole.
char pattern_byte(std::uint64_t offset) { return static_cast<char>(offset * 7 % 251); }

// The same pattern as bytes_of, from any offset: pattern_piece(0, n) equals bytes_of(n). A server
// can send a large body, and a check can compare it, one piece at a time.
std::string pattern_piece(std::uint64_t offset, std::size_t size) {
  std::string piece(size, '\0');
  for (std::size_t i = 0; i < size; ++i) piece[i] = pattern_byte(offset + i);
  return piece;
}

// Whether the file holds exactly `size` bytes of the pattern.
bool holds_pattern(const std::filesystem::path& file, std::uint64_t size) {
  std::ifstream in(file, std::ios::binary);
  std::string buffer(1 << 20, '\0');
  std::uint64_t offset = 0;
  // The last read usually comes up short and fails, yet still delivers bytes, hence the look at
  // gcount. For 150000000 bytes there are 143 full buffers of 1048576 and then 53632 bytes. The
  // read after that delivers none and ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (buffer.compare(0, got, pattern_piece(offset, got)) != 0) return false;
    offset += got;
  }
  // Matching bytes are not enough: a file cut short matches up to its end, and a missing one never
  // enters the loop. The count catches both.
  return offset == size;
}

// A line slower than the old whole-request limit allowed: 150 MB at 4 MB/s
// take 37.5 s, longer than the 30 s every other request gets. Nothing here
// is shortened: the download runs with the application's own limits.
TEST(UpdateDownload, A150MegabyteInstallerAtFourMegabytesASecondArrivesWhole) {
  constexpr std::uint64_t kSize = 150'000'000;
  constexpr double kBytesPerSecond = 4'000'000;
  TestHttpsServer server([=](const TestRequest&, TestResponse& response) {
    if (!response.send_head(200, {}, kSize)) return;
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t sent = 0;
    while (sent < kSize) {
      const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started;
      // The allowance is taken from the whole time since the start, not from piece to piece, so a
      // late wake-up is made up for while the average never exceeds the rate. After 10 ms it is
      // about 40000 bytes.
      const auto allowed = static_cast<std::uint64_t>(since.count() * kBytesPerSecond);
      if (sent >= allowed) {
        if (!response.wait(10ms)) return;
        continue;
      }
      // Bounded by the allowance, by what is left of the body and by 64 KiB, so the total sent
      // comes to exactly kSize.
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>({allowed - sent, kSize - sent, 65536}));
      if (!response.send_body(pattern_piece(sent, size))) return;
      sent += size;
    }
  });
  ASSERT_TRUE(server.running()) << server.error();
  UpdateFixture fixture("https://unused.test", server.ca_file());

  const auto started = std::chrono::steady_clock::now();
  run_update_download("0.6.0", {kName, server.url("/slow"), kSize}, *fixture.state);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  std::optional<Activity> card = fixture.store->get("pivra.update");
  // A successful run leaves no card. If one is there, its subtitle is the reason for the failure
  // and is printed.
  EXPECT_FALSE(card) << (card ? card->subtitle.value_or("") : "");
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>{kName});
  EXPECT_TRUE(holds_pattern(fixture.updates() / kName, kSize));
  EXPECT_EQ(fixture.launches.launched(), std::vector<std::filesystem::path>{fixture.updates() / kName});
  EXPECT_GT(took.count(), 30.0) << "longer than the whole-request limit of other requests";
}

// Two ways a wrong length is caught: an announced one is refused from the head, while a body
// without an announced length has to be stopped by counting its bytes.
TEST(UpdateDownload, AnEndlessOrMisannouncedBodyStopsAtOnceAndLeavesNothing) {
  constexpr std::uint64_t kSize = 5'000'000;
  // Written on the server's side and read by the test, so it must be atomic.
  std::atomic<std::uint64_t> sent_before_hang_up{0};
  // Bodies the server has stopped sending. Counted apart from the bytes: a
  // client quick to refuse the head hangs up before the first piece is sent.
  std::atomic<std::size_t> bodies_ended{0};
  TestHttpsServer server([&](const TestRequest& request, TestResponse& response) {
    std::optional<std::uint64_t> announced;
    // 10000000 and 4999999 bytes against an expected 5000000. Any other path leaves the length
    // unannounced, so expected_length has nothing to compare.
    if (request.path() == "/longer") announced = 2 * kSize;
    if (request.path() == "/shorter") announced = kSize - 1;
    const std::uint64_t most = announced.value_or(250'000'000);  // "endless": more than any installer
    std::uint64_t sent = 0;
    if (response.send_head(200, {}, announced)) {
      while (sent < most && response.send_body(pattern_piece(sent, 65536))) sent += 65536;
    }
    // Stored before the counter goes up: once the test sees the counter move, the byte count
    // belongs to the body that just ended.
    sent_before_hang_up = sent;
    ++bodies_ended;
  });
  ASSERT_TRUE(server.running()) << server.error();
  struct Case {
    const char* path;
    std::string failure;
  };
  // In the endless case fetch() trims the last piece to its limit of size + 1, so the total is
  // exactly 5000001 however the pieces fall, and download() then finds it unequal to the size.
  const Case cases[] = {
      {"/endless", "the download was incomplete (5000001 of 5000000 bytes)"},
      {"/longer", "the server announced 10000000 bytes instead of 5000000"},
      {"/shorter", "the server announced 4999999 bytes instead of 5000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    UpdateFixture fixture("https://unused.test", server.ca_file());
    auto events = fixture.store->subscribe();
    // Taken before the run, so the wait below is for this case's body and is not satisfied by an
    // earlier one.
    const std::size_t ended = bodies_ended;
    run_update_download("0.6.0", {kName, server.url(c.path), kSize}, *fixture.state);

    std::optional<Activity> card = fixture.store->get("pivra.update");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->subtitle, c.failure);
    EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>()) << "no partial file is left";
    EXPECT_TRUE(fixture.launches.launched().empty());
    // The endless body is left out because its bytes do reach the file and bring progress cards
    // with them.
    if (std::string_view(c.path) != "/endless") {
      // Only the first card and the failure: not a byte went to the disk.
      EXPECT_EQ(update_cards(events).size(), 2u);
    }
    // The server hears the hang-up long before an endless body ends.
    for (auto give_up = std::chrono::steady_clock::now() + 60s; bodies_ended <= ended;) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the server never heard the hang-up";
      std::this_thread::sleep_for(5ms);
    }
    // 64 MiB is far below the 250000000 bytes on offer, but leaves room for what the connection
    // had buffered beyond the 5000001 bytes the client took. The exchange also resets the count
    // for the next case.
    EXPECT_LT(sent_before_hang_up.exchange(0), std::uint64_t{64} << 20);
  }
}

TEST(UpdateDownload, AServerThatStallsFailsAfterTheStallLimitAndLeavesNothing) {
  // The announced length is the expected one and the connection stays open after 400 bytes, so
  // neither a length check nor a closed connection ends the download before the stall limit does.
  TestHttpsServer server([](const TestRequest&, TestResponse& response) {
    if (response.send_head(200, {}, 1000) && response.send_body(pattern_piece(0, 400))) response.hold();
  });
  ASSERT_TRUE(server.running()) << server.error();
  UpdateFixture fixture("https://unused.test", server.ca_file());
  // Must be set before the run, since fetch() copies it into the request. The failure text names
  // the limit in force, hence "2 s" below.
  fixture.state->download_stall_limit = 2s;
  run_update_download("0.6.0", {kName, server.url("/stall"), 1000}, *fixture.state);
  std::optional<Activity> card = fixture.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->subtitle, "no data arrived for 2 s");
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>()) << "no partial file is left";
  EXPECT_FALSE(fixture.state->downloading);
}

// Each planted entry would show a different mistake: writing through a link, creating a link's
// target, or reusing an old file.
TEST(UpdateDownload, PartialFilesAreNeverReachedThroughLinksNorLeftBehind) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/whole", {200, bytes_of(1000)});
  const std::string part = kName + ".part";
  TempFolder outside;
  write_test_file(outside / "precious", "the user's file");

  // Links and leftovers of earlier runs at the names a partial file had or
  // could have: the download goes through a file of its own and removes them
  // all, never what they point to.
  UpdateFixture fixture("https://unused.test", server.ca_file());
  // The download would create this folder itself, but the links have to be in it beforehand.
  std::filesystem::create_directories(fixture.updates());
  std::filesystem::create_symlink(outside / "precious", fixture.updates() / part);
  // Writes to this device fail as on a full disk, so a download that went through the link would
  // end with a failure card.
  std::filesystem::create_symlink("/dev/full", fixture.updates() / (kName + ".0123456789abcdef.part"));
  // The target does not exist. Opening this link for creation without O_EXCL or O_NOFOLLOW would
  // make it, which the check on "nowhere" would show.
  std::filesystem::create_symlink(outside / "nowhere", fixture.updates() / "Pivra-Setup-0.5.9.exe.part");
  // Longer than the 1000 byte installer, so reusing it without truncation would leave 4000 bytes
  // of "z" at the end.
  write_test_file(fixture.updates() / (kName + ".fedcba9876543210.part"), std::string(5000, 'z'));
  run_update_download("0.6.0", {kName, server.url("/whole"), 1000}, *fixture.state);
  EXPECT_FALSE(fixture.store->get("pivra.update"));
  EXPECT_EQ(read_test_file(fixture.updates() / kName), bytes_of(1000));
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>{kName});
  EXPECT_EQ(read_test_file(outside / "precious"), "the user's file");
  EXPECT_FALSE(std::filesystem::exists(outside / "nowhere"));

  // At start-up, before any download: leftovers go, other files stay.
  std::filesystem::create_symlink(outside / "precious", fixture.updates() / part);
  write_test_file(fixture.updates() / (kName + ".0000000000000000.part"), "112 MB once");
  // Called directly this time, with the installer from the run above still in the folder. It must
  // survive, as its name does not end in ".part".
  remove_stale_update_partials(fixture.updates());
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>{kName});
  EXPECT_EQ(read_test_file(outside / "precious"), "the user's file");
}

// Failures at three points: in the middle of the body, before any request, and at a redirect.
TEST(UpdateDownload, FailuresLeaveNoPartialFile) {
  TestHttpsServer server([](const TestRequest& request, TestResponse& response) {
    if (request.path() == "/cut") {
      // The head announces the expected 1000 bytes, so the length check passes and the failure
      // comes only after a partial file may hold data.
      if (response.send_head(200, {}, 1000)) response.send_body(bytes_of(600));
      return;  // the connection closes 400 bytes short
    }
    response.send({200, bytes_of(1000)});
  });
  ASSERT_TRUE(server.running()) << server.error();

  UpdateFixture cut("https://unused.test", server.ca_file());
  run_update_download("0.6.0", {kName, server.url("/cut"), 1000}, *cut.state);
  std::optional<Activity> card = cut.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "The update could not be downloaded");
  EXPECT_EQ(test::folder_names(cut.updates()), std::vector<std::string>());

  // A file where the updates folder goes.
  UpdateFixture blocked("https://unused.test", server.ca_file());
  // create_directories finds a plain file at that path and reports an error, so download() returns
  // before fetch() and the server is not asked.
  write_test_file(blocked.updates(), "a file");
  run_update_download("0.6.0", {kName, server.url("/whole"), 1000}, *blocked.state);
  card = blocked.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->subtitle, "Not a directory");

  // A long failure text is cut to 100 characters on the card.
  TestHttpsServer to_plain([](const TestRequest&, TestResponse& response) {
    // The request allows https only, so the redirect to a plain http address must be refused and
    // not followed.
    response.send({302, "", {{"Location", "http://127.0.0.1:9/" + std::string(200, 'p')}}});
  });
  ASSERT_TRUE(to_plain.running()) << to_plain.error();
  UpdateFixture redirected("https://unused.test", to_plain.ca_file());
  run_update_download("0.6.0", {kName, to_plain.url("/x"), 1000}, *redirected.state);
  card = redirected.store->get("pivra.update");
  ASSERT_TRUE(card);
  // The fixed part is 41 characters, 22 of words and 19 of address, which leaves 59 of the 200 "p"
  // within the 100.
  EXPECT_EQ(card->subtitle, std::string("refused a redirect to http://127.0.0.1:9/").append(100 - 41, 'p'));
}

// A real full disk: a tmpfs of 1 MiB as the data folder, mounted in a
// private user and mount namespace, where this test runs itself again.
TEST(UpdateDownload, AFullDiskFailsWithTheSystemsTextAndLeavesNoPartialFile) {
  const std::optional<std::filesystem::path> disk = test::full_disk_folder();
  if (!disk) return;
  const std::filesystem::path& full_disk = *disk;
  // Twice the size of the disk, so a write must fail part way through, whatever else takes up room
  // there.
  constexpr std::uint64_t kSize = 2 * 1024 * 1024;
  TestHttpsServer server([](const TestRequest&, TestResponse& response) {
    response.send({200, pattern_piece(0, kSize)});
  });
  ASSERT_TRUE(server.running()) << server.error();
  // Built by hand so that the data folder is the small disk itself. The partial file is then
  // written to "updates" below it.
  auto state = make_update_state(full_disk, "https://unused.test", std::make_shared<ActivityStore>(),
                                 [](const std::filesystem::path&) {},
                                 http_agent_maker(HttpAgentOptions{.trusted_ca_file = server.ca_file()}));
  run_update_download("0.6.0", {kName, server.url("/big"), kSize}, *state);
  std::optional<Activity> card = state->store->get("pivra.update");
  ASSERT_TRUE(card);
  // The text is strerror's for the write that failed, carried out of the receiving callback in
  // `write_error`.
  EXPECT_EQ(card->subtitle, "No space left on device");
  EXPECT_EQ(test::folder_names(full_disk / "updates"), std::vector<std::string>());
}

// Follows one card through a failure and then several quick restarts. The server's answers are
// held back so that the restarts overlap.
TEST(UpdateDownload, OneAtATimeAndTryAgainAtOnce) {
  std::atomic<bool> release{false};
  std::atomic<int> failing{1};
  TestHttpsServer server([&](const TestRequest&, TestResponse& response) {
    // The exchange makes this true for the first request alone. Later ones wait for `release`, or
    // until wait() reports false.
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
  // Must come before the presses below, which are announced through the store and have to start
  // downloads from there.
  run_update_actions(fake.app, fixture.state);

  // Nothing known yet: nothing starts.
  start_update_download(fixture.state);
  // With nothing known, start_update_download returns before it takes a run number or starts a
  // thread, so this can be checked at once.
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
  // The flag is cleared before the failure card is posted, so whoever sees the error card already
  // finds it false.
  EXPECT_FALSE(fixture.state->downloading);

  // Two presses of "Try again" and the command together: each replaces the
  // download before it, and only the last one's installer is handed on.
  const ServerEvent press = ActionInvoked{"pivra.update", "update", "pivra.update", std::nullopt};
  fixture.store->announce(press);
  fixture.store->announce(press);
  start_update_download(fixture.state);
  // Read after the three starts and compared at the end: "Later", and a press that belongs to
  // another card, must not raise it.
  const std::uint64_t last_run = [&] {
    std::lock_guard lock(fixture.state->download_lock);
    return fixture.state->download_run;
  }();
  fixture.store->announce(ActionInvoked{"pivra.update", "later", "pivra.update", std::nullopt});
  fixture.store->announce(ActionInvoked{"other", "update", "cli", std::nullopt});
  // Counts from the server's start, so the failed request is one of the two. The other shows that
  // a restarted download has arrived before the answers are released.
  ASSERT_TRUE(server.wait_for_requests(2));
  release = true;
  ASSERT_TRUE(fixture.launches.wait_for(1));
  for (auto deadline = std::chrono::steady_clock::now() + 60s; fixture.state->downloading;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(fixture.launches.launched().size(), 1u);
  // One failed request and at most one for each of the three starts. A replaced download may end
  // before it has sent its own, so fewer is fine too.
  EXPECT_LE(server.request_count(), 4u);
  EXPECT_EQ(fixture.state->download_run, last_run) << "presses of other cards start nothing";
  EXPECT_FALSE(fixture.store->get("pivra.update"));
}

// Update pressed again while a download crawls: the crawling one ends at
// once, leaving nothing, and the new one brings the installer.
TEST(UpdateDownload, PressingUpdateAgainEndsTheRunningDownloadAndStartsANewOne) {
  std::atomic<int> requests{0};
  const std::string installer = bytes_of(1000);
  TestHttpsServer server([&](const TestRequest&, TestResponse& response) {
    // The first request gets 10 of its 1000 bytes and is then held open. The next gets the whole
    // installer at once.
    if (requests.fetch_add(1) == 0) {
      if (response.send_head(200, {}, 1000) && response.send_body(installer.substr(0, 10))) response.hold();
      return;
    }
    response.send({200, installer});
  });
  ASSERT_TRUE(server.running()) << server.error();
  UpdateFixture fixture("https://unused.test", server.ca_file());
  {
    std::lock_guard lock(fixture.state->known_lock);
    fixture.state->known_update = UpdateInfo{"0.6.0", "", UpdateAsset{kName, server.url("/i"), 1000}};
  }
  start_update_download(fixture.state);
  // Needed before the second start: if the first download were replaced before its request
  // arrived, the second would be the one held at 10 bytes.
  ASSERT_TRUE(server.wait_for_requests(1));
  // Takes a higher run number. The first download finds its own out of date through `cancelled` or
  // its next piece, and ends.
  start_update_download(fixture.state);
  ASSERT_TRUE(fixture.launches.wait_for(1));
  EXPECT_EQ(read_test_file(fixture.updates() / kName), installer);
  // The first download's partial file goes with it, and it leaves no card.
  for (auto deadline = std::chrono::steady_clock::now() + 60s;
       test::folder_names(fixture.updates()) != std::vector<std::string>{kName};) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ::testing::PrintToString(test::folder_names(fixture.updates()));
    std::this_thread::sleep_for(5ms);
  }
  // The replaced run returns before it touches the card, so its failure cannot appear after the
  // new run's success.
  EXPECT_FALSE(fixture.store->get("pivra.update"));
  EXPECT_FALSE(fixture.state->downloading);
  EXPECT_EQ(fixture.launches.launched().size(), 1u);
}

// A server (or anyone delaying its packets) sending one byte every 20 s: the
// stall limit alone started again with every byte and the card stayed at
// 0% for as long as the server liked. At the real numbers, the download
// fails once it has averaged under 1 KiB/s for a minute.
TEST(UpdateDownload, ADownloadCrawlingAtAByteEveryTwentySecondsFailsWithItsSpeedAndLeavesNothing) {
  TestHttpsServer server([](const TestRequest&, TestResponse& response) {
    if (!response.send_head(200, {}, 1000)) return;
    // One byte each 20 s keeps within the stall limit of 30 s, so that limit never ends it. The
    // whole body would take about 20000 s, over five and a half hours.
    for (std::uint64_t sent = 0; sent < 1000 && response.send_body(pattern_piece(sent, 1)); ++sent) {
      if (!response.wait(20s)) return;
    }
  });
  ASSERT_TRUE(server.running()) << server.error();
  UpdateFixture fixture("https://unused.test", server.ca_file());
  // Checks that the state carries the real limits. With others, the times and texts below would
  // not follow.
  ASSERT_EQ(fixture.state->download_stall_limit, 30s);
  ASSERT_EQ(fixture.state->download_speed_floor, (HttpSpeedFloor{1024, 60s}));
  const auto started = std::chrono::steady_clock::now();
  run_update_download("0.6.0", {kName, server.url("/crawl"), 1000}, *fixture.state);
  const auto took = std::chrono::steady_clock::now() - started;
  // Room for a full 60 s window plus delays, and still far from the time the body would need.
  EXPECT_LT(took, 120s);
  std::optional<Activity> card = fixture.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->state, ActivityState::error);
  EXPECT_EQ(card->title, "The update could not be downloaded");
  const std::string subtitle = card->subtitle.value_or("");
  // Three or four bytes in 60 s are about 0.05 to 0.07 bytes/s, so the figure starts with "0."
  // whichever it is.
  EXPECT_EQ(subtitle.rfind("too slow: 0.", 0), 0u) << subtitle;
  // Stops after the first digit because the measured time may run a little over 60 s: 60 to 69 all
  // match.
  EXPECT_NE(subtitle.find(" bytes/s over the last 6"), std::string::npos) << subtitle;
  EXPECT_NE(subtitle.find("under the 1 KiB/s needed"), std::string::npos) << subtitle;
  EXPECT_EQ(test::folder_names(fixture.updates()), std::vector<std::string>()) << "no partial file is left";
  EXPECT_FALSE(fixture.state->downloading);
}

} // namespace
} // namespace pivra
