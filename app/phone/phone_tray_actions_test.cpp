/*
 * Presses both tray buttons with no phone set up and waits for the problem note each one leaves,
 * since the work runs on another thread.
 */
#include "app/phone/phone_tray_actions.h"

#include <thread>

#include <gtest/gtest.h>

#include "app/main/app_state.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/tray_test_support.h"

namespace pivra {
namespace {

TrayActions phone_rows() {
  TrayActions actions;
  register_phone_tray_actions(actions);
  return actions;
}

// The base takes the actions first; the folder comes before the records because they are loaded
// from it.
struct PhoneTray : test::TrayPanel {
  TempFolder folder;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());

  PhoneTray() : TrayPanel(phone_rows()) { manage_app_state(fake.app->states(), records); }
};

TEST(PhoneTrayActions, ThePhoneActionsShowTheirFailuresAsNotes) {
  PhoneTray t;
  auto note = [&] { return t.records->activities->get("pivra.phone.note.problem"); };
  t.act("phone_ring");
  // Waits up to 2000 × 10 ms, 20 seconds.
  for (int i = 0; i < 2000 && !note(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(note());
  EXPECT_EQ(note()->title, "Couldn't ring your phone");
  // Removed so that the next wait cannot end on the first note.
  t.records->activities->remove("pivra.phone.note.problem", RemovalReason::deleted);
  t.act("phone_send_clipboard");
  for (int i = 0; i < 2000 && !note(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(note());
  EXPECT_EQ(note()->title, "Nothing sent to the phone");
  EXPECT_EQ(note()->subtitle, "The clipboard has no text to send.");
}

} // namespace
} // namespace pivra
