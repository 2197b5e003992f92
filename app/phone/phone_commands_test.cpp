/*
 * Tests the phone commands and the link's start-up tasks from the page's side: a fixture loads an
 * application state from a temporary or given folder, registers the commands and calls them by
 * name, and the tests compare the JSON or error sentence that comes back. Pairing and bridge tests
 * let a simulated phone connect to a running bridge on a local port. Ringing, replying and sending
 * tests attach a fake connection to the hub and read what was put out for it. Effects that may
 * arrive after the reply are awaited with `test::eventually`.
 */
#include "app/phone/phone_commands.h"

#include <gtest/gtest.h>

#include "app/clipboard/fake_clipboard.h"
#include "app/main/app_state.h"
#include "app/phone/phone_cards.h"
#include "app/phone/phone_messages.h"
#include "app/phone/phone_pairing.h"
#include "app/phone/phone_setup.h"
#include "app/phone/phone_test_support.h"
#include "app/shelf/uri_list.h"
#include "app/shell/dispatch.h"
#include "app/shell/shell_test_support.h"
#include "core/testing/full_disk.h"
#include "core/testing/refused_writes.h"
#include "phone/sim/sim_phone.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The application state with its hub, the phone hooks of set-up, and the
// events every window would get, as an in-process listener hears them.
struct PhoneCommands {
  // Declared first because `data_dir` starts from its path; as members are destroyed in reverse
  // order, the folder also outlives the records.
  TempFolder folder;
  // The explicit constructor's own initializer replaces this default, and `records` is initialized
  // later, so it loads from the folder that was passed in.
  std::filesystem::path data_dir = folder.path();
  test::FakeApp fake;
  CommandTable table;
  std::shared_ptr<AppState> records = load_startup_records(data_dir);
  std::shared_ptr<PhoneHub> hub = records->phone;
  // Guards `heard`: an event can be emitted on another thread while the test reads the list.
  std::mutex mutex;
  std::vector<std::string> heard;

  PhoneCommands() : PhoneCommands(std::nullopt) {}
  // Started on the data folder `data`, as the program starts on it.
  explicit PhoneCommands(std::optional<std::filesystem::path> data) : data_dir(data.value_or(folder.path())) {
    // Loopback with port 0 lets the system pick a free port, so two fixtures can run bridges side
    // by side; `port()` tells which one it picked.
    hub->bind_host = "127.0.0.1";
    hub->port = 0;
    // Keeps received files inside the temporary folder and away from the user's own Downloads.
    hub->downloads = [this]() -> std::optional<std::filesystem::path> { return folder / "Downloads"; };
    hub->desktop_name = [] { return std::string("Test PC"); };
    // Handlers find their records through the application's states, so these must be managed
    // before the first `call`.
    manage_app_state(fake.app->states(), records);
    register_phone_commands(table);
    // The one AppState is passed for both record parameters.
    EXPECT_TRUE(store_phone_hooks(fake.app, *records, *records));
    for (const char* event : {"settings-changed", "phone-changed", "phone-live"}) {
      fake.app->events().listen(event, [this, event](const std::string& payload) {
        std::lock_guard lock(mutex);
        // Name, one space, then the payload; `names_of` relies on the space to cut the name off.
        heard.push_back(std::string(event) + " " + payload);
      });
    }
  }
  ~PhoneCommands() {
    // The listeners and the downloads hook hold `this`, so the bridge and then the runtime stop
    // here, while the members they use still exist.
    stop_phone_bridge(*hub);
    fake.app->runtime().stop();
  }

  // Turns the callback of `invoke_handler` into a return value, calling as the window "settings".
  // The shell's loop is run on this thread until the callback has filled `reply`, which also
  // serves commands that answer later.
  CommandResult call(const std::string& name, Json args = Json::object()) {
    std::optional<CommandResult> reply;
    EXPECT_TRUE(invoke_handler(fake.app, table, name, std::move(args), "settings",
                               [&](CommandResult r) { reply = std::move(r); }));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!reply && std::chrono::steady_clock::now() < deadline)
      fake.shell->run_until([&] { return reply.has_value(); });
    // After 30 s without an answer the test gets an ordinary failure to report and does not hang.
    if (!reply) return command_failed("no reply");
    return std::move(*reply);
  }

  // Hands over the events so far and leaves the list empty, so the next call shows only what came
  // after this one.
  std::vector<std::string> take_heard() {
    std::lock_guard lock(mutex);
    return std::exchange(heard, {});
  }

  // Gives 0 while no bridge runs, which the tests use as the sign that none was started.
  std::uint16_t port() {
    auto server = hub->server.lock();
    return *server ? (*server)->address.port : 0;
  }
};

std::vector<std::string> names_of(const std::vector<std::string>& events) {
  std::vector<std::string> names;
  // "phone-live {}" becomes "phone-live"; with no space find returns npos and the whole string is
  // kept.
  for (const std::string& event : events) names.push_back(event.substr(0, event.find(' ')));
  return names;
}

TEST(PhoneCommands, SwitchingOnPairingAndSwitchingOff) {
  PhoneCommands c;
  CommandResult on = c.call("set_phone_enabled", Json{{"enabled", true}});
  ASSERT_TRUE(on) << on.error().sentence;
  // Port 0 was asked for, so the address can be put together only once the bridge is up.
  const std::string address = "127.0.0.1:" + std::to_string(c.port());
  // Compared as text, so the order of the keys is checked along with their values.
  EXPECT_EQ(on->json, R"({"running":true,"address":")" + address + R"(","error":null,"devices":[],"pairing":null})");
  EXPECT_TRUE(snapshot_settings(c.records->settings).phone.enabled);
  // The memory copy was checked above; this looks for the choice in the file, where the next start
  // will read it.
  EXPECT_NE(read_test_file(c.folder / "settings.json").find("\"enabled\": true"), std::string::npos);
  // The order matters: the setting is announced first, and the bridge's two events follow when it
  // starts.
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
  // Pairing can return to the phone before the hub counts it as connected, hence the wait.
  ASSERT_TRUE(test::eventually([&] { return compute_phone_live(*c.hub).connected; }));
  EXPECT_EQ(c.call("get_phone_live")->json,
            R"({"connected":true,"name":"Pixel 8","battery":null,"ringing":false,"can_ring":false,"can_share":false,)"
            R"("can_files":false})");
  status = Json::parse(c.call("get_phone_status")->json);
  EXPECT_EQ(status["devices"][0]["connected"], true);
  // A completed pairing uses the offer up.
  EXPECT_EQ(status["pairing"], nullptr);

  ASSERT_TRUE(phone.send_message(R"({"type":"battery","percent":64})"));
  // The ping follows the battery report on the same connection, so its answer is taken to mean
  // that the report has been handled before the bridge stops.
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
  EXPECT_FALSE(snapshot_settings(c.records->settings).phone.enabled);
  // The switch has already been turned off here, and an offer needs a running bridge to point to.
  EXPECT_EQ(c.call("start_phone_pairing").error().sentence, "turn on the phone bridge first");
}

TEST(PhoneCommands, ABridgeThatCannotStartFailsTheSwitchButKeepsTheChoice) {
  PhoneCommands first;
  ASSERT_TRUE(first.call("set_phone_enabled", Json{{"enabled", true}}));
  PhoneCommands second;
  // A port that the first fixture's bridge holds makes the second one's listen fail for certain.
  second.hub->port = first.port();
  CommandResult taken = second.call("set_phone_enabled", Json{{"enabled", true}});
  ASSERT_FALSE(taken);
  const std::string text = "could not listen on 127.0.0.1:" + std::to_string(first.port()) + ": Address already in use";
  EXPECT_EQ(taken.error().sentence, text);
  // The settings are saved before the bridge starts, so the failed start does not undo the choice.
  EXPECT_TRUE(snapshot_settings(second.records->settings).phone.enabled);
  Json status = Json::parse(second.call("get_phone_status")->json);
  EXPECT_EQ(status["running"], false);
  // The same text has to reach the page twice, as the command's error and in the status it asks
  // for later.
  EXPECT_EQ(status["error"], text);

  // A settings file that cannot be written leaves the bridge alone.
  PhoneCommands unwritable;
  // Held in an optional so that writes are refused for this one command and work again before the
  // checks.
  std::optional<RefusedFileWrites> no_writes(std::in_place);
  CommandResult refused = unwritable.call("set_phone_enabled", Json{{"enabled", true}});
  no_writes.reset();
  ASSERT_FALSE(refused);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's own wording open.
  EXPECT_EQ(refused.error().sentence.rfind("could not save settings: ", 0), 0u) << refused.error().sentence;
  EXPECT_EQ(unwritable.port(), 0);
  // The write fails before the settings event is sent and before the bridge is reached, so nothing
  // is heard at all.
  EXPECT_TRUE(unwritable.take_heard().empty());
}

TEST(PhoneCommands, OffersFailWithoutAnAddressOrASecretAndReplaceEachOther) {
  PhoneCommands c;
  // A bridge on all interfaces has no single address to offer, so the address comes from the
  // finder passed to `start_phone_pairing`, which lets the test choose it.
  c.hub->bind_host = "0.0.0.0";
  ASSERT_TRUE(c.call("set_phone_enabled", Json{{"enabled", true}}));
  Result<PhonePairing> lonely = start_phone_pairing(*c.hub, [] { return std::optional<std::string>(); });
  ASSERT_FALSE(lonely);
  EXPECT_EQ(lonely.error().message, "this computer does not seem to be on a network");
  EXPECT_FALSE(build_phone_status(*c.hub).pairing) << "nothing changed";

  Result<PhonePairing> found = start_phone_pairing(*c.hub, [] { return std::optional<std::string>("192.168.1.20"); });
  ASSERT_TRUE(found);
  // The space in "Test PC" has to arrive as %20; everything up to the secret is fixed, and the
  // secret itself differs from offer to offer.
  EXPECT_EQ(found->uri.rfind("pivra://pair?v=1&name=Test%20PC&hosts=192.168.1.20&port=" + std::to_string(c.port()) +
                                 "&secret=",
                             0),
            0u)
      << found->uri;
  // The secret stands last, so its length is what follows the final '=': in a link of 120
  // characters with that sign at index 76, 120 - 76 - 1 = 43.
  EXPECT_EQ(found->uri.size() - found->uri.rfind('=') - 1, 43u);

  // Stands for a random source that reports failure; the real one is put back before the next
  // offer.
  c.hub->random = [](std::span<std::uint8_t>) { return false; };
  EXPECT_EQ(c.call("start_phone_pairing").error().sentence, "could not draw a pairing secret, try again");
  c.hub->random = fill_random;
  EXPECT_EQ(build_phone_status(*c.hub).pairing->uri, found->uri) << "the earlier offer stands";

  // A phone that scanned the first of two offers is refused.
  Result<PhonePairing> second = start_phone_pairing(*c.hub, [] { return std::optional<std::string>("127.0.0.1"); });
  ASSERT_TRUE(second);
  std::optional<sim::PairingLink> old_link = sim::read_pairing_link(found->uri);
  ASSERT_TRUE(old_link);
  // The first link named an address where this bridge may not be reached. With loopback in its
  // place the phone does get through, so the refusal comes from the replaced offer and not from a
  // failed connection.
  old_link->host = "127.0.0.1";
  sim::SimPhone phone("late");
  EXPECT_FALSE(phone.pair(*old_link));

  // Drops the events of the offers above, so the next check sees those of the cancelling alone.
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
  Settings settings = snapshot_settings(c.records->settings);
  settings.phone.enabled = true;
  // Written past the command, so the choice is stored while no bridge has been started yet, as
  // after an earlier run.
  ASSERT_TRUE(write_settings(c.records->settings, settings));
  c.hub->port = first.port();

  testing::internal::CaptureStderr();
  // True even though the bridge will fail: its error turns up later in the status and on stderr,
  // and does not stop the start.
  EXPECT_TRUE(start_phone_tasks(c.fake.app, *c.records, *c.records));
  EXPECT_TRUE(test::eventually([&] { return build_phone_status(*c.hub).error.has_value(); }));
  c.fake.app->runtime().stop();  // the task has written its line
  const std::string text = "could not listen on 127.0.0.1:" + std::to_string(first.port()) + ": Address already in use";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pivra] phone bridge: " + text + "\n");
  // There is no "settings-changed" here, because that event belongs to the command and not to the
  // start-up tasks.
  EXPECT_EQ(names_of(c.take_heard()), (std::vector<std::string>{"phone-changed", "phone-live"}));
}

// A run killed while a phone sent files left their hidden partial files in
// Downloads; the next start removes them, and nothing else.
TEST(PhoneSetup, PartialFilesOfAnEarlierRunGoAtStart) {
  PhoneCommands c;
  const std::filesystem::path downloads = c.folder / "Downloads";
  TempFolder outside;
  write_test_file(outside / "user.txt", "mine");
  write_test_file(downloads / ".a1-B_2.pivra-part", "half a file");
  // The link's name matches, so the link goes, but the file it points to lies outside and must
  // survive.
  std::filesystem::create_symlink(outside / "user.txt", downloads / ".linked.pivra-part");
  // Each name misses the pattern in one way or more: no dot or ending at all, no leading dot, a
  // space in the middle, something after the ending, and nothing between dot and ending.
  const std::vector<std::string> kept = {"report.pdf", "a.pivra-part", ".x y.pivra-part", ".a1.pivra-part.txt",
                                         ".pivra-part"};
  for (const std::string& name : kept) write_test_file(downloads / name, "keep");
  // A directory stays even when its name matches.
  std::filesystem::create_directory(downloads / ".folder.pivra-part");
  EXPECT_TRUE(start_phone_tasks(c.fake.app, *c.records, *c.records));
  EXPECT_TRUE(test::eventually([&] {
    // `symlink_status` looks at the link itself; a plain `exists` would follow it, and would call
    // a link missing as soon as its target was gone.
    return !std::filesystem::exists(std::filesystem::symlink_status(downloads / ".a1-B_2.pivra-part")) &&
           !std::filesystem::exists(std::filesystem::symlink_status(downloads / ".linked.pivra-part"));
  }));
  EXPECT_EQ(read_test_file(outside / "user.txt"), "mine");
  for (const std::string& name : kept) EXPECT_EQ(read_test_file(downloads / name), "keep") << name;
  EXPECT_TRUE(std::filesystem::is_directory(downloads / ".folder.pivra-part"));
}

// Writes to `file` until the disk has no room left.
void fill_the_disk(const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string block(4096, 'x');
  // fwrite alone may just fill the stream's buffer; flushing each block brings the full disk to
  // light at the block that no longer fits. In a folder of 256k that is after at most 64 blocks of
  // 4096 bytes.
  while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) {
  }
  std::fclose(out);
}

// A data folder with no room left: a new phone's pairing is refused with its
// message, the user sees why, and the phones paired before still connect
// after a restart. Runs itself on a small tmpfs of its own.
TEST(PhoneSetup, AFullDataFolderRefusesAPairingAndKeepsThePairedPhones) {
  const std::optional<std::filesystem::path> full = test::full_disk_folder("256k");
  // Without such a folder there is nothing to check in this process, and the test ends without a
  // failure.
  if (!full) return;
  const std::filesystem::path data = *full;
  // Outlives the first run, since the phones come back after the restart with the keys they got
  // here.
  std::map<std::string, SymmetricKey> keys;
  {
    // The first run lives in this block; its end stops the bridge and the runtime before a second
    // state is loaded from the same data.
    PhoneCommands c(data);
    std::mutex ends_lock;
    std::vector<std::optional<std::string>> ends;
    // Collects how each connection ended; the lock is needed because the hook can run while the
    // test counts the entries.
    c.hub->connection_ended = [&](const std::optional<std::string>& end) {
      std::lock_guard lock(ends_lock);
      ends.push_back(end);
    };
    ASSERT_TRUE(c.call("set_phone_enabled", Json{{"enabled", true}}));
    auto offer = [&c] {
      CommandResult offered = c.call("start_phone_pairing");
      EXPECT_TRUE(offered);
      // A failed offer is parsed as "{}", so it ends in a failed expectation and not in an
      // exception from a missing reply.
      return sim::read_pairing_link(Json::parse(offered ? offered->json : "{}").value("uri", ""));
    };
    for (const char* id : {"pixel", "tab"}) {
      // Each phone needs an offer of its own, as a completed pairing closes the one it used.
      std::optional<sim::PairingLink> link = offer();
      ASSERT_TRUE(link);
      sim::SimPhone phone(id, id);
      Result<SymmetricKey> key = phone.pair(*link);
      ASSERT_TRUE(key) << key.error().message;
      keys[id] = *key;
    }
    // Both phones must be on disk before the space runs out, or the counts further down would
    // prove nothing.
    ASSERT_EQ(load_paired_devices(data / "phone.json").size(), 2u);
    fill_the_disk(data / "filler");

    // An offer can still be made on the full disk; it is storing the new phone that fails.
    std::optional<sim::PairingLink> link = offer();
    ASSERT_TRUE(link);
    sim::SimPhone watch("watch", "Watch");
    EXPECT_FALSE(watch.pair(*link)) << "no key for a pairing that is not stored";
    ASSERT_TRUE(test::eventually([&] {
      std::lock_guard lock(ends_lock);
      // Exactly one connection may end this way: the two earlier pairings were saved.
      return std::count(ends.begin(), ends.end(), std::optional<std::string>("could not save the pairing")) == 1;
    }));
    std::optional<Activity> note = c.hub->store->get("pivra.phone.note.problem");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, "Couldn't pair Watch");
    const std::string why = note->subtitle.value_or("");
    // The system's reason is looked for inside the subtitle, so the words around it may change.
    EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
    Json status = Json::parse(c.call("get_phone_status")->json);
    // The refused phone is in neither the list in memory nor, as the last check of this block
    // shows, the file, which stays readable with its two entries.
    EXPECT_EQ(status["devices"].size(), 2u);
    EXPECT_FALSE(status["pairing"].is_null()) << "the offer stands for another try";
    EXPECT_EQ(load_paired_devices(data / "phone.json").size(), 2u);
  }

  // The next start, on the same full folder.
  PhoneCommands restarted(data);
  // The switch was saved as on before the disk filled up, so the tasks start the bridge without a
  // command.
  EXPECT_TRUE(start_phone_tasks(restarted.fake.app, *restarted.records, *restarted.records));
  ASSERT_TRUE(test::eventually([&] { return restarted.port() != 0; }));
  for (const auto& [id, key] : keys) {
    sim::SimPhone phone(id, id);
    // The phone brings its key from the first run and reconnects without a new offer, which works
    // only if that key was stored and loaded again.
    phone.set_device_key(key);
    ASSERT_TRUE(phone.reconnect("127.0.0.1", restarted.port())) << id;
    EXPECT_TRUE(phone.ping()) << id;
  }
}

TEST(PhoneCommands, RemovingAPhoneAnswersWhetherItWasPaired) {
  PhoneCommands c;
  // Put straight into the hub's list, so removal is tested without a bridge or a pairing.
  c.hub->devices.lock()->devices.push_back(test::paired_device("pixel", 1));
  EXPECT_EQ(c.call("remove_phone_device", Json{{"id", "other"}})->json, "false");
  EXPECT_EQ(c.call("remove_phone_device", Json{{"id", "pixel"}})->json, "true");
  EXPECT_TRUE(c.hub->devices.lock()->devices.empty());
  EXPECT_EQ(c.call("remove_phone_device").error().sentence,
            R"(invalid argument "id" for command "remove_phone_device": missing required key)");
}

const std::string kNoPhone = "No phone is connected. Open Pivra on the phone, on the same Wi-Fi.";

// Failures share this one id, so the note found is that of the latest problem.
std::optional<Activity> problem_note(ActivityStore& store) { return store.get("pivra.phone.note.problem"); }

TEST(PhoneCommands, RingingStartsThenStopsEveryPhoneThatCanRing) {
  PhoneCommands c;
  // The sentence goes two ways: as the command's error to the page, and as the subtitle of a note
  // card.
  EXPECT_EQ(c.call("phone_ring").error().sentence, kNoPhone);
  std::optional<Activity> note = problem_note(*c.hub->store);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title, "Couldn't ring your phone");
  EXPECT_EQ(note->subtitle, kNoPhone);

  test::FakeConnection pixel(*c.hub, "pixel", "Pixel 8");
  // Connected, but announcing just "share", so it must be passed over when the others ring.
  test::FakeConnection quiet(*c.hub, "quiet", "Old", {"share"});
  EXPECT_EQ(c.call("phone_ring")->json, "true");
  // Reading `sent()` also empties it, which is why the later check finds the stop message alone.
  EXPECT_EQ(pixel.sent(), (std::vector<std::string>{R"({"type":"ring","on":true})"}));
  EXPECT_TRUE(quiet.sent().empty());
  // Built from the same kind, device and key as the card, so the test can find it without
  // searching the store.
  const std::string ring_id = phone_activity_id("ring", "pixel", "ring");
  std::optional<Activity> card = c.hub->store->get(ring_id);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Ringing Pixel 8");
  EXPECT_EQ(card->subtitle, "Full volume, even on silent, for up to 30 s");
  EXPECT_EQ(card->priority, ActivityPriority::high);
  EXPECT_EQ(card->actions, (std::vector<Action>{make_action("stop_ring", "Stop", true)}));
  // The target leads from the card's id back to the phone and the item.
  EXPECT_EQ(c.hub->targets.lock()->at(ring_id), (PhoneTarget{"pixel", "ring", std::nullopt}));
  EXPECT_TRUE(compute_phone_live(*c.hub).ringing);

  EXPECT_EQ(c.call("phone_ring")->json, "false") << "a press while it rings stops it";
  EXPECT_EQ(pixel.sent(), (std::vector<std::string>{R"({"type":"ring","on":false})"}));
  EXPECT_FALSE(c.hub->store->get(ring_id));
  EXPECT_FALSE(compute_phone_live(*c.hub).ringing);
}

TEST(PhoneCommands, AReplyGoesToThePhoneOnceAndTheCardGoes) {
  PhoneCommands c;
  test::FakeConnection pixel(*c.hub, "pixel", "Pixel 8");
  // Handed to the hub directly, as if it had come over the connection.
  handle_phone_message(*c.hub, "pixel", "Pixel 8",
                       test::message_of(R"({"type":"notification","id":"m1","app":"Chat","title":"Ann","text":"hi",)"
                                        R"("replyable":true})"));
  const std::string id = phone_activity_id("n", "pixel", "m1");
  const std::uint64_t expires = *c.hub->store->get(id)->expires_at;

  EXPECT_EQ(c.call("phone_reply_open", Json{{"activityId", "pivra.phone.n.none"}})->json, "null");
  EXPECT_EQ(c.call("phone_reply_open", Json{{"activityId", id}})->json, "null");
  // Only a lower bound is checked, as the exact end depends on the clock at the moment of the
  // call.
  EXPECT_GT(*c.hub->store->get(id)->expires_at, expires + 100'000) << "kept for the 300 s of the reply box";

  // White space alone counts as no reply; the card stays, and the next call with the same id
  // succeeds.
  EXPECT_EQ(c.call("phone_reply", Json{{"activityId", id}, {"text", " \n\t "}}).error().sentence, "Type a reply first.");
  std::string long_reply;
  // Two bytes for each character, so 3,000 characters make 6,000 bytes and a limit counted in
  // bytes would show.
  for (int i = 0; i < 3000; ++i) long_reply += "\xC3\xA9";
  ASSERT_TRUE(c.call("phone_reply", Json{{"activityId", id}, {"text", "  " + long_reply}}));
  const std::vector<std::string> sent = pixel.sent();
  ASSERT_EQ(sent.size(), 1u);
  const Json reply = Json::parse(sent[0]);
  EXPECT_EQ(reply["type"], "reply");
  EXPECT_EQ(reply["target_id"], "m1");
  // 2,000 characters of two bytes are 4,000 bytes. The two leading spaces must go before the cut:
  // cutting first would leave 1,998 of these characters, 3,996 bytes.
  EXPECT_EQ(reply["text"], long_reply.substr(0, 4000)) << "the first 2,000 characters";
  EXPECT_FALSE(c.hub->store->get(id));
  // The first reply removed the card, so a second press cannot send the answer twice.
  EXPECT_EQ(c.call("phone_reply", Json{{"activityId", id}, {"text", "again"}}).error().sentence,
            "That notification is no longer on the phone.");

  handle_phone_message(*c.hub, "pixel", "Pixel 8",
                       test::message_of(R"({"type":"notification","id":"m2","app":"Chat","title":"Ann","text":"x"})"));
  // The phone leaves while its card is still shown, so the reply finds the card but no connection.
  pixel.end();
  EXPECT_EQ(c.call("phone_reply", Json{{"activityId", phone_activity_id("n", "pixel", "m2")}, {"text", "ok"}})
                .error()
                .sentence,
            "Your phone is not connected.");
  EXPECT_TRUE(c.hub->store->get(phone_activity_id("n", "pixel", "m2"))) << "the card stays for another try";
}

TEST(PhoneCommands, TheClipboardGoesAsFilesWhenFilesAreCopiedElseAsText) {
  PhoneCommands c;
  auto clipboard = std::make_shared<FakeClipboard>();
  c.records->clipboard = clipboard;

  // No phone is connected at this point either, so this also shows that the empty clipboard is
  // reported first.
  EXPECT_EQ(c.call("phone_send_clipboard").error().sentence, "The clipboard has no text to send.");
  std::optional<Activity> note = problem_note(*c.hub->store);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title, "Nothing sent to the phone");
  EXPECT_EQ(note->subtitle, "The clipboard has no text to send.");

  clipboard->copy_from_other_program({{"UTF8_STRING", "look at this"}});
  EXPECT_EQ(c.call("phone_send_clipboard").error().sentence, kNoPhone);

  test::FakeConnection pixel(*c.hub, "pixel", "Pixel 8");
  test::FakeConnection tab(*c.hub, "tab", "Tab");
  // The second phone still counts as connected, but its queue takes nothing. The command must
  // succeed through the other one, and the note must name only the phone that was reached.
  tab.queues().outbound->close_receiving();  // its connection is just ending
  ASSERT_TRUE(c.call("phone_send_clipboard"));
  EXPECT_EQ(pixel.sent(), (std::vector<std::string>{R"({"type":"share","text":"look at this"})"}));
  std::optional<Activity> sent = c.hub->store->get("pivra.phone.note.sent");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->title, "Sent to Pixel 8");
  EXPECT_EQ(sent->subtitle, "look at this");

  write_test_file(c.folder / "a b.txt", "abc");
  // The count before the next copy; if it is unchanged afterwards, the text beside the files was
  // not read.
  const int text_reads = clipboard->reads_of("UTF8_STRING");
  // Both formats are offered and the files win. The space in the name also checks that it survives
  // the way into a URI and back.
  clipboard->copy_from_other_program({{"text/uri-list", build_uri_list({c.folder / "a b.txt"})},
                                      {"UTF8_STRING", "not this"}});
  ASSERT_TRUE(c.call("phone_send_clipboard"));
  std::optional<std::string> start = pixel.next_piece();
  ASSERT_TRUE(start);
  EXPECT_EQ(Json::parse(*start)["name"], "a b.txt");
  EXPECT_EQ(clipboard->reads_of("UTF8_STRING"), text_reads) << "the text is never looked at";
  // No text message went out beside the file.
  EXPECT_TRUE(pixel.sent().empty());

  // A phone is connected now, so the failure can come only from the missing file.
  clipboard->copy_from_other_program({{"text/uri-list", build_uri_list({c.folder / "gone.txt"})}});
  EXPECT_EQ(c.call("phone_send_clipboard").error().sentence, "gone.txt is gone or was moved.");
  EXPECT_EQ(problem_note(*c.hub->store)->subtitle, "gone.txt is gone or was moved.");
}

TEST(PhoneCommands, AShelfFileIsSentWhileItIsOnTheShelf) {
  PhoneCommands c;
  test::FakeConnection pixel(*c.hub, "pixel", "Pixel 8");
  write_test_file(c.folder / "shelved.pdf", "%PDF");
  ASSERT_TRUE(add_to_shelf(*c.records->shelf, {c.folder / "shelved.pdf"}));
  const std::string id = c.records->shelf->entries().at(0).id;
  // Clears a note that may be there already, so finding none below speaks for the stale id alone.
  c.hub->store->remove("pivra.phone.note.problem", RemovalReason::deleted);

  EXPECT_EQ(c.call("phone_send_shelf", Json{{"id", "nope"}}).error().sentence, "That file is no longer on the shelf.");
  EXPECT_FALSE(problem_note(*c.hub->store)) << "no card for a stale shelf id";
  ASSERT_TRUE(c.call("phone_send_shelf", Json{{"id", id}}));
  std::optional<std::string> start = pixel.next_piece();
  ASSERT_TRUE(start);
  EXPECT_EQ(Json::parse(*start)["mime"], "application/pdf");
}

} // namespace
} // namespace pivra
