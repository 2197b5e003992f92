/*
 * Sends the clipboard to the connected phones, trying copied files first and text only when there
 * are none. Failures found on either path go through failed_with_note, so the user sees a card and
 * the caller gets the same message as an error.
 */
#include "app/phone/clipboard_to_phone.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/clipboard/clipboard_targets.h"
#include "app/clipboard/clipboard_text.h"
#include "app/phone/file_sender.h"
#include "app/phone/phone_cards.h"
#include "app/shelf/uri_list.h"
#include "core/text/unicode.h"
#include "phone/clip_for_phone.h"

namespace pivra {
namespace {

// A list of copied files is far smaller than this; a larger one is no list.
constexpr std::size_t kUriListLimit = 4u * 1024u * 1024u;

std::vector<std::filesystem::path> copied_files(Clipboard* clipboard) {
  if (!clipboard) return {};
  // A list over the limit is refused rather than cut, since a cut list could end in half a path.
  std::optional<std::string> list = clipboard->read(kUriListTarget, ReadLimit{kUriListLimit, OverLimit::refuse});
  if (!list) return {};
  return paths_from_uri_list(*list, own_host_name());
}

Status failed_with_note(PhoneHub& hub, std::string text) {
  // The note is shown before the text is moved into the error.
  show_phone_note(hub, kNothingSent, text);
  return Error{std::move(text)};
}

Status send_text(const std::shared_ptr<PhoneHub>& hub, Clipboard* clipboard) {
  std::optional<std::string> read = clipboard ? read_clipboard_text(*clipboard) : std::nullopt;
  // No clipboard, no text and blank text all end in the same note below.
  const std::string text = clip_for_phone(read.value_or(std::string()));
  if (is_blank(text)) return failed_with_note(*hub, std::string(kNoClipboardText));
  std::vector<std::string> reached;
  // Only phones whose message was queued are named on the card; one that fails doesn't stop the
  // others.
  for (const auto& [device_id, name] : phones_with_feature(*hub, "share")) {
    if (queue_to_phone(*hub, device_id, DesktopMessage{DesktopMessage::Share{text}})) reached.push_back(name);
  }
  // Holds both when no phone has the share feature and when no message could be queued.
  if (reached.empty()) return failed_with_note(*hub, std::string(kNoPhoneConnected));
  (void)hub->store->upsert(phone_note_card("sent", fmt::format("Sent to {}", fmt::join(reached, ", ")), text, true),
                           false);
  return {};
}

} // namespace

Status send_files_with_note(const std::shared_ptr<PhoneHub>& hub, const std::vector<std::filesystem::path>& paths) {
  Result<std::vector<std::string>> started = send_files_to_phone(hub, paths);
  if (!started) return failed_with_note(*hub, started.error().message);
  return {};
}

Status send_clipboard_to_phone(const std::shared_ptr<PhoneHub>& hub, Clipboard* clipboard) {
  std::vector<std::filesystem::path> files = copied_files(clipboard);
  // Once files are found, a failure to send them is final and the text is not tried instead.
  if (!files.empty()) return send_files_with_note(hub, files);
  return send_text(hub, clipboard);
}

} // namespace pivra
