/*
 * Pins the exact JSON text of a device list and follows one list from publishing to its two
 * readers, the listening windows and the get_bluetooth command. Both readers must see the same
 * text.
 */
#include "app/providers/bluetooth/bluetooth_devices.h"

#include <gtest/gtest.h>

#include "app/main/app_state.h"
#include "app/providers/provider_commands.h"
#include "app/settings/temp_folder_for_test.h"
#include "app/shell/shell_test_support.h"

namespace pivra {
namespace {

TEST(BluetoothDevices, JsonForm) {
  EXPECT_EQ(write_bluetooth_devices({}), "[]");
  // The quotes in the first name must come out escaped, and the missing battery of the second
  // device must become null rather than drop its key.
  EXPECT_EQ(write_bluetooth_devices({{"/org/bluez/hci0/dev_1", "Buds \"Pro\"", BluetoothKind::headphones, 42},
                                     {"/x", "Mouse", BluetoothKind::mouse, std::nullopt}}),
            R"([{"id":"/org/bluez/hci0/dev_1","name":"Buds \"Pro\"","kind":"headphones","battery":42},)"
            R"({"id":"/x","name":"Mouse","kind":"mouse","battery":null}])");
}

TEST(BluetoothDevices, APublishedChangeReachesEveryWindowAndGetBluetooth) {
  TempFolder folder;
  test::FakeApp fake;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  manage_app_state(fake.app->states(), records);
  for (const char* window : {"island", "settings"}) fake.app->events().page_listen(window, "bluetooth");
  CommandTable table;
  register_provider_commands(table);
  EXPECT_EQ(test::call_sync(fake.app, table, "get_bluetooth")->json, "[]");

  const std::vector<BluetoothDevice> one = {{"/a", "Keys", BluetoothKind::keyboard, 90}};
  publish_bluetooth_devices(*records->bluetooth, fake.app, one);
  // replace finds an equal list and returns nullopt, so each window still gets one delivery, not
  // two.
  publish_bluetooth_devices(*records->bluetooth, fake.app, one);  // the same: nothing
  // The deliveries are compared only after the shell's pending work has run.
  fake.shell->run_pending();
  const std::string json = R"([{"id":"/a","name":"Keys","kind":"keyboard","battery":90}])";
  EXPECT_EQ(fake.shell->deliveries, (std::vector<test::Delivery>{{"island", "bluetooth", json},
                                                                 {"settings", "bluetooth", json}}));
  EXPECT_EQ(test::call_sync(fake.app, table, "get_bluetooth")->json, json);
}

} // namespace
} // namespace pivra
