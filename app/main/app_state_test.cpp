/*
 * Loads a state from a temporary folder in each test and checks how its parts are tied together.
 * The hooks are fetched from the phone and calendar records and called directly, so neither a
 * phone nor a calendar service is needed. Results are then read from the coach or the shelf at the
 * other end.
 */
#include "app/main/app_state.h"

#include <gtest/gtest.h>

#include "app/settings/settings_json.h"
#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

// One settings record and one store, and the table finds every part of the
// one state under its own type.
TEST(StartupRecords, OneStateWhosePartsTheTableFinds) {
  TempFolder folder;
  // Text that is not valid JSON has to leave a usable state with default settings, not stop the
  // load.
  write_test_file(folder / "settings.json", "{ not json");
  std::shared_ptr<AppState> records = load_startup_records(folder.path());

  EXPECT_EQ(records->data_dir, folder.path());
  EXPECT_EQ(records->settings.path(), folder / "settings.json");
  EXPECT_EQ(snapshot_settings(records->settings), Settings{});  // damaged file: defaults

  ManagedStates states;
  manage_app_state(states, records);
  // Comparing addresses shows that the table refers to this very object; a copy would hold equal
  // values at another address.
  EXPECT_EQ(states.get<ShellRecords>().get(), static_cast<ShellRecords*>(records.get()));
  EXPECT_EQ(states.get<ClipboardRecords>().get(), static_cast<ClipboardRecords*>(records.get()));
  EXPECT_EQ(states.get<ShelfRecords>().get(), static_cast<ShelfRecords*>(records.get()));
  EXPECT_EQ(states.get<PhoneRecords>().get(), static_cast<PhoneRecords*>(records.get()));
  EXPECT_EQ(states.get<FocusRecords>().get(), static_cast<FocusRecords*>(records.get()));
  EXPECT_EQ(states.get<UpdateRecords>().get(), static_cast<UpdateRecords*>(records.get()));
  EXPECT_EQ(states.get<ProviderRecords>().get(), static_cast<ProviderRecords*>(records.get()));
  EXPECT_EQ(states.get<ShellRecords>()->activities, records->activities);

  Settings changed;
  // Flipping the default guarantees a visible change. It is written through the table's view and
  // read through `records`, which works only if both use one store.
  changed.show_clock = !changed.show_clock;
  ASSERT_TRUE(write_settings(states.get<ShellRecords>()->settings, changed).ok());
  EXPECT_EQ(snapshot_settings(records->settings).show_clock, changed.show_clock);
}

// A true result from the hook means the card is held back. Of the three calls only the second is
// held, so the tally is 1. It is read after the session has stopped, and the app name " Chat " is
// counted without its spaces.
TEST(StartupRecords, PhoneCardsAreHeldOnlyDuringAFocusSession) {
  TempFolder folder;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  auto hook = records->phone->notification_hook.get();
  ASSERT_TRUE(hook);
  PhoneMessage message{PhoneMessage::Notification{}};
  std::get<PhoneMessage::Notification>(message.value).app = " Chat ";
  ActivityInput card;
  card.id = "pivra.phone.n.1";
  card.priority = ActivityPriority::normal;
  EXPECT_FALSE((*hook)(message, card, false)) << "no session";
  ASSERT_TRUE(records->focus->start_focus_session({}).ok());
  EXPECT_TRUE((*hook)(message, card, false));
  EXPECT_FALSE((*hook)(message, card, true)) << "a code always shows";
  records->focus->stop_focus_session();
  EXPECT_EQ(records->focus->take_phone_tally().per_app, (std::map<std::string, std::uint32_t>{{"Chat", 1}}));
}

TEST(StartupRecords, TheCalendarFocusHookStartsSessionsOnTheCoach) {
  TempFolder folder;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  const CalendarFocusHook* hook = records->calendar->focus_hook();
  ASSERT_TRUE(hook);
  // Taking the time from the coach's own clock keeps the block in progress as the coach sees it.
  // The block began 10 s ago and ends in 30 minutes, and the session is expected to last 1,800,000
  // ms, without the 10 s already gone.
  const auto now = static_cast<std::int64_t>(records->focus->now());
  Occurrence block;
  block.key = "block#1";
  block.title = "Focus time";
  block.start = now - 10'000;
  block.end = now + 30 * 60'000;
  (*hook)(block);
  std::optional<FocusSession> session = records->focus->current_focus_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->label, "Focus time");
  EXPECT_EQ(session->ends_at - session->started_at, 30 * 60'000u);
}

// The folder has no settings file, so this also relies on the shelf being on by default. The test
// creates no file at the path; only the entry is checked.
TEST(StartupRecords, PhoneFilesGoToTheShelf) {
  TempFolder folder;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  auto hook = records->phone->file_saved_hook.get();
  ASSERT_TRUE(hook);
  (*hook)("/phone/photo.jpg");
  ASSERT_FALSE(records->shelf->entries().empty());
  EXPECT_EQ(records->shelf->entries().front().path, "/phone/photo.jpg");
}

} // namespace
} // namespace pivra
