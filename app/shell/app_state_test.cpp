/*
 * Tests start-up loading on real temporary folders: the two records must share their objects, and
 * the hooks bound while loading are called directly, as a feature would call them. The choice of
 * the data folder is tested with a made-up environment, and open_or_reveal_path with a fake opener
 * that records what it was asked.
 */
#include "app/shell/app_state.h"

#include <gtest/gtest.h>

#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/open_or_reveal_path.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DataFolder, ComesFromTheEnvironmentOrIsAFatalError) {
  EXPECT_EQ(*resolve_data_folder(env_of({{"PIVRA_DATA_DIR", ""}, {"APPDATA", "/x"}})), std::filesystem::path());
  // The spaces around the value are kept and nothing is appended to it, unlike APPDATA, which gets
  // a Pivra folder below it.
  EXPECT_EQ(*resolve_data_folder(env_of({{"PIVRA_DATA_DIR", " /d "}})), std::filesystem::path(" /d "));
  EXPECT_EQ(*resolve_data_folder(env_of({{"APPDATA", "/x"}})), std::filesystem::path("/x/Pivra"));
  Result<std::filesystem::path> none = resolve_data_folder(env_of({}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "could not determine the app data folder");
}

TEST(StartupRecords, StateAndSetupShareOneSettingsRecordAndOneStore) {
  TempFolder folder;
  write_test_file(folder / "settings.json", "{ not json");
  StartupRecords records = load_startup_records(folder.path());

  EXPECT_EQ(records.state->data_dir, folder.path());
  EXPECT_EQ(records.state->settings.path(), folder / "settings.json");
  EXPECT_EQ(snapshot_settings(records.state->settings), Settings{});  // damaged file: defaults
  EXPECT_EQ(records.state->activities, records.setup.activities);

  Settings changed;
  // Flipping the default means that the value read back can come from this write alone, which
  // shows that copies of a SettingsStore share one record.
  changed.show_clock = !changed.show_clock;
  ASSERT_TRUE(write_settings(records.setup.settings, changed).ok());
  EXPECT_EQ(snapshot_settings(records.state->settings).show_clock, changed.show_clock);
}

TEST(StartupRecords, PhoneCardsAreHeldOnlyDuringAFocusSession) {
  TempFolder folder;
  StartupRecords records = load_startup_records(folder.path());
  auto hook = records.state->phone->notification_hook.get();
  ASSERT_TRUE(hook);
  PhoneMessage message{PhoneMessage::Notification{}};
  std::get<PhoneMessage::Notification>(message.value).app = " Chat ";
  ActivityInput card;
  card.id = "pivra.phone.n.1";
  card.priority = ActivityPriority::normal;
  // Before a session starts the hook answers false, so the card is shown and not counted.
  EXPECT_FALSE((*hook)(message, card, false)) << "no session";
  ASSERT_TRUE(records.state->focus->start_focus_session({}).ok());
  EXPECT_TRUE((*hook)(message, card, false));
  EXPECT_FALSE((*hook)(message, card, true)) << "a code always shows";
  records.state->focus->stop_focus_session();
  // Of the three calls one was held, so the tally is 1; the card let through as a code is not in
  // it. The app is counted as "Chat", without the spaces it came with, and the tally can still be
  // taken after the session has stopped.
  EXPECT_EQ(records.state->focus->take_phone_tally().per_app, (std::map<std::string, std::uint32_t>{{"Chat", 1}}));
}

TEST(StartupRecords, TheCalendarFocusHookStartsSessionsOnTheCoach) {
  TempFolder folder;
  StartupRecords records = load_startup_records(folder.path());
  EXPECT_EQ(records.state->calendar, records.setup.calendar);
  const CalendarFocusHook* hook = records.state->calendar->focus_hook();
  ASSERT_TRUE(hook);
  // The block is placed around the coach's own clock, so that it is running when the hook is
  // called.
  const auto now = static_cast<std::int64_t>(records.state->focus->now());
  Occurrence block;
  block.key = "block#1";
  block.title = "Focus time";
  block.start = now - 10'000;
  block.end = now + 30 * 60'000;
  (*hook)(block);
  std::optional<FocusSession> session = records.state->focus->current_focus_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->label, "Focus time");
  // The block began 10 seconds ago and has 30 minutes left. The session lasts 1,800,000 ms, the
  // time that remains, and not the 1,810,000 ms of the whole block.
  EXPECT_EQ(session->ends_at - session->started_at, 30 * 60'000u);
}

TEST(OpenOrRevealPath, RevealNeedsAnExistingPathAndGivesItAbsolute) {
  TempFolder folder;
  write_test_file(folder / "photo.jpg", "x");
  test::FakeOpener opener;

  EXPECT_EQ(open_or_reveal_path(opener, (folder / "photo.jpg").string(), false), std::nullopt);
  EXPECT_EQ(opener.opened, std::vector<std::string>{(folder / "photo.jpg").string()});

  // A relative path goes in, so the absolute one checked below must have been made by the call.
  std::filesystem::path relative = std::filesystem::relative(folder / "photo.jpg");
  EXPECT_EQ(open_or_reveal_path(opener, relative.string(), true), std::nullopt);
  ASSERT_EQ(opener.revealed.size(), 1u);
  EXPECT_TRUE(opener.revealed[0].is_absolute());
  EXPECT_EQ(opener.revealed[0], std::filesystem::canonical(folder / "photo.jpg"));

  // A missing file gives an error text, and the opener is not asked: its list still has the one
  // entry from before.
  EXPECT_NE(open_or_reveal_path(opener, (folder / "gone.jpg").string(), true), std::nullopt);
  EXPECT_EQ(opener.revealed.size(), 1u);
}

} // namespace
} // namespace pivra
