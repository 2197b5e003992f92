/*
 * Puts two entries on the tray panel and does their work on the runtime's blocking threads. Either
 * action does nothing when the application has no phone hub.
 */
#include "app/phone/phone_tray_actions.h"

#include "app/clipboard/clipboard_records.h"
#include "app/phone/clipboard_to_phone.h"
#include "app/phone/phone_records.h"
#include "app/phone/phone_ring.h"

namespace pivra {
namespace {

// The hub, or null when the application has none.
std::shared_ptr<PhoneHub> phone_hub(App& app) {
  auto records = app.states().get<PhoneRecords>();
  return records ? records->phone : nullptr;
}

void ring(App& app) {
  // The lambda holds its own reference, so the hub outlives the press.
  if (auto hub = phone_hub(app)) app.runtime().spawn_blocking([hub] { (void)ring_phone(hub); });
}

void send_clipboard(App& app) {
  std::shared_ptr<PhoneHub> hub = phone_hub(app);
  if (!hub) return;
  auto records = app.states().get<ClipboardRecords>();
  // Without clipboard records the send still runs, with a null clipboard.
  std::shared_ptr<Clipboard> clipboard = records ? records->clipboard : nullptr;
  app.runtime().spawn_blocking([hub, clipboard] { (void)send_clipboard_to_phone(hub, clipboard.get()); });
}

} // namespace

void register_phone_tray_actions(TrayActions& actions) {
  actions.add("phone_ring", ring);
  actions.add("phone_send_clipboard", send_clipboard);
}

} // namespace pivra
