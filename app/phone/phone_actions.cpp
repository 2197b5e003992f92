/*
 * Carries out the button presses on phone cards. A press comes from the store through the listener
 * set up in run_phone_actions, passes the source check and reaches handle_phone_action, which
 * sorts it by action name. File buttons find their file or transfer by card id in the hub's file
 * table; the others look up the card's target to learn which phone and item are meant. What is
 * found is copied out under the lock, and slower work such as opening a file or writing the
 * clipboard follows after its release.
 */
#include "app/phone/phone_actions.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/phone/phone_cards.h"
#include "app/shell/open_or_reveal_path.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

void log_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

void open_saved_file(PhoneHub& hub, const ActionInvoked& press) {
  std::optional<std::filesystem::path> path;
  {
    std::lock_guard lock(hub.files->lock);
    auto& opened = hub.files->content.opened;
    if (auto found = opened.find(press.activity_id); found != opened.end()) path = found->second;
  }
  std::optional<FileOpener> opener = hub.file_opener.get();
  if (!path || !opener) return;
  // A file that would run when opened is shown in its folder instead, even for "file_open".
  const bool reveal = press.action_id == "file_show" || runs_when_opened(*path);
  if (Status opened = (*opener)(*path, reveal); !opened)
    log_line(fmt::format("[pivra] could not open the file: {}", opened.error().message));
}

// This raises a flag that the running transfer shares; the table entry and the card are not
// touched here.
void cancel_send(PhoneHub& hub, const std::string& card_id) {
  std::lock_guard lock(hub.files->lock);
  auto& sends = hub.files->content.outgoing_by_card;
  if (auto found = sends.find(card_id); found != sends.end()) found->second->cancel = true;
}

// The result of queueing is ignored, so the ring ends on this side even when the phone is gone.
// ring_until must be cleared before the publishing, or the published state would still show a
// ringing phone.
void stop_ring(PhoneHub& hub, const std::string& device_id) {
  (void)queue_to_phone(hub, device_id, DesktopMessage{DesktopMessage::Ring{false}});
  {
    auto sessions = hub.sessions.lock();
    if (auto session = sessions->find(device_id); session != sessions->end()) session->second.ring_until.reset();
  }
  clear_ring_card(hub, device_id);
  publish_phone_live(hub);
}

void copy_code(PhoneHub& hub, const std::string& code) {
  // Copies the writer, so the lock is gone before the clipboard is used.
  ClipboardWriter writer = *hub.clipboard_writer.lock();
  if (!writer) return;
  if (Status copied = writer(code); !copied)
    log_line(fmt::format("[pivra] could not copy the code: {}", copied.error().message));
}

} // namespace

void handle_phone_action(PhoneHub& hub, const ActionInvoked& press) {
  const std::string& action = press.action_id;
  // File cards are not looked up among the targets, so this branch must return before that search.
  // An unknown "file_" action does nothing.
  if (action.starts_with("file_")) {
    if (action == "file_open" || action == "file_show") open_saved_file(hub, press);
    if (action == "file_cancel") cancel_send(hub, press.activity_id);
    return;
  }
  std::optional<PhoneTarget> target;
  {
    // The target is copied and stays in the table, so a second press on the same card still finds
    // it.
    auto targets = hub.targets.lock();
    if (auto found = targets->find(press.activity_id); found != targets->end()) target = found->second;
  }
  if (!target) return;
  if (action == "stop_ring") {
    stop_ring(hub, target->device_id);
  } else if (action == "dismiss") {
    (void)queue_to_phone(hub, target->device_id,
                         DesktopMessage{DesktopMessage::Action{target->item_id, PhoneAction::Dismiss}});
  } else if (action == "decline") {
    (void)queue_to_phone(hub, target->device_id,
                         DesktopMessage{DesktopMessage::Action{target->item_id, PhoneAction::DeclineCall}});
  } else if (action == "copy" && target->text) {
    copy_code(hub, *target->text);
  }
}

std::shared_ptr<PhoneActionTask> run_phone_actions(std::shared_ptr<PhoneHub> hub, PostTask post) {
  ActivityStore& store = *hub->store;
  return std::make_shared<PhoneActionTask>(listen_for_presses(
      store,
      [hub](const ActionInvoked& press) {
        // A press that names a phone card but carries another source is dropped here.
        if (press.source == kPhoneSource) handle_phone_action(*hub, press);
      },
      std::move(post)));
}

} // namespace pivra
