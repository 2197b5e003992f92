#pragma once
// Sending what is on the clipboard to the connected phones: copied files
// (text/uri-list of local files) go as files, else the text as a share.

#include <memory>

#include "app/clipboard/clipboard.h"
#include "app/phone/phone_hub.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kNothingSent = "Nothing sent to the phone";
inline constexpr std::string_view kNoClipboardText = "The clipboard has no text to send.";

// Success, or the error, which is also shown as a note card. Without a
// clipboard (none opened) there is nothing to send.
Status send_clipboard_to_phone(const std::shared_ptr<PhoneHub>& hub, Clipboard* clipboard);

// Sends the files, showing the note card when nothing could be started.
Status send_files_with_note(const std::shared_ptr<PhoneHub>& hub, const std::vector<std::filesystem::path>& paths);

} // namespace pivra
